// The reduction of a glyph drawn at four times its size: each output pixel is the sum of a
// 4 x 4 block with its four inner pixels counted twice, divided by 20 (truncated), so a block
// of full ink gives 0 and a block of paper 255. Used by the text renderer and the pre-built
// glyph caches.
#pragma once
#include <cstdint>

// Reduces rows x cols output pixels from the fourfold image src (src_w x src_h pixels,
// src_stride bytes a row) into dst: output (r, j) reads the block at rows 4r ... 4r + 3 and
// columns x0 + 4j ... x0 + 4j + 3. Pixels outside the source count as paper.
inline void TextReduce4x(const uint8_t* src, int32_t src_stride, int32_t src_w, int32_t src_h, int32_t x0,
                         int32_t rows, int32_t cols, uint8_t* dst, int32_t dst_stride) {
  for (int32_t r = 0; r < rows; r++) {
    for (int32_t j = 0; j < cols; j++) {
      int32_t sum = 0;
      for (int32_t by = 0; by < 4; by++) {
        int32_t y = 4 * r + by;
        for (int32_t bx = 0; bx < 4; bx++) {
          int32_t x = x0 + 4 * j + bx;
          int32_t v = (y >= 0 && y < src_h && x >= 0 && x < src_w) ? src[int64_t(y) * src_stride + x] : 255;
          sum += v;
          if ((by == 1 || by == 2) && (bx == 1 || bx == 2)) sum += v;
        }
      }
      dst[int64_t(r) * dst_stride + j] = uint8_t(sum / 20);
    }
  }
}
