// Shared fixture of the input tests: the script machine (VmTest), a headless 640 x 480 window
// showing a 640 x 480 front page, and fresh input, pointer, click-area and joystick state with
// the input hooks installed. Messages go through the platform queue and the window's hook
// chain as they do in a run; the script clock is set by the tests.
#pragma once
#include <cstdint>
#include <string>

#include "../script_core/vm_fixture.h"
#include "platform/winmsg.h"

class InputTest : public VmTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Settings text ("KEY value" lines).
  static void Settings(const std::string& text);
  // Sets the script clock (the frame time of the pass).
  static void At(uint32_t t);
  // Posts a message and pumps the queue through the hook chain.
  static void Send(uint32_t msg, uint64_t wparam = 0, int64_t lparam = 0);
  static void KeyDown(uint32_t vk, bool repeat = false);
  static void KeyUp(uint32_t vk);
  static void Tap(uint32_t vk) {
    KeyDown(vk);
    KeyUp(vk);
  }
  static int64_t Point(int x, int y);
  static void Move(int x, int y) { Send(WM_MOUSEMOVE, 0, Point(x, y)); }
  static void Snap();
};
