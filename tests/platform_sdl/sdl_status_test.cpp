// The status strip on the SDL backend (SDL's display-less video driver): the window grows by the
// strip below the client area, the strip is drawn there with its text while the picture keeps
// its place, the pointer stays in client coordinates, and full screen does not show the strip.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/backend.h"
#include "platform/display.h"
#include "platform/menubar.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "platform/winmsg.h"
#include "sdl_test_window.h"

namespace {

constexpr int kW = 160, kH = 120, kStrip = 32;
constexpr uint32_t kPicture = 0x2040A0;  // the client area's colour

class SdlStatus : public ::testing::Test {
 protected:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_TRUE(PlatformInit(PlatformBackend::Sdl)) << SDL_GetError();
    ASSERT_TRUE(PlatformWindowCreate("status", kW, kH));
    PlatformQueueClear();
  }
  void TearDown() override {
    PlatformWindowSetStatusHeight(0);
    PlatformWindowSetStatusText("");
    PlatformMenuSet(PlatformMenuNode{});
    PlatformWindowDestroy();
    PlatformQueueClear();
    PlatformInit(PlatformBackend::Headless);
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  }
  static SDL_Window* Window() { return SdlTestWindow(); }
  static int WindowHeight() {
    int w = 0, h = 0;
    SDL_GetWindowSize(Window(), &w, &h);
    return h;
  }
  // What the window shows, as 0x00RRGGBB pixels.
  struct Shot {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * w + x] & 0xFFFFFF; }
  };
  static Shot Snapshot() {
    Shot s;
    EXPECT_TRUE(PlatformBackendImplGet()->WindowSnapshot(&s.pixels, &s.w, &s.h));
    return s;
  }
  static void Paint() {
    PlatformSurfaceFill(0, 0, PlatformSurfaceWidth(), PlatformSurfaceHeight(), kPicture);
    PlatformSurfacePresent();
  }
  // A bar of one item: enough to take its strip above the client area.
  static PlatformMenuNode Menu() {
    PlatformMenuNode root, quit;
    quit.id = 40001;
    quit.text = "Quit(&X)";
    root.children.push_back(quit);
    return root;
  }
};

}  // namespace

TEST_F(SdlStatus, TheWindowGrowsByTheStripAndTheClientKeepsItsSize) {
  ASSERT_NE(Window(), nullptr);
  EXPECT_EQ(WindowHeight(), kH) << "no strip, no room";
  PlatformWindowSetStatusHeight(kStrip);
  EXPECT_EQ(WindowHeight(), kH + kStrip);
  PlatformMenuSet(Menu());
  EXPECT_EQ(WindowHeight(), kH + PlatformMenuBarHeight() + kStrip) << "the bar above, the strip below";
  PlatformWindowSetClientSize(200, 100);
  EXPECT_EQ(WindowHeight(), 100 + PlatformMenuBarHeight() + kStrip);
  int cw = 0, ch = 0;
  PlatformWindowClientSize(&cw, &ch);
  EXPECT_EQ(cw, 200);
  EXPECT_EQ(ch, 100);
  PlatformWindowSetStatusHeight(0);
  EXPECT_EQ(WindowHeight(), 100 + PlatformMenuBarHeight());

  // A window made while a strip is set gets it at once.
  PlatformWindowSetStatusHeight(kStrip);
  ASSERT_TRUE(PlatformWindowCreate("again", kW, kH));
  EXPECT_EQ(WindowHeight(), kH + PlatformMenuBarHeight() + kStrip);
}

TEST_F(SdlStatus, TheStripIsDrawnBelowThePictureWithItsText) {
  PlatformWindowSetStatusHeight(kStrip);
  Paint();
  Shot blank = Snapshot();
  ASSERT_EQ(blank.w, kW);
  ASSERT_EQ(blank.h, kH + kStrip);
  // The picture fills the client area, unscaled, in its place.
  EXPECT_EQ(blank.At(0, 0), kPicture);
  EXPECT_EQ(blank.At(kW - 1, kH - 1), kPicture);
  EXPECT_EQ(blank.At(kW / 2, kH / 2), kPicture);
  // The strip is the window's own: neither the picture nor an undrawn (black) area.
  uint32_t strip = blank.At(kW / 2, kH + kStrip / 2);
  EXPECT_NE(strip, kPicture);
  EXPECT_NE(strip, 0u);

  // Its text is drawn in it: some pixels of the strip's left part change.
  PlatformWindowSetStatusText("3 2.500000e+00 \"pic\" ");
  Shot text = Snapshot();
  int changed = 0;
  for (int y = kH; y < kH + kStrip; ++y)
    for (int x = 0; x < kW / 2; ++x) changed += text.At(x, y) != blank.At(x, y);
  EXPECT_GT(changed, 20);
  for (int y = 0; y < kH; y += 7)
    for (int x = 0; x < kW; x += 7) ASSERT_EQ(text.At(x, y), kPicture) << x << "," << y;
}

TEST_F(SdlStatus, ThePointerOverThePictureStaysInClientCoordinates) {
  PlatformMenuSet(Menu());
  PlatformWindowSetStatusHeight(kStrip);
  PlatformQueueClear();
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = SDL_GetWindowID(Window());
  e.motion.x = 30;
  e.motion.y = PlatformMenuBarHeight() + kH - 1;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  std::vector<PlatformMsg> got;
  PlatformMsg m;
  while (PlatformPeekMessage(&m))
    if (m.id != WM_PAINT) got.push_back(m);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().id, static_cast<uint32_t>(WM_MOUSEMOVE));
  EXPECT_EQ(got.back().lparam, ((kH - 1) << 16) | 30) << "the strip does not squeeze the picture";
}

TEST_F(SdlStatus, FullScreenDoesNotShowTheStrip) {
  PlatformWindowSetStatusHeight(kStrip);
  PlatformWindowSetStatusText("watch");
  ASSERT_TRUE(PlatformDisplayEnter(kW, kH, 0, 0));
  Paint();
  Shot full = Snapshot();
  ASSERT_GT(full.w, 0);
  // The picture, scaled to the screen, reaches the middle of the bottom edge: no strip there.
  EXPECT_EQ(full.At(full.w / 2, full.h - 1), kPicture);
  EXPECT_EQ(PlatformWindowStatusHeight(), kStrip) << "the room is kept for the window";
  ASSERT_TRUE(PlatformDisplayLeave(kW, kH));
  EXPECT_EQ(WindowHeight(), kH + kStrip);
}
