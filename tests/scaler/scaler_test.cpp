// Rotation, scaling and the bilinear scaler: exact pixels of the three paths, the row split
// over worker threads, alpha pages, the script command and hostile scales and rectangles.
#include "graphics/scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/probes.h"
#include "graphics/scaler_pool.h"
#include "platform/cp932.h"
#include "platform/probes.h"

namespace {

// A surface with exactly stride x height bytes, so that the sanitizer sees any read past it.
struct Surface {
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> palette;
  // view.bits points into bytes. Copying a Surface copies that pointer too, so a copy still draws
  // into the original until its view.bits is set to its own bytes.
  TPixelView view;

  Surface(int w, int h, int bpp, int stride = 0) {
    view.width = w;
    view.height = h;
    view.bpp = bpp;
    // Without a given stride, rows are rounded up to a multiple of four: 10 pixels at 24 bits take
    // 30 bytes and get 32. A given stride is used as it is.
    view.stride = stride ? stride : ((bpp == 8 ? w : 3 * w) + 3) / 4 * 4;
    bytes.assign(size_t(view.stride) * h, 0);
    view.bits = bytes.data();
  }
  // Does no range check; a pixel takes one byte at 8 bits and three at 24.
  uint8_t* At(int x, int y) { return view.bits + y * view.stride + x * (view.bpp / 8); }
  void Fill(uint8_t v) { std::fill(bytes.begin(), bytes.end(), v); }
  void Randomise(std::mt19937& rng) {
    for (uint8_t& b : bytes) b = uint8_t(rng());
  }
  // Entries are four bytes with the last one 0. The view gets its pointer after the resize, which
  // may move the storage.
  void SetPalette(std::mt19937& rng) {
    palette.resize(1024);
    for (int i = 0; i < 256; ++i) {
      palette[4 * i] = uint8_t(rng());
      palette[4 * i + 1] = uint8_t(rng());
      palette[4 * i + 2] = uint8_t(rng());
      palette[4 * i + 3] = 0;
    }
    view.palette = palette.data();
  }
};

// The bilinear scaler written straight from its definition: stepwise fitting loops, every
// pixel interpolated anew, one thread.
void ReferenceHq(const TPixelView& src, TRect sr, TPixelView& dst, TRect dr, double xs, double ys) {
  // The centres come from the rectangles as given, before clipping. A rectangle at -5 with width
  // 10 has its centre at 0; after clipping it would be 0 to 5 with its centre at 2, and the
  // picture would shift.
  const int64_t scx = sr.x + sr.w / 2, scy = sr.y + sr.h / 2;
  const int64_t dcx = dr.x + dr.w / 2, dcy = dr.y + dr.h / 2;
  auto clip = [](const TPixelView& v, TRect& r) {
    // Cutting off the left or top part shortens the rectangle by the same amount: x = -5, w = 50
    // becomes x = 0, w = 45, and the next checks trim it to the view.
    if (r.x < 0) r.w += r.x, r.x = 0;
    if (r.y < 0) r.h += r.y, r.y = 0;
    if (int64_t(r.x) + r.w > v.width) r.w = v.width - r.x;
    if (int64_t(r.y) + r.h > v.height) r.h = v.height - r.y;
    return r.w > 0 && r.h > 0;
  };
  if (!clip(src, sr) || !clip(dst, dr)) return;
  // Source step per destination pixel in units of 1/16384, truncated: scale 2 gives 8192, half a
  // source pixel.
  const int64_t F = int32_t(16384 / xs), K = int32_t(16384 / ys);
  int64_t X = dr.x, W = dr.w, Y = dr.y, H = dr.h;
  // Source position of the first destination pixel, with centre laid on centre and half a pixel
  // taken off. For 2 pixels enlarged to 4 at scale 2: 16384 + 4096 - 8192 * 2 - 8192 = -4096, a
  // quarter pixel left of the source.
  int64_t s = scx * 16384 + F / 2 - F * (dcx - X) - 8192;
  // Pixels that would sample left of the source are dropped, not clamped. In the example the first
  // goes, and the next one starts at 4096.
  while (s < int64_t(sr.x) * 16384) {
    X += 1, W -= 1, s += F;
    if (W == 0) return;
  }
  // A sample also reads its right neighbour, so it must lie before the last source column. In the
  // example the third remaining pixel would be at 20480, past 16384, and is dropped; two are left.
  while (s + F * (W - 1) >= int64_t(sr.x + sr.w - 1) * 16384) {
    if (--W == 0) return;
  }
  int64_t t = scy * 16384 + K / 2 - K * (dcy - Y) - 8192;
  while (t < int64_t(sr.y) * 16384) {
    Y += 1, H -= 1, t += K;
    if (H == 0) return;
  }
  while (t + K * (H - 1) >= int64_t(sr.y + sr.h - 1) * 16384) {
    if (--H == 0) return;
  }
  // Mixed depths draw nothing at all, so the comparison surface stays as it was.
  if (src.bpp != dst.bpp) return;
  const int b = src.bpp / 8;
  for (int64_t r = 0; r < H; ++r) {
    const int64_t ty = t + r * K;
    const int64_t y0 = ty / 16384;
    // The upper eight of the fraction's fourteen bits: 4096 gives a vertical weight of 64.
    const int w = int((ty >> 6) & 255);
    const uint8_t* row0 = src.bits + y0 * src.stride;
    const uint8_t* row1 = row0 + src.stride;
    uint8_t* out = dst.bits + (Y + r) * dst.stride;
    for (int64_t j = 0; j < W; ++j) {
      const int64_t x = s + j * F;
      const int64_t i = x / 16384, f = x & 16383;
      for (int c = 0; c < b; ++c) {
        // Each row is blended and cut to a whole number before the two rows are combined. Another
        // order of blending or rounding could differ in the last bit, and the tests compare exact
        // bytes.
        int up = int((row0[i * b + c] * (16384 - f) + row0[(i + 1) * b + c] * f) >> 14);
        int lo = int((row1[i * b + c] * (16384 - f) + row1[(i + 1) * b + c] * f) >> 14);
        // The weights add up to 257, not 256. Two equal rows still give their own value back: 255
        // * 257 = 65,535, and shifted right by 8 that is 255.
        out[(X + j) * b + c] = uint8_t((lo * (w + 1) + up * (256 - w)) >> 8);
      }
    }
  }
}

std::vector<std::string> g_debug_lines;
std::vector<std::string> g_reports;
void RecordDebug(const char* text) { g_debug_lines.emplace_back(text); }
void RecordReport(const char* text) { g_reports.emplace_back(text); }

// Gives each test a reset scaler and empty message lists, with both outputs led into vectors.
// TearDown takes out the sinks and the page link again and puts the probes back to four
// processors, so that a count set by one test does not carry over into the next.
class Scaler : public ::testing::Test {
 protected:
  void SetUp() override {
    ScalerReset();
    g_debug_lines.clear();
    g_reports.clear();
    ScalerSetDebugOutput(RecordDebug);
    ScalerSetReportSink(RecordReport);
  }
  void TearDown() override {
    ScalerReset();
    ScalerSetDebugOutput(nullptr);
    ScalerSetReportSink(nullptr);
    ScalerSetPageLink(TScalerPageLink{});
    PlatformProbesSetFixed(4, int64_t(1) << 30, 1920, 1080);
    ProbesReset();
  }
  // Varies the processor count alone; the other probe values are those TearDown sets. ProbesReset
  // follows the new values here as it does there.
  static void SetProcessors(int n) {
    PlatformProbesSetFixed(n, int64_t(1) << 30, 1920, 1080);
    ProbesReset();
  }
};

TEST_F(Scaler, EnlargedTwoPixelRowIsARampAndTheOuterHalfPixelIsLeftAlone) {
  Surface src(2, 2, 24);
  for (int y = 0; y < 2; ++y) std::memset(src.At(1, y), 255, 3);  // black | white
  Surface dst(4, 4, 24);
  dst.Fill(0x77);
  HQGrpModifyCopy(src.view, {0, 0, 2, 2}, dst.view, {0, 0, 4, 4}, 2.0, 2.0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      int expect = 0x77;
      // The samples lie at a quarter and three quarters of the way from black to white: 255 * 4096
      // / 16384 = 63.75 and 255 * 12288 / 16384 = 191.25, both cut down. The outer pixels would
      // sample at -1/4 and 5/4 and are skipped.
      if (y >= 1 && y <= 2 && x == 1) expect = 63;
      if (y >= 1 && y <= 2 && x == 2) expect = 191;
      for (int c = 0; c < 3; ++c) EXPECT_EQ(dst.At(x, y)[c], expect) << x << "," << y;
    }
}

// Random geometry, both depths, whole destination compared (untouched pixels included).
TEST_F(Scaler, BilinearMatchesTheStepwiseDefinition) {
  // The fixed seed repeats the same cases in each run, so the case number in a failure message is
  // enough to find it again.
  std::mt19937 rng(20261219);
  const double scales[] = {1.0, 2.0, 0.5, 3.7, 0.31, 1.25, 0.999, 1.001, 7.0, 0.13, 16.0};
  for (int n = 0; n < 400; ++n) {
    const int bpp = (n & 1) ? 8 : 24;
    Surface src(1 + rng() % 40, 1 + rng() % 40, bpp);
    Surface dst(1 + rng() % 60, 1 + rng() % 60, bpp);
    src.Randomise(rng);
    dst.Randomise(rng);
    Surface want = dst;
    // Without this the reference would draw into dst, not into its own copy.
    want.view.bits = want.bytes.data();
    // Gives -5 to span + 4, so rectangles also start before the surface or entirely beyond its far
    // edge.
    auto coord = [&](int span) { return int(rng() % (span + 10)) - 5; };
    TRect sr{coord(src.view.width), coord(src.view.height), 1 + int(rng() % 45),
             1 + int(rng() % 45)};
    TRect dr{coord(dst.view.width), coord(dst.view.height), 1 + int(rng() % 65),
             1 + int(rng() % 65)};
    // The scales are drawn apart from the rectangle sizes: the scale sets the step and the
    // rectangles only centre and clip.
    const double xs = scales[rng() % std::size(scales)], ys = scales[rng() % std::size(scales)];
    ReferenceHq(src.view, sr, want.view, dr, xs, ys);
    HQGrpModifyCopy(src.view, sr, dst.view, dr, xs, ys);
    ASSERT_EQ(dst.bytes, want.bytes)
        << "case " << n << " bpp " << bpp << " scales " << xs << "," << ys << " src " << sr.x << ","
        << sr.y << "," << sr.w << "," << sr.h << " dst " << dr.x << "," << dr.y << "," << dr.w
        << "," << dr.h;
  }
}

// At scale 0.0021 the step times the centre distance exceeds 32 bits; the samples must still
// land where the definition puts them.
TEST_F(Scaler, SmallestScalesKeepExactPositions) {
  std::mt19937 rng(7);
  Surface src(700, 700, 24);
  src.Randomise(rng);
  for (double scale : {0.0021, 0.004, 0.01}) {
    Surface dst(800, 800, 24);
    Surface want(800, 800, 24);
    // The step is 16384 / 0.0021 = 7,801,904 and the centre lies 400 pixels from the page's left
    // edge. Their product is 3,120,761,600, above the 2,147,483,647 that a signed 32-bit number
    // holds.
    HQGrpModifyCopy(src.view, {0, 0, 700, 700}, dst.view, {-300, -300, 1400, 1400}, scale, scale);
    ReferenceHq(src.view, {0, 0, 700, 700}, want.view, {-300, -300, 1400, 1400}, scale, scale);
    EXPECT_EQ(dst.bytes, want.bytes) << scale;
  }
}

TEST_F(Scaler, WorkerCountsGiveBitIdenticalPictures) {
  std::mt19937 rng(424242);
  for (int bpp : {24, 8}) {
    Surface src(643, 481, bpp);
    src.Randomise(rng);
    struct Scales {
      double x, y;
    };
    for (Scales sc : {Scales{3.0, 3.0}, Scales{1.0, 2.37}, Scales{0.61, 1.73}}) {
      std::vector<uint8_t> first;
      for (int bands : {1, 2, 4, 8}) {
        ScalerForceBands(bands);
        Surface dst(1931, 1441, bpp);
        HQGrpModifyCopy(src.view, {0, 0, 643, 481}, dst.view, {0, 0, 1931, 1441}, sc.x, sc.y);
        EXPECT_EQ(ScalerLastJobBands(), bands);
        // The single band runs first and its picture is the one the split runs must equal, border
        // pixels that were not drawn included.
        if (first.empty())
          first = dst.bytes;
        else
          EXPECT_TRUE(dst.bytes == first) << "bands " << bands << " bpp " << bpp;
      }
    }
  }
  // The threads are kept and reused, not started per job.
  EXPECT_EQ(ScalerPoolThreadCount(), 8);
  ScalerForceBands(8);
  Surface src(200, 200, 24), dst(400, 400, 24);
  HQGrpModifyCopy(src.view, {0, 0, 200, 200}, dst.view, {0, 0, 400, 400}, 2.0, 2.0);
  EXPECT_EQ(ScalerPoolThreadCount(), 8);
}

// Scaling within one page with overlapping rectangles reads the source as it was before the
// job: every band count gives the pixels of scaling from a copy of the page.
TEST_F(Scaler, OverlappingRectanglesInOnePageScaleAsFromACopy) {
  std::mt19937 rng(77);
  struct TCase {
    TRect sr, dr;
    double xs, ys;
  };
  // The rectangles overlap in different directions, so no single order of working through the rows
  // would keep source pixels from being overwritten before they are read.
  const TCase cases[] = {
      {{0, 0, 300, 200}, {10, 10, 600, 400}, 2.0, 2.0},     // enlarged down and right over itself
      {{100, 120, 300, 200}, {0, 0, 150, 100}, 0.5, 0.5},   // shrunk up and left
      {{0, 0, 320, 240}, {0, 5, 320, 240}, 1.0, 1.25},      // whole rows, moved down
      {{20, 0, 300, 300}, {0, 0, 300, 300}, 1.1, 1.0},      // rows blended in place
  };
  for (int bpp : {24, 8}) {
    Surface original(640, 480, bpp);
    original.Randomise(rng);
    for (const TCase& c : cases) {
      // The reference reads from copy and writes to expected, two separate buffers, which is what
      // scaling from a copy means.
      Surface copy = original, expected = original;
      copy.view.bits = copy.bytes.data();
      expected.view.bits = expected.bytes.data();
      ReferenceHq(copy.view, c.sr, expected.view, c.dr, c.xs, c.ys);
      for (int bands : {1, 2, 4, 8}) {
        ScalerForceBands(bands);
        // Each run overwrites part of its own source, so each band count needs a fresh page.
        Surface page = original;
        page.view.bits = page.bytes.data();
        HQGrpModifyCopy(page.view, c.sr, page.view, c.dr, c.xs, c.ys);
        EXPECT_TRUE(page.bytes == expected.bytes) << "bands " << bands << " bpp " << bpp << " case " << (&c - cases);
      }
    }
  }
}

TEST_F(Scaler, SplitFollowsProcessorCountFromAHundredClippedSourceRows) {
  std::mt19937 rng(99);
  Surface src(120, 130, 24);
  src.Randomise(rng);
  struct Case {
    // A source with fewer than 100 rows left after clipping stays in one band. From 100 on, the
    // count is the largest of 1, 2, 4 and 8 that does not exceed the processors: 7 gives 4, 3
    // gives 2 and 16 gives 8. Starting at -1 with height 100 leaves 99 rows, starting at 31 leaves
    // 130 - 31 = 99, and starting at 30 leaves exactly 100.
    int processors;
    TRect src_rect;  // clipped to the 130-row source
    int bands;
  } cases[] = {
      {8, {0, 0, 120, 99}, 1},   {8, {0, 0, 120, 100}, 8},  {16, {0, 0, 120, 100}, 8},
      {4, {0, 0, 120, 100}, 4},  {7, {0, 0, 120, 100}, 4},  {2, {0, 0, 120, 100}, 2},
      {3, {0, 0, 120, 100}, 2},  {1, {0, 0, 120, 130}, 1},  {8, {0, -1, 120, 100}, 1},
      {8, {0, 31, 120, 200}, 1}, {8, {0, 30, 120, 200}, 8},
  };
  std::vector<uint8_t> single;
  {
    Surface dst(240, 300, 24);
    SetProcessors(1);
    HQGrpModifyCopy(src.view, {0, 0, 120, 100}, dst.view, {0, 0, 240, 300}, 2.0, 3.0);
    single = dst.bytes;
  }
  for (const Case& c : cases) {
    SetProcessors(c.processors);
    Surface dst(240, 300, 24);
    HQGrpModifyCopy(src.view, c.src_rect, dst.view, {0, 0, 240, 300}, 2.0, 3.0);
    EXPECT_EQ(ScalerLastJobBands(), c.bands)
        << c.processors << " " << c.src_rect.y << "+" << c.src_rect.h;
    // Only these cases use the same source rectangle as the single-band picture; the others show a
    // different part and cannot be compared with it.
    if (c.src_rect.y == 0 && c.src_rect.h == 100) {
      EXPECT_TRUE(dst.bytes == single);
    }
  }
}

TEST_F(Scaler, UnsupportedDepthPairsLeaveTheDestinationAndSayWhy) {
  Surface s24(10, 10, 24), s8(10, 10, 8);
  s24.Fill(200);
  s8.Fill(100);
  Surface d8(20, 20, 8), d24(20, 20, 24);
  d8.Fill(1);
  d24.Fill(2);
  // Whole buffers are kept, so a stray write outside the target rectangle would be noticed as
  // well.
  const std::vector<uint8_t> d8_before = d8.bytes, d24_before = d24.bytes;
  HQGrpModifyCopy(s24.view, {0, 0, 10, 10}, d8.view, {0, 0, 20, 20}, 2.0, 2.0);
  EXPECT_EQ(d8.bytes, d8_before);
  ASSERT_EQ(g_debug_lines.size(), 1u);
  EXPECT_EQ(g_debug_lines[0], "HQGrpModifyCopy NotSupportFormat\n");
  // 8 -> 24 reaches the bilinear scaler through an unrotated positive scale as well.
  GrpModifyCopy(s8.view, {0, 0, 10, 10}, d24.view, {0, 0, 20, 20}, 0.0, 2.0, 2.0);
  EXPECT_EQ(d24.bytes, d24_before);
  EXPECT_EQ(g_debug_lines.size(), 2u);
  // A 24-bit source into an 8-bit destination is refused before any path, silently.
  GrpModifyCopy(s24.view, {0, 0, 10, 10}, d8.view, {0, 0, 10, 10}, 30.0, 1.0, 1.0);
  EXPECT_EQ(d8.bytes, d8_before);
  EXPECT_EQ(g_debug_lines.size(), 2u);
  // A job split over workers: one line from each of them.
  for (int bands : {2, 4, 8}) {
    // The list is emptied for each band count, because the lines are counted per job.
    g_debug_lines.clear();
    ScalerForceBands(bands);
    Surface big(200, 200, 24), out(200, 200, 8);
    HQGrpModifyCopy(big.view, {0, 0, 200, 200}, out.view, {0, 0, 200, 200}, 1.5, 1.5);
    EXPECT_EQ(g_debug_lines.size(), size_t(bands));
  }
}

TEST_F(Scaler, WholeTurnsAtUnitScaleCopyCentredAndUnscaled) {
  std::mt19937 rng(3);
  Surface src(4, 2, 24);
  src.Randomise(rng);
  // 360.0004 still counts as a whole turn and is copied plainly; the next test shows an angle just
  // short of a turn that does not.
  for (double angle : {0.0, 720.0, -360.0, 360.0004}) {
    Surface dst(12, 12, 24);
    dst.Fill(0x55);
    GrpModifyCopy(src.view, {0, 0, 4, 2}, dst.view, {1, 1, 9, 6}, angle, 1.0, 1.0);
    // x = 1 + (9 - 4 + 1) / 2 = 4, y = 1 + (6 - 2 + 1) / 2 = 3.
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x) {
        const bool in = x >= 4 && x < 8 && y >= 3 && y < 5;
        for (int c = 0; c < 3; ++c)
          ASSERT_EQ(dst.At(x, y)[c], in ? src.At(x - 4, y - 3)[c] : 0x55)
              << angle << " " << x << "," << y;
      }
  }
}

TEST_F(Scaler, AThousandthShortOfATurnTakesTheRotationPath) {
  Surface src(4, 2, 8), dst(8, 6, 8);
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 2; ++y) *src.At(x, y) = uint8_t(10 * x + y + 1);
  // cos of 0.0005 degrees truncates the 16.16 step to 65,535: the last source column is
  // reached one pixel later than in the plain copy.
  GrpModifyCopy(src.view, {0, 0, 4, 2}, dst.view, {0, 0, 8, 6}, 359.9995, 1.0, 1.0);
  // The same happens vertically: source rows 0, 1, 1 land on rows 2, 3, 4 (the plain copy
  // fills rows 2 and 3 only).
  const int expect_row[8] = {0, 0, 1, 11, 21, 21, 31, 0};
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(*dst.At(x, 1), 0) << x;
    EXPECT_EQ(*dst.At(x, 2), expect_row[x]) << x;
    EXPECT_EQ(*dst.At(x, 3), expect_row[x] ? expect_row[x] + 1 : 0) << x;
    EXPECT_EQ(*dst.At(x, 4), expect_row[x] ? expect_row[x] + 1 : 0) << x;
    EXPECT_EQ(*dst.At(x, 5), 0) << x;
  }
}

TEST_F(Scaler, MirrorAndQuarterTurnMapPixelsAboutTheCentres) {
  Surface src(4, 2, 24);
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 2; ++y) std::memset(src.At(x, y), 10 * x + y + 1, 3);
  {
    // Mirrored: destination x comes from source 4 - x; x = 0 maps onto the right edge, which
    // is outside, so it stays.
    Surface dst(4, 2, 24);
    dst.Fill(0xEE);
    GrpModifyCopy(src.view, {0, 0, 4, 2}, dst.view, {0, 0, 4, 2}, 0.0, -1.0, 1.0);
    for (int y = 0; y < 2; ++y) {
      EXPECT_EQ(dst.At(0, y)[0], 0xEE);
      for (int x = 1; x < 4; ++x) EXPECT_EQ(dst.At(x, y)[1], 10 * (4 - x) + y + 1) << x << "," << y;
    }
  }
  {
    // A quarter turn clockwise: destination (x, y) shows source (y, 2 - x); column 0 would
    // come from source row 2, outside.
    Surface dst(2, 4, 24);
    dst.Fill(0xEE);
    GrpModifyCopy(src.view, {0, 0, 4, 2}, dst.view, {0, 0, 2, 4}, 90.0, 1.0, 1.0);
    for (int y = 0; y < 4; ++y) {
      EXPECT_EQ(dst.At(0, y)[2], 0xEE) << y;
      // Column 1 shows source (y, 1), whose value is 10 * y + 1 + 1.
      EXPECT_EQ(dst.At(1, y)[2], 10 * y + 2) << y;
    }
  }
}

TEST_F(Scaler, EightBitSourcesThroughTheTransform) {
  std::mt19937 rng(11);
  Surface src(6, 5, 8);
  src.Randomise(rng);
  src.SetPalette(rng);
  Surface d24(6, 5, 24), d8(6, 5, 8);
  // The negative vertical scale keeps the job off the plain copy and the bilinear scaler, the
  // latter of which refuses to go from 8 to 24 bits.
  GrpModifyCopy(src.view, {0, 0, 6, 5}, d24.view, {0, 0, 6, 5}, 0.0, 1.0, -1.0);
  GrpModifyCopy(src.view, {0, 0, 6, 5}, d8.view, {0, 0, 6, 5}, 0.0, 1.0, -1.0);
  // Flipped upside down about the centre row 2: destination row y shows source row 4 - y.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      // With five rows the centre is row 2, and rows 0 to 4 map onto 4 to 0 with none falling
      // outside. An 8-bit target takes the index unchanged, a 24-bit one the first three bytes of
      // its palette entry.
      const uint8_t index = *src.At(x, 4 - y);
      EXPECT_EQ(*d8.At(x, y), index);
      EXPECT_EQ(0, std::memcmp(d24.At(x, y), &src.palette[4 * index], 3)) << x << "," << y;
    }
}

TEST_F(Scaler, ScalesAtTheThresholdDrawNothing) {
  std::mt19937 rng(5);
  Surface src(700, 700, 24);
  src.Randomise(rng);
  struct Case {
    // A magnitude of 0.002 or less on either axis suppresses the whole drawing, whatever the sign;
    // 0.0021 is enough to draw.
    double xs, ys;
    bool draws;
  } cases[] = {{0.002, 1.0, false},   {1.0, 0.002, false}, {-0.002, 1.0, false},
               {1.0, -0.0019, false}, {0.0, 0.0, false},   {0.0021, 0.0021, true},
               {-0.0021, 1.0, true},  {1.0, 0.0021, true}};
  for (const Case& c : cases) {
    Surface dst(700, 700, 24);
    dst.Fill(1);
    const std::vector<uint8_t> before = dst.bytes;
    // The target rectangle runs from -400 to 1100 and has its centre at 350, the same as the
    // source. Even at the smallest drawing scale the pixels about the centre therefore fall inside
    // the page.
    GrpModifyCopy(src.view, {0, 0, 700, 700}, dst.view, {-400, -400, 1500, 1500}, 0.0, c.xs, c.ys);
    EXPECT_EQ(dst.bytes != before, c.draws) << c.xs << "," << c.ys;
  }
}

TEST_F(Scaler, AlphaPagesFollowEachPath) {
  std::mt19937 rng(17);
  Surface src(8, 8, 24), src_a(8, 8, 8);
  src.Randomise(rng);
  src_a.Randomise(rng);
  // Both target surfaces are refilled before each path, so no result is left over from the one
  // before; 0xA0 marks alpha that was not touched.
  auto fresh = [](Surface& d, Surface& a) {
    d.Fill(9);
    a.Fill(0xA0);
    d.view.alpha = &a.view;
  };
  Surface dst(12, 12, 24), dst_a(12, 12, 8);
  // Scaled: the source alpha page is scaled the same way.
  fresh(dst, dst_a);
  src.view.alpha = &src_a.view;
  GrpModifyCopy(src.view, {0, 0, 8, 8}, dst.view, {0, 0, 12, 12}, 0.0, 1.5, 1.5);
  Surface want_a(12, 12, 8);
  want_a.Fill(0xA0);
  ReferenceHq(src_a.view, {0, 0, 8, 8}, want_a.view, {0, 0, 12, 12}, 1.5, 1.5);
  EXPECT_EQ(dst_a.bytes, want_a.bytes);
  // Without a source alpha page the destination rectangle (clipped) becomes opaque.
  src.view.alpha = nullptr;
  fresh(dst, dst_a);
  // Clipping leaves columns 0 to 3 and rows 3 to 11 of the target.
  GrpModifyCopy(src.view, {0, 0, 8, 8}, dst.view, {-2, 3, 6, 20}, 0.0, 1.5, 1.5);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) EXPECT_EQ(*dst_a.At(x, y), (x < 4 && y >= 3) ? 0 : 0xA0);
  // Unscaled copy: the alpha page goes along the same clipped rectangles.
  src.view.alpha = &src_a.view;
  fresh(dst, dst_a);
  // Only 6 x 6 pixels fit on the target, so the source alpha is taken from its upper left corner.
  GrpModifyCopy(src.view, {0, 0, 8, 8}, dst.view, {6, 6, 8, 8}, 0.0, 1.0, 1.0);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x)
      EXPECT_EQ(*dst_a.At(x, y), (x >= 6 && y >= 6) ? *src_a.At(x - 6, y - 6) : 0xA0);
  // Transform: each drawn pixel takes the source alpha at its source point; others stay.
  fresh(dst, dst_a);
  GrpModifyCopy(src.view, {0, 0, 8, 8}, dst.view, {0, 0, 8, 8}, 0.0, -1.0, 1.0);
  for (int y = 0; y < 8; ++y) {
    EXPECT_EQ(*dst_a.At(0, y), 0xA0);
    for (int x = 1; x < 8; ++x) EXPECT_EQ(*dst_a.At(x, y), *src_a.At(8 - x, y));
  }
  src.view.alpha = nullptr;
  fresh(dst, dst_a);
  GrpModifyCopy(src.view, {0, 0, 8, 8}, dst.view, {0, 0, 8, 8}, 0.0, -1.0, 1.0);
  // On this path opacity follows the drawn pixels, not the rectangle: column 0 has no source pixel
  // and keeps its alpha although it lies inside.
  EXPECT_EQ(*dst_a.At(3, 3), 0);
  EXPECT_EQ(*dst_a.At(0, 3), 0xA0);
}

// Hostile arguments: nothing may crash or read outside the surfaces (run under the sanitizer
// build), whatever is drawn.
TEST_F(Scaler, ExtremeScalesAnglesAndRectanglesStayInBounds) {
  std::mt19937 rng(23);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The values about 16384 are where the step runs out: by the arithmetic in ReferenceHq, 16384
  // still gives a step of 1 and 16385 gives 0.
  const double scales[] = {1e-9,    1e-5,    0.0021, -0.0021, 0.7,   1.0, -1.0, 1.0001, 16383.0,
                           16384.0, 16385.0, 1e6,    1e12,    -1e12, inf, -inf, nan,    0.0};
  const double angles[] = {0.0, 45.0, 90.0, -123.4, 1e9, 1e300, nan, inf};
  const int32_t big = std::numeric_limits<int32_t>::max(),
                low = std::numeric_limits<int32_t>::min();
  // Includes edges whose sum does not fit in 32 bits (big + big), a rectangle that ends left of
  // the page (low + big = -1) and one with a negative width.
  const TRect rects[] = {{0, 0, 33, 17},        {-5, -5, 50, 50}, {low, low, big, big},
                         {big, big, big, big},  {3, 2, 1, 1},     {0, 0, -4, 9},
                         {low / 2, 0, big, 17}, {-1, -1, 2, 2}};
  // The strides are exactly the row lengths, 33 * 3 = 99 and 29 * 3 = 87, so a read just past the
  // last pixel leaves the buffer with no padding to hide it.
  Surface src24(33, 17, 24, 99), src8(33, 17, 8, 33), dst24(29, 19, 24, 87), dst8(29, 19, 8, 29);
  Surface alpha_src(33, 17, 8, 33), alpha_dst(29, 19, 8, 29);
  src24.Randomise(rng);
  src8.Randomise(rng);
  src24.view.alpha = &alpha_src.view;
  dst24.view.alpha = &alpha_dst.view;
  int calls = 0;
  for (double xs : scales)
    for (double ys : {1.0, 0.5, 1e-7, 3e5, nan, -2.0})
      for (const TRect& sr : rects)
        for (const TRect& dr : {rects[0], rects[1], rects[2], rects[5], rects[6]}) {
          // The 8-bit calls swap the two scales, so the values of both lists are tried on either
          // axis.
          HQGrpModifyCopy(src24.view, sr, dst24.view, dr, xs, ys);
          HQGrpModifyCopy(src8.view, sr, dst8.view, dr, ys, xs);
          // The angle advances with the call count. Each pair of scales meets 8 * 5 = 40 pairs of
          // rectangles, so it goes through the eight angles five times without another nested
          // loop.
          GrpModifyCopy(src24.view, sr, dst24.view, dr, angles[calls % std::size(angles)], xs, ys);
          GrpModifyCopy(src8.view, sr, dst24.view, dr, angles[(calls + 3) % std::size(angles)], ys,
                        xs);
          ++calls;
        }
  // Only shows that the loops ran; the test proper is that the calls return and the sanitizer
  // stays silent.
  EXPECT_GT(calls, 0);
}

// The command over a tiny page table: ids 1 and 2 are pages, anything else is not.
Surface* g_pages[3];
// A page number counts as a page only while its slot holds a surface. The second view is left
// unset, so these tests run without alpha through the link.
bool LookupPage(int32_t page, TPixelView* view, TPixelView*) {
  if (page < 1 || page > 2 || !g_pages[page]) return false;
  *view = g_pages[page]->view;
  return true;
}
std::vector<std::pair<int32_t, TRect>> g_dirty;
void MarkDirty(int32_t page, const TRect& rect) { g_dirty.emplace_back(page, rect); }

TEST_F(Scaler, CommandChecksPagesDrawsAndMarksTheScriptRectangle) {
  std::mt19937 rng(31);
  Surface a(4, 4, 24), b(16, 16, 24);
  a.Randomise(rng);
  b.Fill(0x33);
  g_pages[1] = &a;
  g_pages[2] = &b;
  g_dirty.clear();
  // The command returns 0 for a missing page as well as for a drawn one, so the reports are what
  // tells the two apart.
  EXPECT_EQ(grp_modify_copy(1, 0, 0, 4, 4, 2, 0, 0, 16, 16, 0.0, 1.0, 1.0), 0);
  ASSERT_EQ(g_reports.size(), 1u);  // no page link connected yet: nothing is a page
  EXPECT_EQ(g_reports[0], Cp932Lit("grp_modify_copy : 転送元ページが存在しません"));
  ScalerSetPageLink(TScalerPageLink{LookupPage, MarkDirty});
  EXPECT_EQ(grp_modify_copy(7, 0, 0, 4, 4, 2, 0, 0, 16, 16, 0.0, 1.0, 1.0), 0);
  EXPECT_EQ(grp_modify_copy(1, 0, 0, 4, 4, 9, 0, 0, 16, 16, 0.0, 1.0, 1.0), 0);
  ASSERT_EQ(g_reports.size(), 3u);
  EXPECT_EQ(g_reports[1], Cp932Lit("grp_modify_copy : 転送元ページが存在しません"));
  EXPECT_EQ(g_reports[2], Cp932Lit("grp_modify_copy : 転送先ページが存在しません"));
  // A refused command must neither draw nor mark anything, or the screen would be refreshed for
  // nothing.
  EXPECT_TRUE(g_dirty.empty());
  EXPECT_TRUE(std::all_of(b.bytes.begin(), b.bytes.end(), [](uint8_t v) { return v == 0x33; }));

  // Two whole turns at unit scale: centred at -3 + (20 - 4 + 1) / 2 = 5, 2 + (6 - 4 + 1) / 2 = 3.
  EXPECT_EQ(grp_modify_copy(1, 0, 0, 4, 4, 2, -3, 2, 20, 6, 720.0, 1.0, 1.0), 0);
  EXPECT_EQ(g_reports.size(), 3u);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(0, std::memcmp(b.At(5 + x, 3 + y), a.At(x, y), 3));
  EXPECT_EQ(b.At(4, 3)[0], 0x33);
  ASSERT_EQ(g_dirty.size(), 1u);
  EXPECT_EQ(g_dirty[0].first, 2);
  // The rectangle is passed on as the script gave it, not clipped: it starts at -3 and is 20 wide
  // on a page of 16.
  EXPECT_EQ(g_dirty[0].second.x, -3);
  EXPECT_EQ(g_dirty[0].second.y, 2);
  EXPECT_EQ(g_dirty[0].second.w, 20);
  EXPECT_EQ(g_dirty[0].second.h, 6);
  // The table points at surfaces local to this test, so it is emptied before they go.
  g_pages[1] = g_pages[2] = nullptr;
}

}  // namespace
