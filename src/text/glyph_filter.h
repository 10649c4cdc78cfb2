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
    uint8_t* out = dst + int64_t(r) * dst_stride;
    const bool rows_inside = 4 * r + 3 < src_h;
    const uint8_t* s0 = src + int64_t(4 * r) * src_stride;
    for (int32_t j = 0; j < cols; j++) {
      const int32_t x = x0 + 4 * j;
      int32_t sum = 0;
      if (rows_inside && x >= 0 && x + 3 < src_w) {
        // The block lies inside the image (the common case).
        const uint8_t* p0 = s0 + x;
        const uint8_t* p1 = p0 + src_stride;
        const uint8_t* p2 = p1 + src_stride;
        const uint8_t* p3 = p2 + src_stride;
        sum = p0[0] + p0[1] + p0[2] + p0[3] + p1[0] + 2 * (p1[1] + p1[2]) + p1[3] + p2[0] + 2 * (p2[1] + p2[2]) +
              p2[3] + p3[0] + p3[1] + p3[2] + p3[3];
      } else {
        for (int32_t by = 0; by < 4; by++) {
          const int32_t y = 4 * r + by;
          for (int32_t bx = 0; bx < 4; bx++) {
            const int32_t xx = x + bx;
            const int32_t v = (y >= 0 && y < src_h && xx >= 0 && xx < src_w) ? src[int64_t(y) * src_stride + xx] : 255;
            sum += ((by == 1 || by == 2) && (bx == 1 || bx == 2)) ? 2 * v : v;
          }
        }
      }
      out[j] = uint8_t(sum / 20);
    }
  }
}
