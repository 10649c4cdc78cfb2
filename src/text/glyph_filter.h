// The reduction of a glyph drawn at four times its size: each output pixel is the sum of a
// 4 x 4 block with its four inner pixels counted twice, divided by 20 (truncated), so a block
// of full ink gives 0 and a block of paper 255. The text renderer and the pre-built glyph
// caches reduce straight from a glyph's monochrome rows (TextReduce4xBits); TextReduce4x, on
// an 8-bit image, is the formula written out, which that reduction is checked against.
#pragma once
#include <cstdint>

#include "platform/font.h"

// Reduces rows x cols output pixels from the fourfold image src (src_w x src_h pixels,
// src_stride bytes a row) into dst: output (r, j) reads the block at rows 4r ... 4r + 3 and
// columns x0 + 4j ... x0 + 4j + 3. Pixels outside the source count as paper.
inline void TextReduce4x(const uint8_t* src, int32_t src_stride, int32_t src_w, int32_t src_h, int32_t x0,
                         int32_t rows, int32_t cols, uint8_t* dst, int32_t dst_stride) {
  // A block partly or wholly outside the image, pixel by pixel.
  auto edge = [&](int32_t r, int32_t j) {
    const int32_t x = x0 + 4 * j;
    int32_t sum = 0;
    for (int32_t by = 0; by < 4; by++) {
      const int32_t y = 4 * r + by;
      for (int32_t bx = 0; bx < 4; bx++) {
        const int64_t xx = int64_t(x) + bx;
        const int32_t v = (y >= 0 && y < src_h && xx >= 0 && xx < src_w) ? src[int64_t(y) * src_stride + xx] : 255;
        sum += ((by == 1 || by == 2) && (bx == 1 || bx == 2)) ? 2 * v : v;
      }
    }
    return uint8_t(sum / 20);
  };
  // The output columns whose blocks lie inside the image's columns: j_lo ... j_hi - 1.
  int64_t j_lo = x0 >= 0 ? 0 : (-int64_t(x0) + 3) / 4;
  int64_t j_hi = int64_t(src_w) - 4 - x0 < 0 ? 0 : (int64_t(src_w) - 4 - x0) / 4 + 1;
  if (j_hi > cols) j_hi = cols;
  if (j_lo > j_hi) j_lo = j_hi;
  for (int32_t r = 0; r < rows; r++) {
    uint8_t* out = dst + int64_t(r) * dst_stride;
    if (4 * int64_t(r) + 3 >= src_h) {
      for (int32_t j = 0; j < cols; j++) out[j] = edge(r, j);
      continue;
    }
    for (int32_t j = 0; j < j_lo; j++) out[j] = edge(r, j);
    // Whole blocks along the row (the common case).
    const uint8_t* p0 = src + int64_t(4 * r) * src_stride + x0;
    const uint8_t* p1 = p0 + src_stride;
    const uint8_t* p2 = p1 + src_stride;
    const uint8_t* p3 = p2 + src_stride;
    for (int64_t j = j_lo; j < j_hi; j++) {
      const int64_t x = 4 * j;
      const int32_t sum = p0[x] + p0[x + 1] + p0[x + 2] + p0[x + 3] + p1[x] + 2 * (p1[x + 1] + p1[x + 2]) + p1[x + 3] +
                          p2[x] + 2 * (p2[x + 1] + p2[x + 2]) + p2[x + 3] + p3[x] + p3[x + 1] + p3[x + 2] + p3[x + 3];
      out[j] = uint8_t(sum / 20);
    }
    for (int32_t j = int32_t(j_hi); j < cols; j++) out[j] = edge(r, j);
  }
}


// As TextReduce4x of a paper image src_w x src_h with the glyph's bits (null, or rows shorter
// than the width: none) inked at (x, y) as PlatformFontDraw inks them, without drawing the
// image.
void TextReduce4xBits(const PlatformGlyphBits* bits, int32_t x, int32_t y, int32_t src_w, int32_t src_h, int32_t x0,
                      int32_t rows, int32_t cols, uint8_t* dst, int32_t dst_stride);
// The same with the glyph inked at each of n spots (at most four), as PlatformFontDrawSpots
// inks its copies.
void TextReduce4xBits(const PlatformGlyphBits* bits, const PlatformGlyphSpot* at, int n, int32_t src_w, int32_t src_h,
                      int32_t x0, int32_t rows, int32_t cols, uint8_t* dst, int32_t dst_stride);
