// Replays the glyph-bits fuzz target's seeds and fixed-seed variations of them.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "../../fuzz/harness_glyph_bits.h"

namespace {

TEST(FuzzReplay, GlyphBitsSeedsAndVariations) {
  // Geometry bytes (width, height, padding and direction, placement, image, grid, outputs),
  // then bitmap bytes: the text renderer's own placement, clipping at every side, and tiny
  // and empty outputs.
  const std::vector<std::vector<uint8_t>> seeds = {
      {79, 79, 0, 20, 11, 121, 21, 168, 63, 70, 20, 20, 0xFF, 0x0F, 0xA5, 0x00},
      {63, 15, 0x82, 0, 0, 0, 0, 64, 16, 30, 4, 16, 0x80, 0x01},
      {129, 40, 1, 40, 20, 5, 0, 30, 10, 0, 12, 71, 0xFF},
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {7, 3, 0x81, 33, 2, 100, 39, 9, 9, 99, 3, 2, 0x55, 0xAA},
      // Wide: a 1101-pixel bitmap with padded rows under 66 words of output; wide and far
      // along the int32 range; far with the output grid far from the glyph; far with the
      // offsets carrying the glyph past the int32 range.
      {100, 40, 0x41, 120, 7, 50, 30, 100, 60, 52, 20, 150, 0xFF, 0x00, 0x3C, 0x81, 0xF7},
      {77, 20, 0x62, 120, 5, 50, 200, 40, 0x90, 0x40, 10, 33, 0xAA, 0x0F},
      {30, 10, 0xA0, 20, 10, 40, 7, 100, 30, 30, 0x85, 40, 0x5A},
      {30, 10, 0xA0, 20, 10, 40, 7, 100, 0x9E, 30, 0x45, 40, 0x5A},
  };
  std::mt19937 rng(31);
  for (const std::vector<uint8_t>& seed : seeds) {
    FuzzGlyphBitsOne(seed.data(), seed.size());
    for (int k = 0; k < 1500; ++k) {
      std::vector<uint8_t> s = seed;
      const int edits = 1 + int(rng() % 4);
      for (int e = 0; e < edits; ++e) {
        const size_t at = rng() % (s.size() + 1);
        if (rng() % 4 == 0) s.insert(s.begin() + long(at), uint8_t(rng()));
        else if (at < s.size()) s[at] = uint8_t(rng());
      }
      FuzzGlyphBitsOne(s.data(), s.size());
    }
  }
}

}  // namespace
