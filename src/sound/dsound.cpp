// Sound device layer over the platform mixer. See dsound.h.
#include "sound/dsound.h"

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#include "base/window.h"
#include "platform/audio.h"
#include "platform/cp932.h"
#include "platform/clock.h"

// Keeps one audio output and a linked list of voices in a single state object reached through D().
// DsInit opens the output and starts a silent loop; from then on callers hold node pointers and
// pass them to wrappers that take the list lock, check that the output exists and forward to the
// platform voice. DsRelease frees every node, so a pointer kept across it is dead, and the
// generation number tells a holder so. Where both locks are needed, the feeder lock is taken
// before the list lock.
const TDsWaveFormat kDsOutputFormats[3] = {
    {1, 2, 44100, 176400, 4, 16, 0},
    {1, 2, 22050, 88200, 4, 16, 0},
    {1, 1, 22050, 44100, 2, 16, 0},
};

namespace {

// After a failed DsInit, failed stays set until DsResetForTests, so later calls answer -1 without
// trying the output again. Both locks are recursive: a thread that holds one may enter another
// function that takes it.
struct DsState {
  bool device = false;          // the output is open
  bool primary = false;         // an output format was accepted
  TDsBuffer* keep_alive = nullptr;
  int ready = 0;
  int failed = 0;
  bool set_up_once = false;
  uint32_t generation = 0;
  TDsBuffer* head = nullptr;
  std::recursive_mutex list_lock;
  std::recursive_mutex feeder_lock;
};

DsState& D() {
  static DsState d;
  return d;
}

using Guard = std::lock_guard<std::recursive_mutex>;

void AtExitRelease() { DsRelease(); }

PlatformAudioFormat ToPlatform(const TDsWaveFormat& f) {
  return {f.samples_per_sec, f.bits_per_sample, f.channels};
}

// Unlinks and frees one node; the caller holds the list lock.
void FreeNode(DsState& d, TDsBuffer* node) {
  if (node->prev) node->prev->next = node->next;
  if (node->next) node->next->prev = node->prev;
  if (d.head == node) d.head = node->next;
  // Without this DsKeepAliveBuffer would go on handing out a freed node.
  if (d.keep_alive == node) d.keep_alive = nullptr;
  PlatformAudioVoiceDestroy(node->buffer);
  delete node;
}

// Releases the list, the primary format and the output.
void ReleaseAll(DsState& d) {
  // One node is freed per turn and the list lock is dropped in between, so that a thread waiting
  // for it can get in. The sleep must stay outside the guard's block for that to work.
  for (;;) {
    {
      Guard g(d.list_lock);
      if (!d.head) break;
      FreeNode(d, d.head);
    }
    PlatformSleep(0);
  }
  Guard g(d.list_lock);
  d.primary = false;
  d.device = false;
  PlatformAudioClose();
}

// Without the output every node has been freed: a caller's stale node is never read.
bool Absent(const DsState& d, const TDsBuffer* node) { return !d.device || !node; }

}  // namespace

int DsInit() {
  DsState& d = D();
  if (d.ready) return 0;
  if (d.failed) return -1;
  if (d.device) return 0;
  if (!d.set_up_once) {
    // The output state must exist before the handler so that it outlives it.
    (void)PlatformAudioIsOpen();
    atexit(AtExitRelease);
    d.set_up_once = true;
  }
  // The device and its format are set under the buffer-list lock, as every reader takes it.
  bool accepted = false;
  {
    Guard g(d.list_lock);
    // Set before any format is tried; when none is accepted, ReleaseAll clears it again.
    d.device = true;
    for (const TDsWaveFormat& f : kDsOutputFormats) {
      if (PlatformAudioOpen(ToPlatform(f))) {
        accepted = true;
        break;
      }
    }
    if (accepted) {
      d.primary = true;
      d.ready = 1;
      d.generation++;
    }
  }
  if (!accepted) {
    ReleaseAll(d);
    if (!d.failed) {
      d.failed = 1;
      WarningBoxText(Cp932Lit("DirectSoundのイニシャライズに失敗しました"));
    }
    return 1;
  }
  std::vector<uint8_t> silence;
  try {
    silence.assign(kDsKeepAliveBytes, 0);
  } catch (const std::bad_alloc&) {
    // The keep-alive buffer is optional: without memory for it the output is still ready and the
    // call still succeeds.
    return 0;
  }
  // One second of silence: 44100 samples of 4 bytes are 176400 bytes. It keeps the first format
  // even when the output was opened in a later one.
  TDsBuffer* node = DsBufferCreate(silence.data(), kDsKeepAliveBytes, &kDsOutputFormats[0]);
  if (node) {
    Guard g(d.list_lock);
    d.keep_alive = node;
    PlatformAudioVoiceSetPosition(node->buffer, 0);
    PlatformAudioVoicePlay(node->buffer, true);
  }
  return 0;
}

void DsRelease() {
  DsState& d = D();
  // The feeder works on its streams' nodes between taking this lock and leaving it: the nodes
  // are freed only outside its pass. The generation moves on at once, so that no stream takes a
  // node of this output for one of the next.
  std::lock_guard<std::recursive_mutex> feeder(d.feeder_lock);
  {
    Guard g(d.list_lock);
    // A second release, or the exit handler after an explicit one, ends here.
    if (!d.ready) return;
    d.ready = 0;
    d.generation++;
  }
  ReleaseAll(d);
}

int DsIsReady() {
  DsState& d = D();
  Guard g(d.list_lock);
  return d.ready;
}

TDsBuffer* DsBufferCreate(const void* data, uint32_t size, const TDsWaveFormat* format) {
  DsState& d = D();
  Guard g(d.list_lock);
  // A null data pointer is accepted only with size 0.
  if (!d.device || !format || (size > 0 && !data)) return nullptr;
  if (format->format_tag != 1) return nullptr;
  TDsBuffer* node = new (std::nothrow) TDsBuffer{};
  if (!node) return nullptr;
  node->buffer = PlatformAudioVoiceCreate(ToPlatform(*format), size);
  // Voice id 0 means that none was created. The node is linked only after the write succeeds, so
  // the list never holds a half-built one.
  if (node->buffer == 0 || !PlatformAudioVoiceWrite(node->buffer, 0, data, size)) {
    PlatformAudioVoiceDestroy(node->buffer);
    delete node;
    return nullptr;
  }
  node->next = d.head;
  if (d.head) d.head->prev = node;
  d.head = node;
  return node;
}

void DsBufferRelease(TDsBuffer* node) {
  DsState& d = D();
  Guard g(d.list_lock);
  if (Absent(d, node)) return;
  FreeNode(d, node);
}

void DsBufferPlayFromStart(TDsBuffer* node, int loop) {
  DsState& d = D();
  Guard g(d.list_lock);
  if (Absent(d, node)) return;
  PlatformAudioVoiceSetPosition(node->buffer, 0);
  PlatformAudioVoicePlay(node->buffer, loop != 0);
}

void DsBufferStop(TDsBuffer* node) {
  DsState& d = D();
  Guard g(d.list_lock);
  if (Absent(d, node)) return;
  PlatformAudioVoiceStop(node->buffer);
}

void DsBufferPlay(TDsBuffer* node, int loop) {
  DsState& d = D();
  Guard g(d.list_lock);
  if (Absent(d, node)) return;
  PlatformAudioVoicePlay(node->buffer, loop != 0);
}

void DsBufferSetVolume(TDsBuffer* node, int32_t hundredths_db) {
  DsState& d = D();
  Guard g(d.list_lock);
  if (Absent(d, node)) return;
  int32_t value = hundredths_db;
  // A repeated value is moved by one step: -600 after -600 is sent as -601. At the floor it goes
  // up instead: -10000 after -10000 gives -10001, is limited to -10000, still matches, and becomes
  // -9999.
  if (value == node->last_volume) {
    value = node->last_volume - 1;
    if (value < -10000) value = -10000;
    if (value == node->last_volume) value = node->last_volume + 1;
  }
  node->last_volume = value;
  PlatformAudioVoiceSetVolume(node->buffer, value);
}

void DsBufferSetPan(TDsBuffer* node, int32_t pan) {
  DsState& d = D();
  Guard g(d.list_lock);
  if (Absent(d, node)) return;
  PlatformAudioVoiceSetPan(node->buffer, pan);
}

void DsBufferSetFrequency(TDsBuffer* node, uint32_t hz) {
  DsState& d = D();
  Guard g(d.list_lock);
  if (Absent(d, node)) return;
  PlatformAudioVoiceSetFrequency(node->buffer, hz);
}

uint32_t DsBufferGetPosition(TDsBuffer* node) {
  DsState& d = D();
  Guard g(d.list_lock);
  if (Absent(d, node)) return 0;
  return PlatformAudioVoiceGetPosition(node->buffer);
}

bool DsBufferWrite(TDsBuffer* node, uint32_t offset, const void* data, uint32_t bytes) {
  DsState& d = D();
  Guard g(d.list_lock);
  if (Absent(d, node)) return false;
  return PlatformAudioVoiceWrite(node->buffer, offset, data, bytes);
}

// Read this when taking a node and compare it before using the node again. The wrappers notice
// only a missing output, not a node left over from before a release and a new DsInit.
uint32_t DsGeneration() {
  DsState& d = D();
  Guard g(d.list_lock);
  return d.generation;
}

// Computes 2000 * log10(level / full), truncated toward zero: 500 of 1000 gives -602.06, so -602.
// Levels at or above full give 0. Zero and below are answered first, as they have no logarithm.
int DsVolumeToAttenuation(int level, int full) {
  if (full <= 0) return 0;
  if (level <= 0) return -10000;
  double db = std::log10(static_cast<double>(level) / static_cast<double>(full)) * 20.0 * 100.0;
  if (db >= 0.0) return 0;
  if (db <= -10000.0) return -10000;
  return static_cast<int>(db);
}

void StreamFeederLock() { D().feeder_lock.lock(); }
void StreamFeederUnlock() { D().feeder_lock.unlock(); }

TDsBuffer* DsBufferListHead() {
  DsState& d = D();
  Guard g(d.list_lock);
  return d.head;
}

TDsBuffer* DsKeepAliveBuffer() {
  DsState& d = D();
  Guard g(d.list_lock);
  return d.keep_alive;
}

void DsResetForTests() {
  DsState& d = D();
  // DsRelease does nothing when the output never became ready, so ReleaseAll runs again to clear
  // the list and close the output in that case too.
  DsRelease();
  ReleaseAll(d);
  d.failed = 0;
  PlatformAudioReset();
}
