// A repaint of the window by the presentation on the headless surface: a 640 x 480 front page
// shown at 1500 per mille in a 960 x 720 window, once with every cell dirty (rescale of the 12
// cells into the intermediate page, then the 1:1 copy into the 32-bit client surface) and once
// with a single cell dirty. Beside it pixman does the whole-window work in the same run: a
// bilinear-filtered scale of the same 24-bit picture straight into a 32-bit surface.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "graphics/graphics_state.h"
#include "graphics/present.h"
#include "headless_main.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "platform/winmsg.h"

#if __has_include(<pixman.h>)
#include <pixman.h>
#define ZOLVAK_HAVE_PIXMAN 1
#endif

namespace {

constexpr int kPageW = 640, kPageH = 480, kScale = 1500;
constexpr int kWinW = kPageW * kScale / 1000, kWinH = kPageH * kScale / 1000;

void Noise(uint8_t* bytes, int stride, int w, int h) {
  std::mt19937 rng(1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * 3; ++x)
      bytes[size_t(y) * stride + x] = uint8_t((x * 7 + y * 3) ^ (rng() & 15));
}

void SetRate(benchmark::State& state, double pixels) {
  state.counters["MP/s"] =
      benchmark::Counter(pixels * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void BM_PresentRepaint(benchmark::State& state, bool whole) {
  PlatformWindowCreate("bench", kWinW, kWinH);
  TPage* page = PageCreate24(kPageW, kPageH);
  Noise(page->pixels, page->stride, kPageW, kPageH);
  PresentSetFrontPage(page);
  PresentSetScale(kPageW, kPageH, kScale, kScale);
  TRect cell{0, 0, kPageW / 4, kPageH / 3};
  for (auto _ : state) {
    PresentInvalidate(whole ? nullptr : &cell);
    PresentPaintHook(1, WM_PAINT, 0, 0);
    benchmark::DoNotOptimize(PlatformSurfacePixels());
  }
  PresentReset();
  GraphicsStateReset();
  SetRate(state, whole ? double(kWinW) * kWinH : double(kWinW) * kWinH / 12);
}

#if ZOLVAK_HAVE_PIXMAN
void BM_PixmanWholeWindow(benchmark::State& state) {
  int stride = (kPageW * 3 + 3) / 4 * 4;
  std::vector<uint8_t> src(size_t(stride) * kPageH);
  Noise(src.data(), stride, kPageW, kPageH);
  std::vector<uint32_t> dst(size_t(kWinW) * kWinH);
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_r8g8b8, kPageW, kPageH,
                                               reinterpret_cast<uint32_t*>(src.data()), stride);
  pixman_image_t* d =
      pixman_image_create_bits(PIXMAN_x8r8g8b8, kWinW, kWinH, dst.data(), kWinW * 4);
  pixman_transform_t t;
  pixman_transform_init_scale(&t, pixman_double_to_fixed(1000.0 / kScale),
                              pixman_double_to_fixed(1000.0 / kScale));
  pixman_image_set_transform(s, &t);
  pixman_image_set_filter(s, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  pixman_image_set_repeat(s, PIXMAN_REPEAT_PAD);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, kWinW, kWinH);
    benchmark::DoNotOptimize(dst.data());
  }
  pixman_image_unref(s);
  pixman_image_unref(d);
  SetRate(state, double(kWinW) * kWinH);
}
BENCHMARK(BM_PixmanWholeWindow)->UseRealTime()->Unit(benchmark::kMillisecond);
#endif

BENCHMARK_CAPTURE(BM_PresentRepaint, whole_window, true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PresentRepaint, one_cell, false)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return BenchHeadlessMain(argc, argv); }
