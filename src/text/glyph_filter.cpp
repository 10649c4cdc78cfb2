// The fourfold reduction read straight from a glyph's monochrome rows, sixteen output pixels
// at a time: 64 bits of a row are laid on the output's block grid (four bits an output pixel)
// and each block's ink weight is counted nibble-wise across the four rows of the word.
#include "text/glyph_filter.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace {

constexpr uint64_t kOnes(uint64_t byte) { return byte * 0x0101010101010101ull; }

// Two grid words side by side (the compiler's vector extension: the operators act on each
// word alone, a plain number stands for itself in both).
typedef uint64_t TWords __attribute__((vector_size(16)));

// The set bits of each nibble.
inline TWords NibbleCounts(TWords v) {
  v -= (v >> 1) & kOnes(0x55);
  return (v & kOnes(0x33)) + ((v >> 2) & kOnes(0x33));
}
// The set bits among the middle two of each nibble.
inline TWords NibbleInner(TWords v) { return ((v >> 1) & kOnes(0x11)) + ((v >> 2) & kOnes(0x11)); }

int64_t FloorDiv(int64_t v, int64_t d) { return v >= 0 ? v / d : -((-v + d - 1) / d); }

// Eight bytes from p as a big-endian word.
inline uint64_t LoadBe64(const uint8_t* p) {
  uint64_t v;
  memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}

// Where a grid word of a row starts in the row: bit sub of byte e; and the grid bits it keeps.
struct TWordSpot {
  int64_t e;
  int sub;
  uint64_t mask;
};

// The grid word at spot of a row whose bytes e ... e + 8 lie inside the bitmap.
inline uint64_t GridWord(const uint8_t* row, const TWordSpot& w) {
  return (LoadBe64(row + w.e) << w.sub | uint32_t(row[w.e + 8]) >> (8 - w.sub)) & w.mask;
}

// The same near either end of the bitmap, where bytes outside the row (row_bytes long) count
// as blank.
uint64_t GridWordAtEdge(const uint8_t* row, int64_t row_bytes, const TWordSpot& w) {
  auto at = [&](int64_t i) -> uint64_t { return i >= 0 && i < row_bytes ? row[i] : 0; };
  uint64_t v = 0;
  for (int i = 0; i < 8; i++) v = v << 8 | at(w.e + i);
  return (v << w.sub | at(w.e + 8) >> (8 - w.sub)) & w.mask;
}

// Stores a word's bytes from the low end.
inline void StoreLe64(uint8_t* p, uint64_t v) {
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  memcpy(p, &v, 8);
}

// The output pixels of two words (sixteen each) from the block weights (0 ... 20) in the bytes
// of hi (blocks 0, 2, ... 14 of a word) and lo (blocks 1, 3, ... 15): 255 x (20 - w) / 20,
// which is 255 - (12 w + (3 w + 3) / 4), worked out in each byte. out takes 32 bytes.
inline void OutputPixels(TWords hi, TWords lo, uint8_t* out) {
  auto pixel = [](TWords w) {
    const TWords quarter = (((w << 1) + w + kOnes(3)) >> 2) & kOnes(0x3F);
    return ((w << 3) + (w << 2) + quarter) ^ kOnes(0xFF);
  };
  const TWords h = pixel(hi), l = pixel(lo);
  // Bytes 0 ... 3 of x to bytes 0, 2, 4 and 6.
  auto spread = [](TWords x) {
    x &= 0xFFFFFFFFull;
    x = (x | x << 16) & 0x0000FFFF0000FFFFull;
    return (x | x << 8) & 0x00FF00FF00FF00FFull;
  };
  const TWords first = spread(h) | spread(l) << 8, second = spread(h >> 32) | spread(l >> 32) << 8;
  StoreLe64(out, first[0]);
  StoreLe64(out + 8, second[0]);
  StoreLe64(out + 16, first[1]);
  StoreLe64(out + 24, second[1]);
}

// The grid bits lo ... hi - 1 of a word (0 <= lo <= hi <= 64), the first bit on top.
uint64_t WordMask(int64_t lo, int64_t hi) {
  if (lo >= hi) return 0;
  const uint64_t ones = hi - lo == 64 ? ~uint64_t{0} : ((uint64_t{1} << (hi - lo)) - 1);
  return ones << (64 - hi);
}

}  // namespace

void TextReduce4xBits(const PlatformGlyphBits* bits, int32_t x, int32_t y, int32_t src_w, int32_t src_h, int32_t x0,
                      int32_t rows, int32_t cols, uint8_t* dst, int32_t dst_stride) {
  if (rows <= 0 || cols <= 0) return;
  // The bitmap's columns ca ... cb - 1 and rows ra ... rb - 1 land inside the image.
  int64_t gl = 0, gt = 0, ca = 0, cb = 0, ra = 0, rb = 0;
  if (bits && bits->rows && bits->width > 0 && bits->height > 0 &&
      (bits->pitch >= 0 ? bits->pitch : -bits->pitch) >= (int64_t(bits->width) + 7) / 8) {
    gl = int64_t(x) + bits->left;
    gt = int64_t(y) + bits->top;
    ca = std::max<int64_t>(0, -gl);
    cb = std::min<int64_t>(bits->width, int64_t(src_w) - gl);
    ra = std::max<int64_t>(0, -gt);
    rb = std::min<int64_t>(bits->height, int64_t(src_h) - gt);
  }
  // The grid: its bit t is the image's column x0 + t and the bitmap's column t - shift; the
  // bitmap's columns c0 ... c1 - 1 fall on the blocks of the output columns.
  const int64_t shift = gl - x0;
  const int64_t c0 = std::max(ca, -shift), c1 = std::min(cb, 4 * int64_t(cols) - shift);
  // Output rows r_lo ... r_hi - 1 read bitmap rows; the others are paper.
  const bool ink = c0 < c1 && ra < rb;
  const int64_t r_lo = ink ? std::max<int64_t>(0, FloorDiv(ra + gt, 4)) : 0;
  const int64_t r_hi = ink ? std::min<int64_t>(rows, FloorDiv(rb - 1 + gt, 4) + 1) : 0;
  for (int64_t r = 0; r < rows; r++)
    if (r < r_lo || r >= r_hi) memset(dst + r * dst_stride, 255, size_t(cols));
  if (r_lo >= r_hi) return;
  const int64_t words = (int64_t(cols) + 15) / 16;
  static thread_local std::vector<TWordSpot> spots;
  spots.resize(size_t(words));
  for (int64_t p = 0; p < words; p++) {
    TWordSpot& w = spots[size_t(p)];
    const int64_t a = 64 * p - shift;
    w.e = FloorDiv(a, 8);
    w.sub = int(a - 8 * w.e);
    w.mask = WordMask(std::clamp<int64_t>(c0 + shift - 64 * p, 0, 64), std::clamp<int64_t>(c1 + shift - 64 * p, 0, 64));
  }
  // A row's words read its bytes e_lo ... e_hi. Bitmap rows f_lo ... f_hi - 1 have all of them
  // inside the bitmap (by the row's place in memory m: the row for a positive pitch, height -
  // 1 - row else); the rows fa ... fb - 1 are read and inside.
  const int64_t e_lo = spots.front().e, e_hi = spots.back().e + 8;
  const int64_t row_bytes = bits->pitch >= 0 ? bits->pitch : -bits->pitch;
  const int64_t size = row_bytes * bits->height;
  const int64_t m_lo = e_lo >= 0 ? 0 : (-e_lo + row_bytes - 1) / row_bytes;
  const int64_t m_hi = size - e_hi - 1 < 0 ? 0 : (size - e_hi - 1) / row_bytes + 1;
  const int64_t f_lo = bits->pitch >= 0 ? m_lo : bits->height - m_hi;
  const int64_t f_hi = bits->pitch >= 0 ? m_hi : bits->height - m_lo;
  const int64_t fa = std::max(ra, f_lo), fb = std::min(rb, f_hi);
  for (int64_t r = r_lo; r < r_hi; r++) {
    uint8_t* out = dst + r * dst_stride;
    const int64_t br0 = 4 * r - gt;
    const bool all_inside = br0 >= fa && br0 + 4 <= fb;
    for (int64_t p = 0; p < words; p += 2) {
      // Byte i of a word (from the low end) holds the blocks 2 i (top nibble) and 2 i + 1.
      TWords v[4] = {};
      if (all_inside && p + 1 < words) {
        const TWordSpot &s0 = spots[size_t(p)], &s1 = spots[size_t(p + 1)];
        for (int b = 0; b < 4; b++) {
          const uint8_t* row = bits->rows + (br0 + b) * bits->pitch;
          v[b] = TWords{__builtin_bswap64(GridWord(row, s0)), __builtin_bswap64(GridWord(row, s1))};
        }
      } else {
        for (int64_t k = 0; k < 2 && p + k < words; k++) {
          const TWordSpot& spot = spots[size_t(p + k)];
          for (int b = 0; b < 4; b++) {
            const int64_t br = br0 + b;
            uint64_t w = 0;
            if (br >= fa && br < fb) w = GridWord(bits->rows + br * bits->pitch, spot);
            else if (br >= ra && br < rb) w = GridWordAtEdge(bits->rows + br * bits->pitch, row_bytes, spot);
            v[b][k] = __builtin_bswap64(w);
          }
        }
      }
      // The weights of the outer rows and one inner row stay below 16 a nibble; the second
      // inner row is added byte-wise.
      const TWords a = NibbleCounts(v[0]) + NibbleCounts(v[3]) + NibbleCounts(v[1]) + NibbleInner(v[1]);
      const TWords c = NibbleCounts(v[2]) + NibbleInner(v[2]);
      const TWords hi = ((a >> 4) & kOnes(0x0F)) + ((c >> 4) & kOnes(0x0F));
      const TWords lo4 = (a & kOnes(0x0F)) + (c & kOnes(0x0F));
      const int64_t done = 16 * p;
      if (cols - done >= 32) {
        OutputPixels(hi, lo4, out + done);
      } else {
        uint8_t pixels[32];
        OutputPixels(hi, lo4, pixels);
        // The last ones, in fixed-size pieces.
        uint8_t* to = out + done;
        const uint8_t* from = pixels;
        int64_t n = cols - done;
        if (n >= 16) memcpy(to, from, 16), to += 16, from += 16, n -= 16;
        if (n >= 8) memcpy(to, from, 8), to += 8, from += 8, n -= 8;
        if (n >= 4) memcpy(to, from, 4), to += 4, from += 4, n -= 4;
        if (n >= 2) memcpy(to, from, 2), to += 2, from += 2, n -= 2;
        if (n >= 1) *to = *from;
      }
    }
  }
}
