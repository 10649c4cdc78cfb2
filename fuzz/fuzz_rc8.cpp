// libFuzzer target: the rc8 reader over arbitrary bytes (see picture_harness.h).
#include "picture_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz_picture::Rc8(data, size);
}
