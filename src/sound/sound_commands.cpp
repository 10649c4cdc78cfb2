// The 91 sound commands. Arguments come from the value stack (argument 0 is the first); each
// command pushes one result, except a wait that must go on, which answers nonzero so that the
// dispatcher runs it again on a later pass.
#include <cstdio>

#include "platform/cp932.h"
#include "script/dispatch.h"
#include "script/error.h"
#include "script/thread.h"
#include "script/value.h"
#include "script/vm_clock.h"
#include "sound/dsound.h"
#include "sound/sound.h"
#include "sound/sound_internal.h"
#include "sound/stream.h"

namespace {

TSoundModel& M() { return SoundModel(); }
TSoundHooks& H() { return SoundHooks(); }

// The pointer belongs to the VM's value, so callers that need the text for longer copy it into a
// std::string first. A missing argument, a value of another type and a null string all read as "".
const char* Text(int argc, int i) {
  if (i >= argc) return "";
  const TValue* v = VmStackArg(i);
  return v->type == kTypeString && v->str ? StrText(v->str) : "";
}
int32_t Int(int argc, int i, int32_t def = 0) { return VmArgInt(argc, i, def); }

// Two results are in play: v is pushed for the script, while the returned 0 tells the dispatcher
// that the command is finished. A status of 1 therefore goes through here as a value and does not
// make a command wait.
int Done(int32_t v = 0) {
  VmPushInt(v);
  return 0;
}
int DoneText(const char* s) {
  VmPushString(s ? s : "");
  return 0;
}

// The device check: false (the command only pushes its neutral result) without a device.
bool Device() { return DsInit() == 0; }
// Fade-outs are immediate while skipping.
int FadeMs(int ms) { return VmSkipNow() ? 0 : ms; }

// Waits while the stream plays (status 1); skipping stops it.
int WaitStream(int32_t* id) {
  TFrame* f = VmCurrentFrame();
  // The status is read before the skip test but used only after it, so skipping ends the wait
  // whatever the stream was doing.
  int status = StreamStatus(*id);
  if (VmSkipNow()) {
    StreamStop(*id);
    *id = 0;
  } else if (status == 1) {
    // Sets the thread's next look at the stream 10 ms ahead: at clock 5000 the deadline is made
    // from 5010. Status -1 does not come here, so looping data holds the script only until it has
    // been heard through once.
    if (f) f->wait_until = ClockWaitTime(VmClockNow() + 10);
    return 1;
  }
  // The deadline must go back to 0, because MusicFadeOutWait takes a nonzero wait_until to mean
  // that its own fade has already begun.
  if (f) f->wait_until = 0;
  return Done(0);
}

// ---- Music ----

int MusicPlay(int argc, int) {
  music(Text(argc, 0), "", Int(argc, 1, 1));
  return Done();
}
int MusicLoopPart(int argc, int) {
  music(Text(argc, 0), Text(argc, 1), 1);
  return Done();
}
// Queues other data behind the music that plays now instead of restarting it. Both files are
// resolved before the model changes, so a missing one leaves the names, the loop flag and the
// stream as they were. An empty loop_name is not looked up and leaves loop_file empty.
void MusicReplace(const char* name, const char* loop_name, int loop) {
  std::string file, loop_file;
  bool found = SoundFindFile(&file, name) != 0;
  if (found && *loop_name) found = SoundFindFile(&loop_file, loop_name) != 0;
  if (!found) {
    SoundReportMissing("music_replace : ファイル[%s]が存在しません", name);
    return;
  }
  M().music.name = file;
  M().music.loop_name = loop_file;
  M().music.loop = loop;
  // The model above is updated even under forced skip, when the stream is left alone.
  // StreamReplace clears the played-through mark, and the mark returns once the old data has been
  // heard, so a music_wait issued after this lasts until the changeover.
  if (!VmForcedSkipOn()) StreamReplace(M().music.id, file.c_str(), loop_file.c_str(), loop);
}
int MusicReplaceCmd(int argc, int) {
  MusicReplace(Text(argc, 0), "", Int(argc, 1, 1));
  return Done();
}
int MusicReplaceLoopPart(int argc, int) {
  // The loop flag is fixed at 1 because FillWav enters the loop part only when the stream loops;
  // with 0 a WAV would end after its first part.
  MusicReplace(Text(argc, 0), Text(argc, 1), 1);
  return Done();
}
int MusicResetEnd(int, int) {
  // Takes back the played-through mark, so the status of looping music goes from -1 to 1 and a
  // following wait holds again until the next end of the data.
  StreamClearEnd(M().music.id);
  return Done();
}
int MusicFreq(int argc, int) {
  StreamSetFrequency(M().music.id, Int(argc, 0));
  return Done();
}
int MusicRemember(int, int) {
  auto& m = M().music;
  m.remembered_name = m.name;
  m.remembered_loop_name = m.loop_name;
  m.remembered_loop = m.loop;
  return Done();
}
// Music that already matches the remembered names and loop flag plays on without a restart. The
// names compare without regard to case. After a fade-out the current names are empty, so the
// remembered music does start again.
int MusicRestore(int, int) {
  auto& m = M().music;
  if (Cp932CompareNoCase(m.remembered_name, m.name) == 0 &&
      Cp932CompareNoCase(m.remembered_loop_name, m.loop_name) == 0 && m.remembered_loop == m.loop)
    return Done();
  // Copies, so that the pointers handed to music() do not point into the model's record while that
  // call may change it.
  std::string name = m.remembered_name, loop_name = m.remembered_loop_name;
  music(name.c_str(), loop_name.c_str(), m.remembered_loop);  // an empty name stops the music
  return Done();
}
int MusicStop(int, int) {
  music("", "", 0);
  return Done();
}
int MusicPause(int, int) {
  // A paused stream stays active in the list, so pausing by itself does not turn its status to 0.
  // The buffer stops at the feeder's next visit.
  StreamPause(M().music.id);
  return Done();
}
int MusicResume(int, int) {
  StreamResume(M().music.id);
  return Done();
}
int MusicVol(int argc, int) {
  auto& m = M().music;
  int v = Int(argc, 0);
  // Any nonzero status counts as playing, including -1 for looping data that has been heard
  // through. The model keeps the script's volume unscaled: with a user volume of 500 and v = 800
  // the stream gets 400, but current stays 800.
  if (StreamStatus(m.id) != 0) {
    StreamSetVolume(m.id, SoundScale(H().music_volume(), v));
    m.current = v;
  } else {
    m.pending = v;
  }
  return Done();
}
int MusicFade(int argc, int) {
  auto& m = M().music;
  m.current = Int(argc, 0);
  StreamFade(m.id, SoundScale(H().music_volume(), m.current), Int(argc, 1));
  return Done();
}
// The stream is told to fade before its id is dropped. From then on it runs on its own and removes
// itself at the end of the fade, while the status commands already answer 0 and later volume or
// stop commands no longer reach it.
void MusicFadeOutNow(int ms) {
  auto& m = M().music;
  StreamFadeOut(m.id, 0, ms);
  m.id = 0;
  m.current = 0;
  m.pending = 1000;
  m.name.clear();
  m.loop_name.clear();
}
int MusicFadeOut(int argc, int) {
  MusicFadeOutNow(FadeMs(Int(argc, 0)));
  return Done();
}
int MusicFadeOutWait(int argc, int) {
  TFrame* f = VmCurrentFrame();
  uint32_t now = VmClockNow();
  // A deadline of 0 means the first run of this command, which starts the fade; later runs only
  // check the time. They cannot ask the stream, because MusicFadeOutNow has already dropped its
  // id.
  if (!f || f->wait_until == 0) {
    int ms = FadeMs(Int(argc, 0));
    if (ms <= 0) {
      StreamStop(M().music.id);
      M().music.id = 0;
      if (f) f->wait_until = 0;
      return Done(0);
    }
    MusicFadeOutNow(ms);
    // Without a frame there is nowhere to keep the deadline, so the fade runs on but the command
    // does not wait for it.
    if (!f) return Done(0);
    f->wait_until = ClockWaitTime(now + static_cast<uint32_t>(ms));
    return 1;
  }
  // The signed difference survives the wrap of the 32-bit clock: a deadline of 5 seen at
  // 0xFFFFFFFB is 10 ms ahead. A deadline further off than kClockWaitGuardMs counts as passed, so
  // a jump of the clock cannot hold the thread for long.
  int32_t ahead = static_cast<int32_t>(f->wait_until - now);
  if (ahead > 0 && ahead <= kClockWaitGuardMs) return 1;
  f->wait_until = 0;
  return Done(0);
}
int MusicStat(int, int) { return Done(StreamStatus(M().music.id)); }
int MusicWait(int, int) { return WaitStream(&M().music.id); }

// ---- Voice ----

int VoicePlay(int argc, int) {
  if (!Device()) return Done();
  // The name is recorded before the player's switches have a say, so VoiceGetFn answers it even
  // when the voice is not heard. The local copy keeps the pointer valid during the call.
  M().voice.last_name = Text(argc, 0);
  std::string name = M().voice.last_name;
  voice(name.c_str(), Int(argc, 1, 0), 1, 0, 0);
  return Done();
}
int VoiceText(int argc, int) {
  if (!Device()) return Done();
  M().voice.last_name = Text(argc, 0);
  // The digit argument and the name are joined without a separator: 1 and "a01" give "v1a01".
  std::string code = "v" + std::to_string(Int(argc, 1, 0)) + M().voice.last_name;
  H().console_control(code.c_str());
  return Done();
}
int VoiceStop(int, int) {
  // No device check is needed here: an id that is 0 or no longer in the list makes StreamStop do
  // nothing.
  StreamStop(M().voice.id);
  M().voice.id = 0;
  M().voice.pending = 1000;
  return Done();
}
int VoiceVol(int argc, int) {
  if (!Device()) return Done();
  auto& v = M().voice;
  int vol = Int(argc, 0);
  if (StreamStatus(v.id) != 0) {
    v.current = vol;
    StreamSetVolume(v.id, SoundScale(H().voice_volume(), vol));
  } else {
    v.pending = vol;
  }
  return Done();
}
int VoicePan(int argc, int) {
  if (!Device()) return Done();
  auto& v = M().voice;
  // A pan given while an id is held goes to that stream and is not stored; without one it is kept
  // in the model.
  if (v.id != 0) StreamSetPan(v.id, Int(argc, 0));
  else v.pan = Int(argc, 0);
  return Done();
}
int VoiceFade(int argc, int) {
  StreamFade(M().voice.id, SoundScale(H().voice_volume(), Int(argc, 0)), Int(argc, 1));
  return Done();
}
int VoiceFadeOut(int argc, int) {
  auto& v = M().voice;
  // The id is read for the fade before the next line drops it; a wait issued afterwards finds id 0
  // and returns at once. While skipping, the length is 0 and StreamFadeOut ends the stream
  // immediately.
  StreamFadeOut(v.id, 0, FadeMs(Int(argc, 0)));
  v.id = 0;
  v.current = 0;
  v.pending = 1000;
  return Done();
}
int VoiceStat(int, int) {
  if (!Device()) return Done();
  return Done(StreamStatus(M().voice.id));
}
int VoiceWait(int, int) { return WaitStream(&M().voice.id); }
int VoiceGetFn(int, int) { return DoneText(M().voice.last_name.c_str()); }

// ---- Effect slots (N = 0 ... 3 for sound, sound2, sound3, sound4) ----

template <int N>
int SlotPlay(int argc, int) {
  if (!Device()) return Done();
  // SoundSlotStart gets the slot number from the template argument, since a registered command is
  // a plain function pointer that carries no data of its own.
  SoundSlotStart(N, Text(argc, 0), "", Int(argc, 1, 0), true);
  return Done();
}
template <int N>
int SlotLoopPart(int argc, int) {
  if (!Device()) return Done();
  SoundSlotStart(N, Text(argc, 0), Text(argc, 1), 1, true);
  return Done();
}
template <int N>
int SlotStop(int, int) {
  TSoundSlot& s = M().slot[N];
  StreamStop(s.id);
  s.id = 0;
  s.pending = 1000;
  return Done();
}
template <int N>
int SlotVol(int argc, int) {
  TSoundSlot& s = M().slot[N];
  int v = Int(argc, 0);
  if (N == 0) {
    // Slot 1 keeps the volume for the next start whether or not it plays.
    s.pending = v;
    StreamSetVolume(s.id, SoundScale(H().sound_volume(), v));
  } else if (StreamStatus(s.id) != 0) {
    s.current = v;
    StreamSetVolume(s.id, SoundScale(H().sound_volume(), v));
  } else {
    s.pending = v;
  }
  return Done();
}
template <int N>
int SlotPan(int argc, int) {
  TSoundSlot& s = M().slot[N];
  // Stored and sent both: the request is lost when no stream has this id, but the model keeps the
  // value.
  s.pan = Int(argc, 0);
  StreamSetPan(s.id, s.pan);
  return Done();
}
template <int N>
int SlotFade(int argc, int) {
  TSoundSlot& s = M().slot[N];
  int v = Int(argc, 0);
  // The stream gets the scaled target, the model the script's own number. For slot 0 that number
  // goes to pending, in line with SlotVol, so a fade to 300 also leaves 300 there until a stop or
  // fade-out puts 1000 back.
  StreamFade(s.id, SoundScale(H().sound_volume(), v), Int(argc, 1));
  (N == 0 ? s.pending : s.current) = v;
  return Done();
}
template <int N>
int SlotFadeOut(int argc, int) {
  TSoundSlot& s = M().slot[N];
  StreamFadeOut(s.id, 0, FadeMs(Int(argc, 0)));
  s.id = 0;
  s.pending = 1000;
  if (N != 0) s.current = 0;
  return Done();
}
template <int N>
int SlotStat(int, int) {
  return Done(StreamStatus(M().slot[N].id));
}
template <int N>
int SlotWait(int, int) {
  // Passes the address of the id, not its value, so that a skip can clear the slot's record.
  return WaitStream(&M().slot[N].id);
}
template <int N>
int SlotGetFn(int, int) {
  const TSoundSlot& s = M().slot[N];
  // Only status 1 gives a name; a looping sound that has been heard through once reads -1 and
  // gives "".
  return DoneText(s.id != 0 && StreamStatus(s.id) == 1 ? s.name.c_str() : "");
}
template <int N>
int SlotGetLoop(int, int) {
  const TSoundSlot& s = M().slot[N];
  return Done(s.id != 0 ? s.loop : 0);
}

// ---- Channel banks ----

// One bank of 20 channels as the commands common to both banks see it.
struct Bank {
  // The members below point into the model, so a write through a Bank changes the model itself.
  // There is one pending volume for the whole bank, not one for each channel.
  const char* family;  // "voice_ch" or "sound_ch": the start of every message
  int32_t* id;
  std::string* name;
  int32_t* pending;
  int (*user_volume)();
};
Bank VoiceBank() {
  auto& b = M().voice_ch;
  return {"voice_ch", b.id, b.name, &b.pending, H().voice_volume};
}
Bank SoundBank() {
  auto& b = M().sound_ch;
  return {"sound_ch", b.id, b.name, &b.pending, H().sound_volume};
}

// The channel argument; a bad one is reported with the command's range message.
bool BankChannel(const Bank& b, const char* command_suffix, int ch) {
  // Valid channels are 0 to 19. Commands must pass this test before they index id or name, which
  // are bare pointers without a bounds check.
  if (ch >= 0 && ch < kSoundChannels) return true;
  std::string message = Utf8ToCp932(std::string(b.family) + command_suffix + " : chは0～%dです");
  VmReportError(message.c_str(), kSoundChannels);
  return false;
}

template <Bank (*Get)()>
int ChStop(int argc, int) {
  Bank b = Get();
  int ch = Int(argc, 0);
  if (!BankChannel(b, "_stop", ch)) return Done();
  StreamStop(b.id[ch]);
  // Resetting the shared pending volume affects the next start on any channel: a volume set for
  // channel 3 is forgotten when channel 5 is stopped.
  b.id[ch] = 0;
  *b.pending = 1000;
  return Done();
}
template <Bank (*Get)()>
int ChVol(int argc, int) {
  if (!Device()) return Done();
  Bank b = Get();
  int ch = Int(argc, 0);
  if (!BankChannel(b, "_vol", ch)) return Done();
  *b.pending = Int(argc, 1);
  // The volume is both stored for the bank's next start and sent to this channel; if the channel
  // is silent, the request finds no stream and only the stored value counts.
  StreamSetVolume(b.id[ch], SoundScale(b.user_volume(), *b.pending));
  return Done();
}
template <Bank (*Get)()>
int ChFade(int argc, int) {
  Bank b = Get();
  int ch = Int(argc, 0);
  if (!BankChannel(b, "_fade", ch)) return Done();
  // Pending is left alone, so a fade changes this channel's stream and not the volume of the next
  // start.
  StreamFade(b.id[ch], SoundScale(b.user_volume(), Int(argc, 1)), Int(argc, 2));
  return Done();
}
template <Bank (*Get)()>
int ChFadeOut(int argc, int) {
  Bank b = Get();
  int ch = Int(argc, 0);
  if (!BankChannel(b, "_fadeout", ch)) return Done();
  StreamFadeOut(b.id[ch], 0, FadeMs(Int(argc, 1)));
  b.id[ch] = 0;
  *b.pending = 1000;
  return Done();
}
template <Bank (*Get)()>
int ChStat(int argc, int) {
  Bank b = Get();
  int ch = Int(argc, 0);
  // The channel is tested first, so a bad one is reported even when there is no device.
  if (!BankChannel(b, "_stat", ch) || !Device()) return Done();
  return Done(StreamStatus(b.id[ch]));
}
template <Bank (*Get)()>
int ChWait(int argc, int) {
  Bank b = Get();
  int ch = Int(argc, 0);
  if (!BankChannel(b, "_wait", ch)) return Done();
  return WaitStream(&b.id[ch]);
}
template <Bank (*Get)()>
int ChGetFn(int argc, int) {
  Bank b = Get();
  int ch = Int(argc, 0);
  if (!BankChannel(b, "_get_fn", ch)) return DoneText("");
  // Gives the name as the script wrote it, not the resolved file. Stopping or fading the channel
  // does not clear it.
  return DoneText(b.name[ch].c_str());
}

// The start of a channel: the old sound stops, the name is the script's; false when the
// channel is bad; *file is empty after a report when the name does not resolve.
bool ChBegin(const Bank& b, int argc, int* ch, std::string* file) {
  *ch = Int(argc, 0);
  if (!BankChannel(b, "", *ch)) return false;
  StreamStop(b.id[*ch]);
  b.id[*ch] = 0;
  b.name[*ch] = Text(argc, 1);
  std::string name = b.name[*ch];
  if (!SoundFindFile(file, name.c_str()))
    SoundReportMissing((std::string(b.family) + " : ファイル[%s]が存在しません").c_str(), name.c_str());
  // True even when the file is missing, so that the caller still reaches its reset of the pan and
  // the pending volume; an empty file keeps it from starting a stream.
  return true;
}

int VoiceCh(int argc, int) {
  if (!Device()) return Done();
  Bank b = VoiceBank();
  auto& bank = M().voice_ch;
  int ch;
  std::string file;
  if (!ChBegin(b, argc, &ch, &file)) return Done();
  int loop = Int(argc, 2, 0);
  // While skipping, a one-shot voice is not started but a looping one is, since it would still be
  // sounding when the skip ends.
  if (!file.empty() && H().female_voice_enabled() && (loop || !VmSkipNow())) {
    // StreamNextPan puts the pan into the new record as it is created, before the feeder can open
    // it, so no sound comes out at the wrong pan. It is set only when a start follows at once;
    // otherwise the next stream of any kind would pick it up.
    if (bank.pan[ch] != 0) StreamNextPan(bank.pan[ch]);
    bank.id[ch] = StreamStart(file.c_str(), SoundScale(H().voice_volume(), bank.pending), loop);
    if (bank.pan[ch] != 0) StreamSetPan(bank.id[ch], bank.pan[ch]);
  }
  // The stored pan and volume serve one start only and are used up even when the voice was not
  // played.
  bank.pan[ch] = 0;
  bank.pending = 1000;
  return Done();
}
int VoiceChPan(int argc, int) {
  Bank b = VoiceBank();
  int ch = Int(argc, 0);
  if (!BankChannel(b, "_pan", ch)) return Done();
  auto& bank = M().voice_ch;
  if (bank.id[ch] != 0) StreamSetPan(bank.id[ch], Int(argc, 1));
  else bank.pan[ch] = Int(argc, 1);
  return Done();
}

int SoundCh(int argc, int) {
  if (!Device()) return Done();
  Bank b = SoundBank();
  auto& bank = M().sound_ch;
  int ch;
  std::string file;
  if (!ChBegin(b, argc, &ch, &file)) return Done();
  int loop = Int(argc, 2, 0);
  if (!file.empty() && H().sound_enabled()) {
    // Under forced skip the id stays 0 from ChBegin, and the pan request below then has no effect.
    if (!VmForcedSkipOn()) bank.id[ch] = StreamStart(file.c_str(), SoundScale(H().sound_volume(), bank.pending), loop);
    if (bank.pan != 0) StreamSetPan(bank.id[ch], bank.pan);
  }
  bank.pending = 1000;
  bank.pan = 0;
  return Done();
}
int SoundChPan(int argc, int) {
  Bank b = SoundBank();
  int ch = Int(argc, 0);
  if (!BankChannel(b, "_pan", ch)) return Done();
  auto& bank = M().sound_ch;
  // Unlike the voice bank, this bank has a single pan: it goes to the given channel now and also
  // to the next channel started, whichever that is, after which SoundCh sets it back to 0.
  bank.pan = Int(argc, 1);
  StreamSetPan(bank.id[ch], bank.pan);
  return Done();
}

int SoundFileExists(int argc, int) {
  std::string file;
  // Only the yes or no is wanted; the resolved name is dropped.
  return Done(SoundFindFile(&file, Text(argc, 0)));
}

struct Row {
  uint32_t key;
  VmCommandKind kind;
  VmCommandFn fn;
};

// W goes with exactly those handlers that can return 1 to be run again; every handler marked C
// finishes in one run.
constexpr VmCommandKind C = VmCommandKind::Call;
constexpr VmCommandKind W = VmCommandKind::Wait;

// The eleven commands of each effect slot: play, loop part, stop, vol, pan, fade, fadeout,
// stat, wait, get_fn, get_loop.
constexpr uint32_t kSlotKeys[4][11] = {
    {0xF62E3CA7u, 0xB268F04Fu, 0x83A53FFAu, 0x201D3D29u, 0x7F918815u, 0xC0C15D7Cu, 0x926C13E5u, 0x777AA894u,
     0x5785A054u, 0x5BF8F175u, 0x5C4020E6u},
    {0x708B0256u, 0xDE1E2ED0u, 0x546F69C3u, 0xE799EAC8u, 0xB8155FF4u, 0x170B0B45u, 0x2E861C51u, 0xA0B0FEADu,
     0x804FF66Du, 0xE712FEC1u, 0xE0AA2F52u},
    {0xED84E320u, 0x4311CFA6u, 0x838DE99Bu, 0x08CB5C29u, 0x5747E915u, 0xC0E98B1Du, 0x39AE7891u, 0x77527EF5u,
     0x57AD7635u, 0xF03A9A01u, 0xF7824B92u},
    {0x884949E0u, 0x26DC6566u, 0xC9B362D0u, 0xE9E5564Du, 0xB669E371u, 0x8AD70056u, 0x5C7746D1u, 0x3D6CF5BEu,
     0x1D93FD7Eu, 0x95E3A441u, 0x925B75D2u},
};

// Instantiates the eleven handlers for slot N and pairs them with row N of kSlotKeys. The pairing
// is by position alone, so a change of order in one place must be made in the other, or a key
// would run the wrong command.
template <int N>
void RegisterSlot() {
  const uint32_t* k = kSlotKeys[N];
  const Row rows[11] = {{k[0], C, SlotPlay<N>}, {k[1], C, SlotLoopPart<N>}, {k[2], C, SlotStop<N>},
                        {k[3], C, SlotVol<N>},  {k[4], C, SlotPan<N>},      {k[5], C, SlotFade<N>},
                        {k[6], C, SlotFadeOut<N>}, {k[7], C, SlotStat<N>},  {k[8], W, SlotWait<N>},
                        {k[9], C, SlotGetFn<N>}, {k[10], C, SlotGetLoop<N>}};
  for (const Row& r : rows) VmCommandRegister(r.key, r.kind, r.fn);
}

constexpr Row kRows[] = {
    {0x4980F82Cu, C, MusicPlay},       {0x0DC634C4u, C, MusicLoopPart},   {0xABB7FCFBu, C, MusicReplaceCmd},
    {0x844D2028u, C, MusicReplaceLoopPart}, {0x91CEACF2u, C, MusicResetEnd}, {0xEEAA9104u, C, MusicFreq},
    {0xA589DBD1u, C, MusicRemember},   {0xF86FC950u, C, MusicRestore},    {0x0C070535u, C, MusicStop},
    {0x2626FE02u, C, MusicPause},      {0xD011FF32u, C, MusicResume},     {0xE7B90DF5u, C, MusicVol},
    {0x4F6367B3u, C, MusicFade},       {0x15EEDEAAu, C, MusicFadeOut},    {0x379FDB39u, W, MusicFadeOutWait},
    {0xF8D8925Bu, C, MusicStat},       {0xD8279A9Bu, W, MusicWait},
    {0x90D5298Au, C, VoicePlay},       {0x32D0236Cu, C, VoiceText},       {0x05D6ED69u, C, VoiceStop},
    {0x801D7AF9u, C, VoiceVol},        {0xDF91CFC5u, C, VoicePan},        {0x46B28FEFu, C, VoiceFade},
    {0x173B92D1u, C, VoiceFadeOut},    {0xF1097A07u, C, VoiceStat},       {0xD1F672C7u, W, VoiceWait},
    {0xDEAF7041u, C, VoiceGetFn},
    {0x8E8167F2u, C, VoiceCh},                 {0x5A981E41u, C, ChStop<VoiceBank>},
    {0xCB665AC0u, C, ChVol<VoiceBank>},        {0x19FC7CC7u, C, ChFade<VoiceBank>},
    {0x8F905B3Fu, C, ChFadeOut<VoiceBank>},    {0xAE47892Fu, C, ChStat<VoiceBank>},
    {0x8EB881EFu, W, ChWait<VoiceBank>},       {0x4604B9AFu, C, ChGetFn<VoiceBank>},
    {0x94EAEFFCu, C, VoiceChPan},
    {0x8424CF12u, C, SoundCh},                 {0xDFCF9F75u, C, ChStop<SoundBank>},
    {0xF9D7B692u, C, ChVol<SoundBank>},        {0xA65B03AEu, C, SoundChPan},
    {0x9CABFDF3u, C, ChFade<SoundBank>},       {0x7B657BABu, C, ChFadeOut<SoundBank>},
    {0x2B10081Bu, C, ChStat<SoundBank>},       {0x0BEF00DBu, W, ChWait<SoundBank>},
    {0xB2F1993Bu, C, ChGetFn<SoundBank>},
    {0x45AD5F4Du, C, SoundFileExists}, {0x649CFC79u, C, SoundFileExists},
};

}  // namespace

// The 47 rows of kRows and four slots of 11 commands make up the 91.
void SoundCommandsRegister() {
  for (const Row& r : kRows) VmCommandRegister(r.key, r.kind, r.fn);
  RegisterSlot<0>();
  RegisterSlot<1>();
  RegisterSlot<2>();
  RegisterSlot<3>();
}
