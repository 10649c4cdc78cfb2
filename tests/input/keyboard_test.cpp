// Keys and mouse buttons to input codes: the key map, press windows on the script clock,
// snapshots, the repeat guard, mouse mode, key capture, the lock, focus loss, the wheel, the
// skip modes of Shift, Ctrl and Caps Lock, and the keyboard commands.
#include <set>
#include <vector>

#include "input_fixture.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/menubar.h"
#include "script/vm_clock.h"
#include "shell/input_keyboard.h"
#include "shell/input_mouse.h"

namespace {

std::set<int> DownCodes() {
  std::set<int> codes;
  for (int c = 0; c < kInputCodes; ++c)
    if (InputState().live_down[c]) codes.insert(c);
  return codes;
}

struct MapCase {
  uint32_t vk;
  int space_mode;  // -1: leave
  bool shift;
  std::set<int> codes;
};

TEST_F(InputTest, KeysRegisterTheirCodesAndButtons) {
  const MapCase cases[] = {
      {VK_RETURN, -1, false, {13, kInputConfirm}},
      {VK_SPACE, -1, false, {32, kInputConfirm}},
      {VK_SPACE, 1, false, {32, kInputSpace}},
      {VK_SPACE, 0, false, {32, kInputConfirm}},
      {'X', -1, false, {'X', kInputConfirm}},
      {'Z', -1, false, {'Z', kInputCancel}},
      {VK_ESCAPE, -1, false, {27, kInputCancel}},
      {VK_NUMPAD0, -1, false, {96, kInputCancel}},
      {VK_UP, -1, false, {38, kInputUp}},
      {VK_NUMPAD0 + 8, -1, false, {104, kInputUp}},
      {VK_DOWN, -1, false, {40, kInputDown}},
      {VK_RIGHT, -1, false, {39, kInputRight}},
      {VK_LEFT, -1, false, {37, kInputLeft}},
      // The numpad's 4 and 6 give the buttons of the Right and the Left arrow.
      {VK_NUMPAD0 + 4, -1, false, {100, kInputRight}},
      {VK_NUMPAD0 + 6, -1, false, {102, kInputLeft}},
      {VK_TAB, -1, false, {9, kInputTab, kInputLeft}},
      {VK_TAB, -1, true, {9, kInputShiftTab, kInputRight, VK_SHIFT, kInputSkip}},
      {VK_CONTROL, -1, false, {17, kInputSkip}},
      {'A', -1, false, {'A'}},
      {VK_NUMPAD0 + 2, -1, false, {98, kInputDown}},
      {VK_F1 + 4, -1, false, {}},
      {VK_BACK, -1, false, {}},
  };
  for (const MapCase& c : cases) {
    InputStateReset();
    InputInit();
    PlatformQueueClear();
    InputSetSpaceMode(c.space_mode);
    if (c.shift) KeyDown(VK_SHIFT);
    KeyDown(c.vk);
    EXPECT_EQ(DownCodes(), c.codes) << "vk " << c.vk;
    KeyUp(c.vk);
    if (c.shift) KeyUp(VK_SHIFT);
    EXPECT_TRUE(DownCodes().empty()) << "vk " << c.vk << " after the release";
  }
  InputSetSpaceMode(7);  // other values leave the entry
  EXPECT_EQ(InputKeyMapEntry(VK_SPACE), 0x0003);
}

// A press and its release within one pass, then the queries at later script times.
TEST_F(InputTest, PressAndTriggerWindowsOnTheScriptClock) {
  struct Case {
    uint32_t later;
    int pressed;
    bool triggered;
  } cases[] = {{0, 1, true}, {14, 1, true}, {15, 0, true}, {59, 0, true}, {60, 0, false}, {500, 0, false}};
  for (const Case& c : cases) {
    InputInit();
    PlatformQueueClear();
    At(200000);
    Tap(VK_RETURN);
    Snap();
    At(200000 + c.later);
    EXPECT_EQ(InputPressed(kInputConfirm), c.pressed) << c.later;
    EXPECT_EQ(InputTriggered(kInputConfirm), c.triggered ? 200000u : 0u) << c.later;
  }
  // Held down: pressed whatever the time.
  At(300000);
  KeyDown(VK_RETURN);
  Snap();
  At(309000);
  EXPECT_EQ(InputPressed(13), 1);
}

// The windows measure the distance either way round on the wrapping 32-bit clock: across
// 0xFFFFFFFF to 0 a press stays near, and a press half the clock's range away is far whichever
// way it is read.
TEST_F(InputTest, PressWindowsAndTheGuardAcrossTheClockWrap) {
  struct Case {
    uint32_t press, query;
    int pressed;
    bool triggered;
  } cases[] = {
      {0xFFFFFFF8u, 0x00000004u, 1, true},   // 12 ms later, across the wrap
      {0xFFFFFFF0u, 0x00000020u, 0, true},   // 48 ms later
      {0xFFFFFFF0u, 0x00000030u, 0, false},  // 64 ms later
      {0x00000010u, 0xFFFFFFF8u, 0, true},   // 24 ms before the press (the clock went back)
      {0x10000000u, 0x90000000u, 0, false},  // half the range away
      {0x90000000u, 0x10000000u, 0, false},
      {0x10000000u, 0x8FFFFFFFu, 0, false},
  };
  for (const Case& c : cases) {
    InputInit();
    PlatformQueueClear();
    At(c.press);
    Tap(VK_RETURN);
    Snap();
    At(c.query);
    EXPECT_EQ(InputPressed(kInputConfirm), c.pressed) << std::hex << c.press << " " << c.query;
    EXPECT_EQ(InputTriggered(kInputConfirm), c.triggered ? c.press : 0u) << std::hex << c.press << " " << c.query;
  }
  // The guard: a click half the clock's range after the one it was armed on is no repeat;
  // one 100 ms later across the wrap is.
  struct GuardCase {
    uint32_t first, second;
    int counted;  // presses of 130 registered
  } guard_cases[] = {{0x10000000u, 0x90000000u, 2}, {0xFFFFFFD0u, 0x00000034u, 1}};
  for (const GuardCase& g : guard_cases) {
    InputStateReset();
    InputInit();
    PlatformQueueClear();
    At(g.first);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, Point(5, 5));
    Send(WM_LBUTTONUP, 0, Point(5, 5));
    InputGuardRepeat(1);
    At(g.second);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, Point(5, 5));
    Send(WM_LBUTTONUP, 0, Point(5, 5));
    EXPECT_EQ(InputState().event_count, g.counted) << std::hex << g.first << " " << g.second;
  }
}

TEST_F(InputTest, TwoTriggersInOnePassBothSeeThePressTheNextPassNone) {
  Tap(VK_SPACE);
  Snap();
  EXPECT_EQ(InputTriggered(kInputConfirm), 100000u);
  EXPECT_EQ(InputTriggered(kInputConfirm), 100000u);
  Snap();
  EXPECT_EQ(InputTriggered(kInputConfirm), 0u);
  EXPECT_EQ(InputTriggered(32), 100000u);  // each code is consumed on its own
}

TEST_F(InputTest, KeyRepeatsRegisterAgain) {
  KeyDown('A');
  At(100030);
  KeyDown('A', true);
  At(100060);
  KeyDown('A', true);
  EXPECT_EQ(InputState().event_count, 3);
  EXPECT_EQ(InputState().live_time['A'], 100060u);
}

TEST_F(InputTest, TheLockHidesEverythingAndKeepsThePosition) {
  Move(100, 50);
  Snap();
  KeyDown(VK_RETURN);
  InputLock();
  EXPECT_EQ(InputIsLocked(), 1);
  Move(300, 200);
  Snap();
  EXPECT_EQ(InputPressed(kInputConfirm), 0);
  EXPECT_EQ(InputTriggered(kInputConfirm), 0u);
  EXPECT_EQ(InputMouseX(), 100);
  InputUnlock();
  Snap();
  EXPECT_EQ(InputPressed(kInputConfirm), 1);
  EXPECT_EQ(InputMouseX(), 300);
}

TEST_F(InputTest, MouseModeEndsOnKeysOutsideTheKeepTableAndReturnsOnARealMove) {
  Move(10, 10);
  struct Case {
    uint32_t vk;
    int mode_after;
  } cases[] = {{VK_SPACE, 1}, {VK_SHIFT, 1}, {VK_CONTROL, 1}, {VK_F1, 1}, {VK_F1 + 23, 1}, {VK_LEFT, 0}, {'A', 0}};
  for (const Case& c : cases) {
    InputSetMouseMode(1);
    Tap(c.vk);
    Snap();
    EXPECT_EQ(InputGetMouseMode(), c.mode_after) << c.vk;
  }
  // Keyboard use: a move to the same point keeps the keyboard, another point ends it.
  Move(10, 10);
  Snap();
  EXPECT_EQ(InputGetMouseMode(), 0);
  Move(11, 10);
  Snap();
  EXPECT_EQ(InputGetMouseMode(), 1);
  EXPECT_EQ(InputState().tracking, 1);
  Send(WM_MOUSELEAVE);
  EXPECT_EQ(InputState().tracking, 0);
}

TEST_F(InputTest, GuardSwallowsThreeQuickClicksThenLetsTheFourthThrough) {
  auto click = [](uint32_t t) {
    At(t);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, Point(5, 5));
    Send(WM_LBUTTONUP, 0, Point(5, 5));
  };
  click(100000);  // the click the script acts on, then arms the guard
  InputGuardRepeat(1);
  for (int i = 1; i <= 4; ++i) {
    click(100000 + 100 * i);
    EXPECT_EQ(InputState().event_count, i < 4 ? 1 : 2) << i;
  }
  // A press 350 ms after the last one ends the guard at once.
  InputGuardRepeat(1);
  At(101000);
  KeyDown(VK_RETURN);
  EXPECT_EQ(InputState().event_count, 4);  // 13 and 130
  // A press of a button outside the mask ends it too.
  InputGuardRepeat(1);
  At(101100);
  Send(WM_RBUTTONDOWN, MK_RBUTTON, Point(5, 5));
  At(101200);
  Send(WM_LBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, Point(5, 5));
  EXPECT_EQ(InputState().event_count, 6);
}

TEST_F(InputTest, KeyCaptureRegistersNothingButShiftStillSkips) {
  VmSetSkipMode(0);
  InputState().key_capture = 1;
  KeyDown(VK_RETURN);
  EXPECT_TRUE(DownCodes().empty());
  EXPECT_EQ(InputState().last_key, VK_RETURN);
  KeyDown(VK_SHIFT);
  EXPECT_EQ(ClockFlags().read_skip, 1);
  EXPECT_TRUE(DownCodes().empty());
  // Alt is claimed while keys are captured, so that it does not open the menu.
  EXPECT_EQ(MainClassWndProc(1, WM_SYSKEYDOWN, VK_MENU, 0x20000001), 1);
  InputState().key_capture = 0;
  EXPECT_EQ(InputHook(1, WM_SYSKEYDOWN, VK_MENU, 0x20000001), 0);
  InputState().key_capture = 1;
  EXPECT_EQ(InputHook(1, WM_SYSKEYDOWN, VK_MENU, 0x20000001), 1);
  // The released Alt tapped alone (the menu key) opens the bar only when no hook claims it.
  PlatformMenuClose();
  MainClassWndProc(1, WM_SYSKEYUP, VK_MENU, 0xC0380001 | kPlatformMenuKeyBit);
  EXPECT_FALSE(PlatformMenuIsOpen()) << "key capture keeps the menu closed";
  InputState().key_capture = 0;
  MainClassWndProc(1, WM_SYSKEYUP, VK_MENU, 0xC0380001 | kPlatformMenuKeyBit);
  EXPECT_TRUE(PlatformMenuIsOpen());
  PlatformMenuClose();
}

TEST_F(InputTest, FocusLossAndGainReleaseHeldKeysButKeepTheirPresses) {
  KeyDown(VK_RETURN);
  KeyDown(VK_CONTROL);
  EXPECT_FALSE(DownCodes().empty());
  EXPECT_LT(PlatformKeyState(VK_CONTROL), 0);
  Send(WM_KILLFOCUS);
  EXPECT_TRUE(DownCodes().empty());
  EXPECT_EQ(PlatformKeyState(VK_CONTROL), 0);
  Snap();
  EXPECT_EQ(InputTriggered(kInputConfirm), 100000u);
  KeyDown('A');
  Send(WM_SETFOCUS);
  EXPECT_TRUE(DownCodes().empty());
}

TEST_F(InputTest, WheelStampsPageUpAndPageDownWithoutDownOrCount) {
  Send(WM_MOUSEWHEEL, static_cast<uint64_t>(120) << 16, Point(5, 5));
  Send(WM_MOUSEWHEEL, static_cast<uint64_t>(static_cast<uint16_t>(-240)) << 16, Point(5, 5));
  EXPECT_EQ(InputState().live_time[kInputWheelUp], 100000u);
  EXPECT_EQ(InputState().live_time[kInputWheelDown], 100000u);
  EXPECT_TRUE(DownCodes().empty());
  EXPECT_EQ(InputState().event_count, 0);
}

TEST_F(InputTest, ShiftCtrlAndCapsLockDriveTheSkipModes) {
  TClockFlags& f = ClockFlags();
  KeyDown(VK_CONTROL);
  EXPECT_EQ(f.skip, 1);
  KeyUp(VK_CONTROL);
  EXPECT_EQ(f.skip, 0);
  // Auto mode on when Ctrl went down: back to auto when it comes up.
  VmSetSkipMode(3);
  KeyDown(VK_CONTROL);
  EXPECT_EQ(f.auto_mode, 0);
  KeyUp(VK_CONTROL);
  EXPECT_EQ(f.auto_mode, 1);
  KeyDown(VK_SHIFT);
  EXPECT_EQ(f.read_skip, 1);
  KeyUp(VK_SHIFT);
  EXPECT_EQ(f.read_skip, 0);
  EXPECT_EQ(f.auto_mode, 1);  // the memory of auto was taken by the Ctrl release
  VmSetSkipMode(0);
  // Confirm stops a skip mode.
  VmSetSkipMode(4);
  Tap(VK_RETURN);
  EXPECT_EQ(f.skip, 0);
  // Forced skip is left alone.
  VmSetSkipMode(6);
  KeyDown(VK_CONTROL);
  KeyUp(VK_CONTROL);
  EXPECT_EQ(f.forced, 1);
  VmSetSkipMode(0);
}

TEST_F(InputTest, CtrlIsSkipModeOneWithCtrlKeyDef) {
  TClockFlags& f = ClockFlags();
  // With CTRLKEYDEF set, Ctrl is skip mode 1 (read-skip with fast mode on).
  Settings("CTRLKEYDEF 1\n");
  FastModeSet(1);
  KeyDown(VK_CONTROL);
  EXPECT_EQ(f.read_skip, 1);
  EXPECT_EQ(f.skip, 0);
  KeyUp(VK_CONTROL);
  FastModeSet(0);
}

TEST_F(InputTest, CapsLockIsOursAndSamplesWithTheSnapshot) {
  EXPECT_FALSE(PlatformCapsLockOn());
  InputSetCapsLock(1);
  PumpMessages();
  EXPECT_TRUE(PlatformCapsLockOn());
  EXPECT_EQ(InputCapsReadSkip(), 0);  // not sampled yet
  Snap();
  EXPECT_EQ(InputCapsReadSkip(), 1);
  EXPECT_EQ(InputCapsAuto(), 0);
  InputSetCapsLock(1);  // already on: nothing is sent
  EXPECT_EQ(PlatformQueueSize(), 0u);
  // Shift does not read-skip while Caps Lock is on.
  VmSetSkipMode(0);
  KeyDown(VK_SHIFT);
  EXPECT_EQ(ClockFlags().read_skip, 0);
  KeyUp(VK_SHIFT);
  InputSetCapsLock(0);
  PumpMessages();
  EXPECT_FALSE(PlatformCapsLockOn());
  // A repeat of the Caps Lock key does not toggle.
  KeyDown(VK_CAPITAL);
  KeyDown(VK_CAPITAL, true);
  KeyUp(VK_CAPITAL);
  EXPECT_TRUE(PlatformCapsLockOn());
}

TEST_F(InputTest, ButtonsOutsideThePictureAreTapsAndSimulatedPressesAreTaps) {
  // A click outside the shown picture: pressed and released in the same message.
  Send(WM_LBUTTONDOWN, MK_LBUTTON, Point(700, 10));
  EXPECT_EQ(InputState().live_down[kInputConfirm], 0);
  Snap();
  EXPECT_EQ(InputPressed(kInputConfirm), 1);
  At(100015);
  EXPECT_EQ(InputPressed(kInputConfirm), 0);
  EXPECT_EQ(InputTriggered(kInputConfirm), 100000u);
  InputSimulatePress();
  EXPECT_EQ(InputState().live_down[kInputSkip], 0);
  EXPECT_EQ(InputState().live_time[kInputSkip], 100015u);
  // The middle button is the skip button, the right the cancel button.
  Send(WM_MBUTTONDOWN, MK_MBUTTON, Point(10, 10));
  Send(WM_RBUTTONDBLCLK, MK_RBUTTON, Point(10, 10));
  EXPECT_EQ(DownCodes(), (std::set<int>{kInputSkip, kInputCancel}));
  EXPECT_TRUE(PlatformMouseCaptured());
  Send(WM_RBUTTONUP, 0, Point(10, 10));
  EXPECT_FALSE(PlatformMouseCaptured());
  // A child's button-down: press and release at once.
  Send(WM_PARENTNOTIFY, WM_LBUTTONDOWN, Point(10, 10));
  EXPECT_EQ(InputState().live_down[kInputConfirm], 0);
  EXPECT_EQ(InputState().live_time[kInputConfirm], 100015u);
}

TEST_F(InputTest, KeyboardCommandsFromAScript) {
  Settings("CAPSMODE 1\n");
  KeyDown(VK_RETURN);
  EXPECT_EQ(RunSource(R"(
func main
  syscall input_capture_keys 0
  set @first:int
  syscall input_capture_keys 0
  set @second:int
  syscall input_reset 0
  set @reset:int
  push 4
  syscallv input_guard_repeat 1
  syscall get_input_count 0
  set @count:int
  syscall get_caps_lock 0
  set @caps0:int
  push 1
  syscallv set_caps_lock 1
  push 20
  syscall get_async_key 1
  set @async:int
  push 13
  syscall get_async_key 1
  set @async_enter:int
  push 400
  syscall get_async_key 1
  set @async_far:int
  ret
)"),
            5);
  EXPECT_EQ(GlobalInt("@first"), 1);
  EXPECT_EQ(GlobalInt("@second"), 0);
  EXPECT_EQ(InputState().key_capture, 0);
  EXPECT_EQ(InputState().guard_mask, 4);
  EXPECT_EQ(GlobalInt("@count"), 2);  // the counter outlives input_reset
  EXPECT_EQ(GlobalInt("@caps0"), 0);
  PumpMessages();
  EXPECT_TRUE(PlatformCapsLockOn());
  EXPECT_EQ(GlobalInt("@async"), 0);
  EXPECT_EQ(GlobalInt("@async_enter"), -32768);  // held since before the run
  EXPECT_EQ(GlobalInt("@async_far"), 0);         // 400 reads as 127
  EXPECT_EQ(PlatformKeyState(VK_CAPITAL), 1);  // toggled, not held
  Snap();
  EXPECT_EQ(InputCapsAuto(), 1);
  EXPECT_EQ(InputCapsReadSkip(), 0);
  KeyDown(VK_CONTROL);
  EXPECT_EQ(static_cast<uint16_t>(PlatformKeyState(VK_CONTROL)), 0x8000u);
}

// The waits of the clock end on the buttons of this module.
TEST_F(InputTest, WaitInputEndsOnAClickThroughThePendingWords) {
  int sent = 0;
  VmHooks().pump_messages = [] { PumpMessages(); };
  static int* counter = &sent;
  VmHooks().sleep = [](uint32_t) {
    if (++*counter == 3) {
      PlatformPostMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(20, 20));
      PlatformPostMessage(WM_LBUTTONUP, 0, Point(20, 20));
    }
    if (*counter > 50) throw PassLimit();
    PlatformClockAdvance(16);
  };
  EXPECT_EQ(RunSource(R"(
func main
  syscall wait_input 0
  set @mask:int
  ret
)"),
            5);
  EXPECT_EQ(GlobalInt("@mask"), 1);
  EXPECT_EQ(sent, 4);
}

}  // namespace
