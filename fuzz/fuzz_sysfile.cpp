// libFuzzer target: the system file reader and writer.
#include "harness_sysfile.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  PlatformInit(PlatformBackend::Headless);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSysFileOne(data, size);
  return 0;
}
