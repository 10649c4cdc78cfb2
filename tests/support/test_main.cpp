// Shared main of every test executable: headless backend, virtual clock, temporary user
// folders (so no test touches the real user's config or documents) and an exit handler that
// throws PlatformExitException instead of ending the test process.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "platform/regstore.h"
#include "script/save_root.h"
#include "support/test_support.h"

namespace {
[[noreturn]] void ThrowingExit(int code) { throw PlatformExitException{code}; }
}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  std::string root = TestTempRoot();
  ::setenv("HOME", FsJoin(root, "home").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", FsJoin(root, "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", FsJoin(root, "data").c_str(), 1);
  ::setenv("XDG_DOCUMENTS_DIR", FsJoin(root, "documents").c_str(), 1);
  ::setenv("XDG_DESKTOP_DIR", FsJoin(root, "desktop").c_str(), 1);
  ::setenv("XDG_PICTURES_DIR", FsJoin(root, "pictures").c_str(), 1);
  FsMakeDirs(FsJoin(root, "home"));
  RegStoreSetRoot(FsJoin(root, "registry"));
  FsMakeDirs(FsJoin(root, "save"));
  SaveRootSet(FsJoin(root, "save"));  // the debug log and other engine files
  PlatformInit(PlatformBackend::Headless);
  PlatformClockUseVirtual(true);
  PlatformSetExitHandler(ThrowingExit);
  int r = RUN_ALL_TESTS();
  FsRemoveTree(root);
  return r;
}
