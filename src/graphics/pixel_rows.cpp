// The scalar build of the row kernels (this file is compiled without automatic vectorisation,
// so it stays the plain reference the vector builds are compared with) and the choice of the
// build in use.
#include "graphics/pixel_rows.h"

#include <string>

#include "platform/process.h"

namespace {

// Snapping the ends makes them exact: with w 255, (d * 256 + s) >> 8 is d, and with w 0, (d + s *
// 256) >> 8 is s. Unsnapped, T = 254 would turn d = 100 over s = 0 into 25500 >> 8 = 99. Sums
// below 0 or above 255 are clamped too.
inline int AlphaWeight(int T) { return T >= 254 ? 255 : T <= 1 ? 0 : T; }

// The weights add up to 257, so equal inputs v give v + (v >> 8) = v, and the largest sum, 255 *
// 257 = 65535, still shifts down to 255.
void Lerp8(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t count, int w) {
  const int wa = w + 1, wb = 256 - w;
  for (int32_t i = 0; i < count; i++) out[i] = uint8_t((a[i] * wa + b[i] * wb) >> 8);
}

// count is in pixels, not bytes; one trans byte weighs all three colour bytes of its pixel.
void Alpha24(uint8_t* d, const uint8_t* s, int32_t count, const uint8_t* trans, int t) {
  for (int32_t x = 0; x < count; x++) {
    const int w = AlphaWeight(trans[x] + t);
    for (int c = 0; c < 3; c++) {
      const size_t i = size_t(x) * 3 + c;
      d[i] = uint8_t((d[i] * (w + 1) + s[i] * (256 - w)) >> 8);
    }
  }
}

void Alpha8(uint8_t* d, const uint8_t* s, int32_t count, const uint8_t* trans, int t) {
  for (int32_t x = 0; x < count; x++) {
    const int w = AlphaWeight(trans[x] + t);
    d[x] = uint8_t((d[x] * (w + 1) + s[x] * (256 - w)) >> 8);
  }
}

void Mul8(uint8_t* d, const uint8_t* s, int32_t count) {
  for (int32_t i = 0; i < count; i++) d[i] = uint8_t((d[i] * (s[i] + 1)) >> 8);
}

void Add8(uint8_t* d, const uint8_t* s, int32_t count, int wt) {
  for (int32_t i = 0; i < count; i++) {
    // The sum is clamped before narrowing, or it would wrap: d = 200, wt = 128, s = 200 gives 300,
    // stored as 255 rather than 44.
    const int v = d[i] + ((wt * s[i]) >> 8);
    d[i] = uint8_t(v > 255 ? 255 : v);
  }
}

void MulBlend8(uint8_t* d, const uint8_t* s, int32_t count, int b) {
  for (int32_t i = 0; i < count; i++) {
    // m never exceeds d, so the result can only darken. With d = 200, s = 127, b = 128: m = 100
    // and d becomes (25600 + 12800) >> 8 = 150. At b = 256 d is unchanged.
    const int m = (d[i] * (s[i] + 1)) >> 8;
    d[i] = uint8_t((b * d[i] + (256 - b) * m) >> 8);
  }
}

constexpr TPixelRows kScalar{Lerp8, Alpha24, Alpha8, Mul8, Add8, MulBlend8};

// PixelRowsForce sets all three fields together; made tells a real choice from the scalar
// defaults.
struct TChoice {
  bool made = false;
  PixelRowsLevel level = PixelRowsLevel::kScalar;
  const TPixelRows* rows = &kScalar;
};
TChoice g_choice;

// The best build at or below `cap` that exists here.
PixelRowsLevel Usable(PixelRowsLevel cap) {
  const PixelRowsLevel best = PixelRowsBest();
  // The loop ends at the latest at kScalar, whose table is part of this file and so is never null.
  PixelRowsLevel l = int(cap) < int(best) ? cap : best;
  while (l != PixelRowsLevel::kScalar && !PixelRowsOf(l)) l = PixelRowsLevel(int(l) - 1);
  return l;
}

void Choose() {
  // Any value other than the two tested here, an unset variable included, leaves the request at
  // AVX2, which Usable then lowers to what exists.
  const std::string cap = PlatformGetEnv("ZOLVAK_PIXEL_KERNELS");
  PixelRowsLevel want = PixelRowsLevel::kAvx2;
  if (cap == "scalar") want = PixelRowsLevel::kScalar;
  else if (cap == "sse2") want = PixelRowsLevel::kSse2;
  PixelRowsForce(want);
}

}  // namespace

const TPixelRows* PixelRowsOf(PixelRowsLevel level) {
  switch (level) {
    case PixelRowsLevel::kScalar: return &kScalar;
    case PixelRowsLevel::kSse2: return PixelRowsSse2Table();
    // The processor is asked before the table is handed out, because AVX2 instructions fault on a
    // processor without them.
    case PixelRowsLevel::kAvx2: return PixelRowsCpuHasAvx2() ? PixelRowsAvx2Table() : nullptr;
  }
  return nullptr;
}

PixelRowsLevel PixelRowsBest() {
  if (PixelRowsOf(PixelRowsLevel::kAvx2)) return PixelRowsLevel::kAvx2;
  if (PixelRowsOf(PixelRowsLevel::kSse2)) return PixelRowsLevel::kSse2;
  return PixelRowsLevel::kScalar;
}

// A call made before the first PixelRows() also settles the choice, so the environment variable is
// then not read. Compare the return value with the request to see whether the build was lowered.
PixelRowsLevel PixelRowsForce(PixelRowsLevel level) {
  g_choice.level = Usable(level);
  g_choice.rows = PixelRowsOf(g_choice.level);
  g_choice.made = true;
  return g_choice.level;
}

PixelRowsLevel PixelRowsActive() {
  if (!g_choice.made) Choose();
  return g_choice.level;
}

// The tables are constants, so a kept reference stays valid, but it goes on naming the old build
// after a later PixelRowsForce.
const TPixelRows& PixelRows() {
  if (!g_choice.made) [[unlikely]]
    Choose();
  return *g_choice.rows;
}
