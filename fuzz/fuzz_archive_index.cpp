// libFuzzer target: the archive header and index reader and member streams.
#include <string>

#include "harness_data.h"
#include "platform/platform.h"

namespace {
[[noreturn]] void ThrowingExit(int code) { throw PlatformExitException{code}; }
std::string g_dir;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  PlatformInit(PlatformBackend::Headless);
  PlatformSetExitHandler(ThrowingExit);
  char tmpl[] = "/tmp/zolvak-fuzz-arc-XXXXXX";
  g_dir = mkdtemp(tmpl) ? tmpl : "/tmp";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzArchiveIndexOne(g_dir, data, size);
  return 0;
}
