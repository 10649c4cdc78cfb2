// Fuzz target: the object loader by name over a loose file, with a reload while the loaded code
// runs (see harness_object.h).
#include <stdlib.h>
#include <unistd.h>

#include "harness_object.h"
#include "platform/clock.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string dir = [] {
    PlatformInit(PlatformBackend::Headless);
    PlatformClockUseVirtual(true);
    PlatformSetExitHandler(fuzz_object::ThrowingExit);
    char tmpl[] = "/tmp/zolvak-fuzz-object-XXXXXX";
    const char* d = ::mkdtemp(tmpl);
    return std::string(d ? d : "/tmp");
  }();
  fuzz_object::RunOne(dir, data, size);
  return 0;
}
