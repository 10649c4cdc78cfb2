// The registry store kept in memory: values read once and written through on change, files
// changed by another program read again, an unreadable values file that refuses writes, and
// the temporary files of killed writers removed.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/fs.h"
#include "platform/regstore.h"
#include "support/test_support.h"

namespace {

constexpr const char* kKey = "Software\\ZOLVAK_SYSTEM\\ZOLVAK_RUNTIME";

uint64_t Inode(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_ino) : 0;
}

// A process id that has just ended (and so belongs to no live process).
long DeadPid() {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

TEST(RegStoreMemory, WritesGoThroughOnChangeAndOutsideChangesAreReadAgain) {
  const std::string root = TestMakeTempDir("reg");
  RegStoreSetRoot(root);
  ASSERT_TRUE(RegStoreWrite(RegHive::CurrentUser, kKey, "FontShadow", "1"));
  const std::string file = root + "/HKCU/Software/ZOLVAK_SYSTEM/ZOLVAK_RUNTIME/@values";
  const uint64_t first = Inode(file);
  ASSERT_NE(first, 0u);
  ASSERT_TRUE(RegStoreWrite(RegHive::CurrentUser, kKey, "FontShadow", "1"));
  EXPECT_EQ(Inode(file), first) << "an unchanged value is not written again";
  ASSERT_TRUE(RegStoreWrite(RegHive::CurrentUser, kKey, "FontShadow", "0"));
  EXPECT_NE(Inode(file), first);
  std::string v;
  ASSERT_TRUE(RegStoreRead(RegHive::CurrentUser, kKey, "fontshadow", &v));
  EXPECT_EQ(v, "0");
  // Reads come from memory; another program's change is read by the next read or write, and
  // the write keeps it.
  ASSERT_TRUE(FsWriteFileAtomic(file, "FontShadow\t7\nFontBold\t1\n"));
  ASSERT_TRUE(RegStoreRead(RegHive::CurrentUser, kKey, "FontShadow", &v));
  EXPECT_EQ(v, "7") << "the other program's value";
  ASSERT_TRUE(FsWriteFileAtomic(file, "FontShadow\t7\nFontBold\t1\nVoiceVolume\t5\n"));
  ASSERT_TRUE(RegStoreWrite(RegHive::CurrentUser, kKey, "Fuchidori", "0"));
  std::string text;
  ASSERT_TRUE(FsReadFile(file, &text));
  EXPECT_EQ(text, "FontBold\t1\nFontShadow\t7\nFuchidori\t0\nVoiceVolume\t5\n");
  ASSERT_TRUE(RegStoreRead(RegHive::CurrentUser, kKey, "FontShadow", &v));
  EXPECT_EQ(v, "7");
  // A key that is missing is found once made, also as the parent of a key written.
  EXPECT_FALSE(RegStoreKeyExists(RegHive::CurrentUser, "Software\\Other"));
  ASSERT_TRUE(RegStoreWrite(RegHive::CurrentUser, "Software\\Other\\Game", "a", "1"));
  EXPECT_TRUE(RegStoreKeyExists(RegHive::CurrentUser, "Software\\Other"));
  // The store's folders removed by hand: a write makes them again.
  ASSERT_TRUE(FsRemoveTree(root + "/HKCU"));
  ASSERT_TRUE(RegStoreWrite(RegHive::CurrentUser, kKey, "MusicVolume", "650"));
  ASSERT_TRUE(RegStoreRead(RegHive::CurrentUser, kKey, "MusicVolume", &v));
  EXPECT_EQ(v, "650");
  EXPECT_FALSE(RegStoreRead(RegHive::CurrentUser, kKey, "Fuchidori", &v));
}

TEST(RegStoreMemory, AnUnreadableValuesFileRefusesEveryWriteAndIsReportedOnce) {
  const std::string root = TestMakeTempDir("reg");
  RegStoreSetRoot(root);
  ASSERT_TRUE(RegStoreWrite(RegHive::CurrentUser, kKey, "MusicVolume", "800"));
  const std::string file = root + "/HKCU/Software/ZOLVAK_SYSTEM/ZOLVAK_RUNTIME/@values";
  // A values file that cannot be read (larger than any store file is read): the next process
  // reads defaults, and its writes must not replace the file with one value.
  ASSERT_EQ(::truncate(file.c_str(), (off_t{8} << 20) + 1), 0);
  RegStoreSetRoot(root);
  std::string v;
  EXPECT_FALSE(RegStoreRead(RegHive::CurrentUser, kKey, "MusicVolume", &v));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(RegStoreWrite(RegHive::CurrentUser, kKey, "SoundVolume", "100"));
  EXPECT_FALSE(RegStoreWrite(RegHive::CurrentUser, kKey, "VoiceVolume", "100"));
  EXPECT_FALSE(RegStoreDeleteValue(RegHive::CurrentUser, kKey, "MusicVolume"));
  std::string err = testing::internal::GetCapturedStderr();
  size_t at = err.find("cannot be read");
  EXPECT_NE(at, std::string::npos) << err;
  EXPECT_EQ(err.find("cannot be read", at + 1), std::string::npos) << "reported once: " << err;
  // The run still sees what it set (a quick save's number must go round, not stay at 0).
  ASSERT_TRUE(RegStoreRead(RegHive::CurrentUser, kKey, "SoundVolume", &v));
  EXPECT_EQ(v, "100");
  FsEntry e;
  ASSERT_TRUE(FsStat(file, &e));
  EXPECT_EQ(e.size, (uint64_t{8} << 20) + 1) << "the file was replaced";
  // Other keys are written as before.
  EXPECT_TRUE(RegStoreWrite(RegHive::CurrentUser, "Software\\Other", "a", "1"));
}

// No write makes a values file that could not be read back (the next run would find every
// setting of the key unreadable and refuse to write them).
TEST(RegStoreMemory, AWriteThatWouldMakeTheValuesFileTooLargeIsRefused) {
  const std::string root = TestMakeTempDir("reg");
  RegStoreSetRoot(root);
  ASSERT_TRUE(RegStoreWrite(RegHive::CurrentUser, kKey, "MusicVolume", "800"));
  const std::string big(size_t{3} << 20, 'x');
  ASSERT_TRUE(RegStoreWrite(RegHive::CurrentUser, kKey, "a", big));
  ASSERT_TRUE(RegStoreWrite(RegHive::CurrentUser, kKey, "b", big));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(RegStoreWrite(RegHive::CurrentUser, kKey, "c", big));
  EXPECT_FALSE(RegStoreWrite(RegHive::CurrentUser, kKey, "d", big));
  std::string err = testing::internal::GetCapturedStderr();
  size_t at = err.find("not written");
  EXPECT_NE(at, std::string::npos) << err;
  EXPECT_EQ(err.find("not written", at + 1), std::string::npos) << "reported once";
  RegStoreSetRoot(root);  // a new process
  std::string v;
  ASSERT_TRUE(RegStoreRead(RegHive::CurrentUser, kKey, "MusicVolume", &v));
  EXPECT_EQ(v, "800");
  EXPECT_FALSE(RegStoreRead(RegHive::CurrentUser, kKey, "c", &v));
  EXPECT_TRUE(RegStoreWrite(RegHive::CurrentUser, kKey, "SoundVolume", "100"));
}

TEST(RegStoreMemory, TemporaryFilesOfKilledWritersAreRemoved) {
  const std::string root = TestMakeTempDir("reg");
  RegStoreSetRoot(root);
  ASSERT_TRUE(RegStoreWrite(RegHive::CurrentUser, kKey, "a", "1"));
  const std::string dir = root + "/HKCU/Software/ZOLVAK_SYSTEM/ZOLVAK_RUNTIME";
  const std::string dead = dir + "/@values.tmp" + std::to_string(DeadPid()) + "-3";
  const std::string live = dir + "/@values.tmp" + std::to_string(::getppid()) + "-1";
  const std::string other = dir + "/@values.tmp999";  // not a temporary name of ours
  for (const std::string& p : {dead, live, other}) ASSERT_TRUE(TestWriteFile(p, "x"));
  RegStoreSetRoot(root);  // a new process
  std::string v;
  ASSERT_TRUE(RegStoreRead(RegHive::CurrentUser, kKey, "a", &v));
  EXPECT_FALSE(FsIsFile(dead));
  EXPECT_TRUE(FsIsFile(live)) << "its writer still runs";
  EXPECT_TRUE(FsIsFile(other));
}

TEST(FsKeep, StaleTemporaryNamesAndKeptCopies) {
  const std::string dir = TestMakeTempDir("keep");
  const long dead = DeadPid();
  struct {
    const char* name;
    bool removed;
  } const cases[] = {
      {"zolvak_system.zss.tmp%ld-1", true},
      {"zolvak_0001.sav.tmp%ld-12", true},
      {"zolvak_0001.sav.tmp%ld-", false},
      {"zolvak_0001.sav.tmp%ldx-1", false},
      {".tmp%ld-1", false},
      // Names that only look like ours: no writer makes a pid of 0, a leading zero or a
      // count of 0.
      {"zolvak_0001.sav.tmp0-1", false},
      {"zolvak_0001.sav.tmp0%ld-1", false},
      {"zolvak_0001.sav.tmp%ld-0", false},
      {"zolvak_0001.sav.tmp%ld-01", false},
      {"zolvak_0001.sav.tmp99999999999-1", false},
      {"zolvak_0001.sav", false},
  };
  for (const auto& c : cases) {
    char name[128];
    std::snprintf(name, sizeof name, c.name, dead);
    ASSERT_TRUE(TestWriteFile(FsJoin(dir, name), "x"));
  }
  ASSERT_TRUE(TestWriteFile(FsJoin(dir, "mine.tmp" + std::to_string(::getpid()) + "-1"), "x"));
  EXPECT_EQ(FsRemoveStaleTemps(dir), 2);
  for (const auto& c : cases) {
    char name[128];
    std::snprintf(name, sizeof name, c.name, dead);
    EXPECT_EQ(FsIsFile(FsJoin(dir, name)), !c.removed) << name;
  }
  EXPECT_TRUE(FsIsFile(FsJoin(dir, "mine.tmp" + std::to_string(::getpid()) + "-1")));
  // A kept copy leaves an older one (and a link in its place) alone, takes the next free name
  // and survives the file's replacement.
  const std::string file = FsJoin(dir, "f"), copy = FsJoin(dir, "f.damaged");
  ASSERT_TRUE(TestWriteFile(file, "damaged bytes"));
  ASSERT_TRUE(TestWriteFile(copy, "older copy"));
  const std::string outside = FsJoin(TestMakeTempDir("keep-outside"), "target");
  ASSERT_EQ(::symlink(outside.c_str(), (copy + ".2").c_str()), 0);
  std::string name;
  ASSERT_TRUE(FsKeepCopy(file, copy, &name));
  EXPECT_EQ(name, copy + ".3");
  ASSERT_TRUE(FsWriteFileAtomic(file, "new"));
  std::string kept;
  ASSERT_TRUE(FsReadFile(copy, &kept));
  EXPECT_EQ(kept, "older copy");
  ASSERT_TRUE(FsReadFile(copy + ".3", &kept));
  EXPECT_EQ(kept, "damaged bytes");
  EXPECT_FALSE(FsIsFile(outside));
  // The same bytes again: the copy made before is enough.
  ASSERT_TRUE(FsWriteFileAtomic(file, "damaged bytes"));
  ASSERT_TRUE(FsKeepCopy(file, copy, &name));
  EXPECT_EQ(name, copy + ".3");
  EXPECT_FALSE(FsKeepCopy(FsJoin(dir, "missing"), copy));
}

}  // namespace
