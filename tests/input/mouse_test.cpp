// The pointer side: positions through the presentation's scale and offsets, click areas with
// their callbacks and keyboard navigation, the mouse-event scheme's timing, the cursor and the
// joystick.
#include <string>
#include <vector>

#include "graphics/present.h"
#include "input_fixture.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "script/vm_clock.h"
#include "script/vm_state.h"
#include "shell/input_click_areas.h"
#include "shell/input_joystick.h"
#include "shell/input_keyboard.h"
#include "shell/input_mouse.h"

namespace {

// Messages posted when the platform clock has moved at least `at` ms past the run's start.
struct Timed {
  uint32_t at;
  uint32_t msg;
  uint64_t wparam;
  int64_t lparam;
};

class PointerTest : public InputTest {
 protected:
  static std::vector<Timed>& Schedule() {
    static std::vector<Timed> s;
    return s;
  }
  static uint32_t& Start() {
    static uint32_t t = 0;
    return t;
  }
  static uint32_t& Step() {
    static uint32_t ms = 1;
    return ms;
  }
  // Each pass takes Step() ms and then posts what is due; the queue is pumped once a pass.
  static void TimedSleep(uint32_t) {
    if (++Passes() > PassMax()) throw PassLimit();
    PlatformClockAdvance(Step());
    uint32_t elapsed = PlatformTimeMs() - Start();
    auto& s = Schedule();
    while (!s.empty() && s.front().at <= elapsed) {
      PlatformPostMessage(s.front().msg, s.front().wparam, s.front().lparam);
      s.erase(s.begin());
    }
  }
  void SetUp() override {
    InputTest::SetUp();
    Schedule().clear();
    Step() = 1;
    PassMax() = 5000;
    PlatformClockFreeze(true);
    Start() = PlatformTimeMs();
    VmHooks().sleep = TimedSleep;
    VmHooks().pump_messages = [] { PumpMessages(); };
  }
  static void At(uint32_t at, uint32_t msg, uint64_t wparam, int x, int y) {
    Schedule().push_back({at, msg, wparam, Point(x, y)});
  }
  std::vector<std::string> Events() {
    std::vector<std::string> out = Log();
    return out;
  }
};

// ---- positions ----

TEST_F(InputTest, PositionsGoThroughTheScaleAndTheOffsets) {
  struct Case {
    int32_t scale;
    int client_x;
    int page_x;
  } cases[] = {{1000, 97, 100}, {800, 509, 640}, {625, 397, 640}, {1500, 147, 100}};
  for (const Case& c : cases) {
    PresentSetView(0, 0, 640, 480, c.scale, c.scale);
    PresentSetOffset(3, -2);
    Move(c.client_x, 40);
    Snap();
    EXPECT_EQ(InputMouseX(), c.page_x) << c.scale;
    EXPECT_EQ(InputMouseY(), ClientToPageY(40)) << c.scale;
    InputSetMousePos(c.page_x, 0);
    EXPECT_EQ(InputState().snap_x, c.client_x) << c.scale;
    EXPECT_EQ(InputMouseX(), c.page_x) << c.scale;
    // -10000 goes back to where the pointer is.
    InputSetMousePos(kMousePosReal, kMousePosReal);
    EXPECT_EQ(InputState().snap_x, c.client_x) << c.scale;
  }
  PresentSetView(0, 0, 640, 480, 1000, 1000);
  PresentSetOffset(0, 0);
  InputMoveCursor(200, 100);
  int x = 0, y = 0;
  ASSERT_TRUE(PlatformCursorPos(&x, &y));
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 100);
  EXPECT_EQ(InputCursorInClient(), 1);
  InputState().tracking = 0;
  EXPECT_EQ(InputCursorInClient(), 0);
}

TEST_F(InputTest, CursorHidesOnceAndShowsAgain) {
  EXPECT_EQ(CursorIsShown(), 1);
  CursorHide();
  CursorHide();
  EXPECT_EQ(CursorIsShown(), 0);
  EXPECT_TRUE(PlatformCursorHidden());
  CursorShow();
  EXPECT_EQ(CursorIsShown(), 1);
  EXPECT_FALSE(PlatformCursorHidden());
  // The run reset's clock reset shows it again.
  CursorHide();
  ForExec();
  EXPECT_EQ(CursorIsShown(), 1);
}

// ---- navigation geometry ----

TClickArea Area(int id, int x, int y, int w, int h, int key) {
  TClickArea a{};
  a.id = id;
  a.x = x;
  a.y = y;
  a.width = w;
  a.height = h;
  a.key = key;
  return a;
}

TEST(ClickAreaNavigation, NearestAreaPerDirection) {
  using D = ClickDirection;
  // Two areas side by side with a wide third above both.
  const std::vector<TClickArea> wide = {Area(1, 0, 100, 100, 50, 'A'), Area(2, 200, 100, 100, 50, 'B'),
                                        Area(3, 0, 0, 300, 50, 'C')};
  // The same with a narrow third above the gap: reached only through the 16-pixel rule.
  const std::vector<TClickArea> narrow = {Area(1, 0, 100, 100, 50, 'A'), Area(2, 200, 100, 100, 50, 'B'),
                                          Area(3, 150, 0, 100, 50, 'C')};
  // An overlapping area directly above wins over a nearer one off to the side; areas without
  // a key, with the same id, at distance 0 or within 16 pixels take no part.
  const std::vector<TClickArea> mixed = {Area(1, 0, 100, 100, 50, 'A'),  Area(2, 0, 40, 100, 50, 'B'),
                                         Area(3, 300, 90, 100, 50, 'C'), Area(4, 0, 60, 100, 30, 0),
                                         Area(1, 0, 20, 100, 30, 'D'),   Area(5, 120, 100, 50, 50, 'E')};
  struct Case {
    const std::vector<TClickArea>* areas;
    int from;
    D dir;
    int want;
  } cases[] = {
      {&wide, 0, D::Right, 1},   {&wide, 0, D::Up, 2},     {&wide, 0, D::Left, -1}, {&wide, 0, D::Down, -1},
      {&wide, 1, D::Left, 0},    {&wide, 1, D::Up, 2},     {&wide, 2, D::Down, 0},  {&narrow, 0, D::Up, 2},
      {&narrow, 1, D::Up, 2},    {&narrow, 2, D::Down, 0}, {&mixed, 0, D::Up, 1},   {&mixed, 0, D::Right, 5},
      {&mixed, 5, D::Left, 0},   {&mixed, 1, D::Down, 0},  {&mixed, 2, D::Up, 1},  {&mixed, 0, D::Down, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClickAreaNavigate(*c.areas, c.from, c.dir), c.want)
        << "from " << c.from << " dir " << static_cast<int>(c.dir);
  ClickDirection d;
  const struct {
    int vk;
    D dir;
  } keys[] = {{37, D::Left}, {38, D::Up}, {39, D::Right}, {40, D::Down},
              {100, D::Left}, {104, D::Up}, {102, D::Right}, {98, D::Down}};
  for (const auto& k : keys) {
    ASSERT_TRUE(ClickAreaKeyDirection(k.vk, &d));
    EXPECT_EQ(d, k.dir);
  }
  EXPECT_FALSE(ClickAreaKeyDirection('A', &d));
}

// ---- click areas from a script ----

// Two areas (1 at 100,100 without a key, 2 at 300,100 with key B); the script updates them
// every pass until a click callback sets @done. 7 pushed before the loop must be on top after
// it: the callbacks leave the stack as it was.
constexpr const char* kAreas = R"(
func main
  push 0
  push.hash on_click
  push.hash on_leave
  push.hash on_enter
  push 50
  push 100
  push 100
  push 100
  push 1
  syscallv click_area_add 9
  push 66
  push.hash on_click
  push.hash on_leave
  push.hash on_enter
  push 50
  push 100
  push 100
  push 300
  push 2
  syscallv click_area_add 9
  push 5
  push 5
  push 5
  syscallv click_area_add 3
  push 7
loop:
  syscallv click_area_update 0
  push 0
  syscallv wait 1
  load @done:int
  jf loop
  RECORD
  ret
func on_enter
  push "enter"
  RECORD
  load _-2:int
  RECORD
  ret
func on_leave
  push "leave"
  RECORD
  load _-2:int
  RECORD
  ret
func on_click
  push "click"
  RECORD
  load _-2:int
  RECORD
  load _-4:int
  RECORD
  push 1
  set @done:int
  ret
)";

TEST_F(PointerTest, ClickAreasEnterLeaveAndClickWithTheMouse) {
  At(3, WM_MOUSEMOVE, 0, 150, 120);
  At(10, WM_MOUSEMOVE, 0, 350, 120);
  At(20, WM_LBUTTONDOWN, MK_LBUTTON, 350, 120);
  At(20, WM_LBUTTONUP, 0, 350, 120);
  ASSERT_EQ(RunSource(kAreas), 5);
  EXPECT_EQ(Log(), (std::vector<std::string>{"enter", "1", "leave", "1", "enter", "2", "click", "2", "100", "7"}));
}

TEST_F(PointerTest, AnAreasKeyFirstEntersThenClicks) {
  At(3, WM_KEYDOWN, 'B', 0, 0);
  At(3, WM_KEYUP, 'B', 0, 0);
  At(10, WM_KEYDOWN, 'B', 0, 0);
  At(10, WM_KEYUP, 'B', 0, 0);
  ASSERT_EQ(RunSource(kAreas), 5);
  EXPECT_EQ(Log(), (std::vector<std::string>{"enter", "2", "click", "2", "100", "7"}));
}

// An area at the far end of the coordinate range: its key moves the pointer to its centre
// (wrapping as 32-bit arithmetic does) and the next press clicks it.
TEST_F(PointerTest, AnAreaAtTheEndOfTheRangeIsReachedByItsKey) {
  At(3, WM_KEYDOWN, 'B', 0, 0);
  At(10, WM_KEYDOWN, 'B', 0, 0);
  ASSERT_EQ(RunSource(R"(
func main
  push 66
  push.hash on_click
  push 0
  push 0
  push 0x7FFFFFF0
  push 0x7FFFFFF0
  push 0x7FFFFFF0
  push 0x7FFFFFF0
  push 9
  syscallv click_area_add 9
loop:
  syscallv click_area_update 0
  push 0
  syscallv wait 1
  load @done:int
  jf loop
  ret
func on_click
  push "click"
  RECORD
  load _-2:int
  RECORD
  push 1
  set @done:int
  ret
)"), 5);
  EXPECT_EQ(Log(), (std::vector<std::string>{"click", "9"}));
}

TEST_F(PointerTest, GroupCallbacksTakeConfirmCancelAndTheWheel) {
  At(3, WM_LBUTTONDOWN, MK_LBUTTON, 500, 400);
  At(3, WM_LBUTTONUP, 0, 500, 400);
  At(10, WM_RBUTTONDOWN, MK_RBUTTON, 500, 400);
  At(10, WM_RBUTTONUP, 0, 500, 400);
  At(20, WM_MOUSEWHEEL, static_cast<uint64_t>(120) << 16, 500, 400);
  ASSERT_EQ(RunSource(R"(
func main
  push.hash on_wheel
  push 0
  push.hash on_cancel
  push.hash on_confirm
  syscallv click_area_set_group 4
  push 7
loop:
  syscallv click_area_update 0
  push 0
  syscallv wait 1
  load @done:int
  push 3
  lt.i
  jt loop
  RECORD
  ret
func on_confirm
  push "confirm"
  RECORD
  push 1
  addset @done:int
  ret
func on_cancel
  push "cancel"
  RECORD
  push 1
  addset @done:int
  ret
func on_wheel
  push "wheel"
  RECORD
  load _-4:int
  RECORD
  push 1
  addset @done:int
  ret
)"), 5);
  EXPECT_EQ(Log(), (std::vector<std::string>{"confirm", "cancel", "wheel", "1", "7"}));
}

// ---- the mouse-event scheme ----

constexpr const char* kMouseEvents = R"(
func main
  push.hash l7
  push.hash l6
  push.hash l5
  push.hash l4
  push.hash l3
  push.hash l2
  push.hash l1
  syscallv mouse_left_callbacks 7
  push.hash r7
  syscallv mouse_right_callbacks 1
  syscallv mouse_event_start 0
  push 7
loop:
  syscallv mouse_event_update 0
  push 0
  syscallv wait 1
  push 1
  addset @n:int
  load @n:int
  push 700
  lt.i
  jt loop
  RECORD
  syscallv mouse_event_stop 0
  ret
func l1
  push "press"
  RECORD
  PASSNO
  RECORD
  ret
func l2
  push "click"
  RECORD
  load _-2:int
  RECORD
  PASSNO
  RECORD
  ret
func l3
  push "double"
  RECORD
  ret
func l4
  push "drag"
  RECORD
  load _-2:int
  RECORD
  PASSNO
  RECORD
  ret
func l5
  ret
func l6
  push "drop"
  RECORD
  PASSNO
  RECORD
  ret
func l7
  push "cancelled"
  RECORD
  ret
func r7
  push "right cancelled"
  RECORD
  ret
)";

// Held for `hold` ms and moved by `dx` pixels on the way: a click reported at the first update
// more than 250 ms after the press (at 99: the update of 350) when it stayed within 250 ms and
// 8 pixels, else a drag. PASSNO is the time of the update in ms.
TEST_F(PointerTest, ClickOrDragByTimeAndDistance) {
  struct Case {
    uint32_t hold;
    int dx;
    std::vector<std::string> want;
  } cases[] = {
      {100, 0, {"press", "100", "click", "50", "350", "7"}},
      {250, 0, {"press", "100", "click", "50", "350", "7"}},
      {251, 0, {"press", "100", "drag", "50", "350", "drop", "351", "7"}},
      {100, 8, {"press", "100", "click", "50", "350", "7"}},
      {100, 9, {"press", "100", "drag", "50", "149", "drop", "200", "7"}},
  };
  for (const Case& c : cases) {
    Log().clear();
    Schedule().clear();
    Passes() = 0;
    Start() = PlatformTimeMs();
    At(99, WM_LBUTTONDOWN, MK_LBUTTON, 50, 60);
    if (c.dx) At(148, WM_MOUSEMOVE, MK_LBUTTON, 50 + c.dx, 60);
    At(99 + c.hold, WM_LBUTTONUP, 0, 50 + c.dx, 60);
    ASSERT_EQ(RunSource(kMouseEvents), 5);
    EXPECT_EQ(Log(), c.want) << "hold " << c.hold << " dx " << c.dx;
  }
}

TEST_F(PointerTest, DoubleClickCancelsTheClickAndBothButtonsCancelADrag) {
  At(99, WM_LBUTTONDOWN, MK_LBUTTON, 50, 60);
  At(120, WM_LBUTTONUP, 0, 50, 60);
  At(150, WM_LBUTTONDBLCLK, MK_LBUTTON, 50, 60);
  At(170, WM_LBUTTONUP, 0, 50, 60);
  At(399, WM_LBUTTONDOWN, MK_LBUTTON, 50, 60);
  At(430, WM_MOUSEMOVE, MK_LBUTTON, 90, 60);
  At(460, WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, 90, 60);
  ASSERT_EQ(RunSource(kMouseEvents), 5);
  // Callbacks started by one update run the one started last first: the double click's before
  // its press.
  EXPECT_EQ(Log(), (std::vector<std::string>{"press", "100", "double", "press", "151", "press", "400", "drag",
                                             "50", "431", "cancelled", "7"}));
  EXPECT_FALSE(PlatformMouseCaptured());
}

// ---- joystick ----

std::vector<std::string> TakeKeys() {
  std::vector<std::string> out;
  PlatformMsg m;
  while (PlatformPeekMessage(&m)) {
    if (m.id != WM_KEYDOWN && m.id != WM_KEYUP) continue;
    out.push_back((m.id == WM_KEYDOWN ? "+" : "-") + std::to_string(m.wparam));
  }
  return out;
}

TEST_F(InputTest, JoystickStatesBecomeKeyPressesAndReleases) {
  PlatformJoyState centre;
  PlatformJoystickFake(0, &centre);
  JoystickSetDevice(0);
  struct Step {
    uint32_t x, y, buttons;
    std::vector<std::string> keys;
  } steps[] = {
      {32767, 32767, 0, {}},
      {10921, 32767, 0, {"+37"}},                 // left
      {10922, 32767, 0, {"-37"}},                 // at the threshold: centre
      {54613, 54613, 0, {"+40", "+39"}},          // down and right, in that order
      {32767, 32767, 4, {"+27", "-40", "-39"}},   // button 3 is button 1's bit: Esc, sent first
      {32767, 0, 8 | 1, {"+13", "+38"}},          // buttons 4 and 1: Enter; up
      {32767, 32767, 0, {"-27", "-13", "-38"}},
  };
  for (const Step& s : steps) {
    PlatformJoyState st;
    st.x = s.x;
    st.y = s.y;
    st.buttons = s.buttons;
    PlatformJoystickFake(0, &st);
    PlatformClockAdvance(kJoyPollMs);
    JoystickPoll();
    EXPECT_EQ(TakeKeys(), s.keys) << s.x << "," << s.y << "," << s.buttons;
  }
  // Within 10 ms nothing is read.
  PlatformJoyState left;
  left.x = 0;
  PlatformJoystickFake(0, &left);
  PlatformClockAdvance(kJoyPollMs - 1);
  JoystickPoll();
  EXPECT_TRUE(TakeKeys().empty());
  // Suspended while the window has no focus: the state is kept, nothing is sent.
  Send(WM_KILLFOCUS);
  PlatformClockAdvance(kJoyPollMs);
  JoystickPoll();
  EXPECT_TRUE(TakeKeys().empty());
  EXPECT_EQ(JoystickState().last[0], kJoyLeft);
  Send(WM_SETFOCUS);
  EXPECT_EQ(JoystickState().suspended, 0);
  // A menu open suspends it until the menu closes (flags 0xFFFF).
  Send(WM_MENUSELECT, 40001, 0);
  EXPECT_EQ(JoystickState().suspended, 1);
  Send(WM_MENUSELECT, 0xFFFF0000u, 0);
  EXPECT_EQ(JoystickState().suspended, 0);
  // Unplugged: the joystick turns itself off.
  PlatformJoystickFake(0, nullptr);
  PlatformClockAdvance(kJoyPollMs);
  JoystickPoll();
  EXPECT_EQ(JoystickState().device, kJoyOff);
  EXPECT_EQ(JoystickState().hook_registered, 0);
}

TEST_F(InputTest, TwoPlayersWithOneJoystickFallBackToPlayerOne) {
  PlatformJoyState up;
  up.y = 0;
  PlatformJoystickFake(0, &up);
  JoystickSetDevice(0);
  JoystickSetMode(2);
  EXPECT_EQ(JoystickState().device, kJoyBoth);
  EXPECT_EQ(TakeKeys().size(), 16u);  // every key of both sets released
  PlatformClockAdvance(kJoyPollMs);
  JoystickPoll();
  EXPECT_EQ(JoystickState().device, 0);
  EXPECT_EQ(TakeKeys(), (std::vector<std::string>{"+73"}));  // I
  // With both attached, player 2 has the arrows and the numpad.
  PlatformJoyState p2;
  p2.x = 65535;
  p2.buttons = 1;
  PlatformJoystickFake(1, &p2);
  JoystickSetMode(2);
  TakeKeys();
  JoystickState();
  PlatformClockAdvance(kJoyPollMs);
  JoystickPoll();
  EXPECT_EQ(TakeKeys(), (std::vector<std::string>{"+39", "+102"}));
  // One player with both: the two states are one.
  JoystickSetMode(1);
  JoystickSetDevice(2);
  TakeKeys();
  PlatformClockAdvance(kJoyPollMs);
  JoystickPoll();
  EXPECT_EQ(TakeKeys(), (std::vector<std::string>{"+27", "+39"}));  // up was already held
}

}  // namespace
