/*
 * Checks how values are written, read and deleted under Software for a pair of application names,
 * and how refused names are reported. The fixture gives the store a temporary root before each
 * test, so the calls work on files there. Many checks write through the two-name calls and then
 * look at the full key path through the store itself, so an error shared by writer and reader
 * would still show. Deletion is checked from both sides: what must go and what must stay.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "base/registry.h"
#include "platform/fs.h"
#include "platform/regstore.h"
#include "support/test_support.h"

namespace {

struct Registry : ::testing::Test {
  void SetUp() override { RegStoreSetRoot(TestMakeTempDir("reg")); }
};

// Drops the return code, so a caller sees just the text: the stored value or the default. len must
// not exceed the 600 bytes of buf.
std::string ReadApp(const char* first, const char* second, const char* value, const char* def,
                    size_t len = 64) {
  char buf[600];
  RegReadAppStr(first, second, value, def, buf, len);
  return buf;
}

}  // namespace

TEST_F(Registry, TextValuesDefaultsAndLimits) {
  char buf[8];
  // A missing value gives -1, yet the default is still copied into the buffer.
  EXPECT_EQ(RegReadAppStr("G", "L", "Missing", "dflt", buf, sizeof buf), -1);
  EXPECT_STREQ(buf, "dflt");
  EXPECT_EQ(RegWriteAppStr("G", "L", "Name", "hello world"), 0);
  EXPECT_TRUE(RegStoreKeyExists(RegHive::CurrentUser, "Software\\G\\L"));  // whole path made
  // Cutting is not a failure: 8 bytes hold 7 characters and the NUL, and the result is still 0.
  EXPECT_EQ(RegReadAppStr("G", "L", "Name", "dflt", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "hello w");  // cut to the buffer
  EXPECT_EQ(ReadApp("G", "L", "Missing", "a long default text", 5), "a lo");
  EXPECT_EQ(RegWriteAppStrFlush("G", "L", "Name", ""), 0);
  // An empty stored value counts as present, so the default is not used.
  EXPECT_EQ(ReadApp("G", "L", "Name", "dflt"), "");

  // Values of up to 511 bytes are read; longer ones are not.
  RegWriteAppStr("G", "L", "Max", std::string(511, 'm').c_str());
  RegWriteAppStr("G", "L", "Over", std::string(512, 'o').c_str());
  // With room for 600 bytes the caller's buffer is not the limit here. A value of 512 bytes gives
  // the default, not a shortened text.
  EXPECT_EQ(ReadApp("G", "L", "Max", "d", 600), std::string(511, 'm'));
  EXPECT_EQ(ReadApp("G", "L", "Over", "d", 600), "d");
}

TEST_F(Registry, IntegerValues) {
  // The default -17 stands for absence alone: text without leading digits reads as 0, "123abc"
  // stops at the a, and a number too large is held at INT_MAX.
  struct Case {
    const char* text;  // null: value absent
    int want;
  } cases[] = {
      {nullptr, -17}, {"42", 42}, {"-5", -5}, {"123abc", 123}, {"", 0}, {"abc", 0},
      {"99999999999", INT_MAX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(absent)");
    // Clears what the previous case left, so the absent case does not depend on its place in the
    // table.
    RegStoreDeleteTree(RegHive::CurrentUser, "Software");
    if (c.text) RegWriteAppStr("G", "L", "V", c.text);
    EXPECT_EQ(RegReadAppInt("G", "L", "V", -17), c.want);
  }
  EXPECT_EQ(RegWriteAppInt("G", "L", "N", INT_MIN), 0);
  // Integers are kept as decimal text, so the string reader sees the same value.
  EXPECT_EQ(ReadApp("G", "L", "N", ""), "-2147483648");
  EXPECT_EQ(RegReadAppInt("G", "L", "N", 0), INT_MIN);
}

// The key names come from the settings file: a name with a part that is not a plain name is
// refused, so no write lands and no delete reaches outside the program's own key.
TEST_F(Registry, NamesThatAreNotOnePlainComponentAreRefused) {
  // Two values to lose: one inside an application key and one outside Software. Both are read
  // again after the loop.
  RegWriteAppStr("Other", "Game", "Keep", "1");
  RegWriteStr(RegHive::CurrentUser, "Keep", "Keep", "1", 0);
  // As a first name, the last entry would turn Software\Game\..\..\Keep into the outside key Keep.
  // A lone separator holds no part at all and is refused like the empty name.
  const char* bad[] = {"", "..", ".", "a/b", "..\\..", "x\ny", "\\", "a\\..", "Game\\..\\..\\Keep"};
  for (const char* name : bad) {
    SCOPED_TRACE(name);
    EXPECT_EQ(RegWriteAppStr(name, "L", "V", "x"), -1);
    EXPECT_EQ(RegWriteAppStr("Other", name, "V", "x"), -1);
    EXPECT_EQ(RegWriteAppInt(name, "L", "V", 1), -1);
    EXPECT_EQ(ReadApp(name, "Game", "Keep", "dflt"), "dflt");
    EXPECT_EQ(RegReadAppInt("Other", name, "Keep", 9), 9);
    EXPECT_EQ(RegDeleteAppKeyUser(name, "Game"), -1);
    EXPECT_EQ(RegDeleteAppKeyUser("Other", name), -1);
    EXPECT_EQ(RegDeleteAppKeyMachine(name, "Game"), -1);
  }
  EXPECT_EQ(RegDeleteAppKeyUser("..", ".."), -1);
  EXPECT_EQ(ReadApp("Other", "Game", "Keep", "gone"), "1");
  char buf[8];
  RegReadStr(RegHive::CurrentUser, "Keep", "Keep", "gone", buf, sizeof buf);
  EXPECT_STREQ(buf, "1");
  EXPECT_EQ(RegWriteStr(RegHive::CurrentUser, "Software\\..\\x", "V", "x", 0), -1);
  // This lower-level call answers 0 for nothing deleted, where the application calls answer -1.
  EXPECT_EQ(RegDeleteTree(RegHive::CurrentUser, "Software", ".."), 0);
}

// A name of several parts ('\\' between them) names a deeper key, as it does in the registry.
TEST_F(Registry, NamesOfSeveralSubkeys) {
  struct Case {
    const char *first, *second, *key;
  } cases[] = {
      {"Maker\\Series", "Game", "Software\\Maker\\Series\\Game"},
      {"Maker", "Game\\Trial", "Software\\Maker\\Game\\Trial"},
      {"\\Maker\\\\Series\\", "Game", "Software\\Maker\\Series\\Game"},  // empty parts dropped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    RegStoreDeleteTree(RegHive::CurrentUser, "Software");
    EXPECT_EQ(RegAppKeyPath(c.first, c.second), c.key);
    EXPECT_EQ(RegWriteAppInt(c.first, c.second, "QuickNum", 7), 0);
    EXPECT_EQ(RegReadAppInt(c.first, c.second, "QuickNum", 0), 7);
    std::string value;
    // Reads at the literal path, so a write and a read that agree on a wrong key cannot pass.
    EXPECT_TRUE(RegStoreRead(RegHive::CurrentUser, c.key, "QuickNum", &value));
    EXPECT_EQ(value, "7");
    EXPECT_EQ(RegDeleteAppKeyUser(c.first, c.second), 0);
    EXPECT_FALSE(RegStoreKeyExists(RegHive::CurrentUser, c.key));
  }
}

TEST_F(Registry, DeletingTheApplicationKey) {
  RegWriteAppStr("Maker", "GameA", "V", "a");
  // Deeper keys must go together with GameA, although the call names just the two upper levels.
  RegWriteStr(RegHive::CurrentUser, "Software\\Maker\\GameA\\Deep\\Deeper", "V", "d", 0);
  RegWriteAppStr("Maker", "GameB", "V", "b");
  EXPECT_EQ(RegDeleteAppKeyUser("Maker", "GameA"), 0);
  EXPECT_FALSE(RegStoreKeyExists(RegHive::CurrentUser, "Software\\Maker\\GameA"));
  EXPECT_TRUE(RegStoreKeyExists(RegHive::CurrentUser, "Software\\Maker"));  // GameB is left
  EXPECT_EQ(ReadApp("Maker", "GameB", "V", ""), "b");
  EXPECT_EQ(RegDeleteAppKeyUser("Maker", "GameB"), 0);
  // GameB was the last thing under Maker, so the emptied first level goes too; the clean-up stops
  // below Software.
  EXPECT_FALSE(RegStoreKeyExists(RegHive::CurrentUser, "Software\\Maker"));
  EXPECT_TRUE(RegStoreKeyExists(RegHive::CurrentUser, "Software"));
  // Maker itself is gone by now, which is what -1 reports.
  EXPECT_EQ(RegDeleteAppKeyUser("Maker", "GameB"), -1);

  // A value on the first-level key keeps it.
  RegWriteAppStr("Maker", "GameC", "V", "c");
  RegWriteStr(RegHive::CurrentUser, "Software\\Maker", "Shared", "s", 0);
  EXPECT_EQ(RegDeleteAppKeyUser("Maker", "GameC"), 0);
  EXPECT_TRUE(RegStoreKeyExists(RegHive::CurrentUser, "Software\\Maker"));
  // Deleting a missing second-level key still reports that the first level was there.
  EXPECT_EQ(RegDeleteAppKeyUser("Maker", "Nothing"), 0);

  // Maker still exists because of Shared: the first call removes it and gives 1, the second finds
  // nothing and gives 0.
  EXPECT_EQ(RegDeleteTree(RegHive::CurrentUser, "Software", "Maker"), 1);
  EXPECT_EQ(RegDeleteTree(RegHive::CurrentUser, "Software", "Maker"), 0);
}

TEST_F(Registry, MachineTreeIsSeparate) {
  const char* mci = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\MCI Extensions";
  EXPECT_EQ(RegWriteStr(RegHive::LocalMachine, mci, "mpg", "MPEGVideo", 1), 0);
  char buf[32];
  EXPECT_EQ(RegReadStr(RegHive::LocalMachine, mci, "mpg", "", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "MPEGVideo");
  // The same path in the other hive must not find the value.
  EXPECT_EQ(RegReadStr(RegHive::CurrentUser, mci, "mpg", "none", buf, sizeof buf), -1);
  EXPECT_STREQ(buf, "none");

  // The same names exist in both hives; deleting the machine key also drops its emptied Maker,
  // while the user's value stays.
  RegWriteStr(RegHive::LocalMachine, "Software\\Maker\\Game", "V", "1", 0);
  RegWriteAppStr("Maker", "Game", "V", "1");
  EXPECT_EQ(RegDeleteAppKeyMachine("Maker", "Game"), 0);
  EXPECT_FALSE(RegStoreKeyExists(RegHive::LocalMachine, "Software\\Maker"));
  EXPECT_EQ(ReadApp("Maker", "Game", "V", ""), "1");
}
