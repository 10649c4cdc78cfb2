// The bilinear scaler enlarging a 640 x 480 picture to 1920 x 1440 (the presentation's
// heaviest repaint), in megapixels written per second, on 1, 2, 4 and 8 worker bands. Beside
// each figure pixman does the same work in the same run: a bilinear-filtered scale transform
// (PIXMAN_OP_SRC) over the same row bands on the same worker threads, once on the same 24-bit
// B, G, R layout and once on its preferred 32-bit layout.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "graphics/scaler.h"
#include "graphics/scaler_pool.h"

#if __has_include(<pixman.h>)
#include <pixman.h>
#define ZOLVAK_HAVE_PIXMAN 1
#endif

namespace {

constexpr int kSrcW = 640, kSrcH = 480, kDstW = 1920, kDstH = 1440;

struct Picture {
  std::vector<uint8_t> bytes;
  TPixelView view;
  Picture(int w, int h, int bytes_per_pixel) {
    view.width = w;
    view.height = h;
    // The view says 24 bits whatever bytes_per_pixel is, so only 3-byte pictures go to
    // HQGrpModifyCopy; the pixman runs take just the bytes and the stride.
    view.bpp = 24;
    // Rows are padded to a multiple of 4 bytes, which pixman demands of a stride: 5 pixels of 3
    // bytes make 15, giving 16, while 640 x 3 = 1920 stays.
    view.stride = (w * bytes_per_pixel + 3) / 4 * 4;
    bytes.resize(size_t(view.stride) * h);
    // Set after the resize, as it points into bytes; a copied Picture would still point at the
    // first one's pixels.
    view.bits = bytes.data();
  }
};

Picture& Source24() {
  static Picture p = [] {
    Picture q(kSrcW, kSrcH, 3);
    // The fixed seed gives the same picture in each run. x counts bytes, and the noise changes
    // just the low four bits: at x = 10, y = 2 the ramp's 76 becomes a value from 64 to 79.
    std::mt19937 rng(1);
    for (int y = 0; y < kSrcH; ++y)
      for (int x = 0; x < q.view.stride; ++x)
        q.bytes[size_t(y) * q.view.stride + x] = uint8_t((x * 7 + y * 3) ^ (rng() & 15));
    return q;
  }();
  return p;
}

void SetRate(benchmark::State& state) {
  state.counters["MP/s"] = benchmark::Counter(
      double(kDstW) * kDstH * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void BM_HQGrpModifyCopy(benchmark::State& state, int bands) {
  Picture dst(kDstW, kDstH, 3);
  ScalerForceBands(bands);
  for (auto _ : state) {
    HQGrpModifyCopy(Source24().view, {0, 0, kSrcW, kSrcH}, dst.view, {0, 0, kDstW, kDstH}, 3.0,
                    3.0);
    benchmark::DoNotOptimize(dst.bytes.data());
  }
  ScalerForceBands(0);
  SetRate(state);
}

#if ZOLVAK_HAVE_PIXMAN
struct PixmanJob {
  pixman_image_t* src = nullptr;
  pixman_image_t* dst = nullptr;
};
// A band function receives only an index and a row range, so the images reach the workers through
// this global, which must be set before the bands start.
PixmanJob g_pixman;

void PixmanBand(int, int64_t first, int64_t end) {
  // Source coordinates are given in destination space, before the transform, so the band's first
  // row serves for both images: band 1 of 4 passes 360 and reads from about source row 120.
  pixman_image_composite32(PIXMAN_OP_SRC, g_pixman.src, nullptr, g_pixman.dst, 0, int32_t(first), 0,
                           0, 0, int32_t(first), kDstW, int32_t(end - first));
}

void BM_Pixman(benchmark::State& state, int bands, pixman_format_code_t format) {
  const int bpp = PIXMAN_FORMAT_BPP(format) / 8;
  Picture src(kSrcW, kSrcH, bpp), dst(kDstW, kDstH, bpp);
  const Picture& from = Source24();
  // On the 32-bit layout the fourth byte of each pixel stays 0, which the x8 format ignores.
  for (int y = 0; y < kSrcH; ++y)
    for (int x = 0; x < kSrcW; ++x)
      std::memcpy(&src.bytes[size_t(y) * src.view.stride + x * bpp],
                  &from.bytes[size_t(y) * from.view.stride + x * 3], 3);
  g_pixman.src = pixman_image_create_bits(
      format, kSrcW, kSrcH, reinterpret_cast<uint32_t*>(src.bytes.data()), src.view.stride);
  g_pixman.dst = pixman_image_create_bits(
      format, kDstW, kDstH, reinterpret_cast<uint32_t*>(dst.bytes.data()), dst.view.stride);
  pixman_transform_t transform;
  // The transform maps destination to source, hence 640 / 1920 and not 3; in 16.16 fixed point
  // that is 21845.
  pixman_transform_init_scale(&transform, pixman_double_to_fixed(double(kSrcW) / kDstW),
                              pixman_double_to_fixed(double(kSrcH) / kDstH));
  pixman_image_set_transform(g_pixman.src, &transform);
  pixman_image_set_filter(g_pixman.src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  // The last column's centre maps to 639.83, past the last source centre at 639.5, so the filter
  // needs a pixel outside the picture; padding repeats the edge there instead of blending in
  // transparent black.
  pixman_image_set_repeat(g_pixman.src, PIXMAN_REPEAT_PAD);
  int64_t first[kScalerMaxBands], end[kScalerMaxBands];
  for (int i = 0; i < bands; ++i) {
    first[i] = int64_t(i) * (kDstH / bands);
    end[i] = i == bands - 1 ? kDstH : first[i] + kDstH / bands;
  }
  for (auto _ : state) {
    if (bands == 1)
      PixmanBand(0, 0, kDstH);
    else
      ScalerPoolRun(bands, first, end, PixmanBand);
    benchmark::DoNotOptimize(dst.bytes.data());
  }
  pixman_image_unref(g_pixman.src);
  pixman_image_unref(g_pixman.dst);
  g_pixman = PixmanJob{};
  SetRate(state);
}
#endif

int RegisterAll() {
  for (int bands : {1, 2, 4, 8}) {
    const std::string n = std::to_string(bands);
    // Real time is needed because the calling thread's CPU time leaves out what the worker threads
    // do.
    benchmark::RegisterBenchmark(("HQGrpModifyCopy_24bit/workers:" + n).c_str(), BM_HQGrpModifyCopy,
                                 bands)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
#if ZOLVAK_HAVE_PIXMAN
    benchmark::RegisterBenchmark(("pixman_r8g8b8/workers:" + n).c_str(), BM_Pixman, bands,
                                 PIXMAN_r8g8b8)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("pixman_x8r8g8b8/workers:" + n).c_str(), BM_Pixman, bands,
                                 PIXMAN_x8r8g8b8)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
#endif
  }
  return 0;
}
const int g_registered = RegisterAll();

}  // namespace

BENCHMARK_MAIN();
