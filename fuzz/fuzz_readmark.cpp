// libFuzzer target: the read-mark file reader and the attachment of its records.
#include "harness_readmark.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  PlatformInit(PlatformBackend::Headless);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzReadMarkOne(data, size);
  return 0;
}
