// libFuzzer target: the rct reader over arbitrary bytes (see picture_harness.h).
#include "picture_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz_picture::Rct(data, size);
}
