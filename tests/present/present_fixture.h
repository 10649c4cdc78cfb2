// Shared fixture of the presentation tests: a small headless window with the main window
// core, clean graphics and presentation state, and pages filled with known pixels.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "graphics/page.h"

class PresentTest : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;
  // Recreates the window with another client size.
  void Window(int w, int h);
  // Settings text ("KEY value" lines).
  static void Settings(const std::string& text);
  // Surface pixel as 0x00RRGGBB.
  static uint32_t At(int x, int y);
  // Delivers every waiting message (and the paint) to the main window.
  static int Pump();
  // A 24-bit page whose pixel (x, y) is Pattern(x, y).
  static TPage* PatternPage(int32_t w, int32_t h);
  static uint32_t Pattern(int32_t x, int32_t y);
  static TPage* FlatPage(int32_t w, int32_t h, uint32_t rgb);
  static void Fill(TPage* page, uint32_t rgb);
  static void SetPixel(TPage* page, int32_t x, int32_t y, uint32_t rgb);
};
