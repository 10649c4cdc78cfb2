// Message boxes of the SDL backend on SDL's display-less video driver: drawn in the window and
// answered with the keys (the default button first, Escape where the box has one), answered by
// the patient user in fixed-frame runs, ended by a termination signal with the negative answer
// (as are the dialogs and the text entry), and given the negative answer when nothing can show
// them.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/input.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/sdl/sdl_box.h"
#include "platform/winmsg.h"

namespace {

// Answers boxes at two levels. The first two tests call the plan, key and negative-answer
// functions alone, with no backend or window. The fixture's tests start a real backend object and
// call its MessageBox, which returns only once it has an answer, so each test sets up what ends
// the box (a script, a pushed SDL event, a raised signal, the virtual clock) before the call. The
// script, the clock mode, the pending signal and the environment outlive a single test, so the
// fixture or the test itself puts them back.
TEST(SdlBoxKeys, FocusStartsOnTheDefaultAndTheKeysMoveAndPressIt) {
  struct Case {
    uint32_t style;
    std::vector<SDL_Scancode> keys;
    uint16_t mod;
    int pressed;  // after the last key
  };
  const Case cases[] = {
      {MB_YESNO, {SDL_SCANCODE_RETURN}, 0, IDYES},
      {MB_YESNO, {SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN}, 0, IDNO},
      {MB_YESNO, {SDL_SCANCODE_RIGHT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_SPACE}, 0, IDYES},  // wraps
      {MB_YESNO, {SDL_SCANCODE_TAB, SDL_SCANCODE_KP_ENTER}, KMOD_SHIFT, IDNO},              // back, wrapping
      {MB_YESNO, {SDL_SCANCODE_ESCAPE}, 0, IDNO},
      {MB_YESNO | MB_DEFBUTTON2, {SDL_SCANCODE_RETURN}, 0, IDNO},
      {MB_YESNO | MB_DEFBUTTON2, {SDL_SCANCODE_LEFT, SDL_SCANCODE_RETURN}, 0, IDYES},
      {MB_YESNOCANCEL, {SDL_SCANCODE_ESCAPE}, 0, IDCANCEL},
      {MB_OK, {SDL_SCANCODE_ESCAPE}, 0, IDOK},
      {MB_ABORTRETRYIGNORE, {SDL_SCANCODE_ESCAPE}, 0, 0},  // no Escape button: nothing
      {MB_RETRYCANCEL, {SDL_SCANCODE_A, SDL_SCANCODE_RETURN}, 0, IDRETRY},
  };
  for (const Case& c : cases) {
    SdlBoxPlan plan = SdlBoxPlanFor(c.style);
    size_t focus = SdlBoxFirstFocus(plan);
    // 0 stands for "no button pressed", which is also what a whole case expects when Escape meets
    // a box without an Escape button.
    int pressed = 0;
    // The focus carries over from key to key, while the result is overwritten, so only the last
    // key's press is compared. With Yes/No, Right moves the focus from 0 to 1 and Return then
    // gives IDNO. The modifier applies to every key of the case: Shift is still held at the keypad
    // Enter, which presses all the same.
    for (SDL_Scancode k : c.keys) pressed = SdlBoxKey(plan, k, c.mod, &focus);
    EXPECT_EQ(pressed, c.pressed) << "style " << c.style << ", " << c.keys.size() << " keys";
  }
}

// Cancel is the negative answer where the box has it, otherwise No or Abort, and OK for a box with
// nothing else. The icon and topmost bits must not disturb the choice.
TEST(SdlBoxKeys, TheNegativeAnswerOfEveryKind) {
  EXPECT_EQ(PlatformBoxNegativeAnswer(MB_OK), IDOK);
  EXPECT_EQ(PlatformBoxNegativeAnswer(MB_OKCANCEL), IDCANCEL);
  // This kind has no Escape button, yet code that must end the box without a user still needs an
  // id, so here the answer is Abort where the Escape key gives 0.
  EXPECT_EQ(PlatformBoxNegativeAnswer(MB_ABORTRETRYIGNORE), IDABORT);
  EXPECT_EQ(PlatformBoxNegativeAnswer(MB_YESNOCANCEL), IDCANCEL);
  EXPECT_EQ(PlatformBoxNegativeAnswer(MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(PlatformBoxNegativeAnswer(MB_RETRYCANCEL | MB_ICONHAND | MB_TOPMOST), IDCANCEL);
}

// Holds its own backend object and creates no window in SetUp, so that each test chooses between a
// visible window, a hidden one and none.
class SdlMsgBox : public testing::Test {
 protected:
  // The hint comes before Start because SDL picks its video driver when video starts. The virtual
  // clock is switched off since under it boxes are answered without any key.
  void SetUp() override {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    PlatformClockUseVirtual(false);
    PlatformInputReset();
    backend_.reset(PlatformMakeSdlBackend());
    ASSERT_TRUE(backend_->Start()) << SDL_GetError();
  }
  // Runs even when SetUp failed, hence the null check. A signal left pending by a failed test is
  // taken here, or it would end the next test's box at once.
  void TearDown() override {
    PlatformTermSignalTake();
    PlatformInputReset();
    if (backend_) backend_->Stop();
    backend_.reset();
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  }
  // Keys of an input script, all due at once.
  static void ScriptKeys(std::vector<int> vks) {
    std::vector<PlatformInputEvent> events;
    for (int vk : vks) {
      // Each key goes down and up again, so {39, 13} becomes four events in that order and no key
      // is left held.
      events.push_back(PlatformInputEvent{0, PlatformInputKind::KeyDown, vk});
      events.push_back(PlatformInputEvent{0, PlatformInputKind::KeyUp, vk});
    }
    PlatformInputScriptStart(std::move(events));
  }
  int Box(uint32_t style) { return backend_->MessageBox("ファイルは既に存在します。上書きしますか？", "t", style); }
  std::unique_ptr<PlatformBackendImpl> backend_;
};

TEST_F(SdlMsgBox, DrawnInTheWindowAndAnsweredWithTheKeys) {
  ASSERT_TRUE(backend_->WindowCreate("boxes", 320, 240));
  ScriptKeys({39, 13});  // Right, Return
  EXPECT_EQ(Box(MB_YESNO | MB_ICONQUESTION), IDNO);
  ScriptKeys({13});
  EXPECT_EQ(Box(MB_YESNO | MB_ICONQUESTION), IDYES) << "Return takes the default button";
  ScriptKeys({27});
  EXPECT_EQ(Box(MB_OKCANCEL), IDCANCEL);
}

TEST_F(SdlMsgBox, ThePlayersOwnKeysDoNotAnswerWhileAScriptDrives) {
  ASSERT_TRUE(backend_->WindowCreate("boxes", 320, 240));
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_RETURN;
  // The default button is Yes, so this Return would give IDYES if it reached the box; the script's
  // Escape gives IDNO, and the answer tells which of the two was heard.
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  ScriptKeys({27});
  EXPECT_EQ(Box(MB_YESNO), IDNO) << "the player's Return was not the script's";
}

TEST_F(SdlMsgBox, AHeldKeysRepeatDoesNotAnswer) {
  ASSERT_TRUE(backend_->WindowCreate("boxes", 320, 240));
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_RETURN;
  e.key.repeat = 1;  // Return held down since before the box
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  // SDL_PushEvent copies the event, so the struct can be reused for the second key. This fresh
  // Escape is what ends the box once the repeated Return has been passed over.
  e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
  e.key.repeat = 0;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  EXPECT_EQ(Box(MB_YESNO), IDNO) << "the repeat of a held Return is not the player's answer";
}

TEST_F(SdlMsgBox, AHiddenWindowDoesNotDrawTheBox) {
  ASSERT_TRUE(backend_->WindowCreate("boxes", 320, 240));
  backend_->WindowShow(false);
  // The environment belongs to the whole process, so both values are saved and put back after the
  // check. The check is an EXPECT, which lets the restoring lines run even when it fails.
  std::string display = PlatformGetEnv("DISPLAY"), wayland = PlatformGetEnv("WAYLAND_DISPLAY");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  ScriptKeys({13});  // would answer a box drawn where nobody sees it
  EXPECT_EQ(Box(MB_YESNO), IDNO) << "a box in a hidden window is one that cannot be shown";
  if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
  if (!wayland.empty()) setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);
}

TEST_F(SdlMsgBox, ATerminationSignalEndsTheBoxAndStaysForThePump) {
  ASSERT_TRUE(backend_->WindowCreate("boxes", 320, 240));
  // Raised before the box opens and with no script running, so the signal is the only thing here
  // that can end it.
  PlatformTermSignalRaise();
  EXPECT_EQ(Box(MB_YESNO), IDNO);
  EXPECT_TRUE(PlatformTermSignalTake()) << "the end request is still there for the message pump";
}

TEST_F(SdlMsgBox, ATerminationSignalAlsoEndsAnOpenDialogAndTheTextEntry) {
  ASSERT_TRUE(backend_->WindowCreate("boxes", 320, 240));
  DlgModel d;
  d.name = "T";
  d.width = 100, d.height = 60;
  d.on_command = [](DlgModel&, int) { return -1; };  // a dialog that never ends by itself
  PlatformTermSignalRaise();
  EXPECT_EQ(PlatformDialogRun(d), kDlgIdCancel);
  EXPECT_TRUE(PlatformTermSignalTake());
  // Raised anew because the Take above has used up the first one.
  PlatformTermSignalRaise();
  std::string out;
  // Unlike a box, the text entry has no negative answer to give: it reports success and hands back
  // the text it started with.
  EXPECT_TRUE(backend_->TextEntry("name?", "abc", "t", &out));
  EXPECT_EQ(out, "abc");
  EXPECT_TRUE(PlatformTermSignalTake());
}

TEST_F(SdlMsgBox, FixedFrameRunsGetThePatientUser) {
  ASSERT_TRUE(backend_->WindowCreate("boxes", 320, 240));
  PlatformClockUseVirtual(true);
  // Neither the default nor the negative answer explains both results: Yes is the default of the
  // first box, while Cancel in the second is not, as Retry is.
  EXPECT_EQ(Box(MB_YESNO), IDYES);
  EXPECT_EQ(Box(MB_RETRYCANCEL), IDCANCEL);
  PlatformClockUseVirtual(false);
}

TEST_F(SdlMsgBox, NothingToShowItGivesTheNegativeAnswer) {
  // No window, and no display for SDL's own box either.
  std::string display = PlatformGetEnv("DISPLAY"), wayland = PlatformGetEnv("WAYLAND_DISPLAY");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  EXPECT_EQ(Box(MB_YESNO | MB_ICONQUESTION), IDNO) << "never the default Yes nobody saw";
  EXPECT_EQ(Box(MB_OKCANCEL), IDCANCEL);
  if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
  if (!wayland.empty()) setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);
}

}  // namespace
