// Stream player: plays sound files (WAV, MS ADPCM WAV, Ogg Vorbis) as streams, one TStream
// record per playing sound. The script sound model (sound.h) creates streams and posts
// requests to them by id on the main thread; the feeder opens the files, keeps each stream's
// 705,600-byte looping ring buffer of the device layer filled, applies the requests, runs
// fades and works out when a stream has played through and when it stops.
//
// The feeder runs in one of two ways, chosen by the first StreamStopAll:
//  - on the real clock, as the feeder thread (a pass about every 100 ms);
//  - on the virtual clock (headless, tests, fixed-frame runs), without a thread: the main
//    thread steps it with StreamFeederStep once per script pass, and a pass runs when 100 ms
//    of virtual time have gone by since the last one. Tests may also run a pass at once with
//    StreamFeederPass. Either way the feeder's progress depends on the clock alone.
//
// Locks, always taken in this order, never the other way round:
//   1. the stream-list lock (recursive): every request function and the feeder;
//   2. the feeder lock (StreamFeederLock, dsound.h): the feeder's pass, and DsRelease, so that
//      no buffer is freed under a pass that works on it;
//   3. the archive lock (base/archive.h): taken by file lookups, which the feeder does while
//      holding 1 and 2; no code holding the archive lock takes a sound lock;
//   4. the buffer-list lock of the device layer, taken inside every buffer operation;
//   5. the mixer's lock (platform/audio.h), the only lock the audio callback takes.
// Boxes are never shown on the feeder: a message it raises is queued and shown by the main
// thread (StreamShowDeferredBoxes, also run from the window's hook chain).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sound/dsound.h"
#include "sound/wav.h"

struct TOggDecoder;

struct TStream {
  std::string name;            // lower case, base name with extension
  std::string loop_name;       // lower case; "" without a loop part
  std::string container;       // host path of the file holding the data
  std::string loop_container;  // the same for the loop part
  std::string queued_name;     // replacement taken at the end of the current data ("" none)
  std::string queued_loop_name;
  TAdpcmFormat adpcm;                  // read once at open (MS ADPCM files only)
  TDsWaveFormat source{};              // its first 16 bytes, parsed
  TDsWaveFormat output{};              // PCM written into the ring
  int32_t id = 0;
  TDsBuffer* buffer = nullptr;
  uint32_t generation = 0;    // the device output the buffer belongs to (DsGeneration)
  bool opened = false;        // the feeder has opened the file and made the buffer
  uint32_t write_cursor = 0;
  uint32_t play_cursor = 0;
  int32_t data_offset = 0;
  int32_t consumed = 0;
  int32_t data_size = 0;
  int32_t input_chunk = 0;
  int32_t output_chunk = 0;
  int played_through = 0;
  int in_loop_part = 0;
  int active = 0;
  int loop = 0;         // -1 loop, 0 once
  int queued_loop = 0;
  int32_t volume = 0;   // 0 ... 1000
  uint32_t fade_start = 0;  // 0: no fade
  int32_t fade_length = 1;
  int32_t fade_from = 0;
  int32_t fade_delta = 0;
  int volume_request = 0;
  int stop_at_fade_end = 0;
  uint32_t stop_time = 0;   // 0 none; kStreamTimeArm: set at the end of the current write
  uint32_t drain_time = 0;  // same coding
  int pause_state = 0;      // 0 playing, 1 pause requested, -1 paused
  int resume_request = 0;
  int pan_request = 0;
  int32_t pan = 0;
  int frequency_request = 0;
  uint32_t frequency = 0;
  TOggDecoder* ogg = nullptr;
  int time_compression = 0;
  // The next file of the stream is in another format than the ring: the ring plays out what was
  // written (and silence after it) until the switch time, then a ring in reformat_to replaces it.
  bool reformat = false;
  TDsWaveFormat reformat_to{};
  uint32_t switch_time = 0;  // coded as the stop time
  TStream* prev = nullptr;
  TStream* next = nullptr;
};

// A stop or drain time of this value is computed at the end of the current write.
constexpr uint32_t kStreamTimeArm = 0xFFFFFFFFu;
// Feeder timing (ms).
constexpr uint32_t kFeederSleepMs = 100;
constexpr uint32_t kFeederMinGapMs = 80;
constexpr uint32_t kFeederRecordSleepMs = 10;
constexpr uint32_t kStreamTimeFarMs = 80000;  // a drain or stop time this far away has passed

// Requests (main thread). Unknown ids and 0 do nothing; StreamStatus answers 0 for them.
int StreamStart(const char* file, int volume, int loop);
int StreamStartLoopPart(const char* file, const char* loop_file, int volume, int loop);
void StreamNextFast();
void StreamNextPan(int pan);
void StreamReplace(int id, const char* file, const char* loop_file, int loop);
void StreamFade(int id, int volume, int ms);
void StreamSetVolume(int id, int volume);
void StreamFadeOut(int id, int volume, int ms);
void StreamStop(int id);
int StreamStatus(int id);  // 0 none or stopped, 1 playing, -1 played through
void StreamClearEnd(int id);
void StreamPause(int id);
void StreamResume(int id);
void StreamSetPan(int id, int pan);
void StreamSetFrequency(int id, int hz);
// Starts the feeder on the first call; stops and removes every stream. Never waits on the
// feeder: the records are removed here, under the stream-list lock.
void StreamStopAll();

// Runs a feeder pass when one is due (virtual clock only; nothing on the feeder thread's
// clock, where the thread paces itself).
void StreamFeederStep();
// Runs one feeder pass now (tests; virtual-clock mode).
void StreamFeederPass();
// Shows the boxes that the feeder queued (main thread only).
void StreamShowDeferredBoxes();

// Used by the file readers on the feeder (stream-list lock held).
// Writes n chunks (n = 2 for a new stream, then 1) of sound or silence into the ring.
void StreamFill(TStream* s, int n);
void StreamWrite(TStream* s, const uint8_t* bytes, uint32_t count);
// The drain and stop times of kStreamTimeArm become now + queued bytes / bytes per second.
void StreamArmStopTime(TStream* s);
void StreamFillSilence(const TStream* s, uint8_t* bytes, uint32_t count);
// Queues a box for the main thread (any thread; takes no sound lock).
void StreamDeferBox(const std::string& text);
// Queues a debug log line for the main thread, written with the deferred boxes.
void StreamDeferLog(const std::string& text);

// Tests: the record of an id (hold no expectation past the next pass), the list length, and a
// full reset (stops the thread, frees every record, clears the started flag and the counter).
TStream* StreamFind(int id);
int StreamCount();
bool StreamFeederThreaded();
void StreamResetForTests();
