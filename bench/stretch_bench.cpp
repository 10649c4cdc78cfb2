// The stretch copy (nearest neighbour) enlarging a 640 x 480 picture to 1280 x 960 and reducing
// it to 320 x 240, and the mosaic over 640 x 480 in blocks of 8, in megapixels written per
// second. Beside each figure pixman does a scaled composite with the nearest filter
// (PIXMAN_OP_SRC) of the same sizes in the same run, on the same 24-bit B, G, R layout and on
// its preferred 32-bit layout.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "graphics/page.h"
#include "graphics/stretch.h"

#if __has_include(<pixman.h>)
#include <pixman.h>
#define ZOLVAK_HAVE_PIXMAN 1
#endif

namespace {

constexpr int kSrcW = 640, kSrcH = 480;

TPage* Source() {
  static TPage* p = [] {
    TPage* q = PageCreate24(kSrcW, kSrcH);
    std::mt19937 rng(1);
    for (int y = 0; y < kSrcH; ++y)
      for (int x = 0; x < q->stride; ++x) PageRow(q, y)[x] = uint8_t((x * 7 + y * 3) ^ (rng() & 15));
    return q;
  }();
  return p;
}

// The rate counts destination pixels, so one enlargement to 1280 x 960 adds 1.2288 megapixels and
// one reduction to 320 x 240 only 0.0768, though both read the same source.
void SetRate(benchmark::State& state, int w, int h) {
  state.counters["MP/s"] =
      benchmark::Counter(double(w) * h * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void BM_GrpModCopy(benchmark::State& state, int w, int h) {
  // The destination is made once, outside the timed loop, and overwritten by each pass, so
  // allocation does not enter the figure.
  TPage* dst = PageCreate24(w, h);
  for (auto _ : state) {
    GrpModCopy(Source(), {0, 0, kSrcW, kSrcH}, dst, {0, 0, w, h});
    benchmark::DoNotOptimize(dst->pixels);
  }
  PageFree(dst, 1);
  SetRate(state, w, h);
}

void BM_Mosaic(benchmark::State& state) {
  TPage* dst = PageCreate24(kSrcW, kSrcH);
  for (auto _ : state) {
    // Source and destination have the same size here; blocks of 8 divide 640 x 480 into 80 x 60 =
    // 4800 of them.
    GrpMosaic(Source(), 0, 0, kSrcW, kSrcH, dst, 0, 0, 8);
    benchmark::DoNotOptimize(dst->pixels);
  }
  PageFree(dst, 1);
  SetRate(state, kSrcW, kSrcH);
}

#if ZOLVAK_HAVE_PIXMAN
void BM_PixmanNearest(benchmark::State& state, int w, int h, pixman_format_code_t format) {
  const int bpp = PIXMAN_FORMAT_BPP(format) / 8;
  // Both strides are rounded up to the multiple of 4 bytes that pixman requires. The widths used
  // here need no padding: 320 x 3 = 960 and 1280 x 3 = 3840.
  const int src_stride = (kSrcW * bpp + 3) / 4 * 4, dst_stride = (w * bpp + 3) / 4 * 4;
  std::vector<uint8_t> src(size_t(src_stride) * kSrcH), dst(size_t(dst_stride) * h);
  for (int y = 0; y < kSrcH; ++y)
    for (int x = 0; x < kSrcW; ++x)
      std::memcpy(&src[size_t(y) * src_stride + x * bpp], PageRow(Source(), y) + x * 3, 3);
  // pixman draws straight from and into these vectors without taking ownership, so they must
  // outlive both images.
  pixman_image_t* s = pixman_image_create_bits(format, kSrcW, kSrcH, reinterpret_cast<uint32_t*>(src.data()),
                                               src_stride);
  pixman_image_t* d = pixman_image_create_bits(format, w, h, reinterpret_cast<uint32_t*>(dst.data()), dst_stride);
  pixman_transform_t transform;
  // The scale runs from destination to source: enlarging to 1280 gives 0.5, reducing to 320 gives
  // 2. For the 640 x 480 size it is 1, so the figure beside the mosaic is that of an unscaled
  // composite.
  pixman_transform_init_scale(&transform, pixman_double_to_fixed(double(kSrcW) / w),
                              pixman_double_to_fixed(double(kSrcH) / h));
  pixman_image_set_transform(s, &transform);
  // No repeat mode is set, since nearest sampling at pixel centres stays inside the source: the
  // last of 1280 columns maps to 1279.5 x 0.5 = 639.75, still in column 639.
  pixman_image_set_filter(s, PIXMAN_FILTER_NEAREST, nullptr, 0);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, w, h);
    benchmark::DoNotOptimize(dst.data());
  }
  pixman_image_unref(s);
  pixman_image_unref(d);
  SetRate(state, w, h);
}
#endif

int RegisterAll() {
  struct Size {
    const char* name;
    int w, h;
  };
  for (Size s : {Size{"enlarge_1280x960", 1280, 960}, Size{"reduce_320x240", 320, 240},
                 Size{"mosaic_640x480", 640, 480}}) {
    std::string n = s.name;
    // rfind with position 0 can match only at the start, so this is a prefix test. It picks the
    // mosaic, which takes no size arguments; the pixman pair below is registered for each of the
    // three sizes.
    if (n.rfind("mosaic", 0) == 0)
      benchmark::RegisterBenchmark(("make_mosaic_block8/" + n).c_str(), BM_Mosaic)->Unit(benchmark::kMicrosecond);
    else
      benchmark::RegisterBenchmark(("GrpModCopy_24bit/" + n).c_str(), BM_GrpModCopy, s.w, s.h)
          ->Unit(benchmark::kMicrosecond);
#if ZOLVAK_HAVE_PIXMAN
    benchmark::RegisterBenchmark(("pixman_nearest_r8g8b8/" + n).c_str(), BM_PixmanNearest, s.w, s.h,
                                 PIXMAN_r8g8b8)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("pixman_nearest_x8r8g8b8/" + n).c_str(), BM_PixmanNearest, s.w, s.h,
                                 PIXMAN_x8r8g8b8)
        ->Unit(benchmark::kMicrosecond);
#endif
  }
  return 0;
}
// Initialising this constant runs the registration before main, so the benchmarks are known by the
// time BENCHMARK_MAIN runs them.
const int g_registered = RegisterAll();

}  // namespace

BENCHMARK_MAIN();
