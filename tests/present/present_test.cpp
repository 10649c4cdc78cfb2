// The front page in the window: what the client surface holds after invalidation and paint,
// at 1:1, shifted, under the menu bar and scaled, and the front-page bookkeeping.
#include "graphics/present.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

#include "base/window.h"
#include "platform/window.h"
#include "platform/winmsg.h"
#include "present_fixture.h"

namespace {

// Every client pixel is the page pixel at (X + ox, Y + oy), or black outside the page.
void ExpectShifted(const TPage* page, int ox, int oy, const char* what) {
  int bad = 0;
  for (int y = 0; y < PlatformSurfaceHeight(); ++y) {
    for (int x = 0; x < PlatformSurfaceWidth(); ++x) {
      int px = x + ox, py = y + oy;
      bool inside = px >= 0 && py >= 0 && px < page->width && py < page->height;
      uint32_t want = inside ? PresentTest::Pattern(px, py) : kPresentBlack;
      if (PresentTest::At(x, y) != want && bad++ < 3)
        ADD_FAILURE() << what << " at " << x << "," << y << ": " << std::hex
                      << PresentTest::At(x, y) << " want " << want;
    }
  }
  EXPECT_EQ(bad, 0) << what;
}

TEST_F(PresentTest, FrontPageIsCopiedOneToOneThroughThePaintHook) {
  TPage* page = PatternPage(64, 48);
  int hooks = HookCount();
  PresentSetFrontPage(page);
  PresentSetFrontPage(page);
  EXPECT_EQ(HookCount(), hooks + 1);
  EXPECT_EQ(PresentState().intermediate, nullptr);
  EXPECT_TRUE(PlatformWindowHasInvalid());
  EXPECT_EQ(Pump(), 1);  // the paint alone
  EXPECT_FALSE(PlatformWindowHasInvalid());
  ExpectShifted(page, 0, 0, "1:1");
  EXPECT_EQ(Pump(), 0);  // painted: no second paint
  EXPECT_EQ(FrontBufferGet(), page);
}

TEST_F(PresentTest, OnlyTheInvalidatedRectangleIsRepainted) {
  TPage* page = PatternPage(64, 48);
  PresentSetFrontPage(page);
  Pump();
  Fill(page, 0x123456);
  TRect r{8, 4, 10, 6};
  PresentInvalidate(&r);
  TRect r2{60, 40, 10, 10};  // partly off the page and the window
  PresentInvalidate(&r2);
  Pump();
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      bool inside = (x >= 8 && x < 18 && y >= 4 && y < 10) || (x >= 60 && y >= 40);
      ASSERT_EQ(At(x, y), inside ? 0x123456u : Pattern(x, y)) << x << "," << y;
    }
  }
}

TEST_F(PresentTest, FocusRepaintsTheWholeWindow) {
  TPage* page = PatternPage(64, 48);
  PresentSetFrontPage(page);
  Pump();
  Fill(page, 0x0000FF);
  Pump();
  EXPECT_EQ(At(30, 30), Pattern(30, 30));  // nothing invalid, nothing painted
  PlatformPostMessage(WM_SETFOCUS, 0, 0);
  Pump();
  EXPECT_EQ(At(0, 0), 0x0000FFu);
  EXPECT_EQ(At(63, 47), 0x0000FFu);
}

TEST_F(PresentTest, WithoutAFrontPageTheWindowIsWhite) {
  TPage* page = PatternPage(64, 48);
  PresentSetFrontPage(page);
  Pump();
  PageFree(page, 1);  // a freed front page stops being shown
  EXPECT_EQ(PresentFrontPage(), nullptr);
  PlatformWindowInvalidate(nullptr);
  Pump();
  EXPECT_EQ(At(0, 0), kPresentWhite);
  EXPECT_EQ(At(63, 47), kPresentWhite);
  PresentInvalidate(nullptr);  // no front page: nothing
  EXPECT_FALSE(PlatformWindowHasInvalid());
}

TEST_F(PresentTest, OffsetsMoveThePictureAndPaintBlackBorders) {
  struct Case {
    const char* what;
    int ox, oy, fx, fy;  // picture offset, full-screen offset
  } cases[] = {
      {"left 10, band at the right", 10, 0, 0, 0}, {"right 5 and down 4", -5, -4, 0, 0},
      {"both offsets add up", 3, 1, 4, -3},        {"offsets cancel: no borders", 6, 2, -6, -2},
      {"full screen alone", 0, 0, -7, 9},
  };
  TPage* page = PatternPage(64, 48);
  PresentSetFrontPage(page);
  Pump();
  for (const Case& c : cases) {
    PlatformSurfaceFill(0, 0, 64, 48, 0xABCDEF);  // nothing stale may survive
    PresentSetFullScreenOffset(c.fx, c.fy);
    PresentSetOffset(c.ox, c.oy);
    EXPECT_EQ(PresentState().offset_flag, (c.ox + c.fx != 0 || c.oy + c.fy != 0) ? 1 : 0) << c.what;
    Pump();
    ExpectShifted(page, c.ox + c.fx, c.oy + c.fy, c.what);
  }
}

TEST_F(PresentTest, ScreenSetOffsetAddsTheScreenModeOffsetOrTheZoomCentring) {
  TPage* page = PatternPage(64, 48);
  PresentSetFrontPage(page);
  screen_set_offset(10, 0);  // window mode: the screen-mode offset is 0
  Pump();
  ExpectShifted(page, 10, 0, "window mode");
  EXPECT_EQ(At(54, 0), kPresentBlack);
  EXPECT_EQ(At(53, 0), Pattern(63, 0));

  PresentSetScreenModeOffset(-2, 3);
  screen_set_offset(1, 1);
  EXPECT_EQ(PresentState().offset_x, -1);
  EXPECT_EQ(PresentState().offset_y, 4);

  Settings("IGNORESCREENMODE 1\n");
  PresentSetZoomCentre(-20, -30);
  screen_set_offset(1, 1);
  EXPECT_EQ(PresentState().offset_x, -19);
  EXPECT_EQ(PresentState().offset_y, -29);
  ScreenOffsetReset();
  screen_set_offset(1, 1);
  EXPECT_EQ(PresentState().offset_x, 1);
}

TEST_F(PresentTest, MenuBarMovesThePictureUpOverALightGreyStrip) {
  TPage* page = PatternPage(64, 48);
  PresentSetFrontPage(page);
  PresentSetMenuHeight(3);
  PresentInvalidate(nullptr);  // the top edge goes up by the menu height, the bottom stays
  Pump();
  for (int x = 0; x < 64; x += 9) {
    EXPECT_EQ(At(x, 0), Pattern(x, 3));
    EXPECT_EQ(At(x, 44), Pattern(x, 47));
    EXPECT_EQ(At(x, 45), kPresentLightGrey);
    EXPECT_EQ(At(x, 47), kPresentLightGrey);
  }
  // With an offset the strip below becomes a black border.
  PresentSetOffset(0, -1);
  Pump();
  EXPECT_EQ(At(5, 0), Pattern(5, 2));
  EXPECT_EQ(At(5, 45), Pattern(5, 47));
  EXPECT_EQ(At(5, 46), kPresentBlack);
}

TEST_F(PresentTest, EightBitFrontPageIsShownThroughItsPalette) {
  TPage* page = PageCreate8(64, 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) PageRow(page, y)[x] = uint8_t(x * 4);
  page->palette[8 * 4 + 2] = 0xEE;  // index 8 gets a red component
  PresentSetFrontPage(page);
  Pump();
  EXPECT_EQ(At(1, 5), 0x040404u);
  EXPECT_EQ(At(2, 5), 0xEE0808u);
  EXPECT_EQ(At(63, 47), 0xFCFCFCu);
}

TEST_F(PresentTest, ScaledPictureIsTheBilinearEnlargement) {
  // Page values 8x and 8y: doubled, destination pixel X samples source x = X / 2 - 1/4, so the
  // window shows 4X - 2 wherever a sample and its right neighbour lie on the page.
  TPage* page = PageCreate24(32, 24);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 32; ++x) SetPixel(page, x, y, 0x110000u | uint32_t(8 * y) << 8 | (8 * x));
  PresentSetFrontPage(page);
  PresentSetScale(32, 24, 2000, 2000);
  ASSERT_NE(PresentState().intermediate, nullptr);
  EXPECT_EQ(PresentState().scaled_width, 64);
  Pump();
  for (int y = 1; y <= 46; ++y) {
    for (int x = 1; x <= 62; ++x) {
      uint32_t want = 0x110000u | uint32_t(4 * y - 2) << 8 | uint32_t(4 * x - 2);
      ASSERT_EQ(At(x, y), want) << x << "," << y;
    }
  }
  for (int i = 0; i < kPresentCellRows; ++i)
    for (int j = 0; j < kPresentCellColumns; ++j) EXPECT_EQ(PresentState().cells[i][j], 0);

  // A view at (4, 2) moves the enlarged picture by (-8, -4) client pixels; the repainted
  // window rectangle ends at (57, 45).
  PresentSetView(4, 2, 32, 24, 2000, 2000);
  EXPECT_EQ(PresentState().scaled_shift_x, -8);
  EXPECT_EQ(PresentState().intermediate->width, 72);
  EXPECT_EQ(PresentState().intermediate->height, 52);
  Pump();
  for (int y = 0; y <= 42; ++y) {
    for (int x = 0; x <= 54; ++x) {
      uint32_t want = 0x110000u | uint32_t(4 * (y + 4) - 2) << 8 | uint32_t(4 * (x + 8) - 2);
      ASSERT_EQ(At(x, y), want) << x << "," << y;
    }
  }
  // An offset on top: the picture moves on and the band right of it turns black.
  PresentSetOffset(2, 0);
  Pump();
  EXPECT_EQ(At(0, 10), 0x110000u | uint32_t(4 * 14 - 2) << 8 | uint32_t(4 * 10 - 2));
  EXPECT_EQ(At(52, 10), 0x110000u | uint32_t(4 * 14 - 2) << 8 | uint32_t(4 * 62 - 2));
  EXPECT_EQ(At(54, 10), kPresentBlack);
  EXPECT_EQ(At(63, 47), kPresentBlack);
  PresentSetScale(32, 24, 1000, 1000);
  EXPECT_EQ(PresentState().intermediate, nullptr);
}

TEST_F(PresentTest, InvalidationMarksTouchedCellsAndTheScaledWindowRectangle) {
  Window(640, 480);
  PresentSetFrontPage(PageCreate24(640, 480));
  PresentSetScale(640, 480, 1500, 1500);
  Pump();
  TRect r{160, 0, 160, 160};
  PresentInvalidate(&r);
  const uint8_t want[3][4] = {{0, 1, 1, 0}, {0, 1, 1, 0}, {0, 0, 0, 0}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(PresentState().cells[i][j], want[i][j]) << i << j;
  // (239, -1, 481, 241), clipped to the client area.
  auto region = PlatformWindowInvalidRegion();
  ASSERT_EQ(region.size(), 1u);
  EXPECT_EQ(region[0].left, 239);
  EXPECT_EQ(region[0].top, 0);
  EXPECT_EQ(region[0].right, 481);
  EXPECT_EQ(region[0].bottom, 241);
}

TEST_F(PresentTest, RemainderColumnsAndRowsAreRescaledToo) {
  // 67 x 50 is not divisible into 4 x 3 cells: the last column and row take the rest.
  Window(140, 100);
  TPage* page = FlatPage(67, 50, 0x204060);
  PresentSetFrontPage(page);
  PresentSetScale(67, 50, 2000, 2000);
  Pump();
  ASSERT_EQ(At(132, 20), 0x204060u);
  Fill(page, 0xA0B0C0);
  TRect column{66, 0, 1, 50};
  PresentInvalidate(&column);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(PresentState().cells[i][3], 1) << i;
  Pump();
  EXPECT_EQ(At(132, 20), 0xA0B0C0u);
  EXPECT_EQ(At(131, 90), 0xA0B0C0u);
  EXPECT_EQ(At(10, 20), 0x204060u);  // untouched cells keep the old picture
  TRect row{0, 49, 67, 1};
  PresentInvalidate(&row);
  for (int j = 0; j < 4; ++j) EXPECT_EQ(PresentState().cells[2][j], 1) << j;
  Pump();
  EXPECT_EQ(At(10, 98), 0xA0B0C0u);
  EXPECT_EQ(At(10, 96), 0x204060u);
}

TEST_F(PresentTest, ChangingTheFrontPageResetsOnlyForAnotherSize) {
  TPage* a = PatternPage(64, 48);
  TPage* b = FlatPage(64, 48, 0x111111);
  TPage* c = FlatPage(32, 24, 0x222222);
  PresentSetFrontPage(a);
  PresentSetScale(64, 48, 1500, 1500);
  PresentSetOffset(4, 0);
  Pump();
  uint32_t outside = At(40, 10);
  PresentSetFrontPage(b);  // same size: everything stays, nothing is invalidated
  EXPECT_EQ(PresentState().scale_x, 1500);
  EXPECT_EQ(PresentState().offset_x, 4);
  EXPECT_NE(PresentState().intermediate, nullptr);
  EXPECT_FALSE(PlatformWindowHasInvalid());
  PresentSetFrontPage(c);  // another size: 1:1, no offset, everything repainted
  EXPECT_EQ(PresentState().scale_x, 1000);
  EXPECT_EQ(PresentState().offset_x, 0);
  EXPECT_EQ(PresentState().offset_flag, 0);
  EXPECT_EQ(PresentState().intermediate, nullptr);
  EXPECT_EQ(PresentState().shown_width, 32);
  Pump();
  EXPECT_EQ(At(31, 23), 0x222222u);
  EXPECT_EQ(At(40, 10), outside);  // outside the smaller picture nothing is drawn
  PresentSetFrontPage(nullptr);
  EXPECT_EQ(PresentFrontPage(), nullptr);
}

TEST_F(PresentTest, FullScreenOffsetStaysAcrossAFrontPageChange) {
  PresentSetFullScreenOffset(-8, 0);
  PresentSetFrontPage(PatternPage(64, 48));
  EXPECT_EQ(PresentState().offset_flag, 1);
  Pump();
  EXPECT_EQ(At(7, 0), kPresentBlack);
  EXPECT_EQ(At(8, 0), Pattern(0, 0));
}

TEST_F(PresentTest, ViewRectangleAndVisibility) {
  TPage* page = PatternPage(64, 48);
  PresentSetFrontPage(page);
  PresentSetView(5, 3, 64, 48, -1, -1);  // -1 keeps the current 1:1 scale
  EXPECT_EQ(PresentState().scale_x, 1000);
  Pump();
  EXPECT_EQ(At(0, 0), Pattern(5, 3));
  EXPECT_EQ(At(58, 44), Pattern(63, 47));
  TRect vis;
  PresentVisibleRect(&vis);
  EXPECT_EQ(vis.x, 5);
  EXPECT_EQ(vis.y, 3);
  EXPECT_EQ(vis.w, 59);
  EXPECT_EQ(vis.h, 45);

  PresentSetOffset(-4, 2);
  struct Case {
    int x, y, want;
  } cases[] = {{4, -2, 1}, {3, 0, 0}, {4, -3, 0}, {68, 46, 1}, {69, 46, 0}, {68, 47, 0}};
  for (const Case& c : cases) EXPECT_EQ(PresentPointVisible(c.x, c.y), c.want) << c.x << "," << c.y;

  FrontBufferClear();
  for (int y = 0; y < 48; ++y)
    for (int i = 0; i < page->stride; ++i) ASSERT_EQ(PageRow(page, y)[i], 0);
}

TEST_F(PresentTest, ConversionsAtReductionAndZoomScales) {
  PresentSetFrontPage(PageCreate24(640, 480));
  struct Case {
    int32_t scale, page_x, client_x;
  } known[] = {{1000, 100, 97}, {800, 640, 509}, {625, 640, 397}, {1500, 100, 147},
               {0, 100, 97},    {1, 100, 97},    {-1500, 100, 97}};
  for (const Case& c : known) {
    PresentSetView(0, 0, 640, 480, c.scale, c.scale);
    PresentSetOffset(3, -2);
    EXPECT_EQ(PageToClientX(c.page_x), c.client_x) << c.scale;
    EXPECT_EQ(ClientToPageX(c.client_x), c.page_x) << c.scale;
    EXPECT_EQ(PageToClientY(0), 2) << c.scale;
  }
  // Round trips from the finer grid come back within one pixel; 1:1 (and a zoom of 0, shown
  // 1:1) exactly, both ways.
  for (int32_t scale : {1000, 800, 625, 1500, 2000, 0}) {
    PresentSetView(7, -5, 640, 480, scale, scale);
    PresentSetOffset(3, -2);
    PresentSetFullScreenOffset(-11, 4);
    bool exact = scale == 1000 || scale == 0;
    for (int v = -50; v <= 700; ++v) {
      int page_trip = ClientToPageX(PageToClientX(v)) - v;
      int client_trip = PageToClientX(ClientToPageX(v)) - v;
      int page_trip_y = ClientToPageY(PageToClientY(v)) - v;
      if (exact) {
        ASSERT_EQ(page_trip, 0) << scale << " " << v;
        ASSERT_EQ(client_trip, 0) << scale << " " << v;
        ASSERT_EQ(page_trip_y, 0) << scale << " " << v;
      } else if (scale > 1000) {
        ASSERT_LE(std::abs(page_trip), 1) << scale << " " << v;
        ASSERT_LE(std::abs(page_trip_y), 1) << scale << " " << v;
      } else {
        ASSERT_LE(std::abs(client_trip), 1) << scale << " " << v;
      }
    }
  }
}

TEST_F(PresentTest, ScreenZoomScalesEvenAndCentres) {
  Window(640, 480);
  PresentSetFrontPage(PatternPage(640, 480));
  struct Case {
    float factor;
    int32_t scale;
    bool intermediate;
  } cases[] = {{1.5f, 1500, true}, {1.0015f, 1000, false}, {0.8f, 800, true},  {2.0f, 2000, true},
               {0.0f, 0, false},   {-1.5f, -1500, false},  {0.0017f, 0, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(screen_zoom(c.factor), 0);
    EXPECT_EQ(PresentState().scale_x, c.scale) << c.factor;
    EXPECT_EQ(PresentState().scale_y, c.scale) << c.factor;
    EXPECT_EQ(PresentState().intermediate != nullptr, c.intermediate) << c.factor;
    // The middle of the game area stays in the middle of the window.
    EXPECT_NEAR(ClientToPageX(320), 320, 1) << c.factor;
    EXPECT_NEAR(ClientToPageY(240), 240, 1) << c.factor;
  }
  screen_zoom(1.5f);
  EXPECT_NEAR(PresentState().scaled_shift_x, -160, 1);
  EXPECT_NEAR(PresentState().scaled_shift_y, -120, 1);
  Pump();  // the whole window is covered by the enlarged picture
  EXPECT_NE(At(0, 0), 0u);
  EXPECT_NE(At(639, 479), 0u);
}

TEST_F(PresentTest, ScreenSetViewAndSetZoom) {
  TPage* page = PatternPage(64, 48);
  PresentSetFrontPage(page);
  // Before any view: a stored view of 0 x 0, so the whole game area is the centring.
  EXPECT_EQ(screen_set_zoom(80, 60), 0);
  EXPECT_EQ(PresentState().shown_width, 0);
  EXPECT_EQ(PresentState().zoom_centre_x, -40);
  EXPECT_EQ(PresentState().zoom_centre_y, -30);
  EXPECT_EQ(PresentState().offset_x, -40);
  EXPECT_EQ(PlatformSurfaceWidth(), 80);  // the window fits the game area
  EXPECT_EQ(PlatformSurfaceHeight(), 60);
  EXPECT_EQ(PageRow(page, 10)[30], 0);  // the front page was cleared

  Fill(page, 0x445566);
  EXPECT_EQ(screen_set_view(32, 24, 4, 2), 0);
  const TPresentState& s = PresentState();
  EXPECT_EQ(s.stored_view_w, 32);
  EXPECT_EQ(s.stored_view_x, 4);
  EXPECT_EQ(s.shift_x, -4);
  EXPECT_EQ(s.shown_height, 24);
  EXPECT_EQ(PageRow(page, 0)[0], 0);
  screen_set_zoom(64, 48, 2000, 2000);
  EXPECT_EQ(s.scale_x, 2000);
  EXPECT_EQ(s.scaled_shift_x, -8);
  EXPECT_EQ(s.zoom_centre_x, 0);
  EXPECT_EQ(s.zoom_centre_y, 0);
  EXPECT_NE(s.intermediate, nullptr);
  // A view keeps the current scale.
  screen_set_view(16, 12);
  EXPECT_EQ(s.scale_x, 2000);
  EXPECT_EQ(s.shift_x, 0);
  EXPECT_EQ(display_mode_width(800, 600), 800);
  EXPECT_EQ(display_mode_height(800, 600), 600);
}

TEST_F(PresentTest, OutlandishScalesAndViewsStaySafe) {
  PresentSetFrontPage(PatternPage(64, 48));
  PresentSetView(INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX, 2000000000, 2000000000);
  EXPECT_EQ(PresentState().intermediate, nullptr);  // far too big to be had
  Pump();
  PageToClientX(INT32_MAX);
  ClientToPageY(INT32_MIN);
  screen_zoom(1e30f);
  screen_zoom(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(PresentState().scale_x, INT32_MIN);
  Pump();
  PresentSetView(0, 0, 64, 48, 1000, 1000);
  PresentInvalidate(nullptr);
  Pump();
  EXPECT_EQ(At(10, 10), Pattern(10, 10));
}

}  // namespace
