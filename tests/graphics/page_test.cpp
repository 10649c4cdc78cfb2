/*
 * These tests pin down the contract of graphics pages: memory layout, lifetime and locks,
 * clipping, alpha links and the script-level commands on top. The Page* calls take TPage pointers,
 * while commands such as page_create take integer handles, and PageHandle and PageFromHandle
 * convert between the two. Page list, front page, dirty-mark log and report record are shared
 * state that calls change as a side effect. Tests therefore clear the log or the reports just
 * before the step whose effect they measure.
 */
#include <gtest/gtest.h>

#include "base/handles.h"
#include "gfx_fixture.h"
#include "graphics/graphics_state.h"
#include "graphics/page.h"
#include "graphics/page_views.h"
#include "graphics/pixel_ops.h"
#include "graphics/dirty_grid.h"
#include "graphics/page_marks.h"

namespace {

class PageTest : public GfxTest {};

// Rows are padded to a multiple of four bytes, as Windows bitmaps require: 5 colour pixels take 15
// bytes and get a stride of 16, while 5 eight-bit pixels get 8.
TEST_F(PageTest, CreationLayoutAndBitmapHeader) {
  struct Case {
    int32_t w;
    bool eight;
    int32_t stride;
  } cases[] = {{1, false, 4}, {4, false, 12}, {5, false, 16}, {1, true, 4}, {5, true, 8}, {8, true, 8}};
  for (const Case& c : cases) {
    TPage* p = c.eight ? PageCreate8(c.w, 3) : PageCreate24(c.w, 3);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->stride, c.stride) << c.w;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p->pixels) % 64, 0u);
    for (int i = 0; i < p->stride * 3; i++) ASSERT_EQ(p->pixels[i], 0);
    const uint8_t* h = p->bitmap_info;
    EXPECT_EQ(h[0], 40);
    // Bytes 8 to 11 hold the header's height, low byte first. A negative height marks a top-down
    // bitmap, so row 0 is the first row in memory.
    EXPECT_EQ(int32_t(h[8] | h[9] << 8 | h[10] << 16 | uint32_t(h[11]) << 24), -3);
    EXPECT_EQ(h[14], c.eight ? 8 : 24);
    if (c.eight) {
      EXPECT_EQ(h[32] | h[33] << 8, 256);
      // Palette entries are four bytes each and form a grey ramp, so entry 77 has 77 in its colour
      // bytes and 0 in the reserved one.
      EXPECT_EQ(p->palette[77 * 4 + 0], 77);
      EXPECT_EQ(p->palette[77 * 4 + 2], 77);
      EXPECT_EQ(p->palette[77 * 4 + 3], 0);
    } else {
      EXPECT_EQ(p->palette, nullptr);
    }
  }
  // No page is freed in the loop, so the six cases leave six pages; this also relies on the test
  // starting with an empty page list.
  EXPECT_EQ(PageCount(), 6);
  // The newest page is at the head of the list.
  EXPECT_EQ(PageListHead()->width, 8);
  EXPECT_EQ(PageCreate24(0, 5), nullptr);
  // The area is 2^40 pixels, whose low 32 bits are all zero, so a size check done in 32 bits would
  // miss it.
  EXPECT_EQ(PageCreate24(1 << 20, 1 << 20), nullptr);  // beyond the page size limit
}

TEST_F(PageTest, LockedPagesSurviveNonForcedFreesAndResets) {
  TPage* kept = PageCreate24(2, 2);
  TPage* gone = PageCreate24(2, 2);
  int32_t gone_id = PageHandle(gone);
  // The lock applies to pages that exist at this moment; the page created next stays unlocked and
  // is the one PageFreeUnlocked removes.
  PageLockAll();
  TPage* later = PageCreate24(2, 2);
  int32_t later_id = PageHandle(later);
  EXPECT_EQ(PageFree(kept, 0), 1);
  // Asking twice shows that a refused free returns 1 and does not use up the lock.
  EXPECT_EQ(PageFree(kept, 0), 1);
  EXPECT_FALSE(PageIsInvalid(PageHandle(kept)));
  PageFreeUnlocked();
  EXPECT_TRUE(PageIsInvalid(later_id));
  EXPECT_FALSE(PageIsInvalid(gone_id));
  // A nonzero second argument forces the free in spite of the lock, and the handle turns invalid
  // with it.
  EXPECT_EQ(PageFree(gone, 1), 0);
  EXPECT_TRUE(PageIsInvalid(gone_id));
  EXPECT_EQ(PageFree(nullptr, 0), 0);
  // The front page is set to a locked page to show that PageFreeAll ignores locks and also clears
  // the front page pointer.
  PresentSetFrontPage(kept);
  PageFreeAll();
  EXPECT_EQ(PageCount(), 0);
  EXPECT_EQ(PresentFrontPage(), nullptr);
  EXPECT_EQ(HandleCount(HandleKind::Page), 0u);
}

TEST_F(PageTest, FreedPageNeverStaysAttachedAsAlphaOrFront) {
  // A locked page borrowing an unlocked alpha page: a reset frees the alpha page and the
  // borrower must not keep the dangling link.
  TPage* owner = PageCreate24(3, 3, 1);
  int alpha = page_create(3, 3, 0);
  ASSERT_EQ(set_antidata(PageHandle(owner), alpha), 0);
  EXPECT_EQ(get_alfapage(PageHandle(owner)), alpha);
  // The same unlocked page is now both alpha page and front page, so a single free has to clear
  // two references.
  PresentSetFrontPage(PageFromHandle(alpha));
  PageFreeUnlocked();
  EXPECT_EQ(owner->alpha, nullptr);
  EXPECT_EQ(PresentFrontPage(), nullptr);
}

// The result is 0 when something is left and 1 when nothing is, with the rectangle then zeroed.
// For x -3 and width 5 the span ends at 2, leaving x 0 and width 2. The cases near the 32-bit
// limits need wider arithmetic: 2 + 2147483647 overflows an int32_t, yet must clip to the page's
// right edge at 10, giving width 8.
TEST_F(PageTest, ClipRect) {
  TPage* p = PageCreate24(10, 8);
  struct Case {
    TRect in, out;
    int result;
  } cases[] = {
      {{-3, 2, 5, 4}, {0, 2, 2, 4}, 0},  {{2, -1, 3, 3}, {2, 0, 3, 2}, 0},
      {{8, 6, 5, 5}, {8, 6, 2, 2}, 0},   {{10, 0, 1, 1}, {0, 0, 0, 0}, 1},
      {{-5, 0, 5, 1}, {0, 0, 0, 0}, 1},  {{0, 0, 0, 3}, {0, 0, 0, 0}, 1},
      {{2, 2, 2147483647, 1}, {2, 2, 8, 1}, 0},
      {{-2147483647 - 1, 0, -2147483647 - 1, 1}, {0, 0, 0, 0}, 1},
      {{-2147483647 - 1, 0, 2147483647, 1}, {0, 0, 0, 0}, 1},
  };
  for (const Case& c : cases) {
    TRect r = c.in;
    EXPECT_EQ(PageClipRect(p, &r), c.result);
    EXPECT_TRUE(r.x == c.out.x && r.y == c.out.y && r.w == c.out.w && r.h == c.out.h)
        << c.in.x << "," << c.in.y << " -> " << r.x << "," << r.y << "," << r.w << "," << r.h;
  }
}

// A cut on one side has to move the other rectangle by the same amount, or the copied pixels would
// shift. The copy size comes from the source rectangle: 10 x 10 placed at (5, 6) on a 12 x 10 page
// leaves 12 - 5 = 7 columns and 10 - 6 = 4 rows.
TEST_F(PageTest, ClipCopyKeepsRectanglesAligned) {
  TPage* src = PageCreate24(20, 10);
  TPage* dst = PageCreate24(12, 10);
  struct Case {
    TRect s, d;  // d.w/h are outputs
    TRect so, dout;
    int result;
  } cases[] = {
      // negative source x: 7 columns from source 0 land at destination 3
      {{-3, 0, 10, 2}, {0, 0, 0, 0}, {0, 0, 7, 2}, {3, 0, 7, 2}, 0},
      // negative destination x: source columns from 3 go to destination 0
      {{0, 0, 10, 2}, {-3, 0, 0, 0}, {3, 0, 7, 2}, {0, 0, 7, 2}, 0},
      // cut at the destination's right and bottom edges
      {{0, 0, 10, 10}, {5, 6, 0, 0}, {0, 0, 7, 4}, {5, 6, 7, 4}, 0},
      // cut at the source's right edge
      {{15, 0, 10, 1}, {0, 0, 0, 0}, {15, 0, 5, 1}, {0, 0, 5, 1}, 0},
      // nothing left
      {{0, 0, 5, 5}, {12, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 1},
      {{-10, 0, 5, 5}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 1},
  };
  for (const Case& c : cases) {
    // PageClipCopy writes its results into both rectangles, so each case works on copies.
    TRect s = c.s, d = c.d;
    EXPECT_EQ(PageClipCopy(src, &s, dst, &d), c.result);
    EXPECT_TRUE(s.x == c.so.x && s.y == c.so.y && s.w == c.so.w && s.h == c.so.h &&
                d.x == c.dout.x && d.y == c.dout.y && d.w == c.dout.w && d.h == c.dout.h)
        << s.x << "," << s.y << "," << s.w << "," << s.h << " / " << d.x << "," << d.y << ","
        << d.w << "," << d.h;
  }
}

// A failed creation is reported but still returns a usable handle. For a zero or negative size
// just the bad dimension becomes 1, so 0 x 5 gives 1 x 5; the requested depth is kept.
TEST_F(PageTest, CreateCommandsReportAndStillGiveAPage) {
  int id = page_create(0, 5);
  TPage* p = PageFromHandle(id);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->width, 1);
  EXPECT_EQ(p->height, 5);
  EXPECT_FALSE(p->eight_bit);
  EXPECT_TRUE(Reported("page_create : 大きさが０以下のページは作成できません"));
  ClearReports();
  int grey = page_create(4, 4, 0);
  EXPECT_TRUE(PageFromHandle(grey)->eight_bit);
  // Too large to make: reported, and still a page to draw on.
  for (int colour : {1, 0}) {
    // Both depths report the same text, so without clearing, the second pass could succeed on the
    // first pass's report.
    ClearReports();
    TPage* big = PageFromHandle(page_create(70000, 70000, colour));
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->width, 1);
    EXPECT_EQ(big->eight_bit, colour == 0);
    EXPECT_TRUE(Reported("page_create : 70000 x 70000 のページは大きすぎて作成できません"));
  }
  ClearReports();
  TPage* big = PageFromHandle(page_create_withalfa(70000, 70000));
  ASSERT_NE(big, nullptr);
  EXPECT_NE(big->alpha, nullptr);
  EXPECT_TRUE(Reported("page_create_withalfa : 70000 x 70000 のページは大きすぎて作成できません"));
  ClearReports();
  // Only the width is invalid here, so the page comes out 1 x 3, with an alpha page of its own.
  int wa = page_create_withalfa(-1, 3);
  EXPECT_TRUE(Reported("page_create_withalfa : 大きさが０以下のページは作成できません"));
  TPage* w = PageFromHandle(wa);
  ASSERT_NE(w->alpha, nullptr);
  EXPECT_TRUE(w->owns_alpha);
  EXPECT_EQ(w->alpha->width, 1);
  EXPECT_TRUE(w->alpha->eight_bit);
  EXPECT_EQ(w->alpha->pixels[0], 0);  // opaque
  EXPECT_EQ(page_len_x(wa), 1);
  EXPECT_EQ(page_len_y(wa), 3);
  EXPECT_EQ(page_exist(wa), 1);
  EXPECT_EQ(page_exist(12345678), 0);
}

TEST_F(PageTest, ReleaseFreesOwnedAlphaAndRefusesPagesInUse) {
  int wa = page_create_withalfa(2, 2);
  int alpha = get_alfapage(wa);
  ASSERT_NE(alpha, 0);
  EXPECT_EQ(page_release(wa), 0);
  EXPECT_EQ(page_exist(wa), 0);
  EXPECT_EQ(page_exist(alpha), 0);

  int shown = page_create(2, 2);
  // page_release leaves a page alone while it is the front page or another page's alpha, and
  // reports which of the two stood in the way.
  PresentSetFrontPage(PageFromHandle(shown));
  page_release(shown);
  EXPECT_EQ(page_exist(shown), 1);
  EXPECT_TRUE(Reported("page_release : 指定されたページは表示中です"));
  PresentSetFrontPage(nullptr);

  int host = page_create(2, 2);
  int borrowed = page_create(2, 2, 0);
  set_antidata(host, borrowed);
  page_release(borrowed);
  EXPECT_EQ(page_exist(borrowed), 1);
  EXPECT_TRUE(Reported("αページに使われています"));
  // Releasing the host leaves the borrowed (not owned) alpha page alone.
  page_release(host);
  EXPECT_EQ(page_exist(borrowed), 1);

  TPage* locked = PageCreate24(2, 2, 1);
  // Refusing a locked page is silent, unlike the refusals above, so their reports must be cleared
  // before the empty check means anything.
  ClearReports();
  page_release(PageHandle(locked));
  EXPECT_EQ(page_exist(PageHandle(locked)), 1);
  EXPECT_TRUE(Reports().empty());
  page_release(999999);
  EXPECT_TRUE(Reported("page_release : ページが存在しません"));
}

// An alpha page must exist, match the page's size and be eight-bit. Each bad call below breaks one
// rule, and the owned alpha page has to survive all of them.
TEST_F(PageTest, SetAntidataChecksAndOwnership) {
  int page = page_create_withalfa(4, 4);
  int owned = get_alfapage(page);
  int wrong_size = page_create(3, 4, 0);
  int colour = page_create(4, 4, 1);
  set_antidata(page, wrong_size);
  EXPECT_TRUE(Reported("page_set_antidata : ページの大きさをそろえる必要が有ります。"));
  set_antidata(page, colour);
  EXPECT_TRUE(Reported("page_set_antidata : αデータのページは８ビットで無いといけません"));
  set_antidata(page, 424242);
  EXPECT_TRUE(Reported("set_antidata : αページが存在しません"));
  set_antidata(424242, 0);
  EXPECT_TRUE(Reported("set_antidata : 設定の親ページが存在しません"));
  EXPECT_EQ(get_alfapage(page), owned);  // failures change nothing

  // Giving the page its own alpha page back keeps that page alive, now not owned.
  set_antidata(page, owned);
  EXPECT_EQ(page_exist(owned), 1);
  EXPECT_EQ(get_alfapage(page), owned);
  // Ownership has passed to the caller: as with any borrowed alpha page, releasing the host would
  // no longer free this one.
  EXPECT_FALSE(PageFromHandle(page)->owns_alpha);

  int other = page_create_withalfa(4, 4);
  int other_alpha = get_alfapage(other);
  set_antidata(other, 0);
  EXPECT_EQ(page_exist(other_alpha), 0);  // owned alpha freed, page opaque
  EXPECT_EQ(get_alfapage(other), 0);
  get_alfapage(31337);
  EXPECT_TRUE(Reported("get_alfapage : 指定ページが存在しません"));
}

TEST_F(PageTest, PointGetSetAndDrawMode) {
  int c = page_create(3, 2);
  int g = page_create(3, 2, 0);
  DirtyMarkLogClear();
  // The colour value holds red in its low byte and blue in its third, while pixels are stored blue
  // first, so 0x332211 is stored as 0x33, 0x22, 0x11.
  grp_point_set(c, 1, 1, 0x00332211);  // R 0x11, G 0x22, B 0x33
  EXPECT_EQ(DirtyMarkLog().count, 1);
  TPage* cp = PageFromHandle(c);
  EXPECT_EQ(Pixel(cp, 1, 1), (std::vector<uint8_t>{0x33, 0x22, 0x11}));
  EXPECT_EQ(grp_point_get(c, 1, 1), 0x00332211);
  // An eight-bit page keeps the low byte of the value, here 0x40, and reading it back repeats that
  // byte in all three channels.
  grp_point_set(g, 2, 0, 0x1240);
  EXPECT_EQ(grp_point_get(g, 2, 0), 0x00404040);
  // A point outside the page reads as -1, which no 24-bit colour can equal; a missing page gives 0
  // and a report instead.
  EXPECT_EQ(grp_point_get(c, 3, 0), -1);
  EXPECT_EQ(grp_point_get(c, 0, -1), -1);
  grp_point_set(c, 5, 5, 0xFFFFFF);  // outside: nothing, no dirty mark
  EXPECT_EQ(DirtyMarkLog().count, 2);
  EXPECT_EQ(grp_point_get(777777, 0, 0), 0);
  EXPECT_TRUE(Reported("grp_point_get : ページが存在しません"));

  DirtyMarkLogClear();
  page_drawmode(c, 1);
  EXPECT_EQ(cp->draw_mode, 1);
  EXPECT_EQ(DirtyMarkLog().count, 1);
  // Changing the draw mode marks the full page width as dirty, not a single point.
  EXPECT_EQ(DirtyMarkLog().w, 3);
  page_drawmode(c, 1);  // unchanged: no mark
  EXPECT_EQ(DirtyMarkLog().count, 1);
  page_drawmode(g, 3);
  EXPECT_TRUE(Reported("page_drawmode : ８ビットページは変更できません"));
  EXPECT_EQ(PageFromHandle(g)->draw_mode, 0);
}

}  // namespace

namespace {

TEST_F(PageTest, ScalerFindsScriptPagesThroughTheLink) {
  // Connects the scaler to the page lookup, so that grp_modify_copy can turn the script handles
  // below into pages.
  PageConnectScaler();
  int src = page_create(4, 4);
  int dst = page_create(8, 8);
  // A single colour makes the result independent of how the scaler samples: every source pixel
  // gives the same bytes.
  PageFillRect(PageFromHandle(src), TRect{0, 0, 4, 4}, 0x00102030);
  // Clears marks left by the setup, so that the count of 1 belongs to the scaled copy alone.
  DirtyMarkLogClear();
  EXPECT_EQ(grp_modify_copy(src, 0, 0, 4, 4, dst, 0, 0, 8, 8, 0.0, 2.0, 2.0), 0);
  EXPECT_EQ(Pixel(PageFromHandle(dst), 3, 3), (std::vector<uint8_t>{0x10, 0x20, 0x30}));
  EXPECT_EQ(DirtyMarkLog().count, 1);
  grp_modify_copy(987654, 0, 0, 4, 4, dst, 0, 0, 8, 8, 0.0, 1.0, 1.0);
  EXPECT_TRUE(Reported("grp_modify_copy : 転送元ページが存在しません"));
}

}  // namespace
