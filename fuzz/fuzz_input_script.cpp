// libFuzzer target: the input script of --input.
#include "harness_input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInputScriptOne(data, size);
  return 0;
}
