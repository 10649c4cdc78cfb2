// libFuzzer target: the save-file reader with the loader's checks, the load and the writer.
#include "harness_save.h"
#include "platform/platform.h"
#include "script/error.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  PlatformInit(PlatformBackend::Headless);
  RunModeForce(1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSaveOne(data, size);
  return 0;
}
