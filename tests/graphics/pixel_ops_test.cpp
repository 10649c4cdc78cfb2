/*
 * Checks the pixel kernels and the page commands built on them against their arithmetic, written
 * out again here. The byte-pair tests fill 256 x 256 pages so that each channel meets all 65536
 * pairs of two byte values, run one operation over the whole page and compare the result with a
 * rule. The command tests use pages of a few pixels and look at clipping, channel order, alpha
 * pages, overlapping copies and the text of refusals. Operations change their destination in
 * place, so the byte-pair tests fill it again before each one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "gfx_fixture.h"
#include "graphics/page.h"
#include "graphics/pixel_ops.h"
#include "graphics/dirty_grid.h"
#include "graphics/page_marks.h"

namespace {

void GraphicsTestFree(std::initializer_list<TPage*> pages) {
  for (TPage* p : pages) PageFree(p, 1);
}

// FillPairs writes the pattern and CheckPairs computes it again from the coordinates, because the
// old destination bytes are gone once an operation has run; a change to one must be made in the
// other. Both run to 255 without looking at the page size, so they need pages of at least 256 x
// 256.
class PixelOpsTest : public GfxTest {
 protected:
  // 256 x 256 pages holding every byte pair: source byte x, destination byte y in each channel
  // (the channels are offset so that B, G and R see different pairs).
  static void FillPairs(TPage* src, TPage* dst) {
    for (int y = 0; y < 256; y++)
      for (int x = 0; x < 256; x++) {
        // The cast wraps at 256, so each channel still runs through every byte value: x = 200
        // gives 200, 29 and 114 in channels 0, 1 and 2.
        for (int c = 0; c < (src->eight_bit ? 1 : 3); c++)
          PageRow(src, y)[x * (src->eight_bit ? 1 : 3) + c] = uint8_t(x + c * 85);
        for (int c = 0; c < (dst->eight_bit ? 1 : 3); c++)
          PageRow(dst, y)[x * (dst->eight_bit ? 1 : 3) + c] = uint8_t(y + c * 85);
      }
  }
  // Checks every byte of dst against rule(d, s) with the pairs FillPairs wrote.
  static void CheckPairs(const TPage* dst, bool src8, const std::function<int(int d, int s)>& rule,
                         const char* what) {
    for (int y = 0; y < 256; y++)
      for (int x = 0; x < 256; x++)
        for (int c = 0; c < (dst->eight_bit ? 1 : 3); c++) {
          // An 8-bit source has one byte for a pixel, so each destination channel is checked
          // against the same s, while d keeps its offset.
          int s = src8 ? x : uint8_t(x + c * 85);
          int d = uint8_t(y + c * 85);
          int got = PageRow(dst, y)[x * (dst->eight_bit ? 1 : 3) + c];
          // A failure returns from this helper only; the calling test goes on with its next
          // operation.
          ASSERT_EQ(got, rule(d, s)) << what << " d=" << d << " s=" << s << " channel " << c;
        }
  }
  static constexpr TRect kAll{0, 0, 256, 256};
};

TEST_F(PixelOpsTest, BlendCopyEveryBytePair) {
  for (int t : {0, 1, 2, 64, 127, 128, 200, 254, 255}) {
    // The weights add up to 257, which makes both ends exact: t = 0 gives (d + 256 * s) >> 8 = s
    // and t = 255 gives (256 * d + s) >> 8 = d. The largest sum is 255 * 257 = 65535, so the
    // result still fits a byte.
    auto exact = [t](int d, int s) { return (d * (t + 1) + s * (256 - t)) >> 8; };
    TPage* s24 = PageCreate24(256, 256);
    TPage* d24 = PageCreate24(256, 256);
    FillPairs(s24, d24);
    GrpBlendCopy(s24, kAll, d24, kAll, t);
    CheckPairs(d24, false, exact, "24->24");
    TPage* s8 = PageCreate8(256, 256);
    TPage* d8 = PageCreate8(256, 256);
    FillPairs(s8, d8);
    GrpBlendCopy(s8, kAll, d8, kAll, t);
    CheckPairs(d8, true, exact, "8->8");
    // 8 -> 24 through the grey palette uses the table form (each product shifted alone).
    FillPairs(s8, d24);
    GrpBlendCopy(s8, kAll, d24, kAll, t);
    // Two separate shifts drop two fractions, so the result can be one lower than in the joint
    // form: d = s = 1 with t = 128 gives 0 + 0, where 257 >> 8 is 1.
    CheckPairs(d24, true, [t](int d, int s) { return ((d * (t + 1)) >> 8) + ((s * (256 - t)) >> 8); },
               "8->24");
    GraphicsTestFree({s24, d24, s8, d8});
  }
}

TEST_F(PixelOpsTest, AlphaCopyEveryBytePairAndTransparency) {
  TPage* src = PageCreate24(256, 256);
  TPage* dst = PageCreate24(256, 256);
  TPage* alpha = PageCreate8(256, 256);
  PageSetAlpha(src, alpha);
  for (int t : {0, 1, 100, 254}) {
    for (int T0 : {0, 1, 2, 77, 128, 252, 253, 255}) {
      FillPairs(src, dst);
      // One transparency at a time for the whole page, which leaves both axes free for the colour
      // pairs.
      memset(alpha->pixels, T0, size_t(alpha->stride) * 256);
      GrpAlphaCopy(src, kAll, dst, kAll, t);
      int T = T0 + t;
      CheckPairs(dst, false, [T](int d, int s) {
        // The sum is not clamped: 255 + 254 gives 509. The shortcuts differ from the formula,
        // which for d = 0, s = 255 would give 1 at T = 254 and 254 at T = 1. Between them, T0 = 77
        // and t = 100 make T = 177, and d = 100, s = 200 become (17800 + 15800) >> 8 = 131.
        return T >= 254 ? d : T <= 1 ? s : (d * (T + 1) + s * (256 - T)) >> 8;
      }, "alpha copy");
    }
  }
  // Source transparency 253 with t = 1 reaches 254: the destination stays.
  FillPairs(src, dst);
  memset(alpha->pixels, 253, size_t(alpha->stride) * 256);
  GrpAlphaCopy(src, kAll, dst, kAll, 1);
  CheckPairs(dst, false, [](int d, int) { return d; }, "253 + 1");
  // t >= 255 leaves the colour; the destination's alpha page still takes the product.
  TPage* dalpha = PageCreate8(256, 256);
  PageSetAlpha(dst, dalpha);
  // Now the transparencies form the byte pair, source x against destination y. A source value of
  // 255 keeps the destination's value and 0 brings it to 0.
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) PageRow(alpha, y)[x] = uint8_t(x), PageRow(dalpha, y)[x] = uint8_t(y);
  FillPairs(src, dst);
  GrpAlphaCopy(src, kAll, dst, kAll, 255);
  CheckPairs(dst, false, [](int d, int) { return d; }, "t 255");
  CheckPairs(dalpha, true, [](int a, int st) { return (a * (st + 1)) >> 8; }, "destination alpha");
  // A wrong-sized alpha page is never read past its end.
  TPage* tiny = PageCreate8(4, 4);
  PageSetAlpha(src, tiny);
  FillPairs(src, dst);
  GrpAlphaCopy(src, kAll, dst, kAll, 0);
  // Even the 4 x 4 corner that the small page could cover must stay: an alpha page that does not
  // fit stops the entire copy.
  CheckPairs(dst, false, [](int d, int) { return d; }, "alpha page too small: nothing");
}

TEST_F(PixelOpsTest, AddMultiplyAndFillKernelsEveryBytePair) {
  TPage* s24 = PageCreate24(256, 256);
  TPage* d24 = PageCreate24(256, 256);
  for (int t : {0, 1, 128, 254, 255}) {
    FillPairs(s24, d24);
    GrpAddCopy(s24, kAll, d24, kAll, t);
    CheckPairs(d24, false, [t](int d, int s) {
      // t = 0 needs its own case, since (255 * s) >> 8 would turn s = 255 into 254. At t = 128, s
      // = 200 adds (127 * 200) >> 8 = 99.
      int v = t == 255 ? d : t == 0 ? d + s : d + (((255 - t) * s) >> 8);
      return v > 255 ? 255 : v;
    }, "add");
    FillPairs(s24, d24);
    GrpMulBlendCopy(s24, kAll, d24, kAll, t);
    // b weighs the old colour against the product: d = 200, s = 127 has the product 100, and t =
    // 128 gives b = 129 and (25800 + 12700) >> 8 = 150. At t = 255, b is 256 and d stays.
    int b = t + 1;
    CheckPairs(d24, false, [b](int d, int s) { return (b * d + (256 - b) * ((d * (s + 1)) >> 8)) >> 8; },
               "multiply blend");
  }
  TPage* s8 = PageCreate8(256, 256);
  TPage* d8 = PageCreate8(256, 256);
  FillPairs(s8, d8);
  GrpMulCopy(s8, kAll, d8, kAll);
  CheckPairs(d8, true, [](int d, int s) { return (d * (s + 1)) >> 8; }, "mul");
  FillPairs(s8, d8);
  GrpRevMulCopy(s8, kAll, d8, kAll);
  // The mirror image of the multiply above: here s = 0 leaves d and s = 255 gives 255, while there
  // 255 is neutral and 0 gives 0.
  CheckPairs(d8, true, [](int d, int s) { return 255 - (((255 - d) * (256 - s)) >> 8); }, "revmul");
  // Coverage fill: s is the coverage v, the colour's channels are 0x30, 0x90, 0xF0.
  const uint32_t k = 0x00F09030;  // R 0x30, G 0x90, B 0xF0
  FillPairs(s8, d24);
  GrpAlphaFill(s8, kAll, d24, kAll, k);
  for (int c = 0; c < 3; c++) {
    // Page bytes run B, G, R, so channel 0 takes the highest of the three colour bytes in k.
    const int kx = c == 0 ? 0xF0 : c == 1 ? 0x90 : 0x30;
    for (int v = 0; v < 256; v++)
      for (int y = 0; y < 256; y++) {
        int d = uint8_t(y + c * 85);
        // The coverage acts as a transparency, 0 being full colour: v = 128 on G with d = 100
        // gives (128 * 144 + 129 * 100) >> 8 = 122.
        int want = v >= 254 ? d : v <= 1 ? kx : ((256 - v) * kx + (v + 1) * d) >> 8;
        ASSERT_EQ(PageRow(d24, y)[v * 3 + c], want) << v << " " << d;
      }
  }
  GraphicsTestFree({s24, d24, s8, d8});
}

// Coverage rows as text lines have them, long runs of paper (254 and 255) between ink, at
// every length and start: each pixel as the per-pixel rule gives it, none past the count.
TEST_F(PixelOpsTest, CoverageFillOverRunsOfPaper) {
  const uint32_t k = 0x00F09030;
  uint32_t seed = 12345;
  // The comma expression stores the new seed and returns its upper half; the fixed start value
  // gives the same rows on each run.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
  for (int len = 0; len <= 40; len++)
    for (int start = 0; start < 8; start++) {
      // start + len reaches 47 at most, so some pixels always remain behind the row to show a
      // write past the count.
      uint8_t cov[64], d[64 * 3 + 3], want[64 * 3 + 3];
      for (int i = 0; i < 64; i++) {
        const uint32_t r = next() % 16;
        cov[i] = r < 10 ? 255 : r < 12 ? 254 : r == 12 ? 0 : r == 13 ? 1 : uint8_t(next() % 256);
      }
      // A whole run of paper at the start when long enough, and ink right after it.
      for (int i = start; i < start + 17 && i < 64; i++) cov[i] = i % 3 ? 255 : 254;
      // This ink comes after 17 pixels of paper, so it is first reached at length 18; shorter rows
      // must come back unchanged.
      if (start + 17 < 64) cov[start + 17] = 100;
      for (int i = 0; i < 64 * 3 + 3; i++) d[i] = want[i] = uint8_t(next());
      for (int x = 0; x < len; x++)
        for (int c = 0; c < 3; c++) {
          const int kx = c == 0 ? 0xF0 : c == 1 ? 0x90 : 0x30;
          const int v = cov[start + x];
          uint8_t& w = want[(start + x) * 3 + c];
          w = uint8_t(v >= 254 ? w : v <= 1 ? kx : ((256 - v) * kx + (v + 1) * w) >> 8);
        }
      GrpRowAlphaFill(d + start * 3, cov + start, len, k);
      // Comparing the full buffers also covers the bytes before start and after the last pixel.
      ASSERT_EQ(memcmp(d, want, sizeof d), 0) << "length " << len << " start " << start;
    }
}

TEST_F(PixelOpsTest, BoxFillsAndToneCommands) {
  int page = page_create(4, 1);
  TPage* p = PageFromHandle(page);
  const uint8_t bytes[] = {0, 127, 128, 255};
  auto set_row = [&]() {
    for (int x = 0; x < 4; x++) p->pixels[x * 3] = p->pixels[x * 3 + 1] = p->pixels[x * 3 + 2] = bytes[x];
  };
  set_row();
  grp_overlayboxfill(page, 0, 0, 4, 1, 0x808080);
  // Overlay with 0x80 is not quite neutral: 128 rises to 129 while the other three values stay.
  const uint8_t overlay[] = {0, 127, 129, 255};
  for (int x = 0; x < 4; x++) EXPECT_EQ(p->pixels[x * 3], overlay[x]);
  set_row();
  grp_extboxfill(page, 0, 0, 4, 1, 0x00112233, 0);
  // Strength 0 puts the plain colour and 255, below, leaves the page alone.
  EXPECT_EQ(Pixel(p, 1, 0), (std::vector<uint8_t>{0x11, 0x22, 0x33}));
  set_row();
  grp_extboxfill(page, 0, 0, 4, 1, 0x00112233, 255);
  for (int x = 0; x < 4; x++) EXPECT_EQ(p->pixels[x * 3 + 1], bytes[x]);
  set_row();
  // The box sticks out of the 4 x 1 page on the left, right and bottom and must be clipped. The
  // white pixel becomes (255 * (colour byte + 1)) >> 8 in each channel: 0, 255 and 127.
  grp_mulboxfill(page, -2, 0, 10, 5, 0x0000FF7F);  // R 0x7F, G 0xFF, B 0
  EXPECT_EQ(Pixel(p, 3, 0), (std::vector<uint8_t>{0, 255, 127}));
  set_row();
  grp_reverse(page, 1, 0, 2, 1);
  EXPECT_EQ(Pixel(p, 1, 0), (std::vector<uint8_t>{128, 128, 128}));
  EXPECT_EQ(Pixel(p, 3, 0), (std::vector<uint8_t>{255, 255, 255}));
  grp_boxfill(page, 1, 0, 2, 9, 0x00ABCDEF);
  EXPECT_EQ(Pixel(p, 2, 0), (std::vector<uint8_t>{0xAB, 0xCD, 0xEF}));
  EXPECT_EQ(Pixel(p, 3, 0), (std::vector<uint8_t>{255, 255, 255}));
  // The dirty mark has the width of the box, not the page's 4.
  EXPECT_EQ(DirtyMarkLog().w, 2);

  // Sepia: o = B + 4G + 2R + 1; channel = ((2049 - o) * dark + o * light) >> 11.
  p->pixels[0] = 10, p->pixels[1] = 20, p->pixels[2] = 30;
  grp_sepia(page, 0, 0, 1, 1, 0x00000000, 0x00FFFFFF);
  // o is 151 here, and (151 * 255) >> 11 gives 18. White reaches 255 * 7 + 1 = 1786, so the weight
  // 2049 - o stays positive.
  int o = 10 + 80 + 60 + 1;
  EXPECT_EQ(p->pixels[0], (o * 255) >> 11);
  p->pixels[0] = 10, p->pixels[1] = 20, p->pixels[2] = 30;
  grp_sepia(page, 0, 0, 1, 1, 0x00000000, 0x00FFFFFF, 128);
  // The strength blends the old value with the toned one: (20 * 129 + 18 * 128) / 256 = 19.
  EXPECT_EQ(p->pixels[1], (20 * 129 + ((o * 255) >> 11) * 128) / 256);

  int grey = page_create(2, 2, 0);
  TPage* g = PageFromHandle(grey);
  grp_sepia(grey, 5, 5, 1, 1, 0, 0xFFFFFF);  // fully clipped: the palette stays
  EXPECT_EQ(g->palette[100 * 4], 100);
  // On an 8-bit page the tone goes into the palette, so a box of one pixel recolours the whole
  // page. Entry 255 gets (1786 * 255) >> 11 = 222 in its red byte.
  grp_sepia(grey, 0, 0, 1, 1, 0, 0x0000FF);  // red light: every palette entry changes
  EXPECT_EQ(g->palette[255 * 4 + 2], (1786 * 255) >> 11);
  EXPECT_EQ(g->palette[255 * 4 + 0], 0);
  grp_boxfill(grey, 0, 0, 2, 2, 0x1234);
  EXPECT_EQ(g->pixels[0], 0x34);
  grp_extboxfill(grey, 0, 0, 1, 1, 0x10, 127);
  // The blend works on the index numbers themselves, not on their colours: (6656 + 2064) >> 8 =
  // 34.
  EXPECT_EQ(g->pixels[0], (0x34 * 128 + 129 * 0x10) >> 8);

  ClearReports();
  grp_mulboxfill(grey, 0, 0, 1, 1, 0);
  grp_overlayboxfill(grey, 0, 0, 1, 1, 0);
  grp_reverse(grey, 0, 0, 1, 1);
  grp_boxfill(999, 0, 0, 1, 1, 0);
  EXPECT_EQ(Reports(), (std::vector<std::string>{
                           "grp_mulboxfill : 256色には対応していません。",
                           "grp_mulboxfill : 256色には対応していません。",
                           "grp_reverse : 256色には対応していません。", "grp_boxfill : ページが存在しません"}));
  // Components are clamped to 0 ... 255 before packing, with red in the low byte: 300 becomes 0xFF
  // and -5 becomes 0.
  EXPECT_EQ(grp_rgb(300, -5, 16), 0x100000 | 0xFF);
  EXPECT_EQ(uint32_t(grp_rgba(1, 2, 3, 999)), 0xFF030201u);
}

TEST_F(PixelOpsTest, CopiesWithinOnePageMatchCopiesThroughAnother) {
  // An overlapping copy in place is right only if each source pixel is read before it is
  // overwritten, and the order this needs depends on the direction, hence shifts to all sides. tmp
  // and ref are separate pages, so the copy between them cannot overlap and gives the expected
  // bytes.
  const int shifts[][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}, {2, 3}, {-3, -2}, {3, -1}};
  for (auto [sx, sy] : shifts) {
    for (bool eight : {false, true}) {
      int page = page_create(9, 7, eight ? 0 : 1);
      TPage* p = PageFromHandle(page);
      for (int i = 0; i < p->stride * 7; i++) p->pixels[i] = uint8_t(i * 7 + 1);
      TPage* ref = PageDuplicate(p, 0);
      TPage* tmp = PageDuplicate(p, 0);
      // A shift of -3 puts the target at x = -2, so clipping and overlap meet in one copy.
      grp_copy(page, 1, 1, 6, 4, page, 1 + sx, 1 + sy);
      grp_copy(PageHandle(tmp), 1, 1, 6, 4, PageHandle(ref), 1 + sx, 1 + sy);
      EXPECT_EQ(memcmp(p->pixels, ref->pixels, size_t(p->stride) * 7), 0) << sx << "," << sy;
      // Blends within one page read unchanged source pixels too.
      for (int i = 0; i < p->stride * 7; i++) p->pixels[i] = ref->pixels[i] = tmp->pixels[i] = uint8_t(i * 5);
      grp_extcopy(page, 0, 0, 8, 6, page, sx + 1, sy + 1, 100);
      grp_extcopy(PageHandle(tmp), 0, 0, 8, 6, PageHandle(ref), sx + 1, sy + 1, 100);
      EXPECT_EQ(memcmp(p->pixels, ref->pixels, size_t(p->stride) * 7), 0) << "blend " << sx << "," << sy;
    }
  }
}

TEST_F(PixelOpsTest, CopyAndSwapCommandsCarryAlphaPages) {
  int a = page_create_withalfa(4, 4);
  int b = page_create_withalfa(4, 4);
  TPage* pa = PageFromHandle(a);
  TPage* pb = PageFromHandle(b);
  grp_boxfill(a, 0, 0, 4, 4, 0x0000FF);
  // b's transparencies start at 0, so the value 77 shows where a's alpha bytes went.
  memset(pa->alpha->pixels, 77, size_t(pa->alpha->stride) * 4);
  grp_copy(a, 0, 0, 2, 2, b, 2);  // dy defaults to y
  EXPECT_EQ(Pixel(pb, 2, 0), (std::vector<uint8_t>{0, 0, 255}));
  EXPECT_EQ(Pixel(pb, 1, 0), (std::vector<uint8_t>{0, 0, 0}));
  EXPECT_EQ(PageRow(pb->alpha, 1)[3], 77);
  EXPECT_EQ(PageRow(pb->alpha, 1)[1], 0);
  // Row 0 of a trades places with row 3 of b, which the copy above did not reach, so a receives
  // black with alpha 0.
  grp_swap(a, 0, 0, 4, 1, b, 0, 3);
  EXPECT_EQ(Pixel(pa, 0, 0), (std::vector<uint8_t>{0, 0, 0}));
  EXPECT_EQ(Pixel(pb, 0, 3), (std::vector<uint8_t>{0, 0, 255}));
  EXPECT_EQ(PageRow(pb->alpha, 3)[0], 77);
  EXPECT_EQ(PageRow(pa->alpha, 0)[0], 0);

  int grey = page_create(4, 4, 0);
  ClearReports();
  // Each call in this block must be refused with exactly one report, and the list is compared in
  // call order.
  grp_copy(a, 0, 0, 1, 1, grey);
  grp_swap(a, 0, 0, 1, 1, grey);
  grp_swap(grey, 0, 0, 1, 1, a);
  grp_extcopy(a, 0, 0, 1, 1, grey);
  grp_mulcopy(a, 0, 0, 1, 1, grey);
  grp_revmulcopy(grey, 0, 0, 1, 1, a);
  grp_copy(55555, 0, 0, 1, 1, grey);
  grp_copy(a, 0, 0, 1, 1, 55555);
  EXPECT_EQ(Reports(), (std::vector<std::string>{
                           "grp_copy : 24Bit->8Bitのコピーです", "grp_swap : 24Bit->8Bitのコピーです",
                           "grp_swap : 8Bit->24Bitのコピーです", "grp_extcopy : 転送先に8ビットは指定できません",
                           "grp_mulcopy : 転送元、転送先共にに8ビットしか指定できません",
                           "grp_revmulcopy : 転送元、転送先共にに8ビットしか指定できません",
                           "grp_copy : 転送元ページが存在しません", "grp_copy : 転送先ページが存在しません"}));
  // 8 -> 24 copy goes through the palette.
  TPage* g = PageFromHandle(grey);
  g->palette[9 * 4 + 2] = 200;
  g->pixels[0] = 9;
  grp_copy(grey, 0, 0, 1, 1, a);
  // B and G still follow the grey ramp; the 200 can only have come from the palette.
  EXPECT_EQ(Pixel(pa, 0, 0), (std::vector<uint8_t>{9, 9, 200}));
}

TEST_F(PixelOpsTest, AlphaTables) {
  std::vector<int32_t> table(256);
  for (int i = 0; i < 256; i++) table[size_t(i)] = 255 - i;
  table[0] = 1000;  // clamped to 255
  table[1] = -4;    // clamped to 0
  int alpha = page_create(3, 2, 0);
  int out = page_create(2, 3, 0);
  PageFromHandle(alpha)->pixels[0] = 0;
  PageFromHandle(alpha)->pixels[1] = 1;
  PageFromHandle(alpha)->pixels[2] = 10;
  ClearReports();
  // A count of 255 is one entry short, so the call is refused and the output page stays 0.
  make_alfa_table(alpha, out, table.data(), 255);
  EXPECT_EQ(Reports(), (std::vector<std::string>{"make_alfa_table : 配列の要素が不足しています。"}));
  EXPECT_EQ(PageFromHandle(out)->pixels[0], 0);
  // The pages are 3 x 2 and 2 x 3, so only their common 2 x 2 pixels can be written.
  make_alfa_table(alpha, out, table.data(), 256);
  TPage* o = PageFromHandle(out);
  EXPECT_EQ(o->pixels[0], 255);
  EXPECT_EQ(o->pixels[1], 0);
  EXPECT_EQ(PageRow(o, 2)[0], 0);  // beyond the alpha page's rows: untouched

  // Tabled alpha copy: the table turns the alpha page into the transparency of one copy.
  int src = page_create(2, 1);
  int dst = page_create(2, 1);
  int amask = page_create(2, 1, 0);
  grp_boxfill(src, 0, 0, 2, 1, 0xFFFFFF);
  PageFromHandle(amask)->pixels[0] = 0;
  PageFromHandle(amask)->pixels[1] = 1;
  for (int i = 0; i < 256; i++) table[size_t(i)] = i == 0 ? 255 : 0;  // 0 -> clear, else opaque
  // The mask bytes 0 and 1 look up 255 and 0: the first pixel keeps the black destination and the
  // second takes the white source.
  grp_alfa_tabled_copy(src, 0, 0, 2, 1, dst, 0, 0, amask, table.data(), 256);
  EXPECT_EQ(Pixel(PageFromHandle(dst), 0, 0), (std::vector<uint8_t>{0, 0, 0}));
  EXPECT_EQ(Pixel(PageFromHandle(dst), 1, 0), (std::vector<uint8_t>{255, 255, 255}));
  EXPECT_EQ(PageFromHandle(src)->alpha, nullptr);  // the source's own alpha page is back
  int pages = PageCount();
  // The mask may be larger than the copied source, as here, but not smaller, as the 1 x 1 page
  // below is.
  grp_alfa_tabled_copy(src, 0, 0, 2, 1, dst, 0, 0, alpha, table.data(), 256);  // wrong size: 3 x 2 ok
  EXPECT_EQ(PageCount(), pages);  // the temporary page is gone
  int small = page_create(1, 1, 0);
  ClearReports();
  grp_alfa_tabled_copy(src, 0, 0, 2, 1, dst, 0, 0, small, table.data(), 256);
  grp_alfa_tabled_copy(src, 0, 0, 2, 1, dst, 0, 0, src, table.data(), 256);
  grp_alfa_tabled_copy(src, 0, 0, 2, 1, amask, 0, 0, amask, table.data(), 256);
  // The count passed in decides, not the vector, which still holds 256 entries.
  grp_alfa_tabled_copy(src, 0, 0, 2, 1, dst, 0, 0, amask, table.data(), 10);
  grp_alfa_tabled_copy(src, 0, 0, 2, 1, dst, 0, 0, 4444, table.data(), 256);
  EXPECT_EQ(Reports(), (std::vector<std::string>{
                           "grp_alfa_tabled_copy : αのページが転送元より小さいです",
                           "grp_alfa_tabled_copy : αのページが８ビットでは有りません",
                           "grp_alfa_tabled_copy : 24Bit->8Bitのコピーです",
                           "grp_alfa_tabled_copy : 配列の要素が不足しています。",
                           "grp_alfa_tabled_copy : αのベースページが存在しません"}));
}

}  // namespace
