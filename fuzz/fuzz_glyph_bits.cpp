// libFuzzer target: the fourfold reduction read from a glyph's monochrome rows.
#include "harness_glyph_bits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzGlyphBitsOne(data, size);
  return 0;
}
