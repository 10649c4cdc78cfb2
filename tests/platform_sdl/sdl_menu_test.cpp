// The menu bar on the SDL backend (SDL's display-less video driver): the strip it takes above
// the client area, the pointer below it in client coordinates, Alt opening it, the window
// shot with the bar drawn, and the bar wrapping onto a second row in a narrow window with the
// keyboard still reaching every item.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "base/window.h"
#include "platform/backend.h"
#include "platform/fs.h"
#include "platform/menubar.h"
#include "platform/sdl/sdl_ui.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "platform/winmsg.h"
#include "shell/menu_model.h"
#include "support/test_support.h"
#include "sdl_test_window.h"

namespace {

class SdlMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_TRUE(PlatformInit(PlatformBackend::Sdl)) << SDL_GetError();
    ASSERT_TRUE(PlatformWindowCreate("menu", 160, 120));
    PlatformQueueClear();
  }
  void TearDown() override {
    MenuReset();
    PlatformMenuSet(PlatformMenuNode{});
    PlatformWindowDestroy();
    PlatformQueueClear();
    PlatformInit(PlatformBackend::Headless);
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  }
  static SDL_Window* Window() { return SdlTestWindow(); }
  // Takes the queued messages and hands each to the window procedure, as the pump does (the
  // menu keys open the bar there).
  static std::vector<PlatformMsg> Drain() {
    std::vector<PlatformMsg> out;
    PlatformMsg m;
    while (PlatformPeekMessage(&m)) {
      if (m.id != WM_PAINT) out.push_back(m);
      if (m.id != WM_CLOSE) MainClassWndProc(MainWndGet(), m.id, m.wparam, m.lparam);
    }
    return out;
  }
  static void Key(SDL_Scancode code, SDL_Keycode sym, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = SDL_GetWindowID(Window());
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = code;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  // Takes the queued events, then draws the window as a frame does.
  static std::vector<PlatformMsg> Step() {
    std::vector<PlatformMsg> got = Drain();
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    PlatformBackendImplGet()->WindowSnapshot(&px, &w, &h);
    for (const PlatformMsg& m : Drain()) got.push_back(m);
    return got;
  }
  // The demo's bar (its settings choose the QENMENU variant) in a 640 x 480 game window.
  void DemoWindow() {
    PlatformWindowDestroy();
    ASSERT_TRUE(PlatformWindowCreate("menu", 640, 480));
    MenuLoad(TMenuVariant::Qen);
    MenuDrawBar();
    Step();
  }
  static PlatformMenuNode Menu() {
    PlatformMenuNode root, file, quit;
    file.popup = true;
    file.text = "ファイル(&F)";
    quit.id = 40001;
    quit.text = "終了(&X)";
    quit.accel = "Alt+F4";
    file.children.push_back(quit);
    root.children.push_back(file);
    return root;
  }
};

}  // namespace

TEST_F(SdlMenu, TheBarTakesAStripAboveTheClientArea) {
  SDL_Window* w = Window();
  ASSERT_NE(w, nullptr);
  int ww = 0, wh = 0;
  SDL_GetWindowSize(w, &ww, &wh);
  EXPECT_EQ(wh, 120) << "no menu, no strip";
  PlatformMenuSet(Menu());
  SDL_GetWindowSize(w, &ww, &wh);
  EXPECT_EQ(ww, 160);
  EXPECT_EQ(wh, 120 + PlatformMenuBarHeight());
  int cw = 0, ch = 0;
  PlatformWindowClientSize(&cw, &ch);
  EXPECT_EQ(ch, 120) << "the client area keeps the game's size";

  // The pointer below the strip is in client coordinates.
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = SDL_GetWindowID(w);
  e.motion.x = 30;
  e.motion.y = PlatformMenuBarHeight() + 40;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  std::vector<PlatformMsg> got = Drain();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().id, WM_MOUSEMOVE);
  EXPECT_EQ(got.back().lparam, (40 << 16) | 30);
}

TEST_F(SdlMenu, AltAloneOpensTheBarAsTheSystemMenuKey) {
  PlatformMenuSet(Menu());
  SDL_Window* w = Window();
  for (bool down : {true, false}) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = SDL_GetWindowID(w);
    e.key.keysym.sym = SDLK_LALT;
    e.key.keysym.scancode = SDL_SCANCODE_LALT;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  bool keymenu = false;
  for (const PlatformMsg& m : Drain()) keymenu = keymenu || (m.id == WM_SYSCOMMAND && m.wparam == SC_KEYMENU);
  EXPECT_TRUE(keymenu);
}

TEST_F(SdlMenu, AnAltClaimedByAHookLeavesTheBarClosed) {
  PlatformMenuSet(Menu());
  // Key capture's hook claims Alt's system keys.
  static auto capture = [](TWindow, uint32_t msg, uint64_t wparam, int64_t) -> int {
    return (msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP) && wparam == VK_MENU ? 1 : 0;
  };
  ASSERT_EQ(HookAdd(capture), 0);
  Key(SDL_SCANCODE_LALT, SDLK_LALT, true);
  Key(SDL_SCANCODE_LALT, SDLK_LALT, false);
  bool keymenu = false;
  for (const PlatformMsg& m : Step()) keymenu = keymenu || (m.id == WM_SYSCOMMAND && m.wparam == SC_KEYMENU);
  Step();
  EXPECT_FALSE(keymenu);
  EXPECT_FALSE(PlatformMenuIsOpen());
  HookRemove(capture);
  // Unclaimed, the same tap opens it, and the opening is also a menu selection (the joystick
  // suspends until the closing one).
  Key(SDL_SCANCODE_LALT, SDLK_LALT, true);
  Key(SDL_SCANCODE_LALT, SDLK_LALT, false);
  std::vector<PlatformMsg> got = Step();
  for (const PlatformMsg& m : Step()) got.push_back(m);
  EXPECT_TRUE(PlatformMenuIsOpen());
  bool selecting = false;
  for (const PlatformMsg& m : got) selecting = selecting || (m.id == WM_MENUSELECT && (m.wparam >> 16) != 0xFFFF);
  EXPECT_TRUE(selecting);
}

TEST_F(SdlMenu, TheWindowShotShowsTheBarOverTheFrame) {
  PlatformMenuSet(Menu());
  PlatformSurfaceFill(0, 0, 160, 120, 0x000000);
  PlatformSurfacePresent();
  std::string path = TestMakeTempDir("shot") + "/menu.png";
  ASSERT_TRUE(PlatformWindowSavePng(path));
  std::string png;
  ASSERT_TRUE(FsReadFile(path, &png));
  ASSERT_GT(png.size(), 24u);
  auto be32 = [&](size_t at) {
    return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
           uint32_t(uint8_t(png[at + 2])) << 8 | uint32_t(uint8_t(png[at + 3]));
  };
  EXPECT_EQ(be32(16), 160u);
  EXPECT_EQ(be32(20), 120u + uint32_t(PlatformMenuBarHeight()));
}

TEST_F(SdlMenu, ANarrowWindowWrapsTheBarOntoASecondRowWithEveryItemInside) {
  DemoWindow();
  int ww = 0, wh = 0;
  SDL_GetWindowSize(Window(), &ww, &wh);
  const int line = PlatformMenuBarHeight();
  EXPECT_EQ(ww, 640);
  EXPECT_EQ(wh, 480 + 2 * line) << "the strip is two rows high";
  EXPECT_EQ(PlatformMenuBarStripHeight(640), 2 * line);
  int cw = 0, ch = 0;
  PlatformWindowClientSize(&cw, &ch);
  EXPECT_EQ(cw, 640);
  EXPECT_EQ(ch, 480) << "the client area keeps the game's size";

  size_t top_items = 0;
  for (const PlatformMenuNode& n : PlatformMenuGet().children) top_items += n.separator ? 0 : 1;
  std::vector<SDL_Rect> rects = SdlUiMenuBarItemRects();
  ASSERT_EQ(rects.size(), top_items);
  bool second_row = false;
  for (size_t i = 0; i < rects.size(); ++i) {
    const SDL_Rect& r = rects[i];
    EXPECT_GE(r.x, 0) << "item " << i;
    EXPECT_LE(r.x + r.w, 640) << "item " << i << " is cut off at the right edge";
    EXPECT_GE(r.y, 0) << "item " << i;
    EXPECT_LE(r.y + r.h, 2 * line) << "item " << i << " is below the strip";
    second_row = second_row || r.y >= line;
  }
  EXPECT_TRUE(second_row);

  // The pointer below both rows is on the client area at its top.
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = SDL_GetWindowID(Window());
  e.motion.x = 30;
  e.motion.y = 2 * line + 5;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  std::vector<PlatformMsg> got = Drain();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().id, WM_MOUSEMOVE);
  EXPECT_EQ(got.back().lparam, (5 << 16) | 30);

  // A wide window keeps one row, and the window follows the strip back.
  EXPECT_EQ(PlatformMenuBarStripHeight(1280), line);
  PlatformWindowSetClientSize(1280, 480);
  SDL_GetWindowSize(Window(), &ww, &wh);
  EXPECT_EQ(wh, 480 + line);
}

TEST_F(SdlMenu, TheKeyboardWalksEveryItemOfBothRowsAndChoosesACommandOnTheBar) {
  DemoWindow();
  const std::vector<PlatformMenuNode>& bar = PlatformMenuGet().children;
  const int count = static_cast<int>(bar.size());
  ASSERT_GT(count, 2);
  Key(SDL_SCANCODE_F10, SDLK_F10, true);
  Key(SDL_SCANCODE_F10, SDLK_F10, false);
  Step();
  EXPECT_TRUE(PlatformMenuIsOpen());
  EXPECT_EQ(SdlUiMenuBarSelected(), 0);
  // Right goes along the bar in reading order, over the row's end and round to the first.
  for (int i = 1; i <= count; ++i) {
    Key(SDL_SCANCODE_RIGHT, SDLK_RIGHT, true);
    Key(SDL_SCANCODE_RIGHT, SDLK_RIGHT, false);
    Step();
    EXPECT_EQ(SdlUiMenuBarSelected(), i % count) << "after " << i << " presses of Right";
    EXPECT_TRUE(PlatformMenuIsOpen());
  }
  // Left from the first goes round to the last.
  Key(SDL_SCANCODE_LEFT, SDLK_LEFT, true);
  Step();
  EXPECT_EQ(SdlUiMenuBarSelected(), count - 1);

  // Onto a command of the second row, and Enter chooses it.
  int target = -1;
  for (int i = 0; i < count; ++i)
    if (bar[i].id == 40048) target = i;  // the last command before the help popup
  ASSERT_GE(target, 0);
  while (SdlUiMenuBarSelected() != target) {
    Key(SDL_SCANCODE_LEFT, SDLK_LEFT, true);
    Step();
  }
  ASSERT_GE(SdlUiMenuBarItemRects().size(), size_t(target) + 1);
  EXPECT_GE(SdlUiMenuBarItemRects()[target].y, PlatformMenuBarHeight()) << "the command lies on the second row";
  Key(SDL_SCANCODE_RETURN, SDLK_RETURN, true);
  bool chosen = false;
  for (const PlatformMsg& m : Step()) chosen = chosen || (m.id == WM_COMMAND && m.wparam == 40048);
  EXPECT_TRUE(chosen);
  EXPECT_FALSE(PlatformMenuIsOpen()) << "choosing leaves the bar";
  EXPECT_EQ(SdlUiMenuBarSelected(), -1);

  // Alt opens the bar and Alt again leaves it, from a popup as from a command.
  for (int moves : {0, count - 1}) {
    Key(SDL_SCANCODE_LALT, SDLK_LALT, true);
    Key(SDL_SCANCODE_LALT, SDLK_LALT, false);
    Step();
    ASSERT_TRUE(PlatformMenuIsOpen());
    for (int i = 0; i < moves; ++i) Key(SDL_SCANCODE_LEFT, SDLK_LEFT, true), Step();
    Key(SDL_SCANCODE_LALT, SDLK_LALT, true);
    Key(SDL_SCANCODE_LALT, SDLK_LALT, false);
    Step();
    EXPECT_FALSE(PlatformMenuIsOpen()) << "after " << moves << " moves";
    Step();
    EXPECT_FALSE(PlatformMenuIsOpen()) << "the released Alt does not open it again";
  }
}
