// Frame composition of a 1280 x 720 screen: an opaque background, two characters with alpha
// pages and a message window with an alpha page, every cell redrawn each frame (frames per
// second and megapixels drawn per second); a 1920 x 1080 screen with a background, three
// characters and a message window, all with alpha pages but the background; and one
// full-screen sprite per kernel choice
// (copy, blend, alpha, additive, multiply). Beside them pixman composes the same scene and
// the same single operations with pixman_image_composite on a8r8g8b8 sources over an
// x8r8g8b8 screen.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/env.h"
#include "graphics/dirty_grid.h"
#include "graphics/graphics_state.h"
#include "graphics/page.h"
#include "graphics/sprite.h"
#include "graphics/page_marks.h"

namespace {

constexpr int kW = 1280, kH = 720;

// A layer's place on the screen in pixels. w and h are also the size of the page or pixman image
// made for it, so layers are drawn 1:1 and no scaling enters the figures.
struct TBox {
  int x, y, w, h;
};
// The scene: background, two characters, the message window.
constexpr TBox kScene[] = {
    {0, 0, kW, kH}, {100, 40, 500, 680}, {680, 40, 500, 680}, {40, 480, 1200, 220}};

constexpr int kW2 = 1920, kH2 = 1080;
// Entry 0 must stay the opaque background: both 1080 benchmarks give an alpha channel to the
// entries with i != 0, and PixmanScene takes its screen size from entry 0 and draws in index
// order.
constexpr TBox kScene1080[] = {{0, 0, kW2, kH2},         {80, 60, 600, 1020}, {660, 40, 600, 1040},
                               {1240, 60, 600, 1020}, {60, 740, 1800, 320}};

// Adds up the areas of the boxes, so a pixel covered by two layers counts twice. For kScene that
// is 921,600 + 340,000 + 340,000 + 264,000 = 1,865,600, about 1.87 Mpx a frame.
template <size_t N>
int64_t PixelsOf(const TBox (&scene)[N]) {
  int64_t n = 0;
  for (const TBox& b : scene) n += int64_t(b.w) * b.h;
  return n;
}
int64_t ScenePixels() { return PixelsOf(kScene); }

// x runs over the bytes of the whole stride, so row padding is filled as well; sums above 255 wrap
// in the cast.
void Pattern(TPage* p, uint8_t seed) {
  for (int y = 0; y < p->height; y++)
    for (int x = 0; x < p->stride; x++) PageRow(p, y)[x] = uint8_t(x * 7 + y * 3 + seed);
}

// A soft-edged alpha page: clear at the borders, opaque inside, a ramp between.
void AlphaRamp(TPage* a) {
  for (int y = 0; y < a->height; y++)
    for (int x = 0; x < a->width; x++) {
      // e is the distance in pixels to the nearest edge. The page holds transparency, not opacity:
      // e = 0 gives 255 (clear), e = 10 gives 215, e = 63 gives 3, and from 64 inwards it is 0
      // (opaque).
      int e = std::min(std::min(x, a->width - 1 - x), std::min(y, a->height - 1 - y));
      PageRow(a, y)[x] = uint8_t(e >= 64 ? 0 : 255 - e * 4);
    }
}

// Starts an engine benchmark from reset state, with the screen size passed in as settings text.
// The front page gets the same w x h and is registered before the dirty grid is created.
void Setup(int w = kW, int h = kH) {
  EnvReset();
  std::string text =
      "CLIENT_WIDTH " + std::to_string(w) + "\nCLIENT_HEIGHT " + std::to_string(h) + "\n[EOF]\n";
  // The stream reads straight from the buffer of text, so text has to stay alive and unchanged
  // until fclose.
  FILE* f = fmemopen(text.data(), text.size(), "r");
  EnvLoadStream(f);
  fclose(f);
  GraphicsStateReset();
  TPage* front = PageCreate24(w, h, 1);
  PresentSetFrontPage(front);
  DirtyGridCreateScreen(1);
}

// Returns the sprite number, through which BM_Compose_Kernel_Engine reaches the sprite's page and
// changes how it is drawn.
int SpriteOf(const TBox& b, uint8_t seed, bool alpha) {
  TPage* p = PageCreate24(b.w, b.h);
  Pattern(p, seed);
  if (alpha) {
    PageSetAlpha(p, PageCreate8(b.w, b.h));
    p->owns_alpha = 1;
    AlphaRamp(p->alpha);
  }
  int s = sprite_create(PageHandle(p));
  sprite_move(s, b.x, b.y);
  return s;
}

void ComposeLoop(benchmark::State& state, int64_t pixels_per_frame) {
  TPage* front = PresentFrontPage();
  // One frame is composed before timing starts, so the work of the very first frame stays out of
  // the figures.
  FrameCompose();
  for (auto _ : state) {
    // The whole screen is marked dirty again before each frame; without this, later iterations
    // would not measure a full redraw.
    PageMarkDirty(front, TRect{0, 0, front->width, front->height});
    FrameCompose();
  }
  // A rate of this kind is multiplied by the iteration count and divided by the elapsed time, so 1
  // yields frames per second and one frame's megapixels yield megapixels per second.
  state.counters["fps"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["Mpx"] = benchmark::Counter(double(pixels_per_frame) / 1e6,
                                             benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Compose_Scene_Engine(benchmark::State& state) {
  Setup();
  SpriteOf(kScene[0], 1, false);
  SpriteOf(kScene[1], 2, true);
  SpriteOf(kScene[2], 3, true);
  SpriteOf(kScene[3], 4, true);
  ComposeLoop(state, ScenePixels());
  GraphicsStateReset();
}

void BM_Compose_Scene1080_Engine(benchmark::State& state) {
  Setup(kW2, kH2);
  for (size_t i = 0; i < std::size(kScene1080); i++)
    SpriteOf(kScene1080[i], uint8_t(i + 1), i != 0);
  ComposeLoop(state, PixelsOf(kScene1080));
  GraphicsStateReset();
}

// One full-screen sprite over an opaque background, drawn with the kernel its settings pick.
enum Kernel { kCopy, kBlend, kAlpha, kAdd, kMul };

void BM_Compose_Kernel_Engine(benchmark::State& state) {
  Setup();
  // The argument, 0 to 4, is cast straight to Kernel and also indexes kNames, so the enum, both
  // kNames arrays and both DenseRange calls have to change together.
  const Kernel k = Kernel(state.range(0));
  SpriteOf(kScene[0], 1, false);
  int s = SpriteOf(kScene[0], 5, k == kAlpha);
  TPage* p = PageFromHandle(ps_sprite_get_page(s));
  // Copy needs no setting, and alpha already got its page from SpriteOf. Blend is set on the
  // sprite, while add and multiply are set on its page.
  if (k == kBlend) sprite_alfa_set(s, 100);
  if (k == kAdd) p->draw_mode = 1;
  if (k == kMul) p->draw_mode = 3;
  static const char* kNames[] = {"copy", "blend", "alpha", "add", "mul"};
  state.SetLabel(kNames[k]);
  ComposeLoop(state, int64_t(kW) * kH * 2);
  GraphicsStateReset();
}

// ---- pixman

struct PixImage {
  // img works directly on this memory, so the vector must not be resized while img exists. The
  // destructor body releases img before the vector itself is destroyed.
  std::vector<uint32_t> bits;
  pixman_image_t* img = nullptr;
  PixImage(int w, int h, pixman_format_code_t format, uint8_t seed, bool alpha)
      : bits(size_t(w) * h) {
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        uint32_t v = 0;
        for (int c = 0; c < 3; c++)
          v |= uint32_t(uint8_t(x * 21 + c * 7 + y * 3 + seed)) << (8 * c);
        uint32_t a = 255;
        if (alpha) {
          // Alpha is opacity here, the reverse of AlphaRamp: e = 10 gives 40 where the engine's
          // page holds 215, so both draw the same soft edge. A channel of 200 then premultiplies
          // to 200 * 40 / 255 = 31.
          int e = std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y));
          a = e >= 64 ? 255 : uint32_t(e * 4);
          // Premultiplied, as pixman wants.
          uint32_t r = (v >> 16 & 255) * a / 255, g = (v >> 8 & 255) * a / 255,
                   b = (v & 255) * a / 255;
          v = r << 16 | g << 8 | b;
        }
        bits[size_t(y) * w + x] = v | a << 24;
      }
    img = pixman_image_create_bits(format, w, h, bits.data(), w * 4);
  }
  ~PixImage() { pixman_image_unref(img); }
};

template <size_t N>
void PixmanScene(benchmark::State& state, const TBox (&scene)[N]) {
  PixImage screen(scene[0].w, scene[0].h, PIXMAN_x8r8g8b8, 0, false);
  // Held by pointer, so growth of the vector moves only the pointers and never a PixImage, whose
  // destructor releases its img.
  std::vector<std::unique_ptr<PixImage>> layers;
  for (size_t i = 0; i < N; i++)
    layers.push_back(std::make_unique<PixImage>(scene[i].w, scene[i].h, PIXMAN_a8r8g8b8,
                                                uint8_t(i + 1), i != 0));
  for (auto _ : state) {
    for (size_t i = 0; i < N; i++) {
      const TBox& b = scene[i];
      // SRC overwrites the screen with the background, which also wipes the previous frame; OVER
      // blends the other layers by their premultiplied alpha.
      pixman_image_composite32(i == 0 ? PIXMAN_OP_SRC : PIXMAN_OP_OVER, layers[i]->img, nullptr,
                               screen.img, 0, 0, 0, 0, b.x, b.y, b.w, b.h);
    }
    benchmark::DoNotOptimize(screen.bits.data());
  }
  state.counters["fps"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["Mpx"] = benchmark::Counter(double(PixelsOf(scene)) / 1e6,
                                             benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Compose_Scene_Pixman(benchmark::State& state) { PixmanScene(state, kScene); }
void BM_Compose_Scene1080_Pixman(benchmark::State& state) { PixmanScene(state, kScene1080); }

void BM_Compose_Kernel_Pixman(benchmark::State& state) {
  const Kernel k = Kernel(state.range(0));
  PixImage screen(kW, kH, PIXMAN_x8r8g8b8, 0, false);
  PixImage bg(kW, kH, PIXMAN_a8r8g8b8, 1, false);
  PixImage top(kW, kH, PIXMAN_a8r8g8b8, 5, k == kAlpha);
  pixman_color_t grey = {0x9C00, 0x9C00, 0x9C00, 0x9C00};  // about 156 / 255 of the source
  // Only blend uses a mask. It scales the opaque top image to a constant alpha, so the OVER chosen
  // below mixes it with the background; 0x9C is 156, which is 256 minus the 100 given to
  // sprite_alfa_set.
  pixman_image_t* mask = k == kBlend ? pixman_image_create_solid_fill(&grey) : nullptr;
  pixman_op_t op = k == kAdd ? PIXMAN_OP_ADD : k == kMul ? PIXMAN_OP_MULTIPLY : PIXMAN_OP_OVER;
  if (k == kCopy) op = PIXMAN_OP_SRC;
  static const char* kNames[] = {"copy", "blend", "alpha", "add", "mul"};
  state.SetLabel(kNames[k]);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, bg.img, nullptr, screen.img, 0, 0, 0, 0, 0, 0, kW, kH);
    pixman_image_composite32(op, top.img, mask, screen.img, 0, 0, 0, 0, 0, 0, kW, kH);
    benchmark::DoNotOptimize(screen.bits.data());
  }
  if (mask) pixman_image_unref(mask);
  state.counters["fps"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["Mpx"] =
      benchmark::Counter(double(kW) * kH * 2 / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(BM_Compose_Scene_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compose_Scene_Pixman)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compose_Scene1080_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compose_Scene1080_Pixman)->Unit(benchmark::kMillisecond);
// DenseRange includes both ends, so this makes five runs, one for each Kernel value.
BENCHMARK(BM_Compose_Kernel_Engine)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compose_Kernel_Pixman)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
