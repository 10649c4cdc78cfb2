// The script sound model: music, voice, effect slots, channels, reset, rescales and the save
// block. See sound.h; the commands are in sound_commands.cpp.
#include "sound/sound.h"

#include <algorithm>
#include <cstring>

#include "base/archive.h"
#include "base/debuglog.h"
#include "platform/cp932.h"
#include "script/error.h"
#include "script/vm_clock.h"
#include "sound/sound_internal.h"
#include "sound/stream.h"

namespace {

// Turns script requests for music, voice and effects into streams, and remembers enough about each
// to rescale, restart or save it. The state sits in g_model, while user volumes and switches come
// in through g_hooks. A start resolves the name to a data file, stops or replaces the old stream,
// and scales the pending volume by the user's. The pending volume then becomes current and returns
// to 1000, so a caller must set volume or pan before the start it is meant for.
TSoundModel g_model;

int Full() { return 1000; }
int On() { return 1; }
int Off() { return 0; }

// "v1abc" plays abc looped, subject to the female voice switch, as male is passed as 0. The check
// of the second character keeps code + 2 inside the string.
void DefaultConsole(const char* code) {
  // "v<digit><name>": the digit is the loop flag.
  if (!code || code[0] != 'v' || code[1] == 0) return;
  voice(code + 2, code[1] != '0', 0, 0, 0);
}

// The values are matched by position, so their order must follow the fields of TSoundHooks.
TSoundHooks MakeDefaults() {
  return {Full, Full, Full, On, On, On, Off, On, Off, DefaultConsole};
}

TSoundHooks g_hooks = MakeDefaults();

// Shifting the unsigned copy keeps negative numbers well defined, and the byte order does not
// depend on the machine: 1000 is stored as E8 03 00 00.
void PutLe32(uint8_t* p, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>((u >> (8 * i)) & 0xFF);
}
int32_t GetLe32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

// Writes text into a zero-filled field of `field` bytes, cut on a character boundary.
void PutName(uint8_t* p, size_t field, const std::string& text) {
  std::memset(p, 0, field);
  // At most field - 1 bytes are copied, so the zero fill always leaves a terminator.
  std::memcpy(p, text.data(), Cp932CutLength(text.c_str(), field - 1));
}
// Stops at the field's end as well, so a field without a terminator is not read past.
std::string GetName(const uint8_t* p, size_t field) {
  size_t n = 0;
  while (n < field && p[n]) n++;
  return std::string(reinterpret_cast<const char*>(p), n);
}

// Offsets of the save block (from the header's start).
constexpr size_t kSaveMusicName = 172, kSaveMusicLoop = 428, kSaveSlotNames = 684;
// The name fields lie back to back: 172 + 256 = 428, 428 + 256 = 684, and four slots of two
// 128-byte names end at 684 + 1024 = 1708, where the music volume starts. Changing a size or
// offset breaks existing saves.
constexpr size_t kSaveMusicNameBytes = 256, kSaveSlotNameBytes = 128;
constexpr size_t kSaveMusicVolume = 1708, kSaveMusicLoopFlag = 1716, kSaveVoiceVolume = 1740;
constexpr size_t kSaveSlotVolumes = 1844;

bool SameName(const std::string& a, const std::string& b) { return Cp932CompareNoCase(a, b) == 0; }

void MusicStopAndClear() {
  TSoundModel& m = g_model;
  StreamStop(m.music.id);
  m.music.id = 0;
  m.music.pending = 1000;
  m.music.name.clear();
  m.music.loop_name.clear();
}

}  // namespace

TSoundHooks& SoundHooks() { return g_hooks; }
void SoundHooksReset() { g_hooks = MakeDefaults(); }
TSoundModel& SoundModel() { return g_model; }
void SoundModelResetForTests() { g_model = TSoundModel{}; }

// Both values are per mille: user 800 and volume 500 give 400. The product is formed in 64 bits so
// it cannot overflow, and the result is limited to 0 ... 1000.
int SoundScale(int user, int volume) {
  int64_t v = static_cast<int64_t>(user) * volume / 1000;
  return static_cast<int>(std::clamp<int64_t>(v, 0, 1000));
}

int SoundFindFile(std::string* out, const char* name) {
  out->clear();
  std::string_view n = name ? name : "";
  // The second byte of a CP932 character can equal a backslash, so a plain byte search could cut a
  // name inside a character.
  size_t a = Cp932FindLastChar(n, '\\'), b = Cp932FindLastChar(n, '/');
  size_t cut = 0;
  if (a != std::string_view::npos) cut = a + 1;
  if (b != std::string_view::npos && b + 1 > cut) cut = b + 1;
  std::string base(n.substr(cut));
  size_t dot = Cp932FindLastChar(base, '.');
  if (dot != std::string::npos) base.resize(dot);
  if (base.empty()) return 0;
  for (const char* ext : {".wav", ".ogg"}) {
    std::string candidate = base + ext;
    if (ArcExists(candidate.c_str())) {
      *out = candidate;
      return 1;
    }
  }
  return 0;
}

// The format must hold exactly one %s, for the name. The error report and the log line depend on
// separate switches, so either, both or neither may appear.
void SoundReportMissing(const char* format_utf8, const char* name) {
  const char* format = Cp932Lit(format_utf8);
  if (g_hooks.report_no_voice()) VmReportError(format, name ? name : "");
  if (g_hooks.log_no_voice()) {
    char text[1024];
    std::snprintf(text, sizeof text, format, name ? name : "");
    DebugLogWrite(text);
  }
}

void music(const char* name, const char* loop_name, int loop) {
  TSoundModel& m = g_model;
  if (!name || !*name) {
    MusicStopAndClear();
    return;
  }
  std::string file, loop_file;
  bool found = SoundFindFile(&file, name) != 0;
  if (found && loop_name && *loop_name) found = SoundFindFile(&loop_file, loop_name) != 0;
  // The playing music and the pending volume are left as they are when either file is missing.
  if (!found) {
    SoundReportMissing("music : ファイル[%s]が存在しません", name);
    return;
  }
  // Asking for the music that is already playing does not restart it; both the main and the loop
  // file must match.
  if (StreamStatus(m.music.id) != 0 && SameName(file, m.music.name) && SameName(loop_file, m.music.loop_name)) return;
  m.music.name = file;
  m.music.loop_name = loop_file;
  m.music.loop = loop;
  StreamStop(m.music.id);
  m.music.id = 0;
  // During a forced skip only the name is recorded and the id stays 0, which lets
  // SoundApplyEnables start the music later.
  if (!VmForcedSkipOn())
    m.music.id = StreamStartLoopPart(file.c_str(), loop_file.c_str(), SoundScale(g_hooks.music_volume(), m.music.pending), loop);
  m.music.current = m.music.pending;
  m.music.pending = 1000;
}

void voice(const char* name, int loop, int force, int male, int mute) {
  TSoundModel& m = g_model;
  bool allowed = !mute;
  // force passes over the voice switches and the zero-volume test, but mute wins over force.
  if (!force && !mute) {
    allowed = (male ? g_hooks.male_voice_enabled() : g_hooks.female_voice_enabled()) != 0 && g_hooks.voice_volume() != 0;
  }
  // This name leaves the running voice and the pending volume and pan untouched.
  if (name && Cp932CompareNoCase(name, "##nw##") == 0) return;
  // The old voice stops even if the new one is missing, switched off or skipped.
  StreamStop(m.voice.id);
  m.voice.id = 0;
  std::string file;
  if (!SoundFindFile(&file, name)) {
    SoundReportMissing("voice : ファイル[%s]が存在しません", name);
  } else if (allowed && (loop || !VmSkipNow())) {
    if (g_hooks.fast_voice_play()) StreamNextFast();
    if (m.voice.pan != 0) StreamNextPan(m.voice.pan);
    m.voice.id = StreamStart(file.c_str(), SoundScale(g_hooks.voice_volume(), m.voice.pending), loop);
    if (m.voice.pan != 0) StreamSetPan(m.voice.id, m.voice.pan);
  }
  // Pan and pending volume are used up even when nothing was played, so they cannot leak into a
  // later voice.
  m.voice.pan = 0;
  m.voice.current = m.voice.pending;
  m.voice.pending = 1000;
}

// n must be 0 ... 3, as it indexes both the slots and the messages. Without stop_first the slot's
// earlier stream is not stopped here.
void SoundSlotStart(int n, const char* name, const char* loop_name, int loop, bool stop_first) {
  TSoundSlot& s = g_model.slot[n];
  if (stop_first) {
    StreamStop(s.id);
    s.id = 0;
  }
  s.loop = loop;
  // Cleared before the lookup, so a missing file leaves the slot without a name; its pending
  // volume and pan then wait for the next start.
  s.name.clear();
  s.loop_name.clear();
  std::string file, loop_file;
  bool found = SoundFindFile(&file, name) != 0;
  if (found && loop_name && *loop_name) found = SoundFindFile(&loop_file, loop_name) != 0;
  if (!found) {
    static const char* const kMessages[4] = {
        "sound : ファイル[%s]が存在しません", "sound2 : ファイル[%s]が存在しません",
        "sound3 : ファイル[%s]が存在しません", "sound4 : ファイル[%s]が存在しません"};
    SoundReportMissing(kMessages[n], name);
    return;
  }
  s.name = file;
  s.loop_name = loop_file;
  if (g_hooks.sound_enabled()) {
    if (!VmForcedSkipOn())
      s.id = StreamStartLoopPart(file.c_str(), loop_file.c_str(), SoundScale(g_hooks.sound_volume(), s.pending), loop);
    if (s.pan != 0) StreamSetPan(s.id, s.pan);
  }
  s.current = s.pending;
  s.pending = 1000;
  s.pan = 0;
}

void SoundReset() {
  TSoundModel& m = g_model;
  // SoundKeepOnce spares the sound for one reset only; the next one clears everything again.
  if (m.keep_once) {
    m.keep_once = false;
    return;
  }
  // This ends the streams behind all the ids below, which are therefore just zeroed.
  StreamStopAll();
  m.music.id = 0;
  m.music.name.clear();
  m.music.loop_name.clear();
  m.music.remembered_name.clear();
  m.music.remembered_loop_name.clear();
  m.music.remembered_loop = 0;
  m.music.pending = 1000;
  m.voice.id = 0;
  m.voice.last_name.clear();
  m.voice.pan = 0;
  m.voice.pending = 1000;
  for (TSoundSlot& s : m.slot) {
    s.id = 0;
    s.name.clear();
    s.loop_name.clear();
    s.pan = 0;
    s.pending = 1000;
  }
  for (int i = 0; i < kSoundChannels; i++) {
    m.voice_ch.id[i] = 0;
    m.voice_ch.pan[i] = 0;
    m.voice_ch.name[i].clear();
    m.sound_ch.id[i] = 0;
    m.sound_ch.name[i].clear();
  }
  m.voice_ch.pending = 1000;
  m.sound_ch.pending = 1000;
  m.sound_ch.pan = 0;
}

void SoundKeepOnce() { g_model.keep_once = true; }

// Rescaling starts from the current script volume, not the last scaled result, so repeated changes
// of the user volume do not add up.
void SoundRescaleMusic(int volume) { StreamSetVolume(g_model.music.id, SoundScale(volume, g_model.music.current)); }
void SoundRescaleVoice(int volume) { StreamSetVolume(g_model.voice.id, SoundScale(volume, g_model.voice.current)); }
void SoundRescaleSlots(int volume) {
  for (const TSoundSlot& s : g_model.slot) StreamSetVolume(s.id, SoundScale(volume, s.current));
}

void SoundApplyEnables() {
  TSoundModel& m = g_model;
  // A name without a stream is music whose start was held back. Its pending volume was already
  // used up then, so the current one applies.
  if (m.music.id == 0 && !m.music.name.empty()) {
    int v = SoundScale(g_hooks.music_volume(), m.music.current);
    m.music.id = m.music.loop_name.empty() ? StreamStart(m.music.name.c_str(), v, m.music.loop)
                                           : StreamStartLoopPart(m.music.name.c_str(), m.music.loop_name.c_str(), v, m.music.loop);
  }
  if (!g_hooks.sound_enabled()) {
    for (TSoundSlot& s : m.slot) {
      StreamStop(s.id);
      s.id = 0;
    }
  }
}

bool SoundSaveStateWrite(const TSoundSaveState& st, uint8_t* h, size_t size) {
  if (!h || size < kSoundSaveEnd) return false;
  PutName(h + kSaveMusicName, kSaveMusicNameBytes, st.music_name);
  PutName(h + kSaveMusicLoop, kSaveMusicNameBytes, st.music_loop_name);
  for (int n = 0; n < 4; n++) {
    uint8_t* p = h + kSaveSlotNames + n * 2 * kSaveSlotNameBytes;
    PutName(p, kSaveSlotNameBytes, st.slot_name[n]);
    PutName(p + kSaveSlotNameBytes, kSaveSlotNameBytes, st.slot_loop_name[n]);
  }
  PutLe32(h + kSaveMusicVolume, st.music_volume);
  PutLe32(h + kSaveMusicLoopFlag, st.music_loop);
  PutLe32(h + kSaveVoiceVolume, st.voice_volume);
  for (int n = 0; n < 4; n++) PutLe32(h + kSaveSlotVolumes + 4 * n, st.slot_volume[n]);
  return true;
}

bool SoundSaveStateRead(const uint8_t* h, size_t size, TSoundSaveState* st) {
  if (!h || size < kSoundSaveEnd) return false;
  *st = TSoundSaveState{};
  st->music_name = GetName(h + kSaveMusicName, kSaveMusicNameBytes);
  st->music_loop_name = GetName(h + kSaveMusicLoop, kSaveMusicNameBytes);
  for (int n = 0; n < 4; n++) {
    const uint8_t* p = h + kSaveSlotNames + n * 2 * kSaveSlotNameBytes;
    st->slot_name[n] = GetName(p, kSaveSlotNameBytes);
    st->slot_loop_name[n] = GetName(p + kSaveSlotNameBytes, kSaveSlotNameBytes);
  }
  st->music_volume = GetLe32(h + kSaveMusicVolume);
  st->music_loop = GetLe32(h + kSaveMusicLoopFlag);
  st->voice_volume = GetLe32(h + kSaveVoiceVolume);
  for (int n = 0; n < 4; n++) st->slot_volume[n] = GetLe32(h + kSaveSlotVolumes + 4 * n);
  return true;
}

TSoundSaveState SoundSaveStateNow() {
  const TSoundModel& m = g_model;
  TSoundSaveState st;
  if (!m.music.name.empty()) {
    st.music_name = m.music.name;
    st.music_loop_name = m.music.loop_name;
  }
  for (int n = 0; n < 4; n++) {
    const TSoundSlot& s = m.slot[n];
    // Only a looping effect that still plays is saved by name; a one-shot sound would otherwise
    // start again on load. Volumes are saved for every slot.
    if (s.loop && StreamStatus(s.id) != 0) {
      st.slot_name[n] = s.name;
      st.slot_loop_name[n] = s.loop_name;
    }
    st.slot_volume[n] = s.current;
  }
  st.music_volume = m.music.current;
  st.music_loop = m.music.loop;
  st.voice_volume = m.voice.current;
  return st;
}

void SoundSave(uint8_t* header, size_t size) { SoundSaveStateWrite(SoundSaveStateNow(), header, size); }

void SoundRestore(const uint8_t* header, size_t size) {
  TSoundSaveState st;
  if (!SoundSaveStateRead(header, size, &st)) return;
  TSoundModel& m = g_model;
  // Must be set before the call, because music() takes its volume from pending; the slots below
  // work the same way.
  m.music.pending = st.music_volume;
  music(st.music_name.c_str(), st.music_loop_name.c_str(), st.music_loop);
  for (int n = 0; n < 4; n++) {
    if (st.slot_name[n].empty()) continue;
    m.slot[n].pending = st.slot_volume[n];
    // The loop flag is fixed at 1 because SoundSaveStateNow stores names of looping slots only.
    SoundSlotStart(n, st.slot_name[n].c_str(), st.slot_loop_name[n].c_str(), 1, false);
  }
}

int SoundMusicCurrentVolume() { return g_model.music.current; }
int SoundVoiceCurrentVolume() { return g_model.voice.current; }
int SoundUserMusicVolume() { return g_hooks.music_volume(); }
int SoundUserVoiceVolume() { return g_hooks.voice_volume(); }
