// Joystick polling, its key sets and its commands.
#include "shell/input_joystick.h"

#include <cstdlib>

#include "platform/clock.h"
#include "platform/input.h"
#include "platform/winmsg.h"
#include "script/dispatch.h"
#include "shell/user_settings.h"

namespace {

// Polls up to two joystick devices and sends only the differences from the previous poll as key
// presses and releases. JoystickPoll reads state bits through JoystickReadBits, and SendChanges
// compares them with the player's entry in last. A failed read narrows the choice of devices or
// turns polling off, and the focus hook sets a flag that holds the keys back. All of it shares
// this one record, in which device is what is polled now and remembered is what leaving two-player
// mode returns to.
TJoystickState g_joy;
bool g_at_exit_registered = false;

// The key of each state bit, in the order the changes are sent.
struct BitKey {
  uint32_t bit;
  uint32_t vk;
};
constexpr BitKey kOnePlayer[] = {{kJoyBit1, VK_ESCAPE}, {kJoyBit2, VK_RETURN}, {kJoyUp, VK_UP},
                                 {kJoyDown, VK_DOWN},   {kJoyLeft, VK_LEFT},   {kJoyRight, VK_RIGHT}};
constexpr BitKey kPlayer1[] = {{kJoyBit1, 'Z'}, {kJoyBit2, 'X'}, {kJoyUp, 'I'},
                               {kJoyDown, 'M'}, {kJoyLeft, 'J'}, {kJoyRight, 'L'}};
constexpr BitKey kPlayer2[] = {{kJoyBit1, VK_RIGHT},         {kJoyBit2, VK_LEFT},
                               {kJoyUp, VK_NUMPAD0 + 8},     {kJoyDown, VK_NUMPAD0 + 2},
                               {kJoyLeft, VK_NUMPAD0 + 4},   {kJoyRight, VK_NUMPAD0 + 6}};
// Every key of both sets, released when the mode changes.
constexpr uint32_t kAllKeys[] = {VK_ESCAPE, VK_RETURN, VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT,
                                 VK_NUMPAD0 + 8, VK_NUMPAD0 + 2, VK_NUMPAD0 + 4, VK_NUMPAD0 + 6,
                                 'Z', 'X', 'I', 'M', 'J', 'L'};

void AtExit() { JoystickAtExit(); }

void RegisterFocusHook() {
  if (g_joy.hook_registered) return;
  if (!g_at_exit_registered) {
    g_at_exit_registered = true;
    std::atexit(AtExit);
  }
  HookAdd(JoystickFocusHook);
  g_joy.hook_registered = 1;
  g_joy.suspended = 0;
  g_joy.last[0] = 0;
}

void RemoveFocusHook() {
  if (!g_joy.hook_registered) return;
  HookRemove(JoystickFocusHook);
  g_joy.hook_registered = 0;
}

void TurnOff() {
  g_joy.device = kJoyOff;
  g_joy.remembered = kJoyOff;
  RemoveFocusHook();
}

// Sends the changes from the player's last state to bits and keeps bits.
void SendChanges(int player, uint32_t bits, const BitKey (&keys)[6]) {
  // Exclusive or leaves just the bits that differ: from 16 (up) to 20 (up and left) it gives 4, so
  // one Left press is sent and Up is not repeated.
  uint32_t changed = bits ^ g_joy.last[player];
  if (!g_joy.suspended) {
    for (const BitKey& k : keys)
      if (changed & k.bit) PlatformKeySynthesize(k.vk, (bits & k.bit) != 0);
  }
  // Kept even while suspended, so that changes made then are not replayed later.
  g_joy.last[player] = bits;
}

int32_t joy_use_set(int32_t value) {
  SetJoyUse(value);
  return value;
}

int32_t joy_use_get() { return UserRegReadInt("JoyUse", 0); }

int32_t joy_mode_set(int32_t mode) {
  JoystickSetMode(mode);
  return mode;
}

}  // namespace

const TJoystickState& JoystickState() { return g_joy; }

void JoystickStateReset() {
  // Must come before the assignment, which clears the flag that RemoveFocusHook tests.
  RemoveFocusHook();
  g_joy = TJoystickState{};
}

bool JoystickReadBits(int device, uint32_t* bits) {
  PlatformJoyState s;
  if (!PlatformJoystickRead(device, &s)) return false;
  uint32_t b = 0;
  if (s.x < kJoyAxisLow) b |= kJoyLeft;
  if (s.x > kJoyAxisHigh) b |= kJoyRight;
  if (s.y < kJoyAxisLow) b |= kJoyUp;
  if (s.y > kJoyAxisHigh) b |= kJoyDown;
  if (s.buttons & 0x5u) b |= kJoyBit1;  // buttons 1 and 3
  if (s.buttons & 0xAu) b |= kJoyBit2;  // buttons 2 and 4
  *bits = b;
  return true;
}

void JoystickPoll() {
  uint32_t now = PlatformTimeMs();
  // Unsigned subtraction keeps the interval right when the millisecond counter wraps.
  if (now - g_joy.last_poll < kJoyPollMs) return;
  g_joy.last_poll = now;
  if (g_joy.device == kJoyOff) return;
  if (g_joy.mode == 2 && g_joy.device == kJoyBoth) {
    uint32_t p2 = 0;
    if (JoystickReadBits(1, &p2)) {
      SendChanges(1, p2, kPlayer2);
    } else {
      // Player 2's device cannot be read: go on with device 0 alone, which is still read in this
      // same pass.
      g_joy.device = g_joy.remembered = 0;
      RegisterFocusHook();
    }
    uint32_t p1 = 0;
    if (!JoystickReadBits(0, &p1)) {
      TurnOff();
      return;
    }
    SendChanges(0, p1, kPlayer1);
    return;
  }
  int single = g_joy.device == kJoyBoth ? 0 : g_joy.device;
  uint32_t bits = 0;
  if (!JoystickReadBits(single, &bits)) {
    TurnOff();
    return;
  }
  // Losing device 1 here only narrows device; remembered stays, so JoystickSetMode(1) tries both
  // again.
  if (g_joy.device == kJoyBoth) {
    uint32_t more = 0;
    if (JoystickReadBits(1, &more))
      bits |= more;
    else
      g_joy.device = 0;
  }
  SendChanges(0, bits, g_joy.mode == 2 ? kPlayer1 : kOnePlayer);
}

void JoystickSetMode(int mode) {
  g_joy.mode = mode;
  g_joy.device = mode == 2 ? kJoyBoth : g_joy.remembered;
  // The modes use different keys, so one still held from the old set would get no release from
  // later polls.
  if (!g_joy.suspended) {
    for (uint32_t vk : kAllKeys) PlatformKeySynthesize(vk, false);
  }
}

void JoystickSetDevice(int device) {
  // Any value but 0, 1 or 2 turns the joystick off.
  if (device == 0 || device == 1 || device == 2) {
    g_joy.device = device == 2 ? kJoyBoth : device;
    RegisterFocusHook();
    g_joy.remembered = g_joy.device;
  } else {
    TurnOff();
  }
}

int JoystickFocusHook(TWindow, uint32_t msg, uint64_t wparam, int64_t) {
  if (msg == WM_SETFOCUS) g_joy.suspended = 0;
  if (msg == WM_KILLFOCUS) g_joy.suspended = 1;
  // A high word of 0xFFFF is how Windows reports that the menu closed.
  if (msg == WM_MENUSELECT) g_joy.suspended = ((wparam >> 16) & 0xFFFFu) == 0xFFFFu ? 0 : 1;
  return 0;
}

void JoystickAtExit() { RemoveFocusHook(); }

void JoystickCommandsRegister() {
  VmCommandRegisterTyped<joy_use_set>(0xF9D94E91u);
  VmCommandRegisterTyped<joy_use_get>(0xB1681699u);
  VmCommandRegisterTyped<joy_mode_set>(0xCA30043Au);
}
