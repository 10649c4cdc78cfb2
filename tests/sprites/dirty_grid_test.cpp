#include <gtest/gtest.h>

#include <cstring>

#include "graphics/pixel_ops.h"
#include "graphics/page_marks.h"
#include "platform/clock.h"
#include "script/vm_hooks.h"
#include "sprite_fixture.h"

namespace {

// The same weights as the engine's: source 256 - t, destination t + 1.
uint8_t Mix(uint8_t d, uint8_t s, int t) { return uint8_t((s * (256 - t) + d * (t + 1)) >> 8); }

}  // namespace

TEST_F(SpriteTest, CellIndexTables) {
  struct Case {
    const char* settings;
    int32_t page_w, page_h;
    TRect rect;
    const char* cells;
  } cases[] = {
      // 640 x 480: cells of 160 x 160.
      {"CLIENT_WIDTH 640\nCLIENT_HEIGHT 480\n", 640, 480, {150, 0, 20, 10}, "1100/0000/0000"},
      {"CLIENT_WIDTH 640\nCLIENT_HEIGHT 480\n", 640, 480, {-50, 170, 60, 1}, "0000/1000/0000"},
      {"CLIENT_WIDTH 640\nCLIENT_HEIGHT 480\n", 640, 480, {639, 479, 500, 500}, "0000/0000/0001"},
      {"CLIENT_WIDTH 640\nCLIENT_HEIGHT 480\n", 640, 480, {-500, -500, 400, 400}, "0000/0000/0000"},
      {"CLIENT_WIDTH 640\nCLIENT_HEIGHT 480\n", 640, 480, {10, 10, 0, 5}, "0000/0000/0000"},
      // 64 x 48: cells of 16 x 16; a 100 x 50 page has 7 x 4 of them.
      {"CLIENT_WIDTH 64\nCLIENT_HEIGHT 48\n",
       100,
       50,
       {96, 49, 9, 9},
       "0000000/0000000/0000000/0000001"},
      {"CLIENT_WIDTH 64\nCLIENT_HEIGHT 48\n",
       100,
       50,
       {16, 16, 16, 16},
       "0000000/0100000/0000000/0000000"},
      // A zero client size still gives cells of at least one pixel (here one column per pixel).
      {"CLIENT_WIDTH 3\nCLIENT_HEIGHT 2\n", 3, 2, {1, 0, 1, 1}, "010/000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.settings) + std::to_string(c.rect.x));
    UseSettings(c.settings);
    TPage* page = PageCreate24(c.page_w, c.page_h);
    TDirtyGrid* g = DirtyGridCreate(page, 1, false);
    PageMarkDirty(page, c.rect);
    EXPECT_EQ(Cells(g), c.cells);
  }
}

TEST_F(SpriteTest, ComposedFrameMatchesPerPixelReference) {
  // Background, an opaque box, a half-transparent box and a box with a per-pixel alpha page.
  const uint32_t bg_c = 0x00204060, a_c = 0x00FF0000, b_c = 0x0000FF00, c_c = 0x000000FF;
  int bg = sprite_create(Solid(64, 48, bg_c));
  int a = sprite_create(Solid(10, 10, a_c));
  int b = sprite_create(Solid(12, 8, b_c));
  int cp = Solid(8, 8, c_c);
  TPage* alpha = PageCreate8(8, 8);
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++) PageRow(alpha, y)[x] = uint8_t(x * 32 + y);
  PageSetAlpha(PageFromHandle(cp), alpha);
  int c = sprite_create(cp);
  sprite_move(bg, 0, 0);
  sprite_move(a, 5, 5);
  sprite_move(b, 10, 9);
  sprite_alfa_set(b, 100);
  sprite_move(c, 56, 40);  // in the last cell
  FrameCompose();

  std::vector<uint8_t> want(size_t(64) * 48 * 3);
  auto put = [&](int x, int y, std::vector<uint8_t> v) {
    memcpy(&want[(y * 64 + x) * 3], v.data(), 3);
  };
  auto get = [&](int x, int y) {
    return std::vector<uint8_t>(want.begin() + (y * 64 + x) * 3,
                                want.begin() + (y * 64 + x) * 3 + 3);
  };
  for (int y = 0; y < 48; y++)
    for (int x = 0; x < 64; x++) put(x, y, Bgr(bg_c));
  for (int y = 5; y < 15; y++)
    for (int x = 5; x < 15; x++) put(x, y, Bgr(a_c));
  for (int y = 9; y < 17; y++)
    for (int x = 10; x < 22; x++) {
      auto d = get(x, y);
      auto s = Bgr(b_c);
      put(x, y, {Mix(d[0], s[0], 100), Mix(d[1], s[1], 100), Mix(d[2], s[2], 100)});
    }
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++) {
      auto d = get(56 + x, 40 + y);
      auto s = Bgr(c_c);
      int t = x * 32 + y;
      int w = t >= 254 ? 255 : t <= 1 ? 0 : t;
      std::vector<uint8_t> v(3);
      for (int k = 0; k < 3; k++) v[k] = uint8_t((d[k] * (w + 1) + s[k] * (256 - w)) >> 8);
      put(56 + x, 40 + y, v);
    }
  for (int y = 0; y < 48; y++)
    ASSERT_EQ(0, memcmp(PageRow(front, y), &want[y * 64 * 3], 64 * 3)) << "row " << y;

  // Moving the opaque box leaves no trail: the background sprite repaints the old cells.
  sprite_move(a, 40, 20);
  FrameCompose();
  EXPECT_EQ(Px(front, 5, 5), Bgr(bg_c));
  EXPECT_EQ(Px(front, 40, 20), Bgr(a_c));
  EXPECT_EQ(Px(front, 49, 29), Bgr(a_c));
  EXPECT_EQ(Px(front, 50, 30), Bgr(bg_c));
}

TEST_F(SpriteTest, RedrawTouchesOnlyMarkedCells) {
  int bg = sprite_create(Solid(64, 48, 0x00101010));
  sprite_move(bg, 0, 0);
  FrameCompose();
  // Scribble on the front page directly: only a marked cell is repainted from the sprites.
  memset(PageRow(front, 0), 0xEE, 64 * 3);
  memset(PageRow(front, 20), 0xEE, 64 * 3);
  PageMarkDirty(front, TRect{20, 20, 1, 1});  // cell (1, 1)
  FrameCompose();
  EXPECT_EQ(Px(front, 0, 0), (std::vector<uint8_t>{0xEE, 0xEE, 0xEE}));
  EXPECT_EQ(Px(front, 15, 20), (std::vector<uint8_t>{0xEE, 0xEE, 0xEE}));
  EXPECT_EQ(Px(front, 16, 20), Bgr(0x00101010));
  EXPECT_EQ(Px(front, 31, 20), Bgr(0x00101010));
  EXPECT_EQ(Px(front, 32, 20), (std::vector<uint8_t>{0xEE, 0xEE, 0xEE}));
}

TEST_F(SpriteTest, MarksTravelThroughSpriteChainsAndStopOnCycles) {
  TDirtyGrid* fg = DirtyGridFind(front);
  ASSERT_NE(fg, nullptr);
  // Q (8 x 8) is shown on P (32 x 32) at (4, 4); P from source (16, 0) is shown on the front
  // page at (20, 10).
  int q = Solid(8, 8, 0x00FFFFFF);
  int p = Solid(32, 32, 0);
  int sq = sprite_create(q, 0, 0, 8, 8, p);
  int sp = sprite_create(p, 16, 0, 16, 32);
  sprite_move(sq, 4, 4);
  sprite_move(sp, 20, 10);
  FrameCompose();
  ClearCells(fg);
  ClearCells(DirtyGridFind(PageFromHandle(p)));
  // A change at (1, 1) of Q is (5, 5) on P and (5 + 20 - 16, 5 + 10 - 0) = (9, 15) on the front.
  PageMarkDirty(PageFromHandle(q), TRect{1, 1, 1, 1});
  EXPECT_EQ(Cells(DirtyGridFind(PageFromHandle(p))), "10/00");  // 32 x 32 page: 2 x 2 cells
  EXPECT_EQ(Cells(fg), "1000/0000/0000");
  ClearCells(fg);
  PageMarkDirty(PageFromHandle(q), TRect{1, 2, 1, 1});  // (9, 16): the row below
  EXPECT_EQ(Cells(fg), "0000/1000/0000");

  // Hidden and fully transparent sprites pass marks on as well.
  ClearCells(fg);
  sprite_push(sp);
  sprite_alfa_set(sq, 255);
  ClearCells(fg);
  PageMarkDirty(PageFromHandle(q), TRect{7, 7, 1, 1});  // (11, 11) on P, (15, 21) on the front
  EXPECT_EQ(Cells(fg), "0000/1000/0000");

  // Pages showing each other in a cycle: the mark ends.
  int a = Solid(16, 16, 0);
  int b = Solid(16, 16, 0);
  sprite_move(sprite_create(a, 0, 0, 16, 16, b), 0, 0);
  sprite_move(sprite_create(b, 0, 0, 16, 16, a), 0, 0);
  PageMarkDirty(PageFromHandle(a), TRect{0, 0, 1, 1});
  EXPECT_EQ(Cells(DirtyGridFind(PageFromHandle(a))), "1");
  EXPECT_EQ(Cells(DirtyGridFind(PageFromHandle(b))), "1");
}

TEST_F(SpriteTest, TransformedSpritePassesMarksFromItsBufferAndSource) {
  TDirtyGrid* fg = DirtyGridFind(front);
  int src = Solid(10, 10, 0x00FF00FF);
  int s = sprite_create_modify(src);
  sprite_move(s, 32, 24);
  FrameCompose();
  TSprite* sp = SpriteFromHandle(s);
  ASSERT_NE(PageFromHandle(int32_t(sp->transform)), nullptr);
  // A 100 x 100 square centred on (32, 24), clipped to the 64 x 48 client area.
  EXPECT_EQ(sp->tx, 0);
  EXPECT_EQ(sp->ty, 0);
  EXPECT_EQ(sp->tw, 64);
  EXPECT_EQ(sp->th, 48);
  ClearCells(fg);
  // Drawing on the source marks the whole destination and asks for a rebuild.
  PageMarkDirty(PageFromHandle(src), TRect{0, 0, 1, 1});
  EXPECT_EQ(Cells(fg), "1111/1111/1111");
  EXPECT_EQ(sp->transform_stamp, 0u);
  FrameCompose();
  ClearCells(fg);
  // A change of the buffer lands at the transform position.
  PageMarkDirty(PageFromHandle(int32_t(sp->transform)), TRect{40, 0, 1, 1});
  EXPECT_EQ(Cells(fg), "0010/0000/0000");
}

TEST_F(SpriteTest, UpdateLockFreezesMarksAndFrames) {
  TDirtyGrid* fg = DirtyGridFind(front);
  int bg = sprite_create(Solid(64, 48, 0x00445566));
  sprite_move(bg, 0, 0);
  FrameCompose();
  ClearCells(fg);
  screen_update_lock();
  EXPECT_EQ(ScreenUpdateLockCount(), 1);
  EXPECT_EQ(FrameGate(1), 0);
  grp_boxfill(front_id, 0, 0, 64, 48, 0x00FFFFFF);
  EXPECT_EQ(fg->dirty, 0);
  screen_update_unlock();
  FrameCompose();
  EXPECT_EQ(Px(front, 0, 0), Bgr(0x00FFFFFF));  // nothing marked it: the fill stays
  invalidate_rect(front_id, 0, 0, 1, 1);
  FrameCompose();
  EXPECT_EQ(Px(front, 0, 0), Bgr(0x00445566));
  EXPECT_EQ(Px(front, 20, 0), Bgr(0x00FFFFFF));
  invalidate_rect(front_id);
  FrameCompose();
  EXPECT_EQ(Px(front, 63, 47), Bgr(0x00445566));
  // An unlock without a lock counts as locked.
  screen_update_unlock();
  EXPECT_EQ(ScreenUpdateLockCount(), -1);
  EXPECT_EQ(FrameGate(1), 0);
  invalidate_rect(4242);
  EXPECT_TRUE(Reported("invalidate_rect : ページが存在しません"));
}

TEST_F(SpriteTest, FrameGateSpacing) {
  struct Case {
    const char* settings;
    uint32_t gap;
  } cases[] = {{"MAX_FPS 30\n", 33},  {"", 12},
               {"MAX_FPS 500\n", 12}, {"MAX_FPS 0\n", 1000},
               {"MAX_FPS 80\n", 12},  {"MAX_FPS 1\n", 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    UseSettings(std::string("CLIENT_WIDTH 64\nCLIENT_HEIGHT 48\n") + c.settings);
    EXPECT_EQ(FrameGate(1), 1);
    Advance(c.gap - 1);
    EXPECT_EQ(FrameGate(0), 0);
    EXPECT_EQ(FrameGate(1), 1);  // forced: now the last frame
    Advance(c.gap - 1);
    EXPECT_EQ(FrameGate(0), 0);
    Advance(1);
    EXPECT_EQ(FrameGate(0), 1);
  }
}

TEST_F(SpriteTest, BlitKernelsByDrawModeAndAlphaPages) {
  // Additive and multiplied sources, and a destination with an alpha page.
  TPage* dst = PageFromHandle(Solid(4, 1, 0x00808080));
  TPage* add = PageFromHandle(Solid(4, 1, 0x00A01010));
  add->draw_mode = 1;
  SpriteBlit(add, TRect{0, 0, 1, 1}, dst, TRect{0, 0, 1, 1}, 0);
  EXPECT_EQ(Px(dst, 0, 0), (std::vector<uint8_t>{0xFF, 0x90, 0x90}));
  TPage* mul = PageFromHandle(Solid(4, 1, 0x00FF7F00));
  mul->draw_mode = 3;
  SpriteBlit(mul, TRect{0, 0, 1, 1}, dst, TRect{1, 0, 1, 1}, 0);
  EXPECT_EQ(Px(dst, 1, 0), (std::vector<uint8_t>{0x80, 0x40, 0x00}));
  TPage* plain = PageFromHandle(Solid(4, 1, 0x00FFFFFF));
  PageSetAlpha(dst, PageCreate8(4, 1));
  memset(dst->alpha->pixels, 200, 4);
  SpriteBlit(plain, TRect{0, 0, 1, 1}, dst, TRect{2, 0, 1, 1}, 0);
  EXPECT_EQ(PageRow(dst->alpha, 0)[2], 0);
  // The destination's alpha is weighted t + 1, as every blend weight is.
  SpriteBlit(plain, TRect{0, 0, 1, 1}, dst, TRect{3, 0, 1, 1}, 100);
  EXPECT_EQ(PageRow(dst->alpha, 0)[3], (200 * 101) >> 8);
  EXPECT_EQ(Px(dst, 3, 0)[0], Mix(0x80, 0xFF, 100));

  // A 24-bit source never writes into an 8-bit destination page.
  TPage* eight = PageCreate8(16, 16);
  memset(eight->pixels, 7, size_t(eight->stride) * 16);
  int s = sprite_create(Solid(16, 16, 0x00FFFFFF), 0, 0, 16, 16, PageHandle(eight));
  sprite_move(s, 0, 0);
  FrameCompose();
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) ASSERT_EQ(PageRow(eight, y)[x], 7);
}

TEST_F(SpriteTest, OffscreenPagesAreComposedBeforeTheFrontPage) {
  // Q on P, P on the front: one composition brings the change all the way up.
  int p = Solid(16, 16, 0);
  int q = Solid(16, 16, 0x000000FF);
  int sq = sprite_create(q, 0, 0, 16, 16, p);
  int sp = sprite_create(p);
  sprite_move(sq, 0, 0);
  sprite_move(sp, 8, 8);
  FrameCompose();
  EXPECT_EQ(Px(front, 8, 8), Bgr(0x000000FF));
  grp_boxfill(q, 0, 0, 16, 16, 0x0000FF00);
  FrameCompose();
  EXPECT_EQ(Px(front, 23, 23), Bgr(0x0000FF00));
  // Grids whose sprites are gone are freed by the next composition.
  const int grids = DirtyGridCount();
  sprite_release(sq);
  FrameCompose();
  EXPECT_EQ(DirtyGridCount(), grids - 1);
}

TEST_F(SpriteTest, VmHooksReachTheGateAndComposition) {
  SpriteInstallVmHooks();
  int bg = sprite_create(Solid(64, 48, 0x00123456));
  sprite_move(bg, 0, 0);
  ASSERT_TRUE(VmHooks().frame_gate(1));
  VmHooks().frame_compose();
  EXPECT_EQ(Px(front, 1, 1), Bgr(0x00123456));
  screen_update_lock();
  EXPECT_EQ(VmHooks().screen_update_lock_count(), 1);
  VmHooksReset();
}
