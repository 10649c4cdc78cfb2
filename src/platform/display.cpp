// Display modes and full screen over the backend; the headless mode list and record.
#include "platform/display.h"

#include "platform/backend.h"
#include "platform/window.h"
#include "platform/winmsg.h"

namespace {

// Passes display and window requests to the backend and keeps a copy of what was asked. That copy
// stands in where the backend gives no answer, as for the mode list and the window position, and
// lets callers read back the requests. Entering and leaving full screen also resize the client
// area. Dropped paths wait here between the posted message and the call that takes them.
std::vector<PlatformDisplayMode> DefaultModes() {
  std::vector<PlatformDisplayMode> m;
  for (auto [w, h] : {std::pair{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1280, 1024}, {1366, 768},
                      {1600, 900}, {1920, 1080}})
    m.push_back(PlatformDisplayMode{w, h, 32, 60});
  return m;
}

// Held in one struct with defaults so that PlatformDisplayReset can restore everything by a single
// assignment.
struct TDisplayState {
  std::vector<PlatformDisplayMode> modes = DefaultModes();
  PlatformDisplayRecord record;
  bool full = false;
  int win_x = 0, win_y = 0;
  bool accept_drops = false;
  std::vector<std::string> dropped;
};
TDisplayState g_display;

// Size must match exactly, while a depth or frequency of 0 matches any: 640, 480, 0, 0 finds the
// 32-bit 60 Hz entry, but a depth of 16 does not.
bool Matches(const PlatformDisplayMode& m, int w, int h, int bits, int freq) {
  return m.w == w && m.h == h && (bits == 0 || m.bits == bits) && (freq == 0 || m.freq == freq);
}

}  // namespace

std::vector<PlatformDisplayMode> PlatformDisplayModes() {
  std::vector<PlatformDisplayMode> modes;
  if (PlatformBackendImplGet()->DisplayModes(&modes)) return modes;
  return g_display.modes;
}

bool PlatformDisplayEnter(int w, int h, int bits, int freq) {
  if (w <= 0 || h <= 0) return false;
  bool listed = false;
  for (const PlatformDisplayMode& m : PlatformDisplayModes()) listed = listed || Matches(m, w, h, bits, freq);
  // An unlisted size passes only with depth and frequency both 0; the backend is then told through
  // listed that no such mode exists.
  if (!listed && (bits != 0 || freq != 0)) return false;
  if (!PlatformBackendImplGet()->FullScreenEnter(w, h, bits, freq, listed)) return false;
  // State and record change only after the backend agrees, so a refused request leaves no trace.
  g_display.full = true;
  g_display.record.enters++;
  g_display.record.last = PlatformDisplayMode{w, h, bits, freq};
  PlatformWindowSetClientSize(w, h);
  return true;
}

bool PlatformDisplayLeave(int client_w, int client_h) {
  bool ok = PlatformBackendImplGet()->FullScreenLeave();
  // Done even when the backend reports failure; only the return value tells the caller.
  g_display.full = false;
  g_display.record.leaves++;
  PlatformWindowSetClientSize(client_w, client_h);
  return ok;
}

bool PlatformDisplayIsFull() { return g_display.full; }

void PlatformWindowSetTopmost(bool on) {
  g_display.record.topmost = on;
  PlatformBackendImplGet()->WindowSetTopmost(on);
}

bool PlatformWindowPosition(int* x, int* y) {
  // Otherwise the answer is the position last given to PlatformWindowMove, or 0, 0 before any
  // move.
  if (PlatformBackendImplGet()->WindowPosition(x, y)) return true;
  *x = g_display.win_x;
  *y = g_display.win_y;
  return true;
}

void PlatformWindowMove(int x, int y) {
  g_display.win_x = x;
  g_display.win_y = y;
  PlatformBackendImplGet()->WindowMove(x, y);
}

bool PlatformWindowHasFocus() { return PlatformBackendImplGet()->WindowHasFocus(); }

void PlatformWindowAcceptDrops(bool on) {
  g_display.accept_drops = on;
  PlatformBackendImplGet()->WindowAcceptDrops(on);
}
bool PlatformWindowAcceptsDrops() { return g_display.accept_drops; }

void PlatformDropPush(const std::vector<std::string>& host_paths) {
  if (!g_display.accept_drops || host_paths.empty()) return;
  // Replaces paths not yet taken, and is stored before the message is posted so that its handler
  // finds them.
  g_display.dropped = host_paths;
  PlatformPostMessage(WM_DROPFILES, host_paths.size(), 0);
}

std::vector<std::string> PlatformDropTake() {
  std::vector<std::string> out;
  // The swap empties the store, so a second call returns nothing until the next drop.
  out.swap(g_display.dropped);
  return out;
}

void PlatformDisplaySetModes(const std::vector<PlatformDisplayMode>& modes) { g_display.modes = modes; }
PlatformDisplayRecord& PlatformDisplayHeadlessRecord() { return g_display.record; }
// Touches only the state kept here; the backend's window is not told.
void PlatformDisplayReset() { g_display = TDisplayState{}; }
