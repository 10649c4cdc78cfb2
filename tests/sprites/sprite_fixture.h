// Fixture of the sprite tests: a small client area (64 x 48 unless a test asks for another),
// a locked front page with its grid, the virtual clock as the animation clock, a record of
// reported errors, and helpers to fill pages and read pixels.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/dirty_grid.h"
#include "graphics/page.h"
#include "graphics/sprite.h"

class SpriteTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Settings text ("KEY value" lines) in place of the client size of SetUp; makes a new front
  // page of the client size.
  void UseSettings(const std::string& lines);
  // Advances the virtual clock.
  void Advance(uint32_t ms);
  uint32_t Now() const;
  bool Reported(const std::string& utf8_part) const;
  void ClearReports();
  size_t ReportCount() const;
  // A 24-bit page filled with one colour (0x00BBGGRR), as a script id.
  static int Solid(int32_t w, int32_t h, uint32_t colour);
  static std::vector<uint8_t> Px(const TPage* p, int32_t x, int32_t y);  // B, G, R
  static std::vector<uint8_t> Bgr(uint32_t colour);
  // A bottom-up BMP of one colour: 24-bit (colour 0x00BBGGRR) or 8-bit (index, grey palette).
  static std::string SolidBmp(int bits, int32_t w, int32_t h, uint32_t value);
  // Cells of a grid as a string of '0'/'1', row by row with '/' between rows.
  static std::string Cells(const TDirtyGrid* g);
  static void ClearCells(TDirtyGrid* g);
  int32_t front_id = 0;
  TPage* front = nullptr;
  std::string dir_;
};
