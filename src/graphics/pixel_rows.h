// Row kernels of the pixel operations in several builds of the same exact integer formulas:
// a plain scalar build, an SSE2 build (the x86-64 baseline) and an AVX2 build chosen at run
// time when the processor has it. Every build gives the same bytes; the page kernels of
// pixel_ops.cpp and the compositor reach them through PixelRows(). The environment variable
// "ZOLVAK_PIXEL_KERNELS" (scalar, sse2, avx2) caps the choice at start-up, and tests switch
// builds with PixelRowsForce to compare them.
#pragma once
#include <cstdint>

enum class PixelRowsLevel : int { kScalar = 0, kSse2 = 1, kAvx2 = 2 };

struct TPixelRows {
  // out = (a * (w + 1) + b * (256 - w)) >> 8 per byte; w 0 ... 255; out may be a.
  void (*lerp8)(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t count, int w);
  // Per-pixel transparency T = trans[x] + t (t -512 ... 254): T >= 254 keeps d, T <= 1 takes
  // s, else (d * (T + 1) + s * (256 - T)) >> 8; 24-bit pixels.
  void (*alpha24)(uint8_t* d, const uint8_t* s, int32_t count, const uint8_t* trans, int t);
  // The same on bytes (8-bit pages).
  void (*alpha8)(uint8_t* d, const uint8_t* s, int32_t count, const uint8_t* trans, int t);
  // d = (d * (s + 1)) >> 8 per byte.
  void (*mul8)(uint8_t* d, const uint8_t* s, int32_t count);
  // d = min(255, d + ((wt * s) >> 8)) per byte; wt 0 ... 256 (256 adds s itself).
  void (*add8)(uint8_t* d, const uint8_t* s, int32_t count, int wt);
  // m = (d * (s + 1)) >> 8, d = (b * d + (256 - b) * m) >> 8 per byte; b 1 ... 256.
  void (*mulblend8)(uint8_t* d, const uint8_t* s, int32_t count, int b);
};

// The kernels in use (chosen on first call).
const TPixelRows& PixelRows();
// The best build this processor runs, and the build in use.
PixelRowsLevel PixelRowsBest();
PixelRowsLevel PixelRowsActive();
// Uses the given build, or the best one below it that the processor has; returns the one in use.
PixelRowsLevel PixelRowsForce(PixelRowsLevel level);
// One build's table (null when this program or processor does not have it): tests.
const TPixelRows* PixelRowsOf(PixelRowsLevel level);

// The vector builds' tables (pixel_rows_simd.cpp); null where the program lacks them.
const TPixelRows* PixelRowsSse2Table();
const TPixelRows* PixelRowsAvx2Table();
bool PixelRowsCpuHasAvx2();
