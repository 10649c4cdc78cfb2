/*
 * Gives tests scratch folders, file writing and a way to run code in a forked child. The root is
 * picked once per process, and a rising counter keeps two folders made with the same hint apart.
 */
#include "support/test_support.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../../fuzz/harness_reset.h"
#include "platform/fs.h"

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

void TestResetPlatform() { HarnessResetPlatform(); }

int TestRunInChild(const std::function<int()>& body, long fsize_limit) {
  // Empties the stdio buffers before the fork, or a body that flushes would print the parent's
  // pending output a second time.
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (fsize_limit >= 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      struct rlimit rl;
      rl.rlim_cur = rl.rlim_max = static_cast<rlim_t>(fsize_limit);
      ::setrlimit(RLIMIT_FSIZE, &rl);
    }
    // An exception ends the child with 255 here, so it can't unwind into a second copy of the test
    // run.
    int r = 255;
    try {
      r = body();
    } catch (...) {
    }
    ::_exit(r);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}
