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

namespace {

// One copy of the glyph on the grid: its bitmap rows ra ... rb - 1 land inside the image, at
// the image rows gt + ra ...; the rows fa ... fb - 1 of them are read word by word as they are
// (all bytes inside the bitmap); output rows r_lo ... r_hi - 1 read its rows; its words are
// spots[0 ... words - 1].
struct TCopy {
  int64_t gt = 0, ra = 0, rb = 0, fa = 0, fb = 0, r_lo = 0, r_hi = 0;
  const TWordSpot* spots = nullptr;
};

// Lays out copy k at (x, y) (false when none of its ink reaches the outputs).
bool CopyPlace(const PlatformGlyphBits& bits, int32_t x, int32_t y, int32_t src_w, int32_t src_h, int32_t x0,
               int32_t rows, int32_t cols, int64_t words, TWordSpot* spots, TCopy* copy) {
  // The bitmap's columns ca ... cb - 1 and rows ra ... rb - 1 land inside the image.
  const int64_t gl = int64_t(x) + bits.left, gt = int64_t(y) + bits.top;
  const int64_t ca = std::max<int64_t>(0, -gl), cb = std::min<int64_t>(bits.width, int64_t(src_w) - gl);
  const int64_t ra = std::max<int64_t>(0, -gt), rb = std::min<int64_t>(bits.height, int64_t(src_h) - gt);
  // The grid: its bit t is the image's column x0 + t and the bitmap's column t - shift; the
  // bitmap's columns c0 ... c1 - 1 fall on the blocks of the output columns.
  const int64_t shift = gl - x0;
  const int64_t c0 = std::max(ca, -shift), c1 = std::min(cb, 4 * int64_t(cols) - shift);
  if (c0 >= c1 || ra >= rb) return false;
  copy->gt = gt;
  copy->ra = ra;
  copy->rb = rb;
  copy->r_lo = std::max<int64_t>(0, FloorDiv(ra + gt, 4));
  copy->r_hi = std::min<int64_t>(rows, FloorDiv(rb - 1 + gt, 4) + 1);
  if (copy->r_lo >= copy->r_hi) return false;
  for (int64_t p = 0; p < words; p++) {
    TWordSpot& w = spots[p];
    const int64_t a = 64 * p - shift;
    w.e = FloorDiv(a, 8);
    w.sub = int(a - 8 * w.e);
    w.mask = WordMask(std::clamp<int64_t>(c0 + shift - 64 * p, 0, 64), std::clamp<int64_t>(c1 + shift - 64 * p, 0, 64));
  }
  copy->spots = spots;
  // A row's words read its bytes e_lo ... e_hi. Bitmap rows f_lo ... f_hi - 1 have all of them
  // inside the bitmap (by the row's place in memory m: the row for a positive pitch, height -
  // 1 - row else).
  const int64_t e_lo = spots[0].e, e_hi = spots[words - 1].e + 8;
  const int64_t row_bytes = bits.pitch >= 0 ? bits.pitch : -bits.pitch;
  const int64_t size = row_bytes * bits.height;
  const int64_t m_lo = e_lo >= 0 ? 0 : (-e_lo + row_bytes - 1) / row_bytes;
  const int64_t m_hi = size - e_hi - 1 < 0 ? 0 : (size - e_hi - 1) / row_bytes + 1;
  const int64_t f_lo = bits.pitch >= 0 ? m_lo : bits.height - m_hi;
  const int64_t f_hi = bits.pitch >= 0 ? m_hi : bits.height - m_lo;
  copy->fa = std::max(ra, f_lo);
  copy->fb = std::min(rb, f_hi);
  return true;
}

// ORs the words p and p + 1 (when there, else p alone) of a copy's rows for output row r into
// v (one per row of the block).
inline void CopyWords(const PlatformGlyphBits& bits, const TCopy& c, int64_t r, int64_t p, bool pair, TWords v[4]) {
  const int64_t br0 = 4 * r - c.gt;
  if (pair && br0 >= c.fa && br0 + 4 <= c.fb) {
    const TWordSpot &s0 = c.spots[p], &s1 = c.spots[p + 1];
    for (int b = 0; b < 4; b++) {
      const uint8_t* row = bits.rows + (br0 + b) * bits.pitch;
      v[b] |= TWords{__builtin_bswap64(GridWord(row, s0)), __builtin_bswap64(GridWord(row, s1))};
    }
    return;
  }
  const int64_t row_bytes = bits.pitch >= 0 ? bits.pitch : -bits.pitch;
  for (int64_t k = 0; k < (pair ? 2 : 1); k++) {
    const TWordSpot& spot = c.spots[p + k];
    for (int b = 0; b < 4; b++) {
      const int64_t br = br0 + b;
      uint64_t w = 0;
      if (br >= c.fa && br < c.fb) w = GridWord(bits.rows + br * bits.pitch, spot);
      else if (br >= c.ra && br < c.rb) w = GridWordAtEdge(bits.rows + br * bits.pitch, row_bytes, spot);
      v[b][k] |= __builtin_bswap64(w);
    }
  }
}

}  // namespace

void TextReduce4xBits(const PlatformGlyphBits* bits, const PlatformGlyphSpot* at, int n, int32_t src_w, int32_t src_h,
                      int32_t x0, int32_t rows, int32_t cols, uint8_t* dst, int32_t dst_stride) {
  if (rows <= 0 || cols <= 0) return;
  const bool usable = bits && bits->rows && bits->width > 0 && bits->height > 0 &&
                      (bits->pitch >= 0 ? bits->pitch : -bits->pitch) >= (int64_t(bits->width) + 7) / 8;
  // The copies whose ink reaches the outputs, and the output rows r_lo ... r_hi - 1 any of
  // them reads; the others are paper.
  constexpr int kMaxCopies = 4;
  const int64_t words = (int64_t(cols) + 15) / 16;
  static thread_local std::vector<TWordSpot> spot_store;
  if (usable && spot_store.size() < size_t(kMaxCopies * words)) spot_store.resize(size_t(kMaxCopies * words));
  TCopy copies[kMaxCopies];
  int used = 0;
  int64_t r_lo = rows, r_hi = 0;
  for (int k = 0; usable && k < n && k < kMaxCopies; k++) {
    TCopy& c = copies[used];
    if (!CopyPlace(*bits, at[k].x, at[k].y, src_w, src_h, x0, rows, cols, words, spot_store.data() + used * words, &c))
      continue;
    r_lo = std::min(r_lo, c.r_lo);
    r_hi = std::max(r_hi, c.r_hi);
    used++;
  }
  for (int64_t r = 0; r < rows; r++)
    if (r < r_lo || r >= r_hi) memset(dst + r * dst_stride, 255, size_t(cols));
  for (int64_t r = r_lo; r < r_hi; r++) {
    uint8_t* out = dst + r * dst_stride;
    for (int64_t p = 0; p < words; p += 2) {
      // Byte i of a word (from the low end) holds the blocks 2 i (top nibble) and 2 i + 1.
      TWords v[4] = {};
      for (int k = 0; k < used; k++)
        if (r >= copies[k].r_lo && r < copies[k].r_hi) CopyWords(*bits, copies[k], r, p, p + 1 < words, v);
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
        int64_t left = cols - done;
        if (left >= 16) memcpy(to, from, 16), to += 16, from += 16, left -= 16;
        if (left >= 8) memcpy(to, from, 8), to += 8, from += 8, left -= 8;
        if (left >= 4) memcpy(to, from, 4), to += 4, from += 4, left -= 4;
        if (left >= 2) memcpy(to, from, 2), to += 2, from += 2, left -= 2;
        if (left >= 1) *to = *from;
      }
    }
  }
}

void TextReduce4xBits(const PlatformGlyphBits* bits, int32_t x, int32_t y, int32_t src_w, int32_t src_h, int32_t x0,
                      int32_t rows, int32_t cols, uint8_t* dst, int32_t dst_stride) {
  const PlatformGlyphSpot at{x, y};
  TextReduce4xBits(bits, &at, 1, src_w, src_h, x0, rows, cols, dst, dst_stride);
}
