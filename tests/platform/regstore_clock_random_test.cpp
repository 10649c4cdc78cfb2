/*
 * Checks three services that keep state for the whole process: a registry stored as files under a
 * chosen root, a clock that tests move by hand, and the random number generator. Each test first
 * puts its service into a known state. The clock and random tests also put it back at the end,
 * while the registry tests leave their temporary root set.
 */
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/random.h"
#include "platform/regstore.h"
#include "support/test_support.h"

TEST(RegStore, ValuesKeysAndRefusedNames) {
  RegStoreSetRoot(TestMakeTempDir("reg"));
  const char* key = "Software\\ZOLVAK_SYSTEM\\ZOLVAK_RUNTIME";
  std::string v;
  EXPECT_FALSE(RegStoreRead(RegHive::CurrentUser, key, "MusicVolume", &v));
  ASSERT_TRUE(RegStoreWrite(RegHive::CurrentUser, key, "MusicVolume", "800"));
  // The values file holds a name, a tab and a value on each line, so a tab, newline or backslash
  // inside a value must be escaped to come back unchanged.
  ASSERT_TRUE(RegStoreWrite(RegHive::CurrentUser, key, "Name", "tab\there\nnew\\line"));
  ASSERT_TRUE(RegStoreRead(RegHive::CurrentUser, "software\\zolvak_system\\zolvak_runtime", "musicvolume", &v));
  EXPECT_EQ(v, "800");
  ASSERT_TRUE(RegStoreRead(RegHive::CurrentUser, key, "Name", &v));
  EXPECT_EQ(v, "tab\there\nnew\\line");
  EXPECT_FALSE(RegStoreRead(RegHive::LocalMachine, key, "MusicVolume", &v)) << "hives are separate";
  // A subkey named like the values file is its own folder.
  ASSERT_TRUE(RegStoreWrite(RegHive::CurrentUser, "Software\\@values", "a", "1"));
  ASSERT_TRUE(RegStoreRead(RegHive::CurrentUser, "Software\\@values", "a", &v));
  // Key parts become folder names, so dot parts and slashes are refused: they could lead a write
  // or a tree delete to another folder.
  for (const char* bad : {"Software\\..\\x", "..", "Software/evil", "", "a\\.\\b"}) {
    EXPECT_FALSE(RegStoreKeyValid(bad)) << bad;
    EXPECT_FALSE(RegStoreWrite(RegHive::CurrentUser, bad, "a", "1")) << bad;
    EXPECT_FALSE(RegStoreDeleteTree(RegHive::CurrentUser, bad)) << bad;
  }
  EXPECT_TRUE(RegStoreDeleteTree(RegHive::CurrentUser, "Software\\ZOLVAK_SYSTEM"));
  EXPECT_FALSE(RegStoreKeyExists(RegHive::CurrentUser, key));
  EXPECT_TRUE(RegStoreKeyExists(RegHive::CurrentUser, "Software"));
}

TEST(RegStore, SurvivesCrashBetweenTempWriteAndRename) {
  std::string root = TestMakeTempDir("reg");
  RegStoreSetRoot(root);
  ASSERT_TRUE(RegStoreWrite(RegHive::CurrentUser, "K", "v", "old"));
  // A crash after the temporary file was written but before the rename leaves a stray
  // temporary file beside the intact old one.
  ASSERT_TRUE(TestWriteFile(root + "/HKCU/K/@values.tmp999", "v\tnew-but-unfinished"));
  std::string v;
  ASSERT_TRUE(RegStoreRead(RegHive::CurrentUser, "K", "v", &v));
  EXPECT_EQ(v, "old");
  ASSERT_TRUE(RegStoreWrite(RegHive::CurrentUser, "K", "v", "new"));
  ASSERT_TRUE(RegStoreRead(RegHive::CurrentUser, "K", "v", &v));
  EXPECT_EQ(v, "new");
}

TEST(Clock, VirtualClockStepsAndWraps) {
  TestResetPlatform();
  EXPECT_EQ(PlatformTimeMs(), kPlatformClockStart);
  PlatformSleep(16);
  EXPECT_EQ(PlatformTimeMs(), kPlatformClockStart + 16);
  PlatformClockFreeze(true);
  PlatformSleep(16);
  EXPECT_EQ(PlatformTimeMs(), kPlatformClockStart + 16);
  // Setting and advancing still work while the clock is frozen. The time is 32 bits wide:
  // 0xFFFFFFF0 + 0x20 = 0x100000010, which leaves 0x10.
  PlatformClockSet(0xFFFFFFF0u);
  PlatformClockAdvance(0x20);
  EXPECT_EQ(PlatformTimeMs(), 0x10u);
  TestResetPlatform();
}

TEST(Random, ClassicSequenceAndSource) {
  RandomSeed(1);
  // The first numbers of the classic generator seeded with 1.
  int expect[] = {41, 18467, 6334, 26500, 19169};
  for (int e : expect) EXPECT_EQ(RandomNext(), e);
  int n = 0;
  // The source holds n by reference, so it must be removed before n goes out of scope.
  RandomSetSource([&] { return n++; });
  EXPECT_EQ(RandomNext(), 0);
  EXPECT_EQ(RandomNext(), 1);
  RandomSetSource(nullptr);
  RandomSeed(1);
  EXPECT_EQ(RandomNext(), 41);
}
