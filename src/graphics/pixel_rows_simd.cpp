// The vector builds of the row kernels: SSE2 (every x86-64 processor) and AVX2 (chosen at
// run time). Both work on 16-bit lanes, where every sum of the formulas fits (at most
// 255 x 257), so they give exactly the bytes of the scalar build; the last bytes of a row that
// do not fill a vector go through the scalar formulas. The alpha copy also takes whole blocks
// of 16 clear pixels (kept) or 16 opaque ones (copied) without arithmetic.
#include "graphics/pixel_rows.h"

#include <cstring>

#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>
// Without this macro the table getters at the end return null, and PixelRowsOf then leaves only
// the scalar build to choose.
#define ZOLVAK_ROWS_X86 1
#endif

namespace {

// ---- the scalar formulas for row ends (inlined into every build)

inline int AlphaWeight(int T) { return T >= 254 ? 255 : T <= 1 ? 0 : T; }

// i is where the vector loop stopped, and the pointers are still those of the row start. A row
// shorter than one vector arrives with i = 0 and is done here in full.
inline void TailLerp8(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t i, int32_t n,
                      int w) {
  for (; i < n; i++) out[i] = uint8_t((a[i] * (w + 1) + b[i] * (256 - w)) >> 8);
}
// x and n count pixels; only the index into d and s is scaled by 3.
inline void TailAlpha24(uint8_t* d, const uint8_t* s, int32_t x, int32_t n, const uint8_t* tr,
                        int t) {
  for (; x < n; x++) {
    const int w = AlphaWeight(tr[x] + t);
    for (int c = 0; c < 3; c++) {
      const size_t i = size_t(x) * 3 + c;
      d[i] = uint8_t((d[i] * (w + 1) + s[i] * (256 - w)) >> 8);
    }
  }
}
inline void TailAlpha8(uint8_t* d, const uint8_t* s, int32_t x, int32_t n, const uint8_t* tr,
                       int t) {
  for (; x < n; x++) {
    const int w = AlphaWeight(tr[x] + t);
    d[x] = uint8_t((d[x] * (w + 1) + s[x] * (256 - w)) >> 8);
  }
}
inline void TailMul8(uint8_t* d, const uint8_t* s, int32_t i, int32_t n) {
  for (; i < n; i++) d[i] = uint8_t((d[i] * (s[i] + 1)) >> 8);
}
inline void TailAdd8(uint8_t* d, const uint8_t* s, int32_t i, int32_t n, int wt) {
  for (; i < n; i++) {
    // Saturates as the vector builds' unsigned byte add does, so the row end matches the blocks
    // before it.
    const int v = d[i] + ((wt * s[i]) >> 8);
    d[i] = uint8_t(v > 255 ? 255 : v);
  }
}
inline void TailMulBlend8(uint8_t* d, const uint8_t* s, int32_t i, int32_t n, int b) {
  for (; i < n; i++) {
    // m is taken from the old d, which the next line still needs before it is overwritten.
    const int m = (d[i] * (s[i] + 1)) >> 8;
    d[i] = uint8_t((b * d[i] + (256 - b) * m) >> 8);
  }
}

#ifdef ZOLVAK_ROWS_X86

// ================================================================ SSE2

inline __m128i Load(const uint8_t* p) {
  // Unaligned access, since a row pointer plus a 16-byte step, or a clipped left edge, need not
  // fall on a 16-byte boundary.
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// The 16-bit weights of 8 transparencies (bytes in the low half of tr8): T = tr + t clamped
// to the alpha rule's 0 ... 255.
inline __m128i Sse2Weights(__m128i tr16, __m128i t16) {
  // With t from -512 to 254 the sum lies in -512 ... 509, so it fits a signed lane and the signed
  // compares below order negative values correctly.
  const __m128i T = _mm_add_epi16(tr16, t16);
  const __m128i hi = _mm_cmpgt_epi16(T, _mm_set1_epi16(253));
  const __m128i lo = _mm_cmplt_epi16(T, _mm_set1_epi16(2));
  // Lanes outside 2 ... 253 are zeroed here, which is already the answer for the low ones; the
  // high ones are then filled with 255. T = 300 becomes 255, T = -40 becomes 0 and T = 100 stays.
  const __m128i keep = _mm_andnot_si128(_mm_or_si128(hi, lo), T);
  return _mm_or_si128(keep, _mm_and_si128(hi, _mm_set1_epi16(255)));
}

// (d * (w + 1) + s * (256 - w)) >> 8 on eight 16-bit lanes.
inline __m128i Sse2Mix(__m128i d, __m128i s, __m128i w) {
  const __m128i wd = _mm_add_epi16(w, _mm_set1_epi16(1));
  const __m128i ws = _mm_sub_epi16(_mm_set1_epi16(256), w);
  // The sum can reach 65535, which is negative as a signed lane, so the shift must be the logical
  // one. Each product's low 16 bits are its full value, because neither exceeds 255 * 256.
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(d, wd), _mm_mullo_epi16(s, ws)), 8);
}

void Sse2Lerp8(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t n, int w) {
  const __m128i z = _mm_setzero_si128();
  const __m128i w16 = _mm_set1_epi16(int16_t(w));
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    // Both inputs are read before the store, which is what allows out to be the same row as a.
    const __m128i va = Load(a + i), vb = Load(b + i);
    const __m128i lo = Sse2Mix(_mm_unpacklo_epi8(va, z), _mm_unpacklo_epi8(vb, z), w16);
    const __m128i hi = Sse2Mix(_mm_unpackhi_epi8(va, z), _mm_unpackhi_epi8(vb, z), w16);
    // The pack saturates signed lanes to 0 ... 255; after the shift by 8 each lane is already in
    // that range, so nothing is altered.
    Store(out + i, _mm_packus_epi16(lo, hi));
  }
  TailLerp8(out, a, b, i, n, w);
}

// The weights of 8 pixels (16-bit lanes w0 ... w7) spread over their 24 colour bytes.
inline void Sse2Spread3(__m128i W, __m128i out[3]) {
  // SSE2 has no free byte shuffle, so each vector takes three steps: the dword shuffle brings the
  // needed weight pairs into both halves, then each half is ordered by itself. Here both halves
  // start as w0 w1 w2 w3.
  __m128i v = _mm_shuffle_epi32(W, _MM_SHUFFLE(1, 0, 1, 0));
  v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(1, 0, 0, 0));
  out[0] = _mm_shufflehi_epi16(v, _MM_SHUFFLE(2, 2, 1, 1));  // w0 w0 w0 w1 w1 w1 w2 w2
  // The halves become w2 w3 w2 w3 and w4 w5 w4 w5 before they are ordered.
  v = _mm_shuffle_epi32(W, _MM_SHUFFLE(2, 2, 1, 1));
  v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(1, 1, 1, 0));
  out[1] = _mm_shufflehi_epi16(v, _MM_SHUFFLE(1, 0, 0, 0));  // w2 w3 w3 w3 w4 w4 w4 w5
  // The halves become w4 w5 w6 w7 and w6 w7 w6 w7 before they are ordered.
  v = _mm_shuffle_epi32(W, _MM_SHUFFLE(3, 3, 3, 2));
  v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 2, 1, 1));
  out[2] = _mm_shufflehi_epi16(v, _MM_SHUFFLE(1, 1, 1, 0));  // w5 w5 w6 w6 w6 w7 w7 w7
}

// Whole blocks of 16 pixels whose weights are all 255 keep d; all 0 take s. Returns true
// when the block was handled so.
inline bool BlockShortcut(uint8_t* d, const uint8_t* s, bool all_clear, bool all_opaque,
                          size_t bytes) {
  // d already holds the result, so nothing is written.
  if (all_clear) return true;
  if (all_opaque) {
    // The copy needs d and s not to overlap within the block.
    memcpy(d, s, bytes);
    return true;
  }
  return false;
}

void Sse2Alpha24(uint8_t* d, const uint8_t* s, int32_t n, const uint8_t* tr, int t) {
  const __m128i z = _mm_setzero_si128();
  const __m128i t16 = _mm_set1_epi16(int16_t(t));
  int32_t x = 0;
  for (; x + 16 <= n; x += 16) {
    const __m128i tb = Load(tr + x);
    const __m128i wl = Sse2Weights(_mm_unpacklo_epi8(tb, z), t16);
    const __m128i wh = Sse2Weights(_mm_unpackhi_epi8(tb, z), t16);
    // The weights are packed to bytes so that one compare covers all 16 pixels; they lie in 0 ...
    // 255, so packing loses nothing.
    const __m128i wb = _mm_packus_epi16(wl, wh);
    uint8_t* dd = d + size_t(x) * 3;
    const uint8_t* ss = s + size_t(x) * 3;
    // The tests look at the snapped weights, not the raw transparencies, so a block mixing T = 254
    // and T = 300 still counts as clear. Each mask has one bit per byte, hence 0xFFFF for all 16;
    // the block is 16 * 3 = 48 bytes.
    if (BlockShortcut(dd, ss, _mm_movemask_epi8(_mm_cmpeq_epi8(wb, _mm_set1_epi8(-1))) == 0xFFFF,
                      _mm_movemask_epi8(_mm_cmpeq_epi8(wb, z)) == 0xFFFF, 48))
      continue;
    // wl covers colour bytes 0 ... 23 and wh bytes 24 ... 47, eight lanes per entry. The 16-byte
    // vector k therefore takes w[2 * k] for its low half and w[2 * k + 1] for its high half.
    __m128i w[6];
    Sse2Spread3(wl, w);
    Sse2Spread3(wh, w + 3);
    for (int k = 0; k < 3; k++) {
      const __m128i vd = Load(dd + 16 * k), vs = Load(ss + 16 * k);
      const __m128i lo = Sse2Mix(_mm_unpacklo_epi8(vd, z), _mm_unpacklo_epi8(vs, z), w[2 * k]);
      const __m128i hi =
          Sse2Mix(_mm_unpackhi_epi8(vd, z), _mm_unpackhi_epi8(vs, z), w[2 * k + 1]);
      Store(dd + 16 * k, _mm_packus_epi16(lo, hi));
    }
  }
  TailAlpha24(d, s, x, n, tr, t);
}

// One weight per byte needs no spreading. There is no block shortcut here, and none is needed for
// exactness: weights 255 and 0 give back d and s through the arithmetic.
void Sse2Alpha8(uint8_t* d, const uint8_t* s, int32_t n, const uint8_t* tr, int t) {
  const __m128i z = _mm_setzero_si128();
  const __m128i t16 = _mm_set1_epi16(int16_t(t));
  int32_t x = 0;
  for (; x + 16 <= n; x += 16) {
    const __m128i tb = Load(tr + x), vd = Load(d + x), vs = Load(s + x);
    const __m128i lo = Sse2Mix(_mm_unpacklo_epi8(vd, z), _mm_unpacklo_epi8(vs, z),
                               Sse2Weights(_mm_unpacklo_epi8(tb, z), t16));
    const __m128i hi = Sse2Mix(_mm_unpackhi_epi8(vd, z), _mm_unpackhi_epi8(vs, z),
                               Sse2Weights(_mm_unpackhi_epi8(tb, z), t16));
    Store(d + x, _mm_packus_epi16(lo, hi));
  }
  TailAlpha8(d, s, x, n, tr, t);
}

inline __m128i Sse2Mul(__m128i d, __m128i s) {
  // At most 255 * 256 = 65280, so the low 16 bits hold the whole product. s = 255 multiplies by
  // 256 and leaves d unchanged.
  return _mm_srli_epi16(_mm_mullo_epi16(d, _mm_add_epi16(s, _mm_set1_epi16(1))), 8);
}

void Sse2Mul8(uint8_t* d, const uint8_t* s, int32_t n) {
  const __m128i z = _mm_setzero_si128();
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i vd = Load(d + i), vs = Load(s + i);
    const __m128i lo = Sse2Mul(_mm_unpacklo_epi8(vd, z), _mm_unpacklo_epi8(vs, z));
    const __m128i hi = Sse2Mul(_mm_unpackhi_epi8(vd, z), _mm_unpackhi_epi8(vs, z));
    Store(d + i, _mm_packus_epi16(lo, hi));
  }
  TailMul8(d, s, i, n);
}

void Sse2Add8(uint8_t* d, const uint8_t* s, int32_t n, int wt) {
  const __m128i z = _mm_setzero_si128();
  // wt may be 256, which does not fit a byte, so the weight is kept in 16-bit lanes; 255 * 256
  // still fits there.
  const __m128i w16 = _mm_set1_epi16(int16_t(wt));
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i vs = Load(s + i);
    const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(vs, z), w16), 8);
    const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(vs, z), w16), 8);
    // The scaled source is at most 255, so it packs without loss, and the saturating add does the
    // work of the scalar clamp at 255.
    Store(d + i, _mm_adds_epu8(Load(d + i), _mm_packus_epi16(lo, hi)));
  }
  TailAdd8(d, s, i, n, wt);
}

// b and nb add up to 256 and m is at most d, so the sum stays within 255 * 256 and does not
// overflow the lane.
inline __m128i Sse2MulBlend(__m128i d, __m128i s, __m128i b, __m128i nb) {
  const __m128i m = Sse2Mul(d, s);
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(d, b), _mm_mullo_epi16(m, nb)), 8);
}

void Sse2MulBlend8(uint8_t* d, const uint8_t* s, int32_t n, int b) {
  const __m128i z = _mm_setzero_si128();
  // b = 256 makes nb zero, which keeps d exactly.
  const __m128i b16 = _mm_set1_epi16(int16_t(b)), nb16 = _mm_set1_epi16(int16_t(256 - b));
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i vd = Load(d + i), vs = Load(s + i);
    const __m128i lo = Sse2MulBlend(_mm_unpacklo_epi8(vd, z), _mm_unpacklo_epi8(vs, z), b16, nb16);
    const __m128i hi = Sse2MulBlend(_mm_unpackhi_epi8(vd, z), _mm_unpackhi_epi8(vs, z), b16, nb16);
    Store(d + i, _mm_packus_epi16(lo, hi));
  }
  TailMulBlend8(d, s, i, n, b);
}

// The order must follow the fields of TPixelRows. The two alpha kernels share one signature, as do
// Add8 and MulBlend8, so swapping either pair would compile without complaint.
constexpr TPixelRows kSse2{Sse2Lerp8, Sse2Alpha24, Sse2Alpha8, Sse2Mul8, Sse2Add8, Sse2MulBlend8};

// ================================================================ AVX2

#define ZOLVAK_AVX2 __attribute__((target("avx2")))

// 16 bytes widened to sixteen 16-bit lanes, and back.
ZOLVAK_AVX2 inline __m256i Wide(const uint8_t* p) {
  // Sixteen bytes fill a whole 256-bit register, so the AVX2 loops need no separate low and high
  // halves as the SSE2 ones do.
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
ZOLVAK_AVX2 inline __m256i Wide(__m128i v) { return _mm256_cvtepu8_epi16(v); }
ZOLVAK_AVX2 inline __m128i Narrow(__m256i v) {
  // The halves are packed with the 128-bit instruction to keep byte order; the 256-bit pack works
  // inside each half and would leave the bytes in the wrong places.
  return _mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
}
ZOLVAK_AVX2 inline __m256i Avx2Mix(__m256i d, __m256i s, __m256i w) {
  const __m256i wd = _mm256_add_epi16(w, _mm256_set1_epi16(1));
  const __m256i ws = _mm256_sub_epi16(_mm256_set1_epi16(256), w);
  // As in Sse2Mix, the logical shift matters because the sum can reach 65535.
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(d, wd), _mm256_mullo_epi16(s, ws)),
                           8);
}
ZOLVAK_AVX2 inline __m256i Avx2Weights(__m256i tr16, __m256i t16) {
  const __m256i T = _mm256_add_epi16(tr16, t16);
  const __m256i hi = _mm256_cmpgt_epi16(T, _mm256_set1_epi16(253));
  // AVX2 has no 16-bit less-than compare, so T < 2 is written as 2 > T.
  const __m256i lo = _mm256_cmpgt_epi16(_mm256_set1_epi16(2), T);
  const __m256i keep = _mm256_andnot_si256(_mm256_or_si256(hi, lo), T);
  return _mm256_or_si256(keep, _mm256_and_si256(hi, _mm256_set1_epi16(255)));
}

ZOLVAK_AVX2 void Avx2Lerp8(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t n, int w) {
  const __m256i w16 = _mm256_set1_epi16(int16_t(w));
  int32_t i = 0;
  // Rows go in steps of 32, then 16, then single bytes: n = 55 takes one round here, one 16-byte
  // step below and leaves 7 bytes to the tail.
  for (; i + 32 <= n; i += 32) {
    const __m128i r0 = Narrow(Avx2Mix(Wide(a + i), Wide(b + i), w16));
    const __m128i r1 = Narrow(Avx2Mix(Wide(a + i + 16), Wide(b + i + 16), w16));
    Store(out + i, r0);
    Store(out + i + 16, r1);
  }
  for (; i + 16 <= n; i += 16) Store(out + i, Narrow(Avx2Mix(Wide(a + i), Wide(b + i), w16)));
  TailLerp8(out, a, b, i, n, w);
}

ZOLVAK_AVX2 void Avx2Alpha24(uint8_t* d, const uint8_t* s, int32_t n, const uint8_t* tr, int t) {
  // t is widened to 16 bits because it can be negative or, added to a transparency, pass 255; the
  // clamping is left to Avx2Weights.
  const __m256i t16 = _mm256_set1_epi16(int16_t(t));
  // Byte k of the 48 colour bytes of 16 pixels belongs to pixel k / 3.
  const __m128i spread[3] = {
      _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5),
      _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10),
      _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15)};
  int32_t x = 0;
  for (; x + 16 <= n; x += 16) {
    // The byte form of the weights serves both the block test and the byte shuffle that spreads
    // them.
    const __m128i wb = Narrow(Avx2Weights(Wide(tr + x), t16));
    uint8_t* dd = d + size_t(x) * 3;
    const uint8_t* ss = s + size_t(x) * 3;
    // testz yields 1 only when every bit of wb is zero, that is, when all 16 pixels are opaque.
    if (BlockShortcut(dd, ss, _mm_movemask_epi8(_mm_cmpeq_epi8(wb, _mm_set1_epi8(-1))) == 0xFFFF,
                      _mm_testz_si128(wb, wb) != 0, 48))
      continue;
    for (int k = 0; k < 3; k++) {
      // For k = 1 the first lane is colour byte 16; 16 / 3 = 5, so it takes the weight of pixel 5.
      const __m256i w = Wide(_mm_shuffle_epi8(wb, spread[k]));
      Store(dd + 16 * k, Narrow(Avx2Mix(Wide(dd + 16 * k), Wide(ss + 16 * k), w)));
    }
  }
  TailAlpha24(d, s, x, n, tr, t);
}

// All three inputs of a block are loaded before its store, so updating d in place affects no later
// read.
ZOLVAK_AVX2 void Avx2Alpha8(uint8_t* d, const uint8_t* s, int32_t n, const uint8_t* tr, int t) {
  const __m256i t16 = _mm256_set1_epi16(int16_t(t));
  int32_t x = 0;
  for (; x + 16 <= n; x += 16)
    Store(d + x, Narrow(Avx2Mix(Wide(d + x), Wide(s + x), Avx2Weights(Wide(tr + x), t16))));
  TailAlpha8(d, s, x, n, tr, t);
}

// The factor s + 1 is formed in 16-bit lanes because s = 255 makes it 256.
ZOLVAK_AVX2 inline __m256i Avx2Mul(__m256i d, __m256i s) {
  return _mm256_srli_epi16(_mm256_mullo_epi16(d, _mm256_add_epi16(s, _mm256_set1_epi16(1))), 8);
}

ZOLVAK_AVX2 void Avx2Mul8(uint8_t* d, const uint8_t* s, int32_t n) {
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) Store(d + i, Narrow(Avx2Mul(Wide(d + i), Wide(s + i))));
  TailMul8(d, s, i, n);
}

ZOLVAK_AVX2 void Avx2Add8(uint8_t* d, const uint8_t* s, int32_t n, int wt) {
  const __m256i w16 = _mm256_set1_epi16(int16_t(wt));
  int32_t i = 0;
  // (256 * s) >> 8 is s itself, so the multiply can be left out and bytes added without widening.
  if (wt == 256) {  // the plain saturating add
    for (; i + 32 <= n; i += 32) {
      const __m256i vd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
      const __m256i vs = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_adds_epu8(vd, vs));
    }
  }
  // Takes every full 16 for other weights, and for wt 256 the one block of 16 that may remain
  // after the loop above; both paths use the same formula, so the bytes agree.
  for (; i + 16 <= n; i += 16) {
    const __m128i m = Narrow(_mm256_srli_epi16(_mm256_mullo_epi16(Wide(s + i), w16), 8));
    Store(d + i, _mm_adds_epu8(Load(d + i), m));
  }
  TailAdd8(d, s, i, n, wt);
}

ZOLVAK_AVX2 void Avx2MulBlend8(uint8_t* d, const uint8_t* s, int32_t n, int b) {
  const __m256i b16 = _mm256_set1_epi16(int16_t(b)), nb16 = _mm256_set1_epi16(int16_t(256 - b));
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    // The old d is kept in vd because it is used twice, for the product m and again in the blend.
    const __m256i vd = Wide(d + i);
    const __m256i m = Avx2Mul(vd, Wide(s + i));
    // The weights b and 256 - b cap the sum at 255 * 256, which fits an unsigned 16-bit lane.
    const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(vd, b16), _mm256_mullo_epi16(m, nb16));
    Store(d + i, Narrow(_mm256_srli_epi16(sum, 8)));
  }
  TailMulBlend8(d, s, i, n, b);
}

// Same field order as kSse2. These functions are compiled for AVX2 one by one through their target
// attribute, so the rest of the program still runs on processors without it.
constexpr TPixelRows kAvx2{Avx2Lerp8, Avx2Alpha24, Avx2Alpha8, Avx2Mul8, Avx2Add8, Avx2MulBlend8};

#endif  // ZOLVAK_ROWS_X86

}  // namespace

#ifdef ZOLVAK_ROWS_X86
const TPixelRows* PixelRowsSse2Table() { return &kSse2; }
// Returned whether or not the processor can run it; PixelRowsOf makes that check first, and a
// direct caller must do the same.
const TPixelRows* PixelRowsAvx2Table() { return &kAvx2; }
bool PixelRowsCpuHasAvx2() {
  // Fills in the processor data the next call reads, so the query also works from a static
  // initialiser that runs early.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
#else
// Null here and false below make PixelRowsBest settle on the scalar build.
const TPixelRows* PixelRowsSse2Table() { return nullptr; }
const TPixelRows* PixelRowsAvx2Table() { return nullptr; }
bool PixelRowsCpuHasAvx2() { return false; }
#endif
