// Stream records, the request functions, the feeder and the chunk writer. See stream.h.
#include "sound/stream.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

#include "base/debuglog.h"
#include "base/window.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/fs.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "platform/winmsg.h"
#include "sound/ogg.h"
#include "sound/sound_format.h"
#include "sound/wav.h"

namespace {

// Posted by the feeder thread so that the main thread shows the boxes it queued.
constexpr uint32_t kStreamBoxMessage = WM_APP + 0x105;

struct PlayerState {
  std::recursive_mutex list_lock;
  TStream* head = nullptr;
  TStream* cursor = nullptr;  // the record the feeder visits next in its pass
  bool started = false;
  bool threaded = false;
  bool exit_registered = false;
  std::thread thread;
  std::atomic<bool> quit{false};
  uint32_t last_pass = 0;
  bool passed = false;  // a pass has run (last_pass is valid)
  int32_t counter = 0;
  int next_fast = 0;
  int32_t next_pan = 0;
  std::mutex box_lock;  // a leaf lock: nothing else is taken while it is held
  std::vector<std::string> boxes;
  std::vector<std::string> log_lines;
};

PlayerState& P() {
  static PlayerState p;
  return p;
}

using Guard = std::lock_guard<std::recursive_mutex>;

int32_t ClampVolume(int v) { return std::clamp(v, 0, 1000); }

TStream* FindLocked(PlayerState& p, int id) {
  if (id == 0) return nullptr;
  for (TStream* s = p.head; s; s = s->next)
    if (s->id == id) return s;
  return nullptr;
}

// Unlinks and frees a record (stream-list lock held).
void Remove(PlayerState& p, TStream* s) {
  if (p.cursor == s) p.cursor = s->next;
  if (s->prev) s->prev->next = s->next;
  if (s->next) s->next->prev = s->prev;
  if (p.head == s) p.head = s->next;
  if (s->buffer && s->generation == DsGeneration()) {
    DsBufferStop(s->buffer);
    DsBufferRelease(s->buffer);
  }
  OggClose(s->ogg);
  delete s;
}

bool TimePassed(uint32_t t, uint32_t now) {
  int32_t d = static_cast<int32_t>(t - now);
  return d < 0 || std::abs(static_cast<int64_t>(d)) >= kStreamTimeFarMs;
}

uint32_t NotSentinel(uint32_t t) { return t == 0 ? 1u : t == kStreamTimeArm ? kStreamTimeArm - 1 : t; }

void SendVolume(TStream* s) { DsBufferSetVolume(s->buffer, DsVolumeToAttenuation(s->volume, 1000)); }

// Sends a requested pan, then a requested frequency.
void SendPanAndFrequency(TStream* s) {
  if (s->pan_request) {
    DsBufferSetPan(s->buffer, s->pan);
    s->pan_request = 0;
  }
  if (s->frequency_request) {
    DsBufferSetFrequency(s->buffer, s->frequency);
    s->frequency_request = 0;
  }
}

int StreamCreate(const char* file, const char* loop_file, int volume, int loop) {
  if (DsInit() != 0) return 0;
  PlayerState& p = P();
  int id;
  {
    Guard g(p.list_lock);
    TStream* s = new (std::nothrow) TStream;
    if (!s) return 0;
    s->loop = loop;
    s->volume = ClampVolume(volume);
    s->active = 1;
    s->time_compression = p.next_fast;
    if (p.next_pan != 0) {
      s->pan_request = 1;
      s->pan = p.next_pan;
    }
    s->next = p.head;
    if (p.head) p.head->prev = s;
    p.head = s;
    s->name = Cp932LowerAscii(file ? file : "");
    s->loop_name = Cp932LowerAscii(loop_file ? loop_file : "");
    if (++p.counter <= 0) p.counter = 1;
    s->id = id = p.counter;
  }
  p.next_fast = 0;
  p.next_pan = 0;
  return id;
}

// Makes the ring in the output format, filled with silence, then writes the first two chunks and
// sends the volume (both locks held). False when the device refused the buffer.
bool StartRing(TStream* s) {
  std::vector<uint8_t> silence;
  try {
    silence.resize(kStreamRingBytes);
  } catch (const std::bad_alloc&) {
    return false;
  }
  StreamFillSilence(s, silence.data(), kStreamRingBytes);
  s->buffer = DsBufferCreate(silence.data(), kStreamRingBytes, &s->output);
  s->generation = DsGeneration();
  // Nothing can be written to a buffer that the device refused.
  if (!s->buffer) return false;
  s->play_cursor = 0;
  s->write_cursor = 0;
  StreamFill(s, 2);
  SendVolume(s);
  return true;
}

// Opens a new record's file and starts its buffer (both locks held). False: remove it.
bool OpenNew(TStream* s) {
  s->opened = true;
  if (WavOpen(s, s->name, &s->container) != 0 && OggStreamOpen(s) != 0) {
    StreamDeferBox(std::string(Cp932Lit("ファイル[")) + s->name + Cp932Lit("]が発見できませんでした。"));
    return false;
  }
  // A replacement queued before the file was opened: the decoder takes it at its end.
  if (s->ogg && !s->queued_name.empty()) OggQueueReplace(s->ogg, s->queued_name, s->queued_loop_name, s->queued_loop);
  if (!StartRing(s)) return false;
  SendPanAndFrequency(s);
  DsBufferPlayFromStart(s->buffer, 1);
  return true;
}

// The ring of a stream whose next file is in another format: the old ring has played out, a ring
// in the new format takes its place and plays on from its start (pause, volume and pan kept).
void Reformat(TStream* s) {
  s->reformat = false;
  s->switch_time = 0;
  if (s->buffer) {
    DsBufferStop(s->buffer);
    DsBufferRelease(s->buffer);
    s->buffer = nullptr;
  }
  s->output = s->reformat_to;
  if (!StartRing(s)) {
    const std::string& name = s->in_loop_part ? s->loop_name : s->name;
    StreamDeferLog(std::string(Cp932Lit("ファイル[")) + name + Cp932Lit("]を再生できませんでした。"));
    s->active = 0;
    return;
  }
  if (s->pan != 0) DsBufferSetPan(s->buffer, s->pan);
  if (s->pause_state == 0) DsBufferPlayFromStart(s->buffer, 1);
  else s->pause_state = 1;  // stopped again by the pause step of this visit
}

bool NeedsRefill(TStream* s) {
  if (!s->buffer) return false;
  s->play_cursor = DsBufferGetPosition(s->buffer);
  uint32_t free_bytes = (s->play_cursor + kStreamRingBytes - s->write_cursor) % kStreamRingBytes;
  return free_bytes >= kStreamRefillFreeBytes;
}

// One record's turn in a pass (both locks held). False when the record was removed.
void Visit(PlayerState& p, TStream* s) {
  uint32_t now = PlatformTimeMs();
  if (!s->opened) {
    if (!s->active || !OpenNew(s)) {
      Remove(p, s);
      return;
    }
  } else if (s->buffer && s->generation != DsGeneration()) {
    // The device was released and built again: this buffer is gone with the old one.
    s->buffer = nullptr;
    s->active = 0;
  }
  if (s->buffer && s->active && s->reformat && s->switch_time != 0 && s->switch_time != kStreamTimeArm &&
      TimePassed(s->switch_time, now))
    Reformat(s);
  if (s->buffer && s->active) {
    if (s->pause_state == 1) {
      DsBufferStop(s->buffer);
      s->pause_state = -1;
    }
    if (s->resume_request) {
      DsBufferPlay(s->buffer, 1);
      s->pause_state = 0;
      s->resume_request = 0;
    }
    if (s->volume_request) {
      SendVolume(s);
      s->volume_request = 0;
    }
    SendPanAndFrequency(s);
    if (NeedsRefill(s)) StreamFill(s, 1);
    if (s->fade_start != 0) {
      uint32_t t = static_cast<uint32_t>(std::abs(static_cast<int64_t>(static_cast<int32_t>(now - s->fade_start))));
      t = std::min(t, static_cast<uint32_t>(s->fade_length));
      s->volume = s->fade_from + static_cast<int32_t>(static_cast<int64_t>(s->fade_delta) * t / s->fade_length);
      SendVolume(s);
      if (t == static_cast<uint32_t>(s->fade_length)) {
        s->fade_start = 0;
        if (s->stop_at_fade_end) s->active = 0;
      }
    }
    if (!s->played_through && s->drain_time != 0 && s->drain_time != kStreamTimeArm &&
        TimePassed(s->drain_time, now))
      s->played_through = 1;
    if (s->stop_time != 0 && s->stop_time != kStreamTimeArm && TimePassed(s->stop_time, now)) s->active = 0;
  }
  if (!s->active) Remove(p, s);
}

// One pass over the list. `pace`: the feeder thread's pass (sleeps between records).
void Pass(bool pace, bool force) {
  PlayerState& p = P();
  if (!p.started || !DsIsReady()) return;
  std::unique_lock<std::recursive_mutex> list(p.list_lock);
  if (!p.head) return;
  uint32_t now = PlatformTimeMs();
  if (!force && p.passed && std::abs(static_cast<int64_t>(static_cast<int32_t>(now - p.last_pass))) < kFeederMinGapMs)
    return;
  StreamFeederLock();
  p.last_pass = now;
  p.passed = true;
  p.cursor = p.head;
  for (;;) {
    // Requests of the main thread get through between two records.
    StreamFeederUnlock();
    list.unlock();
    if (pace) PlatformSleep(kFeederRecordSleepMs);
    if (!DsIsReady()) return;
    list.lock();
    StreamFeederLock();
    TStream* s = p.cursor;
    if (!s) break;
    p.cursor = s->next;
    Visit(p, s);
  }
  p.cursor = nullptr;
  StreamFeederUnlock();
}

void FeederThread() {
  PlayerState& p = P();
  PlatformRaiseThreadPriority();
  while (!p.quit.load()) {
    PlatformSleep(kFeederSleepMs);
    if (p.quit.load()) break;
    Pass(true, false);
  }
}

int BoxHook(TWindow, uint32_t msg, uint64_t, int64_t) {
  if (msg != kStreamBoxMessage) return 0;
  StreamShowDeferredBoxes();
  return 1;
}

void StopThread(PlayerState& p) {
  p.quit = true;
  if (p.thread.joinable()) p.thread.join();
  p.quit = false;
}

void FreeAll(PlayerState& p) {
  Guard g(p.list_lock);
  while (p.head) Remove(p, p.head);
}

void StreamShutdown() {
  PlayerState& p = P();
  StopThread(p);
  FreeAll(p);
}

}  // namespace

int StreamStart(const char* file, int volume, int loop) {
  return StreamCreate(file, "", volume, loop ? -1 : 0);
}

int StreamStartLoopPart(const char* file, const char* loop_file, int volume, int loop) {
  return StreamCreate(file, loop_file, volume, loop ? -1 : 0);
}

void StreamNextFast() { P().next_fast = 1; }
void StreamNextPan(int pan) { P().next_pan = pan; }

void StreamReplace(int id, const char* file, const char* loop_file, int loop) {
  if (DsInit() != 0) return;
  PlayerState& p = P();
  Guard g(p.list_lock);
  TStream* s = FindLocked(p, id);
  if (!s) return;
  if (s->active) {
    s->played_through = 0;
    s->loop = -1;
    s->queued_loop = loop ? -1 : 0;
    s->drain_time = 0;
  }
  s->queued_name = Cp932LowerAscii(file ? file : "");
  s->queued_loop_name = Cp932LowerAscii(loop_file ? loop_file : "");
  if (s->ogg) OggQueueReplace(s->ogg, s->queued_name, s->queued_loop_name, s->queued_loop);
}

namespace {
void FadeLocked(TStream* s, int volume, int ms, bool stop) {
  s->fade_from = s->volume;
  s->fade_delta = ClampVolume(volume) - s->volume;
  s->fade_length = std::max(ms, 1);
  s->fade_start = NotSentinel(PlatformTimeMs());
  s->stop_at_fade_end = stop ? 1 : 0;
}
}  // namespace

void StreamFade(int id, int volume, int ms) {
  PlayerState& p = P();
  Guard g(p.list_lock);
  if (TStream* s = FindLocked(p, id)) FadeLocked(s, volume, ms, false);
}

void StreamSetVolume(int id, int volume) {
  PlayerState& p = P();
  Guard g(p.list_lock);
  if (TStream* s = FindLocked(p, id)) {
    s->volume = ClampVolume(volume);
    s->volume_request = 1;
    s->fade_start = 0;
  }
}

void StreamFadeOut(int id, int volume, int ms) {
  PlayerState& p = P();
  Guard g(p.list_lock);
  TStream* s = FindLocked(p, id);
  if (!s) return;
  FadeLocked(s, volume, ms, true);
  if (!s->buffer || ms <= 0) s->active = 0;
}

void StreamStop(int id) {
  PlayerState& p = P();
  Guard g(p.list_lock);
  if (TStream* s = FindLocked(p, id)) s->active = 0;
}

int StreamStatus(int id) {
  PlayerState& p = P();
  Guard g(p.list_lock);
  TStream* s = FindLocked(p, id);
  if (!s || !s->active) return 0;
  return s->played_through ? -1 : 1;
}

void StreamClearEnd(int id) {
  PlayerState& p = P();
  Guard g(p.list_lock);
  if (TStream* s = FindLocked(p, id)) {
    s->played_through = 0;
    s->drain_time = 0;
  }
}

void StreamPause(int id) {
  PlayerState& p = P();
  Guard g(p.list_lock);
  if (TStream* s = FindLocked(p, id); s && s->pause_state == 0) {
    s->pause_state = 1;
    s->resume_request = 0;
  }
}

void StreamResume(int id) {
  PlayerState& p = P();
  Guard g(p.list_lock);
  if (TStream* s = FindLocked(p, id); s && s->pause_state != 0) s->resume_request = 1;
}

void StreamSetPan(int id, int pan) {
  PlayerState& p = P();
  Guard g(p.list_lock);
  if (TStream* s = FindLocked(p, id)) {
    s->pan_request = 1;
    s->pan = pan;
  }
}

void StreamSetFrequency(int id, int hz) {
  PlayerState& p = P();
  Guard g(p.list_lock);
  if (TStream* s = FindLocked(p, id)) {
    s->frequency_request = 1;
    s->frequency = hz < 0 ? 0u : static_cast<uint32_t>(hz);
  }
}

void StreamStopAll() {
  PlayerState& p = P();
  if (!p.started) {
    if (!p.exit_registered) {
      atexit(StreamShutdown);
      p.exit_registered = true;
    }
    p.threaded = !PlatformClockIsVirtual();
    p.quit = false;
    p.started = true;  // before the thread, which reads it
    if (p.threaded) p.thread = std::thread(FeederThread);
  }
  HookAdd(BoxHook);
  FreeAll(p);
  p.next_fast = 0;
  p.next_pan = 0;
  StreamShowDeferredBoxes();
}

void StreamFeederStep() {
  PlayerState& p = P();
  if (!p.started || p.threaded) return;
  uint32_t now = PlatformTimeMs();
  if (p.passed && static_cast<uint32_t>(now - p.last_pass) < kFeederSleepMs) return;
  Pass(false, false);
  StreamShowDeferredBoxes();
}

void StreamFeederPass() {
  PlayerState& p = P();
  if (!p.started || p.threaded) return;
  Pass(false, true);
  StreamShowDeferredBoxes();
}

void StreamShowDeferredBoxes() {
  PlayerState& p = P();
  std::vector<std::string> boxes, lines;
  {
    std::lock_guard<std::mutex> g(p.box_lock);
    boxes.swap(p.boxes);
    lines.swap(p.log_lines);
  }
  for (const std::string& text : lines) DebugLogWrite(text.c_str());
  for (const std::string& text : boxes) ErrorBoxText(text.c_str());
}

void StreamDeferLog(const std::string& text) {
  PlayerState& p = P();
  {
    std::lock_guard<std::mutex> g(p.box_lock);
    p.log_lines.push_back(text);
  }
  if (p.threaded) PlatformPostMessage(kStreamBoxMessage, 0, 0);
}

void StreamDeferBox(const std::string& text) {
  PlayerState& p = P();
  {
    std::lock_guard<std::mutex> g(p.box_lock);
    p.boxes.push_back(text);
  }
  if (p.threaded) PlatformPostMessage(kStreamBoxMessage, 0, 0);
}

// ---- Chunks ----

void StreamFillSilence(const TStream* s, uint8_t* bytes, uint32_t count) {
  std::fill(bytes, bytes + count, s->output.bits_per_sample == 8 ? 0x80 : 0x00);
}

void StreamArmStopTime(TStream* s) {
  if (s->drain_time != kStreamTimeArm && s->stop_time != kStreamTimeArm && s->switch_time != kStreamTimeArm) return;
  uint32_t queued = (s->write_cursor + kStreamRingBytes - s->play_cursor) % kStreamRingBytes;
  uint32_t bps = s->output.avg_bytes_per_sec;
  if (bps == 0) bps = s->output.block_align * s->output.samples_per_sec;
  if (bps == 0) bps = 1;
  uint32_t t = NotSentinel(PlatformTimeMs() + static_cast<uint32_t>(uint64_t{queued} * 1000 / bps));
  if (s->drain_time == kStreamTimeArm) s->drain_time = t;
  if (s->stop_time == kStreamTimeArm) s->stop_time = t;
  if (s->switch_time == kStreamTimeArm) s->switch_time = t;
}

void StreamWrite(TStream* s, const uint8_t* bytes, uint32_t count) {
  std::vector<uint8_t> shorter;
  if (s->time_compression && s->output.channels == 1 && s->output.bits_per_sample == 16) {
    shorter = VoiceSpeedUp(bytes, count);
    bytes = shorter.data();
    count = static_cast<uint32_t>(shorter.size());
  }
  if (count == 0) return;
  count = std::min(count, kStreamRingBytes);
  uint32_t first = std::min(count, kStreamRingBytes - s->write_cursor);
  if (!DsBufferWrite(s->buffer, s->write_cursor, bytes, first)) {
    s->active = 0;
    return;
  }
  s->write_cursor += first;
  if (s->write_cursor >= kStreamRingBytes) s->write_cursor = 0;
  if (first < count) {
    if (!DsBufferWrite(s->buffer, 0, bytes + first, count - first)) {
      s->active = 0;
      return;
    }
    s->write_cursor = count - first;
  }
}

namespace {

void ArmIfZero(uint32_t* t) {
  if (*t == 0) *t = kStreamTimeArm;
}

// The end of the data with nothing to follow: the drain time marks when it has been heard (once
// per pass until the stream reads as played through); data that does not loop stops there,
// also after a replacement that made the stream read as played through already.
void EndOfPass(TStream* s) {
  if (!s->played_through) ArmIfZero(&s->drain_time);
  if (!s->loop) ArmIfZero(&s->stop_time);
}

// A file of the stream that cannot go on: it ends once what was written has been heard.
void EndForGood(TStream* s) {
  ArmIfZero(&s->drain_time);
  ArmIfZero(&s->stop_time);
}

// The queued replacement becomes the stream's data; the stream reads as played through once
// what was written before has been heard.
void TakeReplacement(TStream* s, int loop) {
  s->loop = loop;
  s->name = s->queued_name;
  s->loop_name = s->queued_loop_name;
  s->queued_name.clear();
  s->queued_loop_name.clear();
  s->in_loop_part = 0;
  ArmIfZero(&s->drain_time);
}

// Opens the next file of a WAV stream: a WAV, or an Ogg Vorbis file that the stream goes on with.
// In another format than the ring, the ring plays out what was written and is then made again in
// the new format (Reformat). False when the file cannot be played at all.
bool WavSwitch(TStream* s, const std::string& name, const std::string& loop_name, std::string* container) {
  const TDsWaveFormat ring = s->output;
  int r = WavOpen(s, name, container);
  if (r == -1) r = OggStreamOpenNamed(s, name, loop_name);
  if (r != 0) {
    s->output = ring;
    StreamDeferLog(std::string(Cp932Lit("ファイル[")) + name + Cp932Lit("]を再生できませんでした。"));
    return false;
  }
  const TDsWaveFormat next = s->output;
  s->output = ring;
  if (next.channels == ring.channels && next.bits_per_sample == ring.bits_per_sample &&
      next.samples_per_sec == ring.samples_per_sec)
    return true;
  s->reformat = true;
  s->reformat_to = next;
  s->switch_time = kStreamTimeArm;
  return true;
}

// The WAV part of StreamFill: fills chunk, or leaves it empty for silence.
void FillWav(TStream* s, int n, std::vector<uint8_t>* chunk, uint32_t* silence) {
  uint16_t tag = s->source.format_tag;
  uint32_t in_bytes = static_cast<uint32_t>(n) * static_cast<uint32_t>(s->input_chunk);
  *silence = in_bytes;
  if (tag != kWaveFormatPcm && tag != kWaveFormatAdpcm) {
    *silence = static_cast<uint32_t>(n) * static_cast<uint32_t>(s->output_chunk);
    return;
  }
  int32_t left = std::max(0, s->data_size - s->consumed);
  uint32_t want = std::min(in_bytes, static_cast<uint32_t>(left));
  std::vector<uint8_t> raw(want);
  size_t got = 0;
  if (want > 0) {
    if (FILE* f = FsOpen(s->in_loop_part ? s->loop_container : s->container, "rb")) {
      if (fseek(f, static_cast<long>(s->data_offset) + s->consumed, SEEK_SET) == 0) got = fread(raw.data(), 1, want, f);
      fclose(f);
    }
    // The file went away or is unreadable: silence, and the position stays for the next try.
    if (got == 0) return;
  }
  raw.resize(got);
  if (tag == kWaveFormatAdpcm && got > 0) {
    chunk->resize(got * kAdpcmExpansion);
    chunk->resize(AdpcmDecode(s->adpcm, raw.data(), static_cast<uint32_t>(got), chunk->data()));
  } else {
    chunk->swap(raw);
  }
  s->consumed += static_cast<int32_t>(got);
  if (s->consumed < s->data_size) return;
  s->consumed = 0;
  if (!s->queued_name.empty() && (s->loop_name.empty() || s->in_loop_part)) {
    TakeReplacement(s, s->queued_loop);
    if (!WavSwitch(s, s->name, s->loop_name, &s->container)) EndForGood(s);
  } else if (!s->loop_name.empty() && !s->in_loop_part && s->loop) {
    s->in_loop_part = 1;
    if (!WavSwitch(s, s->loop_name, "", &s->loop_container)) EndForGood(s);
  } else {
    EndOfPass(s);
  }
}

}  // namespace

void StreamFill(TStream* s, int n) {
  std::vector<uint8_t> chunk;
  uint32_t silence = static_cast<uint32_t>(n) * static_cast<uint32_t>(s->output_chunk);
  if (s->stop_time == 0 && !s->reformat) {
    if (s->ogg) {
      OggRead(s->ogg, silence, &chunk);
      int loop = 0;
      if (OggTakeSwitched(s->ogg, &loop)) TakeReplacement(s, loop ? -1 : 0);
      if (OggFailed(s->ogg)) {
        EndForGood(s);
      } else {
        // The end flag stays up after the first end; the stop time waits for the real end
        // of data that does not go on.
        if (OggAtEnd(s->ogg) == 1 && !s->played_through) ArmIfZero(&s->drain_time);
        if (OggFinished(s->ogg)) ArmIfZero(&s->stop_time);
      }
    } else {
      FillWav(s, n, &chunk, &silence);
    }
  }
  if (chunk.empty()) {
    chunk.resize(silence);
    StreamFillSilence(s, chunk.data(), silence);
  }
  StreamWrite(s, chunk.data(), static_cast<uint32_t>(chunk.size()));
  StreamArmStopTime(s);
}

// ---- Tests ----

TStream* StreamFind(int id) {
  PlayerState& p = P();
  Guard g(p.list_lock);
  return FindLocked(p, id);
}

int StreamCount() {
  PlayerState& p = P();
  Guard g(p.list_lock);
  int n = 0;
  for (TStream* s = p.head; s; s = s->next) n++;
  return n;
}

bool StreamFeederThreaded() { return P().threaded; }

void StreamResetForTests() {
  PlayerState& p = P();
  StopThread(p);
  FreeAll(p);
  p.started = false;
  p.threaded = false;
  p.passed = false;
  p.last_pass = 0;
  p.counter = 0;
  p.next_fast = 0;
  p.next_pan = 0;
  std::lock_guard<std::mutex> g(p.box_lock);
  p.boxes.clear();
  p.log_lines.clear();
}
