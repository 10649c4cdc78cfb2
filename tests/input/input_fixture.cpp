/*
 * Gives each input test a fresh world and short ways to act on it. SetUp resets the modules, opens
 * the window, installs the hooks and starts input at script time 100000; TearDown clears the same
 * state before the base fixture goes. Send posts a message and pumps at once, so a test can check
 * its effect on the next line.
 */
#include "input_fixture.h"

#include <cstdio>

#include "base/env.h"
#include "base/window.h"
#include "graphics/graphics_state.h"
#include "graphics/page.h"
#include "graphics/present.h"
#include "platform/input.h"
#include "platform/window.h"
#include "script/vm_clock.h"
#include "script/vm_hooks.h"
#include "script/vm_state.h"
#include "shell/input_click_areas.h"
#include "shell/input_joystick.h"
#include "shell/input_keyboard.h"
#include "shell/input_mouse.h"

void InputTest::SetUp() {
  VmTest::SetUp();
  EnvReset();
  WindowCoreReset();
  GraphicsStateReset();
  PresentReset();
  ASSERT_TRUE(PlatformWindowCreate("input", 640, 480));
  MainWndSet(1);
  PresentSetFrontPage(PageCreate24(640, 480));
  ClockStateReset();
  InputStateReset();
  MouseStateReset();
  JoystickStateReset();
  InputInstallHooks();
  VmHooks().thread_reset_extras = ClickAreaThreadReset;  // as start-up wires it
  At(100000);
  InputInit();
  // The key releases InputInit sends for the joystick keys are not part of the tests.
  PlatformQueueClear();
}

void InputTest::TearDown() {
  InputStateReset();
  MouseStateReset();
  JoystickStateReset();
  ClockStateReset();
  PresentReset();
  GraphicsStateReset();
  PlatformWindowDestroy();
  PlatformQueueClear();
  WindowCoreReset();
  EnvReset();
  VmTest::TearDown();
}

void InputTest::Settings(const std::string& text) {
  FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
  ASSERT_NE(f, nullptr);
  EnvLoadStream(f);
  fclose(f);
}

void InputTest::At(uint32_t t) { g_vm.frame_time = t; }

void InputTest::Send(uint32_t msg, uint64_t wparam, int64_t lparam) {
  PlatformPostMessage(msg, wparam, lparam);
  PumpMessages();
}

// Bit 30 of lparam marks a key that was already down, so a repeat is 0x40000001 and a first press
// just the count 1.
void InputTest::KeyDown(uint32_t vk, bool repeat) { Send(WM_KEYDOWN, vk, repeat ? 0x40000001 : 1); }
void InputTest::KeyUp(uint32_t vk) { Send(WM_KEYUP, vk, static_cast<int32_t>(0xC0000001u)); }

// Packs x into the low word and y into the high word, as mouse messages carry them: Point(5, 5) is
// 0x00050005.
int64_t InputTest::Point(int x, int y) {
  return static_cast<int32_t>((static_cast<uint32_t>(y & 0xFFFF) << 16) | static_cast<uint32_t>(x & 0xFFFF));
}

void InputTest::Snap() { InputSnapshot(); }
