// The menu bar on the SDL backend (SDL's display-less video driver): the strip it takes above
// the client area, the pointer below it in client coordinates, Alt opening it, and the window
// shot with the bar drawn.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/fs.h"
#include "platform/menubar.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "platform/winmsg.h"
#include "support/test_support.h"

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
    PlatformMenuSet(PlatformMenuNode{});
    PlatformWindowDestroy();
    PlatformQueueClear();
    PlatformInit(PlatformBackend::Headless);
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  }
  static SDL_Window* Window() {
    for (Uint32 id = 1; id < 1000; ++id)
      if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
    return nullptr;
  }
  static std::vector<PlatformMsg> Drain() {
    std::vector<PlatformMsg> out;
    PlatformMsg m;
    while (PlatformPeekMessage(&m))
      if (m.id != WM_PAINT) out.push_back(m);
    return out;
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
