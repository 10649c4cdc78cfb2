/*
 * Checks how settings text becomes key and value entries, how the getters convert and cache them,
 * and where a settings file is looked for. The parsing cases feed text from memory through
 * LoadText, while the last Env cases build real archives and go through EnvLoad. Entries, cached
 * getter values and registered sources are shared by the whole process, so the fixture resets them
 * before and after each case. Within a case, EnvReset has to precede a load that must not see
 * earlier entries or cached values.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "arcpack.h"
#include "base/archive.h"
#include "base/env.h"
#include "platform/cp932.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "support/test_support.h"

namespace {

void LoadText(const std::string& text) {
  // The size is passed explicitly, so a NUL inside the text reaches the parser. The stream is
  // opened for reading only, which makes the const_cast harmless.
  FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
  ASSERT_NE(f, nullptr);
  EnvLoadStream(f);
  fclose(f);
}

// "key=value;" for every entry, in file order.
std::string Dump(const std::vector<std::string>& keys) {
  std::string out;
  for (const auto& k : keys) {
    const TEnvEntry* e = EnvFind(k.c_str());
    out += k + "=" + (e ? e->value : std::string("<none>")) + ";";
  }
  return out;
}

struct Env : ::testing::Test {
  void SetUp() override {
    TestResetPlatform();
    EnvReset();
    ArcReset();
  }
  void TearDown() override {
    EnvReset();
    ArcReset();
  }
};

}  // namespace

// Each row checks the values found and the number of entries stored. The count shows what a lookup
// cannot: with "A 1" and "A 2" both lines are stored (count 2), yet EnvFind returns the first.
TEST_F(Env, LinesToEntries) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> keys;
    std::string want;
    size_t count;
  };
  std::string gap99 = "K" + std::string(99, ' ') + "v\n";
  std::string gap100 = "K" + std::string(100, ' ') + "v\n";
  std::string long_line = "LONG " + std::string(506, 'x') + "REST val\n";
  std::string hyo = Utf8ToCp932("表|示");  // 0x7C and 0x5C occur as trail bytes elsewhere
  const Case cases[] = {
      {"value with words after it", "CLIENT_WIDTH 800 and more words\n", {"CLIENT_WIDTH"},
       "CLIENT_WIDTH=800;", 1},
      {"key alone", "CLIENT_WIDTH\n", {"CLIENT_WIDTH"}, "CLIENT_WIDTH=<none>;", 0},
      {"key and blanks", "CLIENT_WIDTH   \t \n", {"CLIENT_WIDTH"}, "CLIENT_WIDTH=<none>;", 0},
      {"bar becomes a blank", "TITLEBAR My|Game|| x\n", {"TITLEBAR"}, "TITLEBAR=My Game  ;", 1},
      {"tabs and CR separate", "A\t1\r\nB\t\t2\r\n", {"A", "B"}, "A=1;B=2;", 2},
      {"leading blank or tab", " A 1\n\tB 2\nC 3\n", {"A", "B", "C"}, "A=<none>;B=<none>;C=3;", 1},
      {"comment and blank lines", "// A 1\n/A 2\n\n\nA 3\n", {"A"}, "A=3;", 1},
      {"first of equal keys", "A 1\nA 2\n", {"A"}, "A=1;", 2},
      {"keys are case-sensitive", "client_width 1\n", {"CLIENT_WIDTH", "client_width"},
       "CLIENT_WIDTH=<none>;client_width=1;", 1},
      {"end marker", "A 1\n[EOF]\nB 2\n", {"A", "B"}, "A=1;B=<none>;", 1},
      {"end marker with more", "[EOF]junk\nB 2\n", {"B"}, "B=<none>;", 0},
      {"99 separators reach the value", gap99, {"K"}, "K=v;", 1},
      {"100 separators do not", gap100, {"K"}, "K=<none>;", 0},
      {"no end of line", "A 1", {"A"}, "A=1;", 1},
      {"two-byte text stays whole", "T " + hyo + "\n", {"T"},
       "T=" + Utf8ToCp932("表 示") + ";", 1},
      {"control bytes separate", std::string("A\x01x\x02y\n", 6), {"A"}, "A=x;", 1},
      {"NUL ends the key", std::string("A\0B 1\n", 6), {"A"}, "A=B;", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EnvReset();
    LoadText(c.text);
    EXPECT_EQ(Dump(c.keys), c.want);
    EXPECT_EQ(EnvEntryCount(), c.count);
  }

  // A line is seen in 511-byte pieces; the rest reads as the next line.
  EnvReset();
  // "LONG " and 506 x fill exactly 511 bytes, so the value ends with the piece and "REST val"
  // starts a line of its own.
  LoadText(long_line);
  char buf_long[8];
  const TEnvEntry* e = EnvFind("LONG");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->value, std::string(506, 'x'));
  EXPECT_STREQ(EnvGetStr("REST", buf_long, sizeof buf_long, ""), "val");
}

TEST_F(Env, OnlyTheFirst400LinesCount) {
  std::string text;
  for (int i = 0; i < 398; ++i) text += (i % 2) ? "\n" : "// comment\n";
  text += "LAST399 1\nLAST400 1\nLATE 1\n";
  LoadText(text);
  EXPECT_NE(EnvFind("LAST399"), nullptr);
  EXPECT_NE(EnvFind("LAST400"), nullptr);
  EXPECT_EQ(EnvFind("LATE"), nullptr);
  EnvReset();
  // A long line's continuation counts as a line of its own.
  text = "LONG " + std::string(1000, 'x') + "\n";
  // The 1006 bytes of the LONG line make two pieces (511 and 495), so 397 blank lines bring the
  // count to 399. IN is then the 400th line and OUT the 401st.
  for (int i = 0; i < 397; ++i) text += "\n";
  text += "IN 1\nOUT 1\n";
  LoadText(text);
  EXPECT_NE(EnvFind("IN"), nullptr);
  EXPECT_EQ(EnvFind("OUT"), nullptr);
}

TEST_F(Env, GettersAndTheKeyTable) {
  LoadText("CLIENT_WIDTH 800\nNUM 12abc\nNEG -7\nBIG 99999999999\nSMALL -99999999999\n"
           "WORD abc\nALTGENDER -\nREG_GLOBAL MyCo\n");
  EXPECT_EQ(EnvGetInt("CLIENT_WIDTH", 1), 800);
  EXPECT_EQ(EnvGetInt("NUM", 1), 12);
  EXPECT_EQ(EnvGetInt("NEG", 1), -7);
  EXPECT_EQ(EnvGetInt("BIG", 1), INT_MAX);
  EXPECT_EQ(EnvGetInt("SMALL", 1), INT_MIN);
  // An entry without digits reads as 0; the caller's default (1 here) applies only when the key is
  // absent, as with ABSENT below.
  EXPECT_EQ(EnvGetInt("WORD", 1), 0);
  EXPECT_EQ(EnvGetInt("ABSENT", 5), 5);
  // Four bytes hold three characters and the NUL, so both file values and defaults are cut to
  // three. With a size of 1 only the NUL fits.
  char buf[4];
  EXPECT_STREQ(EnvGetStr("REG_GLOBAL", buf, sizeof buf, "x"), "MyC");
  EXPECT_STREQ(EnvGetStr("ABSENT", buf, sizeof buf, "defaults"), "def");
  EXPECT_STREQ(EnvGetStr("ABSENT", buf, 1, "defaults"), "");

  EXPECT_STREQ(EnvRegGlobal(), "MyCo");
  EXPECT_STREQ(EnvRegLocal(), "ZOLVAK_RUNTIME");
  EXPECT_STREQ(EnvTitleBar(), Cp932Lit("ＺＯＬＶＡＫ　スクリプトエンジン"));
  // A lone "-" as the value reads as no alternative at all: null, not the text "-".
  EXPECT_EQ(EnvAltGender(), nullptr);
  EXPECT_EQ(EnvClientWidth(), 800);
  EXPECT_EQ(EnvClientHeight(), 480);
  EXPECT_EQ(EnvMusicVol(), 650);
  EXPECT_EQ(EnvIndentOffset(), 0);
  EXPECT_EQ(EnvKeyInt("MAX_FPS"), 1000);
  EXPECT_EQ(EnvKeyInt("QUICKLOAD_FAILSAFE"), 2);
  EXPECT_EQ(EnvKeyInt("DEFAULTISWIDE"), 0);  // 800 x 480 is wider than 1.35:1
  EXPECT_EQ(EnvKeyStr("CAPTURE_NAME"), "Capture_");
  EXPECT_EQ(EnvKeyStr("APPNAME"), EnvTitleBar());
  EXPECT_EQ(EnvKeyStr("GYOUMATUKINSOKU"), Cp932Lit("「『（【‘“〔［｛〈《"));

  // Every key is listed once, and every text default fits its readers' buffer.
  size_t n = 0;
  const TEnvKey* table = EnvKeyTable(&n);
  EXPECT_GE(n, 75u);
  for (size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(table[i].key);
    // A key listed twice would fail here, since the lookup can return the address of only one of
    // the two rows.
    EXPECT_EQ(EnvKeyFind(table[i].key), &table[i]);
    if (table[i].is_text) {
      // Strictly less, because the NUL needs a byte as well; the length is counted in CP932 bytes,
      // not characters.
      EXPECT_LT(strlen(Cp932Lit(table[i].text_default)), table[i].buffer);
    }
  }
}

TEST_F(Env, CachedValuesAndTheirMarks) {
  // A getter called before the file is read keeps the default.
  EXPECT_EQ(EnvClientHeight(), 480);
  LoadText("CLIENT_WIDTH 0\nCLIENT_HEIGHT 600\nINDENTOFFSET -999\nSPACEINDENT -1\nALTGENDER Male\n");
  // The call before the load has cached 480, so the file's 600 is not seen until a reset.
  EXPECT_EQ(EnvClientHeight(), 480);
  // Values that equal their not-read-yet mark are read each time and stay what the file says.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(EnvClientWidth(), 0);
    EXPECT_EQ(EnvIndentOffset(), -999);
    EXPECT_EQ(EnvSpaceIndent(), -1);
  }
  EXPECT_STREQ(EnvAltGender(), "Male");
  // A zero height must not divide by zero.
  EnvReset();
  LoadText("CLIENT_HEIGHT 0\n");
  EXPECT_EQ(EnvKeyInt("DEFAULTISWIDE"), 0);
  EnvReset();
  // 640 / 480 is 1.33, below the 1.35 limit, hence 1; the 800 x 480 of the getter test gives 1.67
  // and 0.
  EXPECT_EQ(EnvKeyInt("DEFAULTISWIDE"), 1);  // 640 x 480
  // Loaded without a reset on purpose of the check: the 1 worked out above is not kept, and a
  // value in the file replaces the calculation.
  LoadText("DEFAULTISWIDE 5\n");
  EXPECT_EQ(EnvKeyInt("DEFAULTISWIDE"), 5);
}

TEST_F(Env, LoadFindsTheFileLooseOrInASource) {
  std::string dir = TestMakeTempDir("env");
  std::string cwd = FsCurrentDir();
  // The current directory belongs to the whole process, so it is saved above and put back at the
  // end for the tests that follow.
  ASSERT_EQ(::chdir(dir.c_str()), 0);
  // Only in an archive: found through the sources.
  std::string error;
  ASSERT_TRUE(ArcPackWriteFile(FsJoin(dir, "update.arc"), 3, {{"zolvak.env", "FROM arc\n"}}, &error));
  ASSERT_EQ(ArcRegister("update", 0), 2);
  EXPECT_EQ(EnvFileExists("zolvak.env"), 1);
  EXPECT_EQ(EnvLoad("zolvak.env"), 0);
  char arc_buf[8];
  EXPECT_STREQ(EnvGetStr("FROM", arc_buf, sizeof arc_buf, ""), "arc");
  // A loose file in the game folder comes first.
  EnvReset();
  // The archive stays registered, so both files are available and the result shows which is
  // preferred. The different letter case also shows that the loose name is matched without regard
  // to case.
  TestWriteFile(FsJoin(dir, "Zolvak.ENV"), "FROM loose\n");
  EnvLoad("zolvak.env");
  char buf[16];
  EXPECT_STREQ(EnvGetStr("FROM", buf, sizeof buf, ""), "loose");
  EXPECT_EQ(EnvFileExists("other.env"), 0);
  ASSERT_EQ(::chdir(cwd.c_str()), 0);
}

// A packed settings file without an end marker must not read into the next member.
TEST_F(Env, PackedFileStopsAtItsMember) {
  std::string dir = TestMakeTempDir("envpack");
  ArcSetBaseFolder(dir.c_str());
  // The last line has no line end, so a reader that ran past the member would join the next
  // member's bytes to the value 2.
  std::vector<ArcPackMember> members = {{"game.env", "A 1\nB 2"}};
  for (int i = 0; i < 8; ++i)
    members.push_back({"m" + std::to_string(i) + ".dat", "LEAK 1\nMORE 2\n"});
  // The settings member must not be the last one in the file for this to show anything.
  uint32_t h = uint32_t(ArcPackHash(2, "game.env"));
  bool followed = false;
  // A greater hash stands for a later place in the archive, so one such member is enough to have
  // LEAK text behind the settings.
  for (size_t i = 1; i < members.size(); ++i) followed |= uint32_t(ArcPackHash(2, members[i].name)) > h;
  ASSERT_TRUE(followed);
  std::string error;
  ASSERT_TRUE(ArcPackWriteFile(FsJoin(dir, "update.arc"), 2, members, &error)) << error;
  ASSERT_EQ(ArcRegister("update", 0), 1);
  // The registered archive goes on serving its members after the base folder is cleared.
  ArcSetBaseFolder("");
  EnvLoad("game.env");
  char buf[16];
  EXPECT_STREQ(EnvGetStr("B", buf, sizeof buf, ""), "2");
  EXPECT_EQ(EnvFind("LEAK"), nullptr);
  EXPECT_EQ(EnvFind("MORE"), nullptr);
  // Exactly A and B: the count would also reveal stray entries under keys not looked up above.
  EXPECT_EQ(EnvEntryCount(), 2u);
}

// Covers the conversion rules: leading blanks and one sign are accepted, reading stops at the
// first non-digit, and out-of-range numbers clamp to INT_MAX or INT_MIN. The sign must touch the
// digits, so "- 1" gives 0.
TEST(EnvAtoiTest, Table) {
  struct Case {
    const char* text;
    int want;
  } cases[] = {
      {"0", 0},          {"42", 42},           {"-42", -42},          {"+7", 7},
      {"  12", 12},      {"\t-3x", -3},        {"", 0},               {"abc", 0},
      {"12abc", 12},     {"2147483647", INT_MAX}, {"2147483648", INT_MAX}, {"-2147483648", INT_MIN},
      {"-2147483649", INT_MIN}, {"99999999999999999999999", INT_MAX}, {"- 1", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(EnvAtoi(c.text), c.want) << c.text;
}
