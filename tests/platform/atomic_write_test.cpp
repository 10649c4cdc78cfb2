// The atomic file write: its steps in order, and failures that say why and leave nothing.
#include <gtest/gtest.h>

#include <vector>

#include "platform/fs.h"
#include "support/test_support.h"

namespace {

std::vector<FsAtomicStep>& Steps() {
  static std::vector<FsAtomicStep> steps;
  return steps;
}
void Record(FsAtomicStep step) { Steps().push_back(step); }

TEST(FsAtomicWrite, StepsInOrderAndFailuresSayWhyAndLeaveNothing) {
  std::string dir = TestMakeTempDir("atomic");
  std::string path = FsJoin(dir, "file.bin");
  Steps().clear();
  FsSetAtomicWriteStepHook(Record);
  ASSERT_TRUE(FsWriteFileAtomic(path, "first"));
  FsSetAtomicWriteStepHook(nullptr);
  EXPECT_EQ(Steps(), (std::vector<FsAtomicStep>{FsAtomicStep::Begin, FsAtomicStep::Writing, FsAtomicStep::Synced,
                                                FsAtomicStep::Renamed, FsAtomicStep::Done}));
  std::string error;
  EXPECT_FALSE(FsWriteFileAtomic(FsJoin(dir, "missing/file.bin"), "x", &error));
  EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
  // A full disk: the old file stays and no temporary file is left.
  int r = TestRunInChild(
      [&] {
        std::string e;
        bool ok = FsWriteFileAtomic(path, std::string(10000, 'z'), &e);
        return !ok && e.find("cannot write") != std::string::npos ? 0 : 1;
      },
      1000);
  EXPECT_EQ(r, 0);
  std::string now;
  ASSERT_TRUE(FsReadFile(path, &now));
  EXPECT_EQ(now, "first");
  std::vector<FsEntry> left;
  ASSERT_TRUE(FsListDir(dir, &left));
  EXPECT_EQ(left.size(), 1u);
  // A folder where the file should be: the rename fails, the folder stays.
  std::string blocked = FsJoin(dir, "blocked");
  ASSERT_TRUE(FsMakeDirs(FsJoin(blocked, "inside")));
  EXPECT_FALSE(FsWriteFileAtomic(blocked, "x", &error));
  EXPECT_NE(error.find("cannot replace"), std::string::npos) << error;
  EXPECT_TRUE(FsIsDir(FsJoin(blocked, "inside")));
  ASSERT_TRUE(FsListDir(dir, &left));
  EXPECT_EQ(left.size(), 2u);
}

}  // namespace
