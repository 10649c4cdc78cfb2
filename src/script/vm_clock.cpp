#include "script/vm_clock.h"

#include <cmath>
#include <cstring>
#include <string>

#include "base/env.h"
#include "base/registry.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "script/read_marks.h"
#include "script/thread.h"
#include "script/vm_hooks.h"
#include "script/vm_state.h"

namespace {

constexpr size_t kSearchTextSize = 512;

// All clock and mode state.
struct ClockState {
  uint32_t base = 0;  // 0: the scale is 1.0
  uint32_t offset = 0;
  double scale = 1.0;
  bool catch_up = false;
  TThread* catch_up_thread = nullptr;  // the thread whose wait set the flag, and its depth
  int32_t catch_up_depth = 0;
  std::string search;  // upper case, at most kSearchTextSize - 1 bytes
  TClockFlags f{};
};
ClockState g_clock;

int NoCode(int) { return 0; }
uint32_t NoPress(int) { return 0; }
int Off() { return 0; }
void NoCaps(int) {}
void Nothing() {}
void NoPoint(int, int) {}

// Without the input area: a lock flag and a cursor flag, nothing else.
struct DefaultInputFlags {
  bool locked = false;
  bool cursor_shown = true;
};
DefaultInputFlags g_default_input;
void DefaultLock() { g_default_input.locked = true; }
void DefaultUnlock() { g_default_input.locked = false; }
int DefaultIsLocked() { return g_default_input.locked ? 1 : 0; }
void DefaultCursorShow() { g_default_input.cursor_shown = true; }
void DefaultCursorHide() { g_default_input.cursor_shown = false; }
int DefaultCursorShown() { return g_default_input.cursor_shown ? 1 : 0; }

TClockInput MakeInput() {
  g_default_input = DefaultInputFlags{};
  TClockInput in{};
  in.pressed = NoCode;
  in.triggered = NoPress;
  in.caps_read_skip = Off;
  in.caps_auto = Off;
  in.set_caps_lock = NoCaps;
  in.simulate_press = Nothing;
  in.ctrl_down = Off;
  in.unlock = DefaultUnlock;
  in.lock = DefaultLock;
  in.is_locked = DefaultIsLocked;
  in.cursor_show = DefaultCursorShow;
  in.cursor_hide = DefaultCursorHide;
  in.cursor_is_shown = DefaultCursorShown;
  in.set_mouse_pos = NoPoint;
  in.move_cursor = NoPoint;
  in.cursor_in_client = Off;
  return in;
}
TClockInput g_input = MakeInput();

// Hook adapters. A catch-up whose wait was given up (a resume point or skip point moved the code on, the
// thread went) ends with it: passes in catch-up do not sleep, so on the virtual clock nothing
// else would ever end it.
bool HookCatchUp() {
  ClockState& c = g_clock;
  if (c.catch_up && c.catch_up_thread) {
    TThread* t = ThreadExists(c.catch_up_thread);
    if (!t || t->depth < c.catch_up_depth || t->frames[c.catch_up_depth].wait_until == 0) c.catch_up = false;
  }
  return c.catch_up;
}
void HookCatchUpClear() { g_clock.catch_up = false; }
uint32_t HookRealTime() { return PlatformTimeMs(); }
bool HookSkipNow() { return VmSkipNow() != 0; }
bool HookSkipForced() { return g_clock.f.forced != 0; }
int HookNoSkip() { return g_clock.f.noskip; }

// The VM time for a platform time with the current base, scale and offset.
uint32_t ClockAt(uint32_t now) {
  if (g_clock.base == 0) return now + g_clock.offset;
  double scaled = static_cast<double>(now - g_clock.base) * g_clock.scale;
  // Truncated toward zero and wrapped to 32 bits; a product beyond any sensible range (huge
  // or not a number) is held at its bound instead of being undefined.
  if (!(scaled == scaled)) scaled = 0.0;
  if (scaled > 9.0e15) scaled = 9.0e15;
  if (scaled < -9.0e15) scaled = -9.0e15;
  uint32_t step = static_cast<uint32_t>(static_cast<int64_t>(scaled));
  return g_clock.base + step + g_clock.offset;
}

}  // namespace

uint32_t VmClockNow() { return g_vm.frame_time; }

uint32_t VmClockRead() { return ClockWaitTime(ClockAt(PlatformTimeMs())); }

void VmClockSetScale(double scale) {
  uint32_t now = PlatformTimeMs();
  if (scale == 1.0) {
    g_clock.offset = g_vm.frame_time - now;
    g_clock.base = 0;
  } else {
    // From one scale other than 1.0 to another the time run up so far is folded into the
    // offset first, so the clock goes on from where it stands instead of jumping.
    if (g_clock.base != 0) g_clock.offset = ClockAt(now) - now;
    g_clock.base = now == 0 ? 1 : now;
  }
  g_clock.scale = scale;
}

double VmClockScale() { return g_clock.scale; }
bool VmClockCatchUp() { return g_clock.catch_up; }
void VmClockCatchUpSet(bool on) {
  g_clock.catch_up = on;
  g_clock.catch_up_thread = on ? g_vm.thread : nullptr;
  g_clock.catch_up_depth = on && g_vm.thread ? g_vm.thread->depth : 0;
}

void VmSetSkipMode(int mode) {
  TClockFlags& c = g_clock.f;
  c.forced = 0;
  if (mode == 5) mode = EnvPiruMenu() ? 1 : 4;
  if (mode == 1 && c.fast_mode) {
    c.skip = 0, c.read_skip = 1, c.auto_mode = 0;
    return;
  }
  switch (mode) {
    case 0:
    case 7: c.skip = 0, c.read_skip = 0, c.auto_mode = 0; break;
    case 1:
    case 4: c.skip = 1, c.read_skip = 0, c.auto_mode = 0; break;
    case 2: c.read_skip = 1, c.auto_mode = 0; break;
    case 3: c.skip = 0, c.read_skip = 0, c.auto_mode = 1; break;
    case 6: c.skip = 1, c.read_skip = 0, c.auto_mode = 0, c.forced = 1; break;
    default: break;
  }
}

int VmSkipNow() {
  TClockFlags& c = g_clock.f;
  if (c.noskip != 0) return 0;
  if (c.skip || c.forced) return 1;
  bool caps = g_input.caps_read_skip() != 0;
  if (caps || c.read_skip) {
    if (!c.line_read) {
      c.read_skip = 0;  // read-skip stops at the first line never shown
      return 0;
    }
    if (!caps) return 1;
    if (!g_input.pressed(131)) return 1;
    // Cancel while Caps Lock read-skips: the presses are used up and Caps Lock goes off.
    g_input.triggered(131);
    g_input.triggered(130);
    g_input.triggered(136);
    c.read_skip = 0;
    g_input.set_caps_lock(0);
    VmHooks().pump_messages();
    return 0;
  }
  return (g_input.caps_auto() || c.auto_mode) && c.auto_skip ? 1 : 0;
}

int VmAutoModeOn() { return g_input.caps_auto() ? 1 : g_clock.f.auto_mode; }
int VmForcedSkipOn() { return g_clock.f.forced; }
int VmLineAlreadyRead() { return g_clock.f.line_read; }
void VmSetReadFlag() { g_clock.f.line_read = 1; }
void VmLineReadSet(int flag) { g_clock.f.line_read = flag ? 1 : 0; }
int VmNoSkipCount() { return g_clock.f.noskip; }

void VmClearModeFlags() {
  TClockFlags& c = g_clock.f;
  c.skip = c.read_skip = c.line_read = c.auto_mode = c.forced = 0;
  c.next_choice = c.prev_choice = 0;
}

int NextChoiceAvailable() { return g_clock.f.next_choice; }
int PrevChoiceAvailable() { return g_clock.f.prev_choice; }

int FastModeGet() { return g_clock.f.fast_mode; }
void FastModeSet(int flag) {
  g_clock.f.fast_mode = flag;
  RegWriteAppInt(EnvRegGlobal(), EnvRegLocal(), "FastModeFlg_AR", flag);
}

void ForExec() {
  g_clock.catch_up = false;
  g_clock.scale = 1.0;
  g_clock.base = 0;
  g_clock.offset = 0;
  g_clock.f.noskip = 0;
  g_input.unlock();
  g_input.cursor_show();
  g_clock.search.clear();
}

const char* ClockSearchText() { return g_clock.search.c_str(); }

void ClockSearchTextSet(const char* text) {
  std::string_view s = text ? std::string_view(text) : std::string_view{};
  // Cut to the buffer on a character boundary.
  size_t end = 0;
  while (end < s.size()) {
    size_t n = Cp932CharLen(s, end);
    if (n == 0 || end + n > kSearchTextSize - 1) break;
    end += n;
  }
  g_clock.search = Cp932UpperSystem(s.substr(0, end));
  if (g_clock.search.size() > kSearchTextSize - 1) g_clock.search.resize(kSearchTextSize - 1);
}

TClockFlags& ClockFlags() { return g_clock.f; }

TClockInput& ClockInput() { return g_input; }
void ClockInputReset() { g_input = MakeInput(); }

namespace {
bool ReadMarkExistsHook(const char* name) { return ReadMarkFind(name) != nullptr; }
}  // namespace

void ClockInit() {
  TVmHooks& h = VmHooks();
  h.clock_read = VmClockRead;
  h.catch_up = HookCatchUp;
  h.catch_up_clear = HookCatchUpClear;
  h.real_time = HookRealTime;
  h.skip_now = HookSkipNow;
  h.skip_forced = HookSkipForced;
  h.noskip_count = HookNoSkip;
  h.set_skip_mode = VmSetSkipMode;
  h.line_marker = ReadMarkLineMarker;
  h.read_mark_attach = ReadMarkAttach;
  h.read_mark_exists = ReadMarkExistsHook;
}

void ClockStateReset() {
  g_clock = ClockState{};
  ClockInputReset();
}
