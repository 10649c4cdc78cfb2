// The compositor draws runs of neighbouring dirty cells at once where that cannot change a
// pixel: a whole-screen redraw must equal redrawing every cell on its own.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "graphics/page.h"
#include "graphics/pixel_ops.h"
#include "graphics/page_marks.h"
#include "sprite_fixture.h"

namespace {

class ComposeRunsTest : public SpriteTest {
 protected:
  // Client 70 x 48: cells of 17 x 16, the last column 2 pixels wide.
  void SetUp() override {
    SpriteTest::SetUp();
    UseSettings("CLIENT_WIDTH 70\nCLIENT_HEIGHT 48\n");
  }
  TPage* RandomPage(int32_t w, int32_t h, bool eight) {
    TPage* p = eight ? PageCreate8(w, h) : PageCreate24(w, h);
    for (int32_t y = 0; y < h; y++)
      for (int32_t x = 0; x < p->stride; x++) {
        uint32_t r = rng_();
        PageRow(p, y)[x] = eight && (r & 0x300) == 0 ? uint8_t(r & 1 ? 255 : 0) : uint8_t(r);
      }
    return p;
  }
  int Sprite(TPage* p, int x, int y) {
    int s = sprite_create(PageHandle(p));
    sprite_move(s, x, y);
    return s;
  }
  std::vector<uint8_t> Screen() const {
    std::vector<uint8_t> v;
    for (int32_t y = 0; y < front->height; y++)
      v.insert(v.end(), PageRow(front, y), PageRow(front, y) + size_t(front->width) * 3);
    return v;
  }
  // The frame composed from every cell marked at once, then cell by cell from a cleared screen.
  void ExpectCellByCellEqual() {
    PageMarkDirty(front, TRect{0, 0, front->width, front->height});
    FrameCompose();
    const std::vector<uint8_t> whole = Screen();
    for (int32_t y = 0; y < front->height; y++) memset(PageRow(front, y), 0, front->stride);
    const int32_t cw = DirtyCellWidth(), ch = DirtyCellHeight();
    for (int32_t y = 0; y < front->height; y += ch)
      for (int32_t x = 0; x < front->width; x += cw) {
        PageMarkDirty(front, TRect{x, y, 1, 1});
        FrameCompose();
      }
    EXPECT_EQ(Screen(), whole);
  }
  std::mt19937 rng_{99};
};

TEST_F(ComposeRunsTest, RunsOfCellsDrawAsCellByCell) {
  Sprite(RandomPage(70, 48, false), 0, 0);
  TPage* a = RandomPage(41, 30, false);
  PageSetAlpha(a, RandomPage(41, 30, true));
  a->owns_alpha = 1;
  Sprite(a, 9, 7);
  int b = Sprite(RandomPage(50, 20, false), -5, 30);
  sprite_alfa_set(b, 90);
  TPage* add = RandomPage(33, 33, false);
  add->draw_mode = 1;
  Sprite(add, 30, 10);
  TPage* mul = RandomPage(20, 48, false);
  mul->draw_mode = 3;
  Sprite(mul, 55, 0);
  ExpectCellByCellEqual();
}

TEST_F(ComposeRunsTest, SmallAlphaPageKeepsCellByCellDrawing) {
  Sprite(RandomPage(70, 48, false), 0, 0);
  // The alpha page covers only the top-left 20 x 10 of its 30 x 30 page: the alpha copy
  // draws the cells whose part lies inside it and skips the others.
  TPage* p = RandomPage(30, 30, false);
  PageSetAlpha(p, RandomPage(20, 10, true));
  p->owns_alpha = 1;
  Sprite(p, 10, 10);
  ExpectCellByCellEqual();
}

}  // namespace
