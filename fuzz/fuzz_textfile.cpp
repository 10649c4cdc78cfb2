// libFuzzer target: the script text-file reader (fields, strings and lines).
#include "harness_textfile.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  PlatformInit(PlatformBackend::Headless);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzTextFileOne(data, size);
  return 0;
}
