// Blend, alpha and fill kernels over a 1280 x 720 rectangle in megapixels per second, beside
// pixman doing the nearest work on its own 32-bit formats: a constant-alpha OVER for the
// blend, a per-pixel-alpha OVER for the alpha copy, ADD for the additive copy, MULTIPLY for
// the multiply copy and pixman_fill for the fill.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <vector>

#include "graphics/page.h"
#include "graphics/pixel_ops.h"

namespace {

constexpr int kW = 1280, kH = 720;
// Used as both source and destination rectangle, so the kernels run 1:1 over whole pages.
const TRect kRect{0, 0, kW, kH};

void Rate(benchmark::State& state) {
  state.counters["Mpx"] =
      benchmark::Counter(double(kW) * kH / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void Fill(TPage* p, uint8_t seed) {
  for (int y = 0; y < p->height; y++)
    for (int x = 0; x < p->stride; x++) PageRow(p, y)[x] = uint8_t(x * 7 + y * 3 + seed);
}

// A kernel between two 24-bit pages with transparency t.
void TwoPages(benchmark::State& state, void (*op)(const TPage*, TRect, TPage*, TRect, int),
              int t) {
  // The two pages get different seeds so that their contents differ. The destination is not
  // refilled between iterations, so each pass works on the result of the one before; pages are
  // made and freed outside the timing.
  TPage* s = PageCreate24(kW, kH);
  TPage* d = PageCreate24(kW, kH);
  Fill(s, 1);
  Fill(d, 2);
  for (auto _ : state) op(s, kRect, d, kRect, t);
  Rate(state);
  PageFree(s, 1);
  PageFree(d, 1);
}

void BM_BlendCopy_Engine(benchmark::State& state) { TwoPages(state, GrpBlendCopy, 100); }

void BM_AlphaCopy_Engine(benchmark::State& state) {
  TPage* s = PageCreate24(kW, kH);
  TPage* d = PageCreate24(kW, kH);
  TPage* a = PageCreate8(kW, kH);
  Fill(s, 1);
  Fill(d, 2);
  // 7 is odd, so any 256 neighbouring bytes of a row hold each value from 0 to 255 once, and the
  // kernel meets the full range of alpha values.
  Fill(a, 3);
  PageSetAlpha(s, a);
  for (auto _ : state) GrpAlphaCopy(s, kRect, d, kRect, 0);
  Rate(state);
  PageFreeAll();
}

// The additive (draw mode 1) and multiply (draw mode 3) copies of the compositor.
void BM_AddCopy_Engine(benchmark::State& state) { TwoPages(state, GrpAddCopy, 0); }
void BM_MulCopy_Engine(benchmark::State& state) { TwoPages(state, GrpMulBlendCopy, 0); }

void BM_Fill_Engine(benchmark::State& state) {
  TPage* d = PageCreate24(kW, kH);
  for (auto _ : state) PageFillRect(d, kRect, 0x00336699);
  Rate(state);
  PageFree(d, 1);
}

// Owns the pixel memory of both images. pixman works directly on the vectors, so they must keep
// their size while the images exist; the destructor body releases the images before the vectors
// go.
struct PixmanPair {
  std::vector<uint32_t> sbits, dbits;
  pixman_image_t* src;
  pixman_image_t* dst;
  explicit PixmanPair(pixman_format_code_t src_format) : sbits(size_t(kW) * kH), dbits(size_t(kW) * kH) {
    // Multiplying the index by a large odd constant, cut to 32 bits, scatters the values over all
    // four bytes. With an a8r8g8b8 source the alpha therefore varies from pixel to pixel.
    for (size_t i = 0; i < sbits.size(); i++) sbits[i] = uint32_t(i * 2654435761u);
    for (size_t i = 0; i < dbits.size(); i++) dbits[i] = uint32_t(i * 40503u) | 0xFF000000u;
    src = pixman_image_create_bits(src_format, kW, kH, sbits.data(), kW * 4);
    dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, dbits.data(), kW * 4);
  }
  ~PixmanPair() {
    pixman_image_unref(src);
    pixman_image_unref(dst);
  }
};

void BM_BlendCopy_Pixman(benchmark::State& state) {
  PixmanPair p(PIXMAN_x8r8g8b8);
  // Only the alpha of this mask is used, so its colour can stay 0. A factor of 257 widens 8 bits
  // to 16, as 255 * 257 = 65535, so the mask weighs the source by 156 / 255; 156 is 256 minus the
  // engine's 100.
  pixman_color_t c{0, 0, 0, uint16_t(156 * 257)};
  pixman_image_t* mask = pixman_image_create_solid_fill(&c);
  for (auto _ : state)
    pixman_image_composite32(PIXMAN_OP_OVER, p.src, mask, p.dst, 0, 0, 0, 0, 0, 0, kW, kH);
  Rate(state);
  pixman_image_unref(mask);
}

void BM_AlphaCopy_Pixman(benchmark::State& state) {
  PixmanPair p(PIXMAN_a8r8g8b8);
  for (auto _ : state)
    pixman_image_composite32(PIXMAN_OP_OVER, p.src, nullptr, p.dst, 0, 0, 0, 0, 0, 0, kW, kH);
  Rate(state);
}

void PixmanOp(benchmark::State& state, pixman_op_t op) {
  // An x8r8g8b8 source has no alpha and counts as opaque, so the operator acts at full strength.
  PixmanPair p(PIXMAN_x8r8g8b8);
  for (auto _ : state)
    pixman_image_composite32(op, p.src, nullptr, p.dst, 0, 0, 0, 0, 0, 0, kW, kH);
  Rate(state);
}
void BM_AddCopy_Pixman(benchmark::State& state) { PixmanOp(state, PIXMAN_OP_ADD); }
void BM_MulCopy_Pixman(benchmark::State& state) { PixmanOp(state, PIXMAN_OP_MULTIPLY); }

void BM_Fill_Pixman(benchmark::State& state) {
  std::vector<uint32_t> bits(size_t(kW) * kH);
  // pixman_fill takes its stride in 32-bit words, hence kW and not kW * 4 as in the image
  // constructors. The colour is the one of BM_Fill_Engine with the top byte set.
  for (auto _ : state) pixman_fill(bits.data(), kW, 32, 0, 0, kW, kH, 0xFF336699u);
  Rate(state);
}

}  // namespace

// Benchmarks run in the order of registration, so each engine kernel is reported right beside its
// pixman counterpart.
BENCHMARK(BM_BlendCopy_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlendCopy_Pixman)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AlphaCopy_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AlphaCopy_Pixman)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddCopy_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddCopy_Pixman)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MulCopy_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MulCopy_Pixman)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fill_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fill_Pixman)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
