/*
 * Checks that CP932 text is handled by whole characters, so a second byte equal to a backslash, a
 * bar or a letter is not mistaken for one, and that game paths find host files whatever their
 * case. The first three tests work on strings alone; the last builds a small tree in a temporary
 * folder and looks names up in it.
 */
#include <gtest/gtest.h>

#include "platform/cp932.h"
#include "platform/fs.h"
#include "platform/path.h"
#include "support/test_support.h"

TEST(Cp932, RoundTripsAndTrailBytes) {
  const char* texts[] = {"abc", "表示", "－ソ能", "日本語テキスト、「かぎ」", "ＡＢＣαβγабв"};
  for (const char* t : texts) EXPECT_EQ(Cp932ToUtf8(Utf8ToCp932(t)), t);
  std::string hyou = Utf8ToCp932("表");  // 95 5C: the trail byte is a backslash
  ASSERT_EQ(hyou, "\x95\x5C");
  // The bytes are 95 5C, 5C, two for 示, 7C at index 5, 81 7C, 7C at index 8, then x. A plain byte
  // search would stop at index 1, and a plain split would give four parts instead of three.
  std::string s = Utf8ToCp932("表\\示|－|x");  // － is 81 7C
  EXPECT_EQ(Cp932FindChar(s, '\\'), 2u);
  EXPECT_EQ(Cp932FindLastChar(s, '\\'), 2u);
  auto parts = Cp932Split(s, '|');
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(Cp932ToUtf8(parts[0]), "表\\示");
  EXPECT_EQ(Cp932ToUtf8(parts[1]), "－");
  EXPECT_EQ(Cp932ToUtf8(Cp932ReplaceChar(s, '|', '/')), "表\\示/－/x");
  EXPECT_EQ(Cp932FindChar(Utf8ToCp932("－"), '|'), std::string::npos);
  EXPECT_EQ(Cp932FindStr(Utf8ToCp932("ソ\\x"), "\\"), 2u);  // ソ is 83 5C
  EXPECT_EQ(Cp932CharLen("\x81", 0), 1u);  // a lone lead byte at the end
  // Invalid input does not stop the conversion.
  EXPECT_EQ(Cp932ToUtf8("a\x80" "b"), "a?b");
  EXPECT_STREQ(Cp932Lit("表"), "\x95\x5C");
  // Both sides are char pointers, so this compares addresses: a repeated literal must give the
  // same pointer, not only the same text.
  EXPECT_EQ(Cp932Lit("表"), Cp932Lit("表"));
}

TEST(Cp932, CutsOnlyBetweenCharacters) {
  // The literal is in two pieces because b is a hex digit and would otherwise join the escape
  // before it.
  const std::string s = "a\x95\x5C" "b";  // a, 表 (trail byte 0x5C), b
  struct Case {
    size_t max, want;
  } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 4}, {9, 4}};
  // A limit of 2 falls inside 表 and drops back to 1; 9 is past the end and gives the whole length,
  // 4.
  for (const Case& c : cases) EXPECT_EQ(Cp932CutLength(s, c.max), c.want) << c.max;
  EXPECT_EQ(Cp932CutLength("\x95", 5), 1u) << "a lead byte at the end counts as one byte";
}

TEST(Cp932, CaseFolding) {
  // Trail bytes in A-Z must not be folded: ア is 83 41, and 83 61 would be another character.
  std::string a = Utf8ToCp932("アBc");
  EXPECT_EQ(Cp932LowerAscii(a), Utf8ToCp932("アbc"));
  EXPECT_EQ(Cp932UpperAscii(a), Utf8ToCp932("アBC"));
  EXPECT_EQ(Cp932UpperAscii(Utf8ToCp932("ａ")), Utf8ToCp932("ａ")) << "single-byte folding only";
  EXPECT_EQ(Cp932UpperSystem(Utf8ToCp932("aｚαωаноя")), Utf8ToCp932("AＺΑΩАНОЯ"));
  EXPECT_EQ(Cp932LowerSystem(Utf8ToCp932("ＡΩЁОЯ")), Utf8ToCp932("ａωёоя"));
  EXPECT_EQ(Cp932CompareNoCase(Utf8ToCp932("ｓｔａｒｔ"), Utf8ToCp932("ＳＴＡＲＴ")), 0);
  EXPECT_EQ(Cp932CompareNoCase("abc", "ABD"), -1);
  EXPECT_EQ(Cp932CompareNoCase("abc", "AB"), 1);
  EXPECT_NE(Cp932CompareNoCase(Utf8ToCp932("ア"), Utf8ToCp932("ャ")), 0);
}

TEST(Path, ResolvesCaseInsensitivelyPerComponent) {
  std::string base = TestMakeTempDir("path");
  ASSERT_TRUE(TestWriteFile(base + "/Data/Sub Dir/File.TXT", "x"));
  ASSERT_TRUE(TestWriteFile(base + "/日本/表示.png", "y"));
  ASSERT_TRUE(TestWriteFile(base + "/raw\x95\x5C.bin", "z"));  // a CP932 name stored raw
  struct Case {
    std::string game;
    std::string host;  // "" for not found
  } cases[] = {
      {"data\\sub dir\\file.txt", base + "/Data/Sub Dir/File.TXT"},
      {"DATA/SUB DIR/FILE.txt", base + "/Data/Sub Dir/File.TXT"},
      {"Data\\\\Sub Dir\\File.TXT", base + "/Data/Sub Dir/File.TXT"},
      {Utf8ToCp932("日本\\表示.PNG"), base + "/日本/表示.png"},
      {"RAW\x95\x5C.BIN", base + "/raw\x95\x5C.bin"},
      {"data\\missing.txt", ""},
      {"data\\sub dir\\file.txt\\more", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PathResolve(base, c.game), c.host) << c.game;
  // A folder that exists keeps its spelling on disk, so DATA becomes Data; new and x.sav do not
  // exist yet and stay as given.
  EXPECT_EQ(PathResolveForWrite(base, "DATA\\new\\x.sav"), base + "/Data/new/x.sav");
  EXPECT_TRUE(PathIsPlainComponent("ZOLVAK_SYSTEM"));
  EXPECT_TRUE(PathIsPlainComponent(Utf8ToCp932("表")));  // trail 0x5C is not a separator
  for (const char* bad : {"", ".", "..", "a\\b", "a/b", "a\nb"}) EXPECT_FALSE(PathIsPlainComponent(bad)) << bad;
}
