// libFuzzer target: the settings file parser.
#include "harness_data.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  PlatformInit(PlatformBackend::Headless);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSettingsOne(data, size);
  return 0;
}
