// libFuzzer target: every built-in command over any arguments, in a short script run through the
// real start-up (fuzz/harness_commands.h).
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "harness_commands.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/platform.h"
#include "platform/process.h"

namespace {
std::string g_base, g_root;
// The temporary folders go with the process.
void RemoveFolders() {
  if (!g_root.empty()) FsRemoveTree(FsDirName(g_root));
  if (!g_base.empty()) FsRemoveTree(g_base);
}
[[noreturn]] void ThrowingExit(int code) { throw PlatformExitException{code}; }
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char tmpl[] = "/tmp/zolvak-fuzz-commands-XXXXXX";
  const char* d = ::mkdtemp(tmpl);
  std::string base = d ? d : "/tmp/zolvak-fuzz-commands";
  g_base = base;
  // The user's folders lie inside the temporary folder, so that no run touches the real ones.
  for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR", "XDG_DESKTOP_DIR",
                        "XDG_PICTURES_DIR"}) {
    std::string dir = FsJoin(base, v);
    FsMakeDirs(dir);
    ::setenv(v, dir.c_str(), 1);
  }
  g_root = FsJoin(fuzz_commands::MakeRunRoot(FsJoin(base, "run")), "run");
  PlatformInit(PlatformBackend::Headless);
  PlatformClockUseVirtual(true);
  PlatformSetExitHandler(ThrowingExit);
  std::atexit(RemoveFolders);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // ZOLVAK_FUZZ_DUMP=1 shows the script an input decodes to (for reading a finding).
  if (::getenv("ZOLVAK_FUZZ_DUMP")) {
    int frames = 0;
    std::fprintf(stderr, "%s", fuzz_commands::Decode(data, size, &frames).c_str());
  }
  fuzz_commands::RunOne(g_root, data, size);
  return 0;
}
