// The key map, the input hook's keyboard and button side, snapshots, the queries, the repeat
// guard and the keyboard commands.
#include "shell/input_keyboard.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "base/env.h"
#include "platform/input.h"
#include "platform/winmsg.h"
#include "script/dispatch.h"
#include "script/vm_clock.h"
#include "script/vm_hooks.h"
#include "shell/input_click_areas.h"
#include "shell/input_joystick.h"
#include "shell/input_mouse.h"
#include "shell/sys_events.h"

namespace {

// Key-map bits: bit 0 registers the key under its own code, bits 1-8 the buttons below.
constexpr uint16_t kMapOwn = 0x0001;
struct ButtonBit {
  int bit;
  int code;
};
// Release order of the buttons of a key (own code first).
constexpr ButtonBit kReleaseOrder[] = {{0, -1},         {1, kInputConfirm}, {2, kInputCancel},
                                       {7, kInputSkip}, {3, kInputUp},      {4, kInputDown},
                                       {5, kInputRight}, {6, kInputLeft},   {8, kInputSpace}};

struct MapRow {
  uint16_t entry;
  std::initializer_list<int> keys;
};
// Bit 0 of an entry is the key itself and the rest are virtual buttons: 0x0081 is bits 0 and 7, so
// Shift, Ctrl and Caps Lock press their own codes and also skip. A key in no row keeps entry 0 and
// presses nothing, though KeyDown still records it as the last key.
const MapRow kMapRows[] = {
    {0x0001, {5, 9, 12, 33, 34, 36, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 65, 66, 67, 68, 69, 70, 71, 72, 73,
              74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 89, 97, 99, 101, 103, 105, 106, 107, 108, 109,
              110, 111, 144, 145}},
    {0x0003, {13, 32, 88}},
    {0x0005, {27, 35, 45, 46, 90, 96}},
    {0x0081, {16, 17, 20}},
    {0x0009, {38, 104}},
    {0x0011, {40, 98}},
    // Numpad 4 gives the Right arrow's button and numpad 6 the Left arrow's.
    {0x0021, {39, 100}},
    {0x0041, {37, 102}},
};

std::array<uint16_t, kInputCodes> MakeKeyMap() {
  std::array<uint16_t, kInputCodes> map{};
  for (const MapRow& row : kMapRows)
    for (int k : row.keys) map[k] = row.entry;
  return map;
}

// Not constant: InputSetSpaceMode rewrites the Space entry, and InputInit leaves that choice in
// place.
std::array<uint16_t, kInputCodes> g_key_map = MakeKeyMap();
// Messages write the live tables and InputSnapshot copies them to the snap tables, which
// InputPressed and InputTriggered read. InputTriggered also writes back, clearing the live time of
// the code it was asked for.
TInputState g_input{};

void FreshState() {
  std::memset(&g_input, 0, sizeof g_input);
  g_input.mouse_mode = g_input.snap_mouse_mode = 1;
}
struct InitOnce {
  InitOnce() { FreshState(); }
} g_init_once;

// Shift, Ctrl, Space and F1 to F24 leave the mouse mode as it is. Other keys, going down or up,
// set it to 0.
bool KeptKey(int k) {
  return k == static_cast<int>(VK_SHIFT) || k == static_cast<int>(VK_CONTROL) || k == static_cast<int>(VK_SPACE) ||
         (k >= static_cast<int>(VK_F1) && k <= static_cast<int>(VK_F1) + 23);
}

bool ValidCode(int code) { return code >= 0 && code < kInputCodes; }

// How far the script time lies from t, either way round, across the 32-bit wrap.
uint32_t ApartFromNow(uint32_t t) {
  // One of the two unsigned differences wraps to a huge value and the smaller is the distance:
  // with now 5 and t 0xFFFFFFFE they are 7 and 0xFFFFFFF9, so the result is 7.
  uint32_t ahead = VmClockNow() - t;
  uint32_t behind = t - VmClockNow();
  return ahead < behind ? ahead : behind;
}

void Press(int code) {
  if (!ValidCode(code)) return;
  g_input.event_count++;
  g_input.live_down[code] = 1;
  g_input.live_time[code] = VmClockNow();
}

// The press time stays, so a tap that ends before the next snapshot can still be found by its
// time.
void Release(int code) {
  if (ValidCode(code)) g_input.live_down[code] = 0;
}

void SkipMode(int mode) {
  if (VmForcedSkipOn() == 0) VmSetSkipMode(mode);
}

// Or-ing keeps the memory through key repeat: the first Shift-down may end auto mode, and the
// repeats would otherwise record that it was off. KeyUp uses it to choose mode 3.
void RememberAuto() { g_input.auto_memory |= VmAutoModeOn(); }

// Mode changes and the last key come before the capture test, so captured keys still affect both;
// only the presses are held back.
void KeyDown(int k) {
  g_input.last_key = k;
  if (k == static_cast<int>(VK_SHIFT)) {
    if (!PlatformCapsLockOn() || InputIsLocked()) {
      RememberAuto();
      SkipMode(2);
    }
  } else if (k == static_cast<int>(VK_CAPITAL)) {
    RememberAuto();
    SkipMode(0);
  } else if (k == static_cast<int>(VK_CONTROL)) {
    RememberAuto();
    SkipMode(EnvCtrlKeyDef() == 0 ? 4 : 1);
  }
  if (!KeptKey(k)) g_input.mouse_mode = 0;
  if (g_input.key_capture) return;
  uint16_t e = g_key_map[k];
  if (k == static_cast<int>(VK_TAB) && (e & kMapOwn)) {
    if (g_input.live_down[VK_SHIFT]) {
      Press(kInputShiftTab);
      Press(kInputRight);
    } else {
      Press(kInputTab);
      Press(kInputLeft);
    }
  }
  if (e & kMapOwn) Press(k);
  if (e & (1u << 1)) {
    SkipMode(0);
    // The guard can swallow the virtual button only; the key's own code has already been pressed
    // above, and the skip mode is set either way.
    if (!InputRepeatGuard(1)) Press(kInputConfirm);
  }
  if (e & (1u << 2)) {
    SkipMode(0);
    if (!InputRepeatGuard(2)) Press(kInputCancel);
  }
  if ((e & (1u << 7)) && !InputRepeatGuard(4)) Press(kInputSkip);
  if (e & (1u << 3)) Press(kInputUp);
  if (e & (1u << 4)) Press(kInputDown);
  if (e & (1u << 5)) Press(kInputRight);
  if (e & (1u << 6)) Press(kInputLeft);
  if (e & (1u << 8)) Press(kInputSpace);
}

void KeyUp(int k) {
  if (k == static_cast<int>(VK_SHIFT) || k == static_cast<int>(VK_CONTROL)) {
    SkipMode(g_input.auto_memory ? 3 : 0);
    g_input.auto_memory = 0;
  } else if (k == static_cast<int>(VK_CAPITAL)) {
    RememberAuto();
    SkipMode(0);
  }
  if (!KeptKey(k)) g_input.mouse_mode = 0;
  if (g_input.key_capture) return;
  uint16_t e = g_key_map[k];
  if (k == static_cast<int>(VK_TAB) && (e & kMapOwn)) {
    // Shift may have changed since Tab went down, so the buttons of both variants are released.
    for (int code : {kInputTab, kInputShiftTab, kInputRight, kInputLeft}) Release(code);
  }
  for (const ButtonBit& b : kReleaseOrder)
    if (e & (1u << b.bit)) Release(b.code < 0 ? k : b.code);
}

// Mouse buttons: the message's button and whether it goes down.
struct ButtonMsg {
  uint32_t id;
  int code;
  int down;
};
// Windows sends a double-click message in place of the second button-down, so it has to count as a
// press.
constexpr ButtonMsg kButtonMsgs[] = {
    {WM_LBUTTONDOWN, kInputConfirm, 1}, {WM_LBUTTONDBLCLK, kInputConfirm, 1}, {WM_LBUTTONUP, kInputConfirm, 0},
    {WM_RBUTTONDOWN, kInputCancel, 1},  {WM_RBUTTONDBLCLK, kInputCancel, 1},  {WM_RBUTTONUP, kInputCancel, 0},
    {WM_MBUTTONDOWN, kInputSkip, 1},    {WM_MBUTTONDBLCLK, kInputSkip, 1},    {WM_MBUTTONUP, kInputSkip, 0},
};

const ButtonMsg* FindButton(uint32_t id) {
  for (const ButtonMsg& b : kButtonMsgs)
    if (b.id == id) return &b;
  return nullptr;
}

// ---- hooks for the interpreter and the clock ----

uint32_t TriggeredHook(int code) { return InputTriggered(code); }

// The thread reset frees the thread's click areas after what was installed before.
int CtrlDown() { return PlatformKeyState(static_cast<int>(VK_CONTROL)) < 0 ? 1 : 0; }

// ---- keyboard commands ----

int32_t input_guard_repeat(std::optional<int32_t> mask) {
  InputGuardRepeat(mask ? *mask : 1);
  return 0;
}

int32_t input_capture_keys() {
  int32_t was_off = g_input.key_capture ? 0 : 1;
  g_input.key_capture = 1;
  return was_off;
}

int32_t input_reset() {
  InputInit();
  return 0;
}

// Only the down bit: the asynchronous state has no toggle.
int32_t get_async_key(int32_t vk) {
  // The cast to 16 bits makes the result -32768 when the key is down, not 32768, and codes above
  // 127 read key 127.
  return static_cast<int16_t>(PlatformKeyState(std::clamp(vk, 0, 127)) & 0x8000);
}

int32_t get_input_count() { return g_input.event_count; }
int32_t get_caps_lock() { return PlatformCapsLockOn() ? 1 : 0; }

int32_t set_caps_lock(int32_t flag) {
  InputSetCapsLock(flag);
  return 0;
}

}  // namespace

TInputState& InputState() { return g_input; }

void InputStateReset() {
  if (g_input.hook_registered) HookRemove(InputHook);
  FreshState();
  g_key_map = MakeKeyMap();
}

uint16_t InputKeyMapEntry(int vk) { return ValidCode(vk) ? g_key_map[vk] : 0; }

// Clears presses and capture but keeps the lock, mouse mode, pointer and repeat guard. It can be
// called again: the flag stops a second hook.
void InputInit() {
  if (!g_input.hook_registered) {
    HookAdd(InputHook);
    g_input.hook_registered = 1;
  }
  std::memset(g_input.live_down, 0, sizeof g_input.live_down);
  std::memset(g_input.live_time, 0, sizeof g_input.live_time);
  std::memset(g_input.snap_down, 0, sizeof g_input.snap_down);
  std::memset(g_input.snap_time, 0, sizeof g_input.snap_time);
  g_input.key_capture = 0;
  JoystickSetMode(1);
}

int InputHook(TWindow, uint32_t msg, uint64_t wparam, int64_t lparam) {
  switch (msg) {
    case WM_KEYDOWN:
      if (wparam < kInputCodes) KeyDown(static_cast<int>(wparam));
      return 0;
    case WM_KEYUP:
      if (wparam < kInputCodes) KeyUp(static_cast<int>(wparam));
      return 0;
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      if (wparam == VK_MENU && g_input.key_capture) {
        HookSetResult(1);
        return 1;
      }
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The key-up of a held key goes to another window once focus is lost, so the key would
      // otherwise stay down.
      std::memset(g_input.live_down, 0, sizeof g_input.live_down);
      return 0;
    case WM_MOUSEWHEEL: {
      // The wheel step is the signed high word: 0xFF88 becomes -120 and stamps the down code.
      // There is no release message, so only a time is set, under the codes Page Up and Page Down
      // also use.
      auto delta = static_cast<int16_t>((wparam >> 16) & 0xFFFFu);
      if (delta > 0) g_input.live_time[kInputWheelUp] = VmClockNow();
      if (delta < 0) g_input.live_time[kInputWheelDown] = VmClockNow();
      return 0;
    }
    case WM_PARENTNOTIFY: {
      // A child window's button-down: a press and release at once.
      const ButtonMsg* b = FindButton(static_cast<uint32_t>(wparam & 0xFFFFu));
      if (b && b->down) {
        InputSetButton(-1, b->code, 0, 1);
        InputSetButton(-1, b->code, 0, 0);
      }
      return 0;
    }
    case WM_MOUSELEAVE:
      g_input.tracking = 0;
      return 0;
    default: break;
  }
  if (const ButtonMsg* b = FindButton(msg)) {
    // Capture lets the button-up arrive even when the pointer has left the window.
    PlatformMouseCapture(b->down != 0);
    InputSetButton(-1, b->code, 0, b->down);
    InputPointerMessage(msg, lparam);
  } else if (msg == WM_MOUSEMOVE) {
    InputPointerMessage(msg, lparam);
  }
  return 0;
}

// Under the lock the snapshot's keys are emptied and its pointer keeps the last unlocked position,
// while the live tables go on filling.
void InputSnapshot() {
  if (!InputIsLocked()) {
    std::memcpy(g_input.snap_down, g_input.live_down, sizeof g_input.snap_down);
    std::memcpy(g_input.snap_time, g_input.live_time, sizeof g_input.snap_time);
    g_input.snap_x = g_input.live_x;
    g_input.snap_y = g_input.live_y;
    g_input.snap_mouse_mode = g_input.mouse_mode;
    g_input.caps_sample = PlatformCapsLockOn() ? 1 : 0;
  } else {
    std::memset(g_input.snap_down, 0, sizeof g_input.snap_down);
    std::memset(g_input.snap_time, 0, sizeof g_input.snap_time);
    g_input.snap_mouse_mode = g_input.mouse_mode;
    g_input.caps_sample = 0;
  }
}

int InputPressed(int code) {
  if (!ValidCode(code) || InputIsLocked()) return 0;
  if (g_input.snap_down[code]) return 1;
  // A tap shorter than one pass is no longer down, but counts as pressed until 15 ms have passed.
  uint32_t t = g_input.snap_time[code];
  return t != 0 && ApartFromNow(t) < kInputPressedWindowMs ? 1 : 0;
}

uint32_t InputTriggered(int code) {
  if (!ValidCode(code) || InputIsLocked()) return 0;
  uint32_t t = g_input.snap_time[code];
  // Clears the live time and not the snapshot, so others asking in the same pass still get this
  // press and the next snapshot does not. At script time 1000 a press at 945 returns 945 and one
  // at 940, being 60 ms old, returns 0.
  g_input.live_time[code] = 0;
  return t != 0 && ApartFromNow(t) < kInputTriggeredWindowMs ? t : 0;
}

int InputLastKey() {
  int k = g_input.last_key;
  g_input.last_key = 0;
  return k;
}

void InputClearLastKey() { g_input.last_key = 0; }
int InputGetMouseMode() { return g_input.snap_mouse_mode; }

void InputSetMouseMode(int mode) { g_input.mouse_mode = g_input.snap_mouse_mode = mode; }

// Returns 1 when the caller must drop the press. Each call restarts the 350 ms span, so a held
// key's repeats stay inside it: armed, with the last call at 1000, calls at 1200, 1400 and 1600
// return 1 as the counter goes 2, 1, 0, and one at 1700 passes. A longer gap or a button outside
// the mask disarms the guard.
int InputRepeatGuard(int mask) {
  uint32_t now = VmClockNow();
  if ((mask & g_input.guard_mask) && ApartFromNow(g_input.guard_last) < kInputRepeatGuardMs) {
    g_input.guard_last = now;
    if (--g_input.guard_counter <= 0) g_input.guard_mask = 0;
    return 1;
  }
  g_input.guard_last = now;
  g_input.guard_mask = 0;
  return 0;
}

void InputGuardRepeat(int mask) {
  // guard_last is left alone, so the span runs from the last confirm, cancel or skip press and not
  // from this call.
  g_input.guard_mask = mask;
  g_input.guard_counter = kInputRepeatGuardCount;
}

void InputSetButton(int key, int code, int bit, int down) {
  // A negative key means no keyboard key is involved and skips the map test; otherwise the key's
  // entry must have the given bit.
  if (key >= 0 && (!ValidCode(key) || bit < 0 || bit > 15 || !(g_key_map[key] & (1u << bit)))) return;
  if (!down) {
    Release(code);
    return;
  }
  if (code == kInputConfirm || code == kInputCancel) SkipMode(0);
  int mask = code == kInputConfirm ? 1 : code == kInputCancel ? 2 : code == kInputSkip ? 4 : 0;
  if (mask && InputRepeatGuard(mask)) return;
  Press(code);
}

void InputSimulatePress() {
  if (!InputRepeatGuard(4)) Press(kInputSkip);
  g_input.live_down[kInputSkip] = 0;
}

void InputSetSpaceMode(int mode) {
  // 0x0003 makes Space its own code and confirm; 0x0101 sets bits 0 and 8, giving Space its
  // separate button. Other modes change nothing.
  if (mode == 0) g_key_map[VK_SPACE] = 0x0003;
  if (mode == 1) g_key_map[VK_SPACE] = 0x0101;
}

void InputLock() { g_input.lock = 1; }
void InputUnlock() { g_input.lock = 0; }
// The lock does not count while SysEventCurrent is non-zero, so the queries still answer then.
int InputIsLocked() { return g_input.lock && SysEventCurrent() == 0 ? 1 : 0; }

void InputSetCapsLock(int on) {
  if (PlatformCapsLockOn() == (on != 0)) return;
  PlatformKeySynthesize(VK_CAPITAL, true);
  PlatformKeySynthesize(VK_CAPITAL, false);
}

int InputCapsReadSkip() { return EnvCapsMode() == 0 ? g_input.caps_sample : 0; }
int InputCapsAuto() { return EnvCapsMode() == 1 ? g_input.caps_sample : 0; }

// Only fills in function pointers. Window messages reach the tables once InputInit has added
// InputHook.
void InputInstallHooks() {
  TVmHooks& h = VmHooks();
  h.input_snapshot = InputSnapshot;
  h.input_triggered = TriggeredHook;
  h.joystick_poll = JoystickPoll;
  TClockInput& in = ClockInput();
  in.pressed = InputPressed;
  in.triggered = TriggeredHook;
  in.caps_read_skip = InputCapsReadSkip;
  in.caps_auto = InputCapsAuto;
  in.set_caps_lock = InputSetCapsLock;
  in.simulate_press = InputSimulatePress;
  in.ctrl_down = CtrlDown;
  in.unlock = InputUnlock;
  in.lock = InputLock;
  in.is_locked = InputIsLocked;
  in.cursor_show = CursorShow;
  in.cursor_hide = CursorHide;
  in.cursor_is_shown = CursorIsShown;
  in.set_mouse_pos = InputSetMousePos;
  in.move_cursor = InputMoveCursor;
  in.cursor_in_client = InputCursorInClient;
}

void InputCommandsRegister() {
  KeyboardCommandsRegister();
  MouseCommandsRegister();
  ClickAreaCommandsRegister();
  JoystickCommandsRegister();
}

void KeyboardCommandsRegister() {
  VmCommandRegisterTyped<input_guard_repeat>(0xB7E3E81Cu);
  VmCommandRegisterTyped<input_capture_keys>(0xD5999D46u);
  VmCommandRegisterTyped<input_reset>(0x05B1A6E8u);
  VmCommandRegisterTyped<get_async_key>(0xD34E9B28u);
  VmCommandRegisterTyped<get_input_count>(0xF65AA4C0u);
  VmCommandRegisterTyped<get_caps_lock>(0x929A367Du);
  VmCommandRegisterTyped<set_caps_lock>(0x125CFBDBu);
}
