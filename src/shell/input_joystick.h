// The joystick: one or two devices read once per interpreter pass (at most every 10 ms of
// real time) and turned into synthesised key presses that reach the window as key messages,
// in one-player mode (buttons Esc and Enter, the stick the arrow keys; both devices act as
// one) or two-player mode (player 1: Z, X and I, M, J, L; player 2: the arrows and the numpad
// directions). Suspended while the window has no focus or a menu is open. Callers: the
// interpreter (JoystickPoll), the user setting JoyUse (JoystickSetDevice), InputInit.
#pragma once
#include <cstdint>

#include "base/window.h"

// Axis thresholds (axes 0 ... 65535) and the poll interval.
constexpr uint32_t kJoyAxisLow = 10922;
constexpr uint32_t kJoyAxisHigh = 54612;
constexpr uint32_t kJoyPollMs = 10;
// State bits of a device.
constexpr uint32_t kJoyBit1 = 1, kJoyBit2 = 2, kJoyLeft = 4, kJoyRight = 8, kJoyUp = 16, kJoyDown = 32;
// Active device values.
constexpr int kJoyOff = -1;
constexpr int kJoyBoth = -2;

struct TJoystickState {
  int device = kJoyOff;  // -1 off, 0 or 1 one device, -2 both
  int mode = 1;          // 1 one player, 2 two players
  int remembered = kJoyOff;
  uint32_t last[2] = {0, 0};  // last state of player 1 and player 2
  int suspended = 0;
  int hook_registered = 0;
  uint32_t last_poll = 0;
};
const TJoystickState& JoystickState();
void JoystickStateReset();

// The state bits of a device, or false when it cannot be read.
bool JoystickReadBits(int device, uint32_t* bits);
void JoystickPoll();
void JoystickSetMode(int mode);
void JoystickSetDevice(int device);
int JoystickFocusHook(TWindow window, uint32_t msg, uint64_t wparam, int64_t lparam);
void JoystickAtExit();

void JoystickCommandsRegister();
