// The invalid region of the window, the paint message it arms, and the screenshot file.
#include <gtest/gtest.h>
#include <png.h>

#include <vector>

#include "base/window.h"
#include "graphics/present.h"
#include "platform/fs.h"
#include "platform/window.h"
#include "platform/winmsg.h"
#include "present_fixture.h"
#include "support/test_support.h"

namespace {

using RegionTest = PresentTest;
using ScreenshotTest = PresentTest;

// The region covers exactly the client pixels that inside() names.
template <typename F>
void ExpectCovers(F inside) {
  auto region = PlatformWindowInvalidRegion();
  for (int y = 0; y < PlatformSurfaceHeight(); ++y) {
    for (int x = 0; x < PlatformSurfaceWidth(); ++x) {
      bool covered = false;
      for (const PlatformRect& r : region)
        covered |= x >= r.left && x < r.right && y >= r.top && y < r.bottom;
      // Uncovered pixels are checked too, so a region that is too large also fails. A failed
      // assertion leaves only this helper, and the calling test runs on.
      ASSERT_EQ(covered, inside(x, y)) << x << "," << y;
    }
  }
}

TEST_F(RegionTest, InvalidateAndValidateKeepTheExactRegion) {
  PlatformRect a{10, 10, 30, 20}, b{20, 15, 40, 30}, off{-50, -50, -1, 100};
  PlatformWindowInvalidate(&a);
  PlatformWindowInvalidate(&b);
  PlatformWindowInvalidate(&off);  // nothing of it lies on the client area
  PlatformWindowInvalidate(&a);    // already covered
  // The two rectangles share x 20 to 29 and y 15 to 19 but stay separate entries. A size of 2
  // therefore shows that neither the outside rectangle nor the repeated one was added.
  EXPECT_EQ(PlatformWindowInvalidRegion().size(), 2u);
  PlatformRect hole{15, 12, 25, 25};
  PlatformWindowValidate(&hole);
  auto in = [](int x, int y, const PlatformRect& r) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
  };
  ExpectCovers([&](int x, int y) { return (in(x, y, a) || in(x, y, b)) && !in(x, y, hole); });
  PlatformRect big{-5, -5, 100, 100};  // clipped to the client, swallowing the rest
  PlatformWindowInvalidate(&big);
  ASSERT_EQ(PlatformWindowInvalidRegion().size(), 1u);
  EXPECT_EQ(PlatformWindowInvalidRegion()[0].right, 64);
  EXPECT_EQ(PlatformWindowInvalidRegion()[0].bottom, 48);
  PlatformWindowValidate(nullptr);
  EXPECT_FALSE(PlatformWindowHasInvalid());
}

TEST_F(RegionTest, ManyRectanglesMergeIntoTheirBoundingBox) {
  // Forty single pixels lie on the diagonal. Merging the first 33 gives the box from (0, 0) to
  // (33, 33), and the last seven pixels, 33 to 39, fall outside it.
  for (int i = 0; i < 40; ++i) {
    PlatformRect r{i, i, i + 1, i + 1};
    PlatformWindowInvalidate(&r);
  }
  auto region = PlatformWindowInvalidRegion();
  ASSERT_LE(region.size(), 32u);
  // The first 33 became one box; the later ones stay exact.
  ExpectCovers([](int x, int y) { return (x < 33 && y < 33) || (x == y && x < 40); });
}

TEST_F(RegionTest, OnePaintMessagePerInvalidation) {
  PlatformMsg m;
  EXPECT_FALSE(PlatformPeekMessage(&m));
  PlatformRect r{0, 0, 5, 5};
  PlatformWindowInvalidate(&r);
  PlatformPostMessage(WM_KEYDOWN, 65, 0);
  // Peeking also removes the message, so the next call returns the one behind it.
  ASSERT_TRUE(PlatformPeekMessage(&m));
  EXPECT_EQ(m.id, WM_KEYDOWN);  // waiting messages come first
  ASSERT_TRUE(PlatformPeekMessage(&m));
  EXPECT_EQ(m.id, WM_PAINT);
  EXPECT_FALSE(PlatformPeekMessage(&m));  // unanswered, but not repeated
  EXPECT_TRUE(PlatformWindowHasInvalid());
  // The rectangle is already invalid and adds no pixels, yet invalidating it arms a new paint
  // message.
  PlatformWindowInvalidate(&r);
  ASSERT_TRUE(PlatformPeekMessage(&m));
  EXPECT_EQ(m.id, WM_PAINT);
  PlatformWindowBeginPaint();
  PlatformWindowInvalidate(&r);
  PlatformWindowValidate(&r);  // validated before it was delivered: no paint
  EXPECT_FALSE(PlatformPeekMessage(&m));
}

TEST_F(RegionTest, ResizingClipsTheRegion) {
  PlatformRect r{40, 30, 64, 48};
  PlatformWindowInvalidate(&r);
  // The region shrinks to x 40 to 49 and y 30 to 39. At 30 x 20 nothing of it is left.
  PlatformWindowSetClientSize(50, 40);
  auto region = PlatformWindowInvalidRegion();
  ASSERT_EQ(region.size(), 1u);
  EXPECT_EQ(region[0].right, 50);
  EXPECT_EQ(region[0].bottom, 40);
  PlatformWindowSetClientSize(30, 20);
  EXPECT_FALSE(PlatformWindowHasInvalid());
}

// Returns the pixels as 0x00RRGGBB, or an empty vector on failure. Width and height are then left
// as they were, so a caller that starts them at 0 must check the size before it indexes the
// pixels.
std::vector<uint32_t> ReadPng(const std::string& path, int* w, int* h) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  // Set after the header is read, because that call fills in the file's own format, and before
  // PNG_IMAGE_SIZE, which depends on it.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  *w = int(image.width);
  *h = int(image.height);
  std::vector<uint32_t> out(size_t(*w) * *h);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = uint32_t(rgb[i * 3]) << 16 | uint32_t(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
  return out;
}

TEST_F(ScreenshotTest, WritesTheUpToDateClientSurface) {
  std::string dir = TestMakeTempDir("shot");
  TPage* page = PatternPage(64, 48);
  PresentSetFrontPage(page);
  PresentSetOffset(6, -3);  // borders belong in the picture too
  // No pump: the screenshot paints what is pending first.
  std::string path = FsJoin(dir, "frame.png");
  ASSERT_TRUE(PresentScreenshot(path.c_str()));
  int w = 0, h = 0;
  std::vector<uint32_t> pixels = ReadPng(path, &w, &h);
  ASSERT_EQ(w, 64);
  ASSERT_EQ(h, 48);
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      // The picture moves 6 left and 3 down: client (0, 3) shows page (6, 0), while rows 0 to 2
      // and columns 58 to 63 are black. The other two page edges need no test, since px is at
      // least 6 and py at most 44.
      int px = x + 6, py = y - 3;
      uint32_t want = px < 64 && py >= 0 ? Pattern(px, py) : kPresentBlack;
      ASSERT_EQ(pixels[size_t(y) * 64 + x], want) << x << "," << y;
    }
  }
  EXPECT_FALSE(PlatformWindowHasInvalid());
  EXPECT_FALSE(PresentScreenshot(FsJoin(dir, "missing/frame.png").c_str()));
  EXPECT_FALSE(PresentScreenshot(""));
}

}  // namespace
