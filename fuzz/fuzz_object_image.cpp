// Fuzz target: script object images, parsed and run (see harness_object_image.h).
#include "harness_object_image.h"
#include "platform/clock.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    PlatformInit(PlatformBackend::Headless);
    PlatformClockUseVirtual(true);
    PlatformSetExitHandler(fuzz_object_image::ThrowingExit);
    return true;
  }();
  (void)ready;
  fuzz_object_image::RunImage(data, size);
  return 0;
}
