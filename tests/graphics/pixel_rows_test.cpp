// The vector builds of the row kernels give the scalar build's bytes: random rows of every
// length up to a few vectors (so that every tail length is met), random offsets, runs of
// clear and opaque transparencies (the block shortcuts), and every weight and transparency
// offset at the ends of their ranges; then whole page operations under each build.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "graphics/page.h"
#include "graphics/pixel_ops.h"
#include "graphics/pixel_rows.h"

namespace {

constexpr PixelRowsLevel kVector[] = {PixelRowsLevel::kSse2, PixelRowsLevel::kAvx2};

const char* Name(PixelRowsLevel l) {
  return l == PixelRowsLevel::kAvx2 ? "avx2" : l == PixelRowsLevel::kSse2 ? "sse2" : "scalar";
}

// Random bytes, with stretches of 0, 1, 254 and 255 (the alpha rule's edges) mixed in.
std::vector<uint8_t> Bytes(std::mt19937& rng, size_t n, bool runs) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; i++) v[i] = uint8_t(rng());
  if (runs) {
    static const uint8_t kEdge[] = {0, 1, 254, 255, 2, 253};
    for (size_t i = 0; i < n;) {
      size_t len = rng() % 40, at = i + rng() % 24;
      uint8_t e = kEdge[rng() % 6];
      for (size_t k = at; k < at + len && k < n; k++) v[k] = e;
      i = at + len + 1;
    }
  }
  return v;
}

class PixelRowsTest : public ::testing::Test {
 protected:
  void TearDown() override { PixelRowsForce(PixelRowsBest()); }
};

TEST_F(PixelRowsTest, VectorBuildsGiveTheScalarBytes) {
  const TPixelRows& ref = *PixelRowsOf(PixelRowsLevel::kScalar);
  std::mt19937 rng(20261219);
  const int kWeights[] = {0, 1, 2, 127, 128, 253, 254, 255};
  const int kOffsets[] = {-512, -300, -254, -253, -2, -1, 0, 1, 2, 100, 252, 253, 254};
  const int kAddWeights[] = {0, 1, 128, 254, 255, 256};
  const int kMulBlend[] = {1, 2, 128, 255, 256};
  for (PixelRowsLevel level : kVector) {
    const TPixelRows* rows = PixelRowsOf(level);
    if (!rows) continue;  // not on this processor
    SCOPED_TRACE(Name(level));
    for (int32_t n = 0; n <= 70; n++) {
      const size_t bytes = size_t(n) * 3 + 5;
      auto s = Bytes(rng, bytes, false), d0 = Bytes(rng, bytes, false);
      auto tr = Bytes(rng, size_t(n) + 5, true);
      const size_t off = rng() % 5;  // unaligned starts
      auto check = [&](const char* what, auto&& run) {
        std::vector<uint8_t> a = d0, b = d0;
        run(ref, a.data() + off);
        run(*rows, b.data() + off);
        ASSERT_EQ(a, b) << what << " n=" << n;
      };
      for (int w : kWeights)
        check("lerp8", [&](const TPixelRows& r, uint8_t* d) { r.lerp8(d, d, s.data(), n * 3, w); });
      for (int t : kOffsets) {
        check("alpha24", [&](const TPixelRows& r, uint8_t* d) {
          r.alpha24(d, s.data(), n, tr.data() + off, t);
        });
        check("alpha8", [&](const TPixelRows& r, uint8_t* d) {
          r.alpha8(d, s.data(), n, tr.data() + off, t);
        });
      }
      check("mul8", [&](const TPixelRows& r, uint8_t* d) { r.mul8(d, s.data(), n * 3); });
      for (int wt : kAddWeights)
        check("add8", [&](const TPixelRows& r, uint8_t* d) { r.add8(d, s.data(), n * 3, wt); });
      for (int b : kMulBlend)
        check("mulblend8",
              [&](const TPixelRows& r, uint8_t* d) { r.mulblend8(d, s.data(), n * 3, b); });
    }
  }
}

// Page operations over random pages, once per build, against the scalar build.
TEST_F(PixelRowsTest, PageOperationsMatchUnderEveryBuild) {
  std::mt19937 rng(7);
  constexpr int kW = 203, kH = 37;
  auto random_page = [&](bool eight) {
    TPage* p = eight ? PageCreate8(kW, kH) : PageCreate24(kW, kH);
    auto b = Bytes(rng, size_t(p->stride) * kH, eight);
    for (int y = 0; y < kH; y++) memcpy(PageRow(p, y), b.data() + size_t(y) * p->stride, p->stride);
    return p;
  };
  TPage* src = random_page(false);
  PageSetAlpha(src, random_page(true));
  src->owns_alpha = 1;
  TPage* plain = random_page(false);
  TPage* dst0 = random_page(false);
  PageSetAlpha(dst0, random_page(true));
  dst0->owns_alpha = 1;
  TPage* s8 = random_page(true);
  TPage* d8 = random_page(true);
  const TRect sr{3, 2, 190, 33}, dr{9, 1, 190, 33};
  auto run_all = [&]() {
    std::vector<uint8_t> out;
    TPage* d = PageCreate24(kW, kH);
    PageSetAlpha(d, PageCreate8(kW, kH));
    d->owns_alpha = 1;
    TPage* e = PageCreate8(kW, kH);
    auto reset = [&]() {
      for (int y = 0; y < kH; y++) {
        memcpy(PageRow(d, y), PageRow(dst0, y), d->stride);
        memcpy(PageRow(d->alpha, y), PageRow(dst0->alpha, y), d->alpha->stride);
        memcpy(PageRow(e, y), PageRow(d8, y), e->stride);
      }
    };
    auto keep = [&]() {
      for (int y = 0; y < kH; y++) {
        out.insert(out.end(), PageRow(d, y), PageRow(d, y) + d->stride);
        out.insert(out.end(), PageRow(d->alpha, y), PageRow(d->alpha, y) + kW);
        out.insert(out.end(), PageRow(e, y), PageRow(e, y) + kW);
      }
    };
    for (int t : {-600, -1, 0, 1, 77, 200, 254}) {
      reset();
      GrpAlphaCopy(src, sr, d, dr, t);
      keep();
    }
    for (int t : {0, 1, 100, 255}) {
      reset();
      GrpBlendCopy(plain, sr, d, dr, t);
      GrpAddCopy(plain, sr, d, TRect{0, 4, 190, 33}, t);
      GrpMulBlendCopy(src, sr, d, TRect{13, 0, 190, 33}, t);
      GrpBlendCopy(s8, sr, e, dr, t);
      keep();
    }
    reset();
    GrpMulCopy(s8, sr, e, dr);
    GrpAlphaCopy(d, TRect{0, 0, 150, 20}, d, TRect{20, 10, 150, 20}, 3);  // overlapping rows
    keep();
    PageFree(d, 1);
    PageFree(e, 1);
    return out;
  };
  PixelRowsForce(PixelRowsLevel::kScalar);
  const std::vector<uint8_t> want = run_all();
  for (PixelRowsLevel level : kVector) {
    if (PixelRowsForce(level) != level) continue;
    EXPECT_EQ(run_all(), want) << Name(level);
  }
  for (TPage* p : {src, plain, dst0, s8, d8}) PageFree(p, 1);
}

// An 8-bit page alpha-copied into its own alpha page, shifted by -20 ... 20 pixels (and a row):
// every build gives the bytes of the same copy made through a second page.
TEST_F(PixelRowsTest, AlphaCopyIntoItsOwnTransparencyPage) {
  std::mt19937 rng(31);
  constexpr int kW = 96, kH = 6;
  TPage* page = PageCreate8(kW, kH);
  PageSetAlpha(page, PageCreate8(kW, kH));
  page->owns_alpha = 1;
  std::vector<uint8_t> colour = Bytes(rng, size_t(page->stride) * kH, true);
  std::vector<uint8_t> trans = Bytes(rng, size_t(page->alpha->stride) * kH, true);
  auto load = [&](TPage* alpha) {
    for (int y = 0; y < kH; y++) {
      memcpy(PageRow(page, y), colour.data() + size_t(y) * page->stride, kW);
      memcpy(PageRow(alpha, y), trans.data() + size_t(y) * page->alpha->stride, kW);
    }
  };
  TPage* second = PageCreate8(kW, kH);
  for (PixelRowsLevel level : {PixelRowsLevel::kScalar, PixelRowsLevel::kSse2, PixelRowsLevel::kAvx2}) {
    if (PixelRowsForce(level) != level) continue;
    for (int dy : {0, 1}) {
      for (int shift = -20; shift <= 20; shift++) {
        const TRect sr{20, 0, 56, kH - 1}, dr{20 + shift, dy, 56, kH - 1};
        // Through a second page: its alpha holds the same transparencies as the destination.
        load(page->alpha);
        load(second);
        TPage* own = page->alpha;
        PageSetAlpha(page, second);
        GrpAlphaCopy(page, sr, own, dr, 5);
        PageSetAlpha(page, own);
        std::vector<uint8_t> want;
        for (int y = 0; y < kH; y++) want.insert(want.end(), PageRow(own, y), PageRow(own, y) + kW);
        load(page->alpha);
        GrpAlphaCopy(page, sr, page->alpha, dr, 5);
        std::vector<uint8_t> got;
        for (int y = 0; y < kH; y++) got.insert(got.end(), PageRow(own, y), PageRow(own, y) + kW);
        EXPECT_EQ(got, want) << Name(level) << " shift " << shift << " down " << dy;
      }
    }
  }
  PageFree(second, 1);
  PageFree(page, 1);
}

// The coverage fill of a text line under each build, at lengths around the vector widths
// and the fill's own 64-pixel pieces and beyond: each pixel by the coverage rule for several
// colours (the colour's top byte ignored), nothing written past the count.
TEST_F(PixelRowsTest, CoverageFillAtEveryBuildAndLength) {
  std::mt19937 rng(64);
  const int32_t kCounts[] = {0, 1, 2, 15, 16, 17, 31, 33, 63, 64, 65, 100, 127, 128, 129, 191, 192, 193, 257, 777};
  const uint32_t kColours[] = {0x000000, 0xFFFFFF, 0x00F09030, 0xA5123456};
  for (PixelRowsLevel level : {PixelRowsLevel::kScalar, PixelRowsLevel::kSse2, PixelRowsLevel::kAvx2}) {
    if (PixelRowsForce(level) != level) continue;
    for (int32_t n : kCounts)
      for (uint32_t k : kColours) {
        const std::vector<uint8_t> cov = Bytes(rng, size_t(n) + 8, true);
        std::vector<uint8_t> d = Bytes(rng, size_t(n) * 3 + 9, false), want = d;
        const uint8_t colour[3] = {uint8_t(k >> 16), uint8_t(k >> 8), uint8_t(k)};
        for (int32_t x = 0; x < n; x++)
          for (int c = 0; c < 3; c++) {
            const int v = cov[size_t(x)];
            uint8_t& w = want[size_t(x) * 3 + c];
            w = uint8_t(v >= 254 ? w : v <= 1 ? colour[c] : ((256 - v) * colour[c] + (v + 1) * w) >> 8);
          }
        GrpRowAlphaFill(d.data(), cov.data(), n, k);
        ASSERT_EQ(d, want) << Name(level) << " count " << n << " colour " << std::hex << k;
      }
  }
}

TEST_F(PixelRowsTest, ForcingCapsAtWhatTheProcessorHas) {
  EXPECT_EQ(PixelRowsForce(PixelRowsLevel::kScalar), PixelRowsLevel::kScalar);
  EXPECT_EQ(&PixelRows(), PixelRowsOf(PixelRowsLevel::kScalar));
  const PixelRowsLevel best = PixelRowsBest();
  EXPECT_EQ(PixelRowsForce(PixelRowsLevel::kAvx2), best);
  EXPECT_EQ(PixelRowsActive(), best);
}

}  // namespace
