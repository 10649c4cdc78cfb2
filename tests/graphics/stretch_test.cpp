// Stretch copy, mosaic and outline copy on small pages, pixel by pixel.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

#include "gfx_fixture.h"
#include "graphics/dirty_grid.h"
#include "graphics/page.h"
#include "graphics/stretch.h"
#include "platform/random.h"

namespace {

class StretchTest : public GfxTest {
 protected:
  void TearDown() override {
    RandomSetSource({});
    GfxTest::TearDown();
  }
  // A 24-bit page whose pixel (x, y) is B = x, G = y, R = 100 + x + y.
  static TPage* Coords24(int32_t w, int32_t h) {
    TPage* p = PageCreate24(w, h);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        uint8_t* q = PageRow(p, y) + x * 3;
        q[0] = uint8_t(x), q[1] = uint8_t(y), q[2] = uint8_t(100 + x + y);
      }
    return p;
  }
  // An 8-bit page whose pixel (x, y) is 16 y + x, with a palette that makes index i the colour
  // B = i, G = 255 - i, R = 7.
  static TPage* Coords8(int32_t w, int32_t h) {
    TPage* p = PageCreate8(w, h);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) PageRow(p, y)[x] = uint8_t(16 * y + x);
    for (int i = 0; i < 256; ++i) {
      p->palette[i * 4] = uint8_t(i), p->palette[i * 4 + 1] = uint8_t(255 - i), p->palette[i * 4 + 2] = 7;
    }
    return p;
  }
  // The source column (B) and row (G) each destination pixel of row y came from; -1 when the
  // pixel is the untouched fill (B = G = 250).
  static std::vector<int> Columns(const TPage* p, int32_t y) {
    std::vector<int> out;
    for (int32_t x = 0; x < p->width; ++x) {
      const uint8_t* q = PageRow(p, y) + x * 3;
      out.push_back(q[0] == 250 && q[1] == 250 ? -1 : q[0]);
    }
    return out;
  }
  static std::vector<int> Rows(const TPage* p, int32_t x) {
    std::vector<int> out;
    for (int32_t y = 0; y < p->height; ++y) {
      const uint8_t* q = PageRow(p, y) + x * 3;
      out.push_back(q[0] == 250 && q[1] == 250 ? -1 : q[1]);
    }
    return out;
  }
  static TPage* Filled24(int32_t w, int32_t h) {
    TPage* p = PageCreate24(w, h);
    std::memset(p->pixels, 250, size_t(p->stride) * h);
    return p;
  }
};

TEST_F(StretchTest, RowsShrinkAndEnlargeByTheErrorTerm) {
  struct Case {
    TRect sr, dr;
    int32_t dst_w, dst_h;
    std::vector<int> columns;  // of destination row 0
    std::vector<int> rows;     // of destination column 0
  };
  const Case cases[] = {
      {{0, 0, 4, 1}, {0, 0, 2, 1}, 2, 1, {1, 3}, {0}},
      {{0, 0, 2, 1}, {0, 0, 4, 1}, 4, 1, {0, 0, 1, 1}, {0}},
      {{0, 0, 3, 1}, {0, 0, 3, 1}, 3, 1, {0, 1, 2}, {0}},
      {{0, 0, 1, 4}, {0, 0, 1, 2}, 1, 2, {0}, {1, 3}},
      {{0, 0, 1, 2}, {0, 0, 1, 4}, 1, 4, {0}, {0, 0, 1, 1}},
      {{0, 0, 5, 1}, {0, 0, 3, 1}, 3, 1, {0, 2, 4}, {0}},
      {{0, 0, 3, 1}, {0, 0, 7, 1}, 7, 1, {0, 0, 0, 1, 1, 2, 2}, {0}},
      // A source 10 pixels left of the page: the destination moves right by 10 x 40 / 20 and
      // the 10 pixels left are stretched in the same proportion.
      {{-10, 0, 20, 1}, {0, 0, 40, 1}, 40, 1,
       {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
        0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9},
       {-1}},
      // A destination 10 pixels left of its page: the source follows (x 5, width 5).
      {{0, 0, 10, 1}, {-10, 0, 20, 1}, 10, 1, {5, 5, 6, 6, 7, 7, 8, 8, 9, 9}, {0}},
      // A destination reaching past the right edge: the source width follows (6 x 4 / 8 = 3).
      {{0, 0, 4, 1}, {2, 0, 8, 1}, 8, 1, {-1, -1, 0, 0, 1, 1, 2, 2}, {-1}},
  };
  for (const Case& c : cases) {
    TPage* src = Coords24(10, 4);
    TPage* dst = Filled24(c.dst_w, c.dst_h);
    GrpModCopy(src, c.sr, dst, c.dr);
    EXPECT_EQ(Columns(dst, 0), c.columns) << c.sr.x << "," << c.sr.w << " -> " << c.dr.x << "," << c.dr.w;
    EXPECT_EQ(Rows(dst, 0), c.rows) << c.sr.h << " -> " << c.dr.h;
    PageFree(src, 1);
    PageFree(dst, 1);
  }
}

TEST_F(StretchTest, FormatsCopyValuesOrGoThroughThePalette) {
  TPage* s8 = Coords8(4, 2);
  TPage* d8 = PageCreate8(2, 2);
  GrpModCopy(s8, {0, 0, 4, 2}, d8, {0, 0, 2, 2});
  EXPECT_EQ(PageRow(d8, 0)[0], 1);
  EXPECT_EQ(PageRow(d8, 0)[1], 3);
  EXPECT_EQ(PageRow(d8, 1)[1], 16 + 3);

  TPage* d24 = Filled24(8, 2);
  GrpModCopy(s8, {0, 0, 4, 2}, d24, {0, 0, 8, 2});
  for (int32_t x = 0; x < 8; ++x) {
    int index = 16 + x / 2;
    EXPECT_EQ(Pixel(d24, x, 1), (std::vector<uint8_t>{uint8_t(index), uint8_t(255 - index), 7}));
  }

  // 24 -> 8 changes nothing and reports nothing.
  TPage* s24 = Coords24(4, 2);
  std::vector<uint8_t> before(d8->pixels, d8->pixels + d8->stride * 2);
  EXPECT_EQ(grp_modcopy(PageHandle(s24), 0, 0, 4, 2, PageHandle(d8), 0, 0, 2, 2), 0);
  EXPECT_EQ(std::vector<uint8_t>(d8->pixels, d8->pixels + d8->stride * 2), before);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(StretchTest, EmptyAndNegativeSizesNeverDivideOrWriteOutside) {
  const TRect kCases[][2] = {
      {{0, 0, 0, 2}, {0, 0, 4, 4}},  {{0, 0, 4, 4}, {0, 0, 0, 4}},   {{0, 0, 4, -2}, {0, 0, 4, 4}},
      {{0, 0, 4, 4}, {0, 0, -4, 4}}, {{0, 0, 4, 4}, {0, 0, 4, -1}},  {{5, 0, 4, 4}, {0, 0, 4, 4}},
      {{0, 0, 4, 4}, {9, 9, 4, 4}},  {{-20, 0, 4, 4}, {0, 0, 4, 4}},
      {{0, 0, 4, 4}, {-2147483647, 0, 2147483647, 4}},
      {{-2147483647, -2147483647, 2147483647, 2147483647}, {0, 0, 2147483647, 2147483647}},
      // A shrink so strong that the source left for a clipped destination is nothing.
      {{0, 0, 1, 1}, {-5, 0, 8, 1}},
  };
  for (const auto& c : kCases) {
    TPage* src = Coords24(4, 4);
    TPage* dst = Filled24(4, 4);
    GrpModCopy(src, c[0], dst, c[1]);
    for (int32_t y = 0; y < 4; ++y)
      for (int v : Columns(dst, y)) ASSERT_TRUE(v == -1 || (v >= 0 && v < 4));
    PageFree(src, 1);
    PageFree(dst, 1);
  }
}

TEST_F(StretchTest, CommandStretchesAlphaPagesAndMarksTheGivenRectangle) {
  TPage* src = Coords24(4, 1);
  PageSetAlpha(src, Coords8(4, 1));
  src->owns_alpha = 1;
  TPage* dst = Filled24(8, 1);
  PageSetAlpha(dst, PageCreate8(8, 1));
  dst->owns_alpha = 1;
  DirtyMarkLogClear();
  grp_modcopy(PageHandle(src), 0, 0, 4, 1, PageHandle(dst), -2, 0, 8, 1);
  EXPECT_EQ(Columns(dst, 0), (std::vector<int>{1, 1, 2, 2, 3, 3, -1, -1}));
  EXPECT_EQ(PageRow(dst->alpha, 0)[0], 1);
  EXPECT_EQ(PageRow(dst->alpha, 0)[5], 3);
  EXPECT_EQ(PageRow(dst->alpha, 0)[6], 0);
  const TDirtyMarkLog& log = DirtyMarkLog();
  EXPECT_EQ(log.last_page, dst);
  EXPECT_EQ(log.x, -2);
  EXPECT_EQ(log.w, 8);

  grp_modcopy(999999, 0, 0, 1, 1, PageHandle(dst), 0, 0, 1, 1);
  EXPECT_TRUE(Reported("grp_modcopy : 転送元ページが存在しません"));
  grp_modcopy(PageHandle(src), 0, 0, 1, 1, 999999, 0, 0, 1, 1);
  EXPECT_TRUE(Reported("grp_modcopy : 転送先ページが存在しません"));
}

TEST_F(StretchTest, MosaicBlocksAreCentredSoEdgeBlocksDifferByOnePixel) {
  // Every draw is 0: each block takes its top-left pixel three times.
  RandomSetSource([] { return 0; });
  TPage* src = Coords24(10, 10);
  TPage* dst = Filled24(10, 10);
  make_mosaic(PageHandle(src), 0, 0, 10, 10, PageHandle(dst), 0, 0, 4);
  const std::vector<int> kStarts = {0, 1, 1, 1, 1, 5, 5, 5, 5, 9};  // block widths 1, 4, 4, 1
  for (int32_t y = 0; y < 10; ++y) EXPECT_EQ(Columns(dst, y), kStarts) << "row " << y;
  for (int32_t x = 0; x < 10; ++x) EXPECT_EQ(Rows(dst, x), kStarts) << "column " << x;
  EXPECT_EQ(DirtyMarkLog().last_page, dst);
}

TEST_F(StretchTest, MosaicColourIsTheMeanOfThreeDrawnPixels) {
  // Draw order: row 1, column 1, row 2, column 2, row 3, column 3 (each reduced by the block).
  std::deque<int> draws = {1, 2, 3 + 4, 0, 4 + 2, 1};  // (2,1), (0,3), (1,2) in a 4 x 4 block
  RandomSetSource([&] {
    int v = draws.front();
    draws.pop_front();
    draws.push_back(v);
    return v;
  });
  TPage* src = Coords24(4, 4);
  TPage* dst = Filled24(8, 8);
  make_mosaic(PageHandle(src), 0, 0, 4, 4, PageHandle(dst), 3, 2, 4);
  // Pixels (x 2, y 1), (0, 3), (1, 2): B = (2 + 0 + 1) / 3, G = (1 + 3 + 2) / 3,
  // R = (103 + 103 + 103) / 3.
  for (int32_t y = 2; y < 6; ++y)
    for (int32_t x = 3; x < 7; ++x) EXPECT_EQ(Pixel(dst, x, y), (std::vector<uint8_t>{1, 2, 103}));
  EXPECT_EQ(Columns(dst, 1)[3], -1);
  EXPECT_EQ(Columns(dst, 2)[7], -1);
}

TEST_F(StretchTest, MosaicRefusesEightBitPagesAndSurvivesBadSizes) {
  TPage* src = Coords24(4, 4);
  TPage* dst = Filled24(4, 4);
  TPage* p8 = PageCreate8(4, 4);
  make_mosaic(PageHandle(p8), 0, 0, 4, 4, PageHandle(dst), 0, 0, 2);
  EXPECT_TRUE(Reported("make_mosaic : 8Bitには対応していません"));
  make_mosaic(99999, 0, 0, 4, 4, PageHandle(dst), 0, 0, 2);
  EXPECT_TRUE(Reported("make_mosaic : 転送元ページが存在しません"));
  make_mosaic(PageHandle(src), 0, 0, 4, 4, 99999, 0, 0, 2);
  EXPECT_TRUE(Reported("make_mosaic : 転送先ページが存在しません"));
  // Block sizes below 1 and rectangles of no size neither divide nor write outside.
  for (int block : {0, -3, 1, 100})
    for (int w : {-5, 0, 3}) make_mosaic(PageHandle(src), 1, 1, w, w, PageHandle(dst), 2, 2, block);
  // Width and height below 1 become 1: one pixel copied.
  RandomSetSource([] { return 0; });
  make_mosaic(PageHandle(src), 2, 3, 0, -1, PageHandle(dst), 0, 0, 4);
  EXPECT_EQ(Pixel(dst, 0, 0), Pixel(src, 2, 3));
}

class OutlineTest : public StretchTest {
 protected:
  // 1 x 1 pages: source s, destination d, mode 0, alpha sa and da.
  struct Result {
    std::vector<uint8_t> d;
    int da;
  };
  Result Run(uint32_t word, std::vector<uint8_t> s, std::vector<uint8_t> d, int sa, int da,
             bool alpha = true) {
    TPage* src = PageCreate24(1, 1);
    TPage* dst = PageCreate24(1, 1);
    TPage* mode = PageCreate8(1, 1);
    PageRow(mode, 0)[0] = 7;
    std::memcpy(src->pixels, s.data(), 3);
    std::memcpy(dst->pixels, d.data(), 3);
    if (alpha) {
      PageSetAlpha(src, PageCreate8(1, 1));
      PageSetAlpha(dst, PageCreate8(1, 1));
      src->owns_alpha = dst->owns_alpha = 1;
      src->alpha->pixels[0] = uint8_t(sa);
      dst->alpha->pixels[0] = uint8_t(da);
    }
    std::vector<int32_t> table(256, 0x7F000000);
    table[7] = int32_t(word);
    fuchidori_copy(PageHandle(src), PageHandle(dst), PageHandle(mode), 0, 0, table.data(), 256);
    Result r{Pixel(dst, 0, 0), alpha ? dst->alpha->pixels[0] : -1};
    PageFree(src, 1);
    PageFree(dst, 1);
    PageFree(mode, 1);
    return r;
  }
};

TEST_F(OutlineTest, EveryModeClassFollowsItsRule) {
  // Source B,G,R = 200, 100, 10; destination 50, 60, 250; colour k (0xBBGGRR) = 0x28 14 0A,
  // so kB = 40, kG = 20, kR = 10; source alpha 200, destination alpha 100.
  const std::vector<uint8_t> s = {200, 100, 10}, d = {50, 60, 250};
  struct Case {
    uint32_t word;
    std::vector<uint8_t> colour;
    int alpha;
  };
  const Case cases[] = {
      {0x00000000, {200, 100, 10}, 200},
      {0x05000000, {uint8_t((50 * 5 + 200 * 10) / 15), uint8_t((60 * 5 + 100 * 10) / 15),
                    uint8_t((250 * 5 + 10 * 10) / 15)}, 200},
      {0x0F000000, {50, 60, 250}, 200},
      {0x1028140A, {240, 120, 20}, 200},
      {0x10FF0000, {255, 100, 10}, 200},
      {0x2028140A, {160, 80, 0}, 200},
      {0x3028140A, {50, 60, 250}, 100},
      {0x5028140A, {90, 80, 255}, 100},
      {0x6028140A, {10, 40, 240}, 100},
      {0x4028140A, {50, 60, 250}, 100},
      {0x8028140A, {40, 20, 10}, (100 * 200) >> 8},
      {0x8328140A, {40, 20, 10}, 3 * 17},
      {0x8F28140A, {40, 20, 10}, 100},
      {0xC028140A, {50, 60, 250}, 100},
      {0xFF28140A, {50, 60, 250}, 100},
  };
  for (const Case& c : cases) {
    Result r = Run(c.word, s, d, 200, 100);
    EXPECT_EQ(r.d, c.colour) << std::hex << c.word;
    EXPECT_EQ(r.da, c.alpha) << std::hex << c.word;
    // Without alpha pages the colours follow the same rules.
    EXPECT_EQ(Run(c.word, s, d, 0, 0, false).d, c.colour) << std::hex << c.word;
  }
}

TEST_F(OutlineTest, ZeroTableCopiesTheSourceLimitedToTheModePage) {
  TPage* src = Coords24(6, 4);
  PageSetAlpha(src, Coords8(6, 4));
  src->owns_alpha = 1;
  TPage* dst = Filled24(8, 8);
  PageSetAlpha(dst, PageCreate8(8, 8));
  dst->owns_alpha = 1;
  TPage* mode = PageCreate8(4, 3);
  std::vector<int32_t> table(256, 0);
  fuchidori_copy(PageHandle(src), PageHandle(dst), PageHandle(mode), 5, 6, table.data(), 256);
  // The 4 x 3 part of the source fits as 3 x 2 at (5, 6).
  EXPECT_EQ(Columns(dst, 6), (std::vector<int>{-1, -1, -1, -1, -1, 0, 1, 2}));
  EXPECT_EQ(Rows(dst, 5), (std::vector<int>{-1, -1, -1, -1, -1, -1, 0, 1}));
  EXPECT_EQ(PageRow(dst->alpha, 7)[7], 16 + 2);
  EXPECT_EQ(PageRow(dst->alpha, 5)[7], 0);
  EXPECT_EQ(DirtyMarkLog().x, 5);
  EXPECT_EQ(DirtyMarkLog().w, 3);
}

TEST_F(OutlineTest, ChecksComeInOrderBeforeAnySizeIsRead) {
  TPage* s24 = PageCreate24(2, 2);
  TPage* d24 = PageCreate24(2, 2);
  TPage* m8 = PageCreate8(2, 2);
  TPage* m24 = PageCreate24(2, 2);
  std::vector<int32_t> table(256, 0);
  const int S = PageHandle(s24), D = PageHandle(d24), M = PageHandle(m8);
  struct Case {
    int s, d, m;
    int32_t count;
    const char* message;
  };
  const Case cases[] = {
      {0, 0, 0, 256, "fuchidori_copy : 転送元ページが存在しません"},
      {S, 0, 0, 256, "fuchidori_copy : 転送先ページが存在しません"},
      {S, D, 0, 256, "fuchidori_copy : αテーブルページが存在しません"},
      {S, D, PageHandle(m24), 256, "fuchidori_copy : αテーブルページが８ビットでは有りません"},
      {M, D, M, 256, "fuchidori_copy : 8bitには対応していません"},
      {S, M, M, 256, "fuchidori_copy : 8bitには対応していません"},
      {S, D, M, 255, "fuchidori_copy : 配列の要素が不足しています。"},
  };
  for (const Case& c : cases) {
    ClearReports();
    fuchidori_copy(c.s, c.d, c.m, 0, 0, table.data(), c.count);
    ASSERT_EQ(Reports().size(), 1u) << c.message;
    EXPECT_TRUE(Reported(c.message)) << Reports()[0];
  }
}

}  // namespace
