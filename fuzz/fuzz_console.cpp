// libFuzzer target: console control strings and message text of arbitrary bytes.
#include "harness_text.h"
#include "platform/clock.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  PlatformInit(PlatformBackend::Headless);
  PlatformClockUseVirtual(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzConsoleOne(data, size);
  return 0;
}
