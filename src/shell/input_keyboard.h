// Keyboard and virtual buttons: the window's key and mouse-button messages become one table of
// 256 input codes that scripts poll. Real keys keep their virtual-key codes; the virtual buttons
// (128 Tab, 129 Shift+Tab, 130 confirm, 131 cancel, 132-135 up, down, right, left, 136 skip,
// 147 Space in Space mode 1) are shared by several keys and mouse buttons, and the wheel stamps
// 33 and 34. Messages arrive during the message pump (InputHook is a hook of the main window);
// the interpreter takes one snapshot a pass, so every script thread of a pass sees the same
// input, with press times on the script clock. Also the skip and auto modes from Shift, Ctrl
// and Caps Lock, the repeat guard, key capture, the input lock, and the keyboard commands.
// Callers: the interpreter and the waits (through the hooks InputInstallHooks sets), the window
// handler and menu (InputSimulatePress, InputIsLocked), movies and dialogs (InputTriggered,
// InputInit), start-up. The pointer side is input_mouse.h.
#pragma once
#include <cstdint>

#include "base/window.h"

// Input codes.
constexpr int kInputTab = 128;
constexpr int kInputShiftTab = 129;
constexpr int kInputConfirm = 130;
constexpr int kInputCancel = 131;
constexpr int kInputUp = 132;
constexpr int kInputDown = 133;
constexpr int kInputRight = 134;
constexpr int kInputLeft = 135;
constexpr int kInputSkip = 136;
constexpr int kInputSpace = 147;
constexpr int kInputWheelUp = 33;
constexpr int kInputWheelDown = 34;
constexpr int kInputCodes = 256;
// Windows of the queries on the script clock (ms).
constexpr int32_t kInputPressedWindowMs = 15;
constexpr int32_t kInputTriggeredWindowMs = 60;
constexpr int32_t kInputRepeatGuardMs = 350;
constexpr int32_t kInputRepeatGuardCount = 3;

// The one input record.
struct TInputState {
  uint8_t live_down[kInputCodes];
  uint32_t live_time[kInputCodes];  // script time of the last press; 0 none or consumed
  uint8_t snap_down[kInputCodes];
  uint32_t snap_time[kInputCodes];
  int32_t live_x, live_y;  // pointer, client coordinates (while mouse mode is 1)
  int32_t snap_x, snap_y;
  int32_t real_x, real_y;  // where the pointer itself last was
  int32_t raw_x, raw_y;    // last point of any mouse message
  int32_t mouse_mode, snap_mouse_mode;
  int32_t tracking;
  int32_t lock;
  int32_t key_capture;
  int32_t caps_sample;
  int32_t auto_memory;
  int32_t guard_counter, guard_mask;
  uint32_t guard_last;
  int32_t last_key;
  int32_t event_count;
  int32_t hook_registered;
};
TInputState& InputState();
// Back to the state of a fresh process (tests); takes the hook out of the chain.
void InputStateReset();

// The 16-bit key-map entry of a virtual-key code (bit 0 own code, bits 1-8 the buttons).
uint16_t InputKeyMapEntry(int vk);

void InputInit();
int InputHook(TWindow window, uint32_t msg, uint64_t wparam, int64_t lparam);
void InputSnapshot();
int InputPressed(int code);
// The press time of a code pressed within the last 60 ms of script time, or 0; consumes it.
uint32_t InputTriggered(int code);
int InputLastKey();
void InputClearLastKey();
int InputGetMouseMode();
void InputSetMouseMode(int mode);
int InputRepeatGuard(int mask);
void InputGuardRepeat(int mask);
void InputSetButton(int key, int code, int bit, int down);
void InputSimulatePress();
void InputSetSpaceMode(int mode);
void InputLock();
void InputUnlock();
int InputIsLocked();
void InputSetCapsLock(int on);
int InputCapsReadSkip();
int InputCapsAuto();

// Installs the input functions into the interpreter's and the clock's hooks (start-up, tests).
void InputInstallHooks();
// The keyboard commands; InputCommandsRegister registers every input command (keyboard, mouse,
// click areas, joystick).
void KeyboardCommandsRegister();
void InputCommandsRegister();
