// Body of the fuzz target for the fourfold reduction read straight from a glyph's monochrome
// rows (the rows a game's font renders to), shared with the test that replays its seeds: the
// reduction must read only the bitmap's own bytes, write only its rows x cols outputs, and give
// what inking the bits (once or as several copies) into a paper image and reducing that gives.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "text/glyph_filter.h"

inline void FuzzGlyphBitsOne(const uint8_t* data, size_t size) {
  if (size < 12) return;
  auto take = [&](size_t i) { return int32_t(data[i]); };
  // Two flags of the third byte: wide (bitmaps, images and output rows over many words, wide
  // row padding) and far (the glyph placed far out along the int32 range, its offsets bringing
  // it back or carrying it past the range, and the output grid far from it).
  const bool wide = take(2) & 0x40, far = take(2) & 0x20;
  const int32_t width = wide ? 1 + take(0) * 11 % 1500 : 1 + take(0) % 160, height = 1 + take(1) % 48;
  const int32_t row_bytes = (width + 7) / 8 + take(2) % 3 + (wide ? take(4) % 17 : 0);
  const bool upside = take(2) & 0x80;
  int32_t left = wide ? take(3) * 5 % 1201 - 600 : take(3) % 41 - 20, top = take(4) % 21 - 10;
  int32_t x = wide ? take(5) * 23 % 7001 - 1000 : take(5) % 121 - 40, y = take(6) % 41 - 20;
  const int32_t src_w = wide ? 1 + take(7) * 29 % 6000 : 1 + take(7) % 200, src_h = 1 + take(8) % 64;
  int32_t x0 = wide ? take(9) * 31 % 7001 - 1500 : take(9) % 101 - 30;
  const int32_t rows = take(10) % 24, cols = wide ? take(11) * 7 % 1400 : take(11) % 72;
  if (far) {
    const int32_t b = (int32_t(1) << 30) + (take(6) << 22), sign = take(8) & 0x80 ? -1 : 1;
    x += sign * b, left -= sign * b, y += sign * b, top -= sign * b;
    if (take(10) & 0x80) x0 -= b;
    if (take(10) & 0x40) left = -left, top = -top;  // offsets adding to the place: beyond int32
  }
  std::vector<uint8_t> store(size_t(row_bytes) * size_t(height));
  for (size_t i = 0; i < store.size(); i++) store[i] = size > 12 ? data[12 + i % (size - 12)] : 0;
  PlatformGlyphBits g{};
  g.width = width;
  g.height = height;
  g.pitch = upside ? -row_bytes : row_bytes;
  g.rows = upside ? store.data() + size_t(row_bytes) * size_t(height - 1) : store.data();
  g.left = left;
  g.top = top;
  // One to four copies (the top bits of the second byte): the heavy face's four a pixel apart
  // around the place, or, with the low bit of the fourth byte, copies far apart.
  const int copies = 1 + (take(1) >> 6);
  const bool spread = take(3) & 1;
  PlatformGlyphSpot at[4];
  for (int k = 0; k < copies; k++) {
    const int32_t dx = copies == 1 ? 0 : spread ? (k * take(5)) % 97 - 48 : (k & 1 ? -1 : 1);
    const int32_t dy = copies == 1 ? 0 : spread ? (k * take(6)) % 29 - 14 : (k & 2 ? -1 : 1);
    at[k] = PlatformGlyphSpot{int32_t(int64_t(x) + dx), int32_t(int64_t(y) + dy)};
  }
  // The reference: the bits inked into a paper image at each copy, then reduced.
  std::vector<uint8_t> img(size_t(src_w) * size_t(src_h), 255);
  for (int k = 0; k < copies; k++)
    for (int32_t r = 0; r < height; r++)
      for (int32_t c = 0; c < width; c++) {
        const int64_t px = int64_t(at[k].x) + left + c, py = int64_t(at[k].y) + top + r;
        if (px < 0 || px >= src_w || py < 0 || py >= src_h) continue;
        if (g.rows[int64_t(r) * g.pitch + (c >> 3)] & (0x80 >> (c & 7)))
          img[size_t(py) * size_t(src_w) + size_t(px)] = 0;
      }
  // Outputs with a guard column either side that must stay untouched.
  const int32_t stride = cols + 2;
  std::vector<uint8_t> want(size_t(stride) * size_t(rows > 0 ? rows : 1), 7), got(want);
  if (rows > 0 && cols > 0) TextReduce4x(img.data(), src_w, src_w, src_h, x0, rows, cols, want.data() + 1, stride);
  if (copies == 1) TextReduce4xBits(&g, x, y, src_w, src_h, x0, rows, cols, got.data() + 1, stride);
  else TextReduce4xBits(&g, at, copies, src_w, src_h, x0, rows, cols, got.data() + 1, stride);
  if (got != want) __builtin_trap();
}
