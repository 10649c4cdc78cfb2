// Game names on the host: they stay inside the folder they are resolved in (and writes do
// not follow a link out of it), and names written with the JIS mapping of Shift_JIS are found
// by their CP932 names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "base/archive.h"
#include "platform/cp932.h"
#include "platform/fs.h"
#include "platform/path.h"
#include "support/test_support.h"

namespace {

void Link(const std::string& target, const std::string& at) { ASSERT_EQ(::symlink(target.c_str(), at.c_str()), 0) << at; }

TEST(PathConfine, NamesStayInsideTheirFolder) {
  std::string root = TestMakeTempDir("confine");
  std::string game = FsJoin(root, "game");
  ASSERT_TRUE(TestWriteFile(FsJoin(game, "in.txt"), "in"));
  ASSERT_TRUE(TestWriteFile(FsJoin(game, "Sub/deep.txt"), "deep"));
  ASSERT_TRUE(TestWriteFile(FsJoin(root, "beside.txt"), "beside"));
  struct Case {
    std::string name;
    std::string host;  // "" for not found
  } cases[] = {
      {"..\\beside.txt", ""},
      {"../beside.txt", ""},
      {"sub\\..\\..\\beside.txt", ""},
      {"/etc/hostname", ""},
      {"\\etc\\hostname", ""},
      {FsJoin(root, "beside.txt"), ""},
      {"..", ""},
      {"sub\\..\\in.txt", FsJoin(game, "in.txt")},
      {".\\IN.TXT", FsJoin(game, "in.txt")},
      {"SUB\\.\\Deep.txt", FsJoin(game, "Sub/deep.txt")},
  };
  for (const Case& c : cases) EXPECT_EQ(PathResolve(game, c.name), c.host) << c.name;
  for (const char* name : {"..\\beside.txt", "/tmp/x.txt", "sub\\..\\..\\x.txt"})
    EXPECT_EQ(PathResolveForWrite(game, name), "") << name;

  // The data-file lookups go through the same resolver.
  ArcReset();
  ArcSetBaseFolder(game.c_str());
  for (const std::string& name : {std::string("..\\beside.txt"), FsJoin(root, "beside.txt"), std::string("/etc/hostname")}) {
    EXPECT_EQ(ArcLookup(name.c_str(), "rb"), nullptr) << name;
    EXPECT_EQ(ArcExists(name.c_str()), 0) << name;
    EXPECT_EQ(ArcFileSize(name.c_str()), 0u) << name;
  }
  FILE* f = ArcLookup("sub\\deep.txt", "rb");
  ASSERT_NE(f, nullptr);
  fclose(f);
  ArcReset();
}

TEST(PathConfine, WritesDoNotFollowALinkOutOfTheFolder) {
  std::string root = TestMakeTempDir("confinew");
  std::string save = FsJoin(root, "save");
  ASSERT_TRUE(TestWriteFile(FsJoin(save, "inner/keep.txt"), "k"));
  ASSERT_TRUE(TestWriteFile(FsJoin(root, "outside/target.txt"), "t"));
  Link("../outside", FsJoin(save, "outdir"));
  Link("../outside/target.txt", FsJoin(save, "debugout.log"));
  Link("../outside/none.txt", FsJoin(save, "dangling.sav"));
  Link("inner", FsJoin(save, "indir"));
  Link("inner/keep.txt", FsJoin(save, "inlink.txt"));
  for (const char* name : {"outdir\\x.sav", "OUTDIR\\target.txt", "debugout.log", "dangling.sav"})
    EXPECT_EQ(PathResolveForWrite(save, name), "") << name;
  EXPECT_EQ(PathResolveForWrite(save, "indir\\new.sav"), FsJoin(save, "indir/new.sav"));
  EXPECT_EQ(PathResolveForWrite(save, "inlink.txt"), FsJoin(save, "inlink.txt"));
  EXPECT_EQ(PathResolveForWrite(save, "Inner\\new\\a.sav"), FsJoin(save, "inner/new/a.sav"));
  // A save folder that is itself reached through a link is fine: only links below it count.
  Link(save, FsJoin(root, "save_link"));
  EXPECT_EQ(PathResolveForWrite(FsJoin(root, "save_link"), "indir\\a.sav"), FsJoin(root, "save_link/indir/a.sav"));
  // Reading goes through a link that stays inside the folder, never through one that leaves.
  EXPECT_EQ(PathResolve(save, "indir\\keep.txt"), FsJoin(save, "indir/keep.txt"));
  EXPECT_EQ(PathResolve(save, "inlink.txt"), FsJoin(save, "inlink.txt"));
  EXPECT_EQ(PathResolve(FsJoin(root, "save_link"), "inner\\keep.txt"), FsJoin(root, "save_link/inner/keep.txt"));
  for (const char* name : {"outdir\\target.txt", "debugout.log", "OUTDIR"})
    EXPECT_EQ(PathResolve(save, name), "") << name;
}

// A lead byte of a two-byte character followed by '/' (or another byte that cannot end one)
// must not hide a host separator inside a component: through a link named with that byte a
// write would land outside, and "<lead>/.." would name the folder itself.
TEST(PathConfine, ALeadByteDoesNotHideASeparator) {
  std::string root = TestMakeTempDir("confinelead");
  std::string game = FsJoin(root, "game");
  ASSERT_TRUE(TestWriteFile(FsJoin(game, "in.txt"), "in"));
  ASSERT_TRUE(TestWriteFile(FsJoin(root, "outside/target.txt"), "t"));
  ASSERT_TRUE(FsMakeDirs(FsJoin(game, "\x81")));
  ASSERT_TRUE(FsMakeDirs(FsJoin(game, "?")));
  Link("../outside", FsJoin(game, "\x82"));
  for (const char* name : {"\x82/new.sav", "\x82/target.txt", "sub\\\x82/new.sav"})
    EXPECT_EQ(PathResolveForWrite(game, name), "") << name;
  for (const std::string& name : {std::string("\x81/.."), std::string("\x81/../in.txt"), std::string("\x82/target.txt"),
                                  std::string("\x81\0x", 3), std::string("in.txt\0x", 8)})
    EXPECT_EQ(PathResolve(game, name), "") << name;
  for (const char* name : {"\x81/..", "\x81/", "a\x81/..", "\x81\x01"}) EXPECT_FALSE(PathIsPlainComponent(name)) << name;
  // A real two-byte character whose second byte is '\\' is one name.
  ASSERT_TRUE(TestWriteFile(FsJoin(game, "\xE8\xA1\xA8/a.txt"), "a"));  // U+8868, CP932 95 5C
  EXPECT_EQ(PathResolve(game, "\x95\\\\a.txt"), FsJoin(game, "\xE8\xA1\xA8/a.txt"));
  EXPECT_TRUE(PathIsPlainComponent("\x95\\"));
  ArcReset();
  ArcSetBaseFolder(game.c_str());
  EXPECT_EQ(ArcRegister("\x81/..", 0), -1) << "the game folder itself as a data folder";
  ArcReset();
}

// The seven characters whose JIS mapping differs from CP932's: a file named with either form
// is found by its CP932 name, and both forms give the same CP932 name.
TEST(PathNames, JisMappedHostNamesMapToCp932) {
  struct Case {
    const char* jis;    // as unzip -O SHIFT_JIS or convmv write it
    const char* cp932;  // as the CP932 mapping writes it
    const char* bytes;  // the CP932 bytes
  } cases[] = {
      {"a〜.png", "a～.png", "a\x81\x60.png"}, {"b−.txt", "b－.txt", "b\x81\x7C.txt"},
      {"c‖.png", "c∥.png", "c\x81\x61.png"}, {"d—.png", "d―.png", "d\x81\x5C.png"},
      {"e¢.png", "e￠.png", "e\x81\x91.png"}, {"f£.png", "f￡.png", "f\x81\x92.png"},
      {"g¬.png", "g￢.png", "g\x81\xCA.png"},
  };
  std::string dir = TestMakeTempDir("jis");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cp932);
    EXPECT_EQ(PathHostNameToCp932(c.jis), c.bytes);
    EXPECT_EQ(PathHostNameToCp932(c.cp932), c.bytes);
    EXPECT_EQ(Cp932ToUtf8(c.bytes), c.cp932) << "new files are named with the CP932 mapping";
    ASSERT_TRUE(TestWriteFile(FsJoin(dir, std::string("jis/") + c.jis), c.jis));
    ASSERT_TRUE(TestWriteFile(FsJoin(dir, std::string("ms/") + c.cp932), c.cp932));
    EXPECT_EQ(PathResolve(dir, std::string("jis\\") + c.bytes), FsJoin(dir, std::string("jis/") + c.jis));
    EXPECT_EQ(PathResolve(dir, std::string("ms\\") + c.bytes), FsJoin(dir, std::string("ms/") + c.cp932));
    std::string upper = Cp932UpperAscii(c.bytes);
    EXPECT_EQ(PathResolve(dir, "JIS\\" + upper), FsJoin(dir, std::string("jis/") + c.jis));
  }
  // A data folder written by such a tool is indexed under the CP932 names.
  ArcReset();
  ArcSetBaseFolder(dir.c_str());
  ASSERT_EQ(ArcRegister("jis", 0), 0);
  ArcSetBaseFolder("");
  for (const Case& c : cases) {
    FILE* f = ArcLookup(c.bytes, "rb");
    ASSERT_NE(f, nullptr) << c.jis;
    char buf[32] = {};
    EXPECT_GT(fread(buf, 1, sizeof buf - 1, f), 0u);
    EXPECT_STREQ(buf, c.jis);
    fclose(f);
  }
  ArcReset();
}

}  // namespace
