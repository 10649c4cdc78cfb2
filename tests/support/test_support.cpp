#include "support/test_support.h"

#include <stdlib.h>
#include <unistd.h>

#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/input.h"
#include "platform/filedialog.h"
#include "platform/fs.h"
#include "platform/msgbox.h"

std::string TestTempRoot() {
  static std::string root;
  if (root.empty()) {
    char tmpl[] = "/tmp/zolvak-test-XXXXXX";
    char* d = ::mkdtemp(tmpl);
    root = d ? d : "/tmp/zolvak-test";
  }
  return root;
}

std::string TestMakeTempDir(const std::string& hint) {
  static int counter = 0;
  std::string dir = FsJoin(TestTempRoot(), hint + "-" + std::to_string(++counter));
  FsRemoveTree(dir);
  FsMakeDirs(dir);
  return dir;
}

bool TestWriteFile(const std::string& path, const std::string& bytes) {
  FsMakeDirs(FsDirName(path));
  FILE* f = FsOpen(path, "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

void TestResetPlatform() {
  PlatformBoxClearAnswers();
  PlatformBoxClearRecords();
  PlatformClipboardSetFailing(false);
  PlatformClockFreeze(false);
  PlatformClockSet(kPlatformClockStart);
  PlatformLocalTimeFix(nullptr);
  PlatformFileDialogClearAnswers();
  PlatformFileDialogClearRecords();
  PlatformDialogClearAnswers();
  PlatformDialogClearRecords();
  PlatformDialogSetPresenter(nullptr);
  PlatformInputReset();
}
