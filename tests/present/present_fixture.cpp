/*
 * Runs each presentation test from the same starting state: SetUp resets the layers and opens a 64
 * x 48 window, and TearDown resets presentation and graphics before the window goes. The page
 * builders write through SetPixel. Pattern both fills a page and gives the expected colour, so a
 * test compares At() after Pump() with a computed value.
 */
#include "present_fixture.h"

#include <cstdio>

#include "base/env.h"
#include "base/window.h"
#include "graphics/graphics_state.h"
#include "graphics/present.h"
#include "platform/window.h"
#include "support/test_support.h"

void PresentTest::SetUp() {
  TestResetPlatform();
  EnvReset();
  WindowCoreReset();
  GraphicsStateReset();
  PresentReset();
  Window(64, 48);
  MainWndSet(1);
}

void PresentTest::TearDown() {
  PresentReset();
  GraphicsStateReset();
  PlatformWindowDestroy();
  PlatformQueueClear();
  WindowCoreReset();
  EnvReset();
}

void PresentTest::Window(int w, int h) {
  ASSERT_TRUE(PlatformWindowCreate("present", w, h));
  PlatformQueueClear();
}

void PresentTest::Settings(const std::string& text) {
  FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
  ASSERT_NE(f, nullptr);
  EnvLoadStream(f);
  fclose(f);
}

uint32_t PresentTest::At(int x, int y) {
  return PlatformSurfacePixels()[size_t(y) * PlatformSurfaceWidth() + x];
}

int PresentTest::Pump() { return PumpMessages(); }

uint32_t PresentTest::Pattern(int32_t x, int32_t y) {
  // Red stays between 0x40 and 0x7F, so no pattern pixel can be mistaken for black. Example: (10,
  // 2) gives 0x4C, 22 and 70, which is 0x4C1646.
  uint32_t r = 0x40 + ((x + y) & 63), g = (y * 11) & 255, b = (x * 7) & 255;
  return r << 16 | g << 8 | b;
}

void PresentTest::SetPixel(TPage* page, int32_t x, int32_t y, uint32_t rgb) {
  uint8_t* p = PageRow(page, y) + x * 3;
  // The bytes lie in the order blue, green, red.
  p[0] = rgb & 255;
  p[1] = (rgb >> 8) & 255;
  p[2] = (rgb >> 16) & 255;
}

TPage* PresentTest::PatternPage(int32_t w, int32_t h) {
  TPage* page = PageCreate24(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) SetPixel(page, x, y, Pattern(x, y));
  return page;
}

void PresentTest::Fill(TPage* page, uint32_t rgb) {
  for (int32_t y = 0; y < page->height; ++y)
    for (int32_t x = 0; x < page->width; ++x) SetPixel(page, x, y, rgb);
}

TPage* PresentTest::FlatPage(int32_t w, int32_t h, uint32_t rgb) {
  TPage* page = PageCreate24(w, h);
  Fill(page, rgb);
  return page;
}
