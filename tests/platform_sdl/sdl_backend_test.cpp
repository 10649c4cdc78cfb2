// The SDL backend on SDL's display-less video driver: window, presentation, and events pushed
// into SDL's queue coming out as window messages.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/input.h"
#include "platform/process.h"
#include "platform/winmsg.h"
#include "sdl_test_window.h"

namespace {

// Runs the backend against SDL's dummy video driver, mostly by pushing hand-made events into SDL's
// queue and comparing the window messages that PollEvents makes of them. SetUp sets the driver
// hint before Start, because SDL reads it when its video part starts, and each test then creates
// the window it needs. Tests that count messages drain the queue first, so that the count holds
// only their own events.
class SdlBackendDummy : public testing::Test {
 protected:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    backend_.reset(PlatformMakeSdlBackend());
    ASSERT_TRUE(backend_->Start()) << SDL_GetError();
  }
  void TearDown() override {
    if (backend_) backend_->Stop();
    backend_.reset();
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  }

  static SDL_Window* Window() { return SdlTestWindow(); }

  std::vector<PlatformMsg> Poll() {
    std::deque<PlatformMsg> q;
    backend_->PollEvents(q);
    return {q.begin(), q.end()};
  }

  // Takes the event by value, so a caller may change its own copy and push it again. SDL_PushEvent
  // gives 1 only when the event was queued; 0 means a filter dropped it.
  static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

  std::unique_ptr<PlatformBackendImpl> backend_;
};

TEST_F(SdlBackendDummy, WindowHasTheClientSizeAndPresents) {
  ASSERT_TRUE(backend_->WindowCreate("t\xE3\x83\x86st", 64, 48));
  SDL_Window* w = Window();
  ASSERT_NE(w, nullptr);
  int cw = 0, ch = 0;
  SDL_GetWindowSize(w, &cw, &ch);
  EXPECT_EQ(cw, 64);
  EXPECT_EQ(ch, 48);
  EXPECT_STREQ(SDL_GetWindowTitle(w), "t\xE3\x83\x86st");
  backend_->WindowSetTitle("other");
  EXPECT_STREQ(SDL_GetWindowTitle(w), "other");

  // A stride wider than the picture, then a picture of another size than the texture.
  std::vector<uint32_t> pixels(80 * 48, 0x00FF8040u);
  // The last argument counts pixels, not bytes: the buffer holds 48 rows of 80, and 64 of each are
  // the picture.
  backend_->Present(pixels.data(), 64, 48, 80);
  backend_->WindowSetClientSize(100, 30);
  SDL_GetWindowSize(w, &cw, &ch);
  EXPECT_EQ(cw, 100);
  EXPECT_EQ(ch, 30);
  std::vector<uint32_t> small(100 * 30, 0x00123456u);
  backend_->Present(small.data(), 100, 30, 100);
  backend_->Present(small.data(), 20, 10, 100);
  backend_->Present(nullptr, 20, 10, 20);
  backend_->Present(small.data(), 20, 10, 5);  // stride shorter than a row: ignored
  Poll();

  backend_->WindowDestroy();
  EXPECT_EQ(Window(), nullptr);
  EXPECT_FALSE(backend_->WindowCreate("bad", 0, 10));
}

TEST_F(SdlBackendDummy, EventsBecomeMessages) {
  ASSERT_TRUE(backend_->WindowCreate("events", 64, 48));
  SDL_Window* w = Window();
  ASSERT_NE(w, nullptr);
  Uint32 id = SDL_GetWindowID(w);
  Poll();  // whatever creating the window queued

  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.windowID = id;
  e.key.keysym.scancode = SDL_SCANCODE_RETURN;
  e.key.keysym.sym = SDLK_RETURN;
  Push(e);
  // The same key again, now as auto-repeat: the expected lparam goes from 0x001C0001 to
  // 0x401C0001, bit 30 meaning that the key was already down.
  e.key.repeat = 1;
  Push(e);
  // SDL_Event is a union, so it is cleared before the type changes; otherwise leftover key fields
  // would be read as fields of the next event.
  e = SDL_Event{};
  e.type = SDL_KEYUP;
  e.key.windowID = id;
  e.key.keysym.scancode = SDL_SCANCODE_LALT;
  e.key.keysym.sym = SDLK_LALT;
  Push(e);

  e = SDL_Event{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = id;
  e.motion.x = 10;
  e.motion.y = 20;
  // Only this motion says that the right button is held; no press of it is pushed. The button and
  // wheel messages after it still carry MK_RBUTTON, so the backend has to keep the button state
  // between events.
  e.motion.state = SDL_BUTTON_RMASK;
  Push(e);
  e = SDL_Event{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.windowID = id;
  e.button.button = SDL_BUTTON_LEFT;
  // A click count of 2 turns the press into WM_LBUTTONDBLCLK; the release below has the same count
  // and stays WM_LBUTTONUP.
  e.button.clicks = 2;
  e.button.x = 11;
  e.button.y = 21;
  Push(e);
  e = SDL_Event{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = id;
  e.wheel.y = -1;
  e.wheel.preciseY = -1.0f;
  // Flipped reverses the sign, so -1 is expected as +120 in the high word. The event sets no
  // pointer position, and the message takes 11, 21 from the press before it.
  e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  Push(e);
  e = SDL_Event{};
  e.type = SDL_MOUSEBUTTONUP;
  e.button.windowID = id;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.clicks = 2;
  e.button.x = 12;
  e.button.y = 22;
  Push(e);

  // Four events, six messages: gaining and losing focus each give WM_ACTIVATEAPP and then a focus
  // message.
  for (Uint8 what : {SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_EXPOSED, SDL_WINDOWEVENT_FOCUS_LOST,
                     SDL_WINDOWEVENT_CLOSE}) {
    e = SDL_Event{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = id;
    e.window.event = what;
    Push(e);
  }
  // Another window's close is not ours.
  e.window.windowID = id + 100;
  Push(e);
  e = SDL_Event{};
  e.type = SDL_DROPFILE;
  // The receiver frees the name with SDL_free, so it must come from SDL's allocator. No message is
  // expected for the drop.
  e.drop.file = SDL_strdup("/tmp/dropped.txt");
  e.drop.windowID = id;
  Push(e);
  e = SDL_Event{};
  e.type = SDL_QUIT;
  Push(e);

  struct Want {
    uint32_t id;
    uint64_t wparam;
    int64_t lparam;
  };
  // A key lparam holds the repeat count in bits 0 to 15, the scan code from bit 16, was-down in
  // bit 30 and release in bit 31. 0xC0380001 is therefore scan code 0x38 released, and the cast to
  // int32_t makes it negative before it widens to 64 bits. Mouse messages pack y above x: (21 <<
  // 16) | 11 is the point 11, 21.
  const Want want[] = {
      {WM_KEYDOWN, VK_RETURN, 0x001C0001},
      {WM_KEYDOWN, VK_RETURN, 0x401C0001},
      {WM_SYSKEYUP, VK_MENU, static_cast<int32_t>(0xC0380001u)},
      {WM_MOUSEMOVE, MK_RBUTTON, (20 << 16) | 10},
      {WM_LBUTTONDBLCLK, MK_LBUTTON | MK_RBUTTON, (21 << 16) | 11},
      {WM_MOUSEWHEEL, (120u << 16) | MK_LBUTTON | MK_RBUTTON, (21 << 16) | 11},
      {WM_LBUTTONUP, MK_RBUTTON, (22 << 16) | 12},
      {WM_ACTIVATEAPP, 1, 0},
      {WM_SETFOCUS, 0, 0},
      {WM_PAINT, 0, 0},
      {WM_ACTIVATEAPP, 0, 0},
      {WM_KILLFOCUS, 0, 0},
      {WM_CLOSE, 0, 0},
      {WM_CLOSE, 0, 0},
  };
  std::vector<PlatformMsg> got = Poll();
  ASSERT_EQ(got.size(), std::size(want));
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "message " << i);
    EXPECT_EQ(got[i].id, want[i].id);
    EXPECT_EQ(got[i].wparam, want[i].wparam);
    EXPECT_EQ(got[i].lparam, want[i].lparam);
  }
}

TEST_F(SdlBackendDummy, MousePositionsFollowAStretchedWindow) {
  ASSERT_TRUE(backend_->WindowCreate("stretch", 64, 48));
  SDL_Window* w = Window();
  ASSERT_NE(w, nullptr);
  // The window manager doubles the window; the surface stays 64 x 48.
  SDL_SetWindowSize(w, 128, 96);
  // Takes the resize events off the queue, so the motion is the only message left to count.
  Poll();
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = SDL_GetWindowID(w);
  // The window is twice the surface in both directions, so 100, 40 has to arrive as 50, 20.
  e.motion.x = 100;
  e.motion.y = 40;
  Push(e);
  std::vector<PlatformMsg> got = Poll();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].id, WM_MOUSEMOVE);
  EXPECT_EQ(got[0].lparam, (20 << 16) | 50);
}

TEST_F(SdlBackendDummy, ClipboardAndDesktop) {
  ASSERT_TRUE(backend_->ClipboardSet("\xE6\x97\xA5\xE6\x9C\xAC text"));
  std::string text;
  ASSERT_TRUE(backend_->ClipboardGet(&text));
  EXPECT_EQ(text, "\xE6\x97\xA5\xE6\x9C\xAC text");
  int dw = -1, dh = -1;
  backend_->DesktopSize(&dw, &dh);
  EXPECT_GT(dw, 0);
  EXPECT_GT(dh, 0);
}

TEST_F(SdlBackendDummy, BoxThatCannotShowGivesTheDefaultAnswer) {
  // Only where no display could show it: a box that opens would wait for a user.
  if (!PlatformGetEnv("DISPLAY").empty() || !PlatformGetEnv("WAYLAND_DISPLAY").empty())
    GTEST_SKIP() << "a display is available";
  ASSERT_TRUE(backend_->WindowCreate("box", 64, 48));
  // The default-button flag selects the answer by position: the second of yes and no is IDNO, the
  // third of abort, retry and ignore is IDIGNORE.
  EXPECT_EQ(backend_->MessageBox("text", "caption", MB_YESNO | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(backend_->MessageBox("text", "caption", MB_ABORTRETRYIGNORE | MB_DEFBUTTON3), IDIGNORE);
  // Retrying for ever is no default.
  EXPECT_EQ(backend_->MessageBox("text", "caption", MB_RETRYCANCEL), IDCANCEL);
}

TEST(SdlBackendStopped, DoesNothingBeforeStart) {
  std::unique_ptr<PlatformBackendImpl> b(PlatformMakeSdlBackend());
  EXPECT_FALSE(b->WindowCreate("x", 10, 10));
  std::deque<PlatformMsg> q;
  b->PollEvents(q);
  EXPECT_TRUE(q.empty());
  std::vector<uint32_t> px(4);
  b->Present(px.data(), 2, 2, 2);
  std::string s;
  EXPECT_FALSE(b->ClipboardGet(&s));
  EXPECT_FALSE(b->ClipboardSet("x"));
  int w = -1, h = -1;
  b->DesktopSize(&w, &h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  b->Stop();
}

}  // namespace

// An input script comes out of the sdl backend (pushed through SDL's queue) as the same
// messages as out of the headless backend; the player's own input is ignored meanwhile.
TEST_F(SdlBackendDummy, ScriptEventsComeOutAsInTheHeadlessBackend) {
  ASSERT_TRUE(backend_->WindowCreate("script", 64, 48));
  SDL_Window* w = Window();
  ASSERT_NE(w, nullptr);
  Poll();
  std::vector<PlatformInputEvent> events;
  std::string error;
  ASSERT_TRUE(PlatformInputScriptParse("0 move 5 6\n0 key_down 17\n0 key 100\n0 key_up 17\n0 click left 5 6\n"
                                       "0 click left 6 6\n0 wheel 2\n0 focus_lost\n0 focus_gained\n0 key_down 18\n"
                                       "0 key 115\n0 key_up 18\n0 key 121\n0 click right 60 40\n",
                                       &events, &error))
      << error;
  std::unique_ptr<PlatformBackendImpl> headless(PlatformMakeHeadlessBackend());
  PlatformInputReset();
  PlatformInputScriptStart(events);
  std::deque<PlatformMsg> want;
  headless->PollEvents(want);
  // The move gives message 0, the keys up to key_up 17 give 1 to 4, so the first left click is 5
  // and 6 and the second, close by, is 7 and 8. The wheel is 9, each focus change is two messages,
  // and key 121 lands on 18.
  ASSERT_EQ(want.size(), 22u);

  // The headless run has used up the script, and both backends share the input state, so it is
  // reset and the script started again.
  PlatformInputReset();
  PlatformInputScriptStart(events);
  SDL_Event real{};
  real.type = SDL_KEYDOWN;
  real.key.windowID = SDL_GetWindowID(w);
  real.key.keysym.scancode = SDL_SCANCODE_A;
  real.key.keysym.sym = SDLK_a;
  // This key press must leave no trace; if it came through, the size check below would see a
  // message too many.
  Push(real);
  std::vector<PlatformMsg> got = Poll();
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "message " << i);
    EXPECT_EQ(got[i].id, want[i].id);
    EXPECT_EQ(got[i].wparam, want[i].wparam);
    EXPECT_EQ(got[i].lparam, want[i].lparam);
  }
  EXPECT_EQ(got[5].id, WM_LBUTTONDOWN);
  EXPECT_EQ(got[7].id, WM_LBUTTONDBLCLK);
  EXPECT_EQ(got[18].id, WM_SYSKEYDOWN);  // F10
  EXPECT_EQ(got[18].wparam, VK_F1 + 9u);
  PlatformInputReset();
}

TEST_F(SdlBackendDummy, AScreenChangedFromOutsideIsADisplayChange) {
  ASSERT_TRUE(backend_->WindowCreate("display", 64, 48));
  Poll();
  for (Uint8 what : {SDL_DISPLAYEVENT_CONNECTED, SDL_DISPLAYEVENT_DISCONNECTED, SDL_DISPLAYEVENT_ORIENTATION,
                     SDL_DISPLAYEVENT_NONE}) {
    SDL_Event e{};
    e.type = SDL_DISPLAYEVENT;
    e.display.event = what;
    Push(e);
  }
  std::vector<PlatformMsg> got = Poll();
  int changes = 0;
  for (const PlatformMsg& m : got) changes += m.id == WM_DISPLAYCHANGE;
  EXPECT_EQ(changes, 3) << "plugged, unplugged, turned; not an empty event";
}

TEST_F(SdlBackendDummy, AnyJoystickIsReadNotOnlyGameControllers) {
  // A plain joystick of two axes, one hat and six buttons (no game-controller mapping).
  int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 6, 1);
  ASSERT_GE(index, 0) << SDL_GetError();
  ASSERT_FALSE(SDL_IsGameController(index));
  SDL_Joystick* j = SDL_JoystickOpen(index);
  ASSERT_NE(j, nullptr);
  SDL_JoystickSetVirtualAxis(j, 0, -32768);
  SDL_JoystickSetVirtualAxis(j, 1, 0);
  SDL_JoystickSetVirtualButton(j, 2, SDL_PRESSED);
  SDL_JoystickSetVirtualButton(j, 5, SDL_PRESSED);  // beyond the four read
  // Axis 1 rests at its centre, so the 65535 read for y below comes from the hat: a pressed hat
  // overrides the axis.
  SDL_JoystickSetVirtualHat(j, 0, SDL_HAT_DOWN);
  // SDL applies the values set on a virtual joystick at its next update, so this must come before
  // the read.
  SDL_JoystickUpdate();
  PlatformJoyState s;
  ASSERT_TRUE(backend_->JoystickRead(index, &s));
  EXPECT_EQ(s.x, 0u) << "axis 0 at its left end";
  EXPECT_EQ(s.y, 65535u) << "the hat pressed down";
  EXPECT_EQ(s.buttons, 1u << 2);
  EXPECT_FALSE(backend_->JoystickRead(index + 1, &s)) << "no second joystick";
  SDL_JoystickClose(j);
  SDL_JoystickDetachVirtual(index);
  SDL_JoystickUpdate();
  EXPECT_FALSE(backend_->JoystickRead(index, &s)) << "unplugged";
}
