// The surface's place in the SDL window and the conversions both ways: a client point sent to
// the window (pointer warp, clip rectangle) comes back as the same client point through the
// conversion of incoming events, below the menu strip, at 1:1 and scaled in full screen.
#include <gtest/gtest.h>

#include "platform/sdl/sdl_geometry.h"

namespace {

struct Layout {
  const char* what;
  int ww, wh, tex_w, tex_h;
  bool full;
  int top, bottom;
  // Where client (0, 0) lands in the window.
  int origin_x, origin_y;
};

constexpr Layout kLayouts[] = {
    {"window with a two-row bar", 640, 524, 640, 480, false, 44, 0, 0, 44},
    {"window with bar and status strip", 800, 654, 800, 600, false, 22, 32, 0, 22},
    {"window without a bar (1:1)", 640, 480, 640, 480, false, 0, 0, 0, 0},
    {"full screen at the mode's own size", 1920, 1080, 1920, 1080, true, 0, 0, 0, 0},
    {"full screen, 1024 x 768 fitted into 1920 x 1080", 1920, 1080, 1024, 768, true, 0, 0, 240, 0},
    {"full screen, 640 x 480 fitted into 1280 x 1024", 1280, 1024, 640, 480, true, 0, 0, 0, 32},
    {"full screen, 800 x 600 fitted into 2560 x 1440", 2560, 1440, 800, 600, true, 0, 0, 320, 0},
};

TEST(SdlGeometry, ClientPointsGoToTheWindowAndComeBackTheSame) {
  for (const Layout& l : kLayouts) {
    SCOPED_TRACE(l.what);
    SDL_FRect r = SdlSurfaceRect(l.ww, l.wh, l.tex_w, l.tex_h, l.full, l.top, l.bottom);
    int wx = -1, wy = -1;
    SdlSurfaceToWindow(r, l.tex_w, l.tex_h, 0, 0, &wx, &wy);
    EXPECT_GE(wx, l.origin_x);
    EXPECT_GE(wy, l.origin_y);
    EXPECT_LT(wx, l.origin_x + 3) << "client (0, 0) lands at the surface's corner";
    EXPECT_LT(wy, l.origin_y + 3);
    for (int y = 0; y < l.tex_h; y += 7) {
      for (int x = 0; x < l.tex_w; x += 5) {
        SdlSurfaceToWindow(r, l.tex_w, l.tex_h, x, y, &wx, &wy);
        int cx = -1, cy = -1;
        SdlWindowToSurface(r, l.tex_w, l.tex_h, wx, wy, &cx, &cy);
        ASSERT_EQ(cx, x) << "at " << x << "," << y;
        ASSERT_EQ(cy, y) << "at " << x << "," << y;
      }
    }
    // The last pixel too.
    SdlSurfaceToWindow(r, l.tex_w, l.tex_h, l.tex_w - 1, l.tex_h - 1, &wx, &wy);
    int cx = -1, cy = -1;
    SdlWindowToSurface(r, l.tex_w, l.tex_h, wx, wy, &cx, &cy);
    EXPECT_EQ(cx, l.tex_w - 1);
    EXPECT_EQ(cy, l.tex_h - 1);
  }
}

TEST(SdlGeometry, AWindowPointAboveTheSurfaceIsOutsideIt) {
  SDL_FRect r = SdlSurfaceRect(640, 524, 640, 480, false, 44, 0);
  int cx = 0, cy = 0;
  SdlWindowToSurface(r, 640, 480, 10, 20, &cx, &cy);
  EXPECT_EQ(cx, 10);
  EXPECT_LT(cy, 0) << "a point on the bar is above the client area";
  EXPECT_EQ(SdlSurfaceRect(0, 480, 640, 480, true, 0, 0).w, 0);
}

}  // namespace
