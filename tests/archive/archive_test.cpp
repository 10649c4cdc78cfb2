#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "arcpack.h"
#include "base/archive.h"
#include "base/archive_format.h"
#include "base/window.h"
#include "platform/cp932.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/window.h"
#include "platform/winmsg.h"
#include "support/test_support.h"

namespace {

std::string ReadAll(FILE* f) {
  std::string out;
  char buf[97];  // odd size: reads cross the stream's own buffer edges
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  return out;
}

// Content of a lookup, or "<null>".
std::string LookupText(const std::string& name) {
  FILE* f = ArcLookup(name.c_str(), "rb");
  if (!f) return "<null>";
  std::string s = ReadAll(f);
  fclose(f);
  return s;
}

void WriteArc(const std::string& path, int version, const std::vector<ArcPackMember>& members) {
  std::string error;
  ASSERT_TRUE(ArcPackWriteFile(path, version, members, &error)) << error;
}

void SetMtime(const std::string& path, time_t seconds) {
  struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

std::string Cp(const char* utf8) { return Utf8ToCp932(utf8); }

// A window hook that works with the data sources while a folder scan pumps messages.
std::string g_hook_cwd, g_hook_read;
int g_hook_register = -2;
int ScanTimeHook(TWindow, uint32_t msg, uint64_t, int64_t) {
  if (msg != WM_USER) return 0;
  g_hook_cwd = FsCurrentDir();
  g_hook_read = LookupText("m.png");
  g_hook_register = ArcRegister("fastdata", 0);
  return 1;
}

struct Archives : ::testing::Test {
  std::string dir;
  void SetUp() override {
    TestResetPlatform();
    ArcReset();
    dir = TestMakeTempDir("arc");
    ArcSetBaseFolder(dir.c_str());
  }
  void TearDown() override { ArcReset(); }
  std::string P(const std::string& rel) { return FsJoin(dir, rel); }
  size_t BoxCount(const std::string& needle) {
    size_t n = 0;
    for (const auto& b : PlatformBoxRecords())
      if (b.text.find(needle) != std::string::npos) ++n;
    return n;
  }
};

}  // namespace

// The lookup order over base folder, archives of the three versions and a streamed folder.
TEST_F(Archives, LookupOrderAndItsExceptions) {
  TestWriteFile(P("title.png"), "base-title");
  TestWriteFile(P("bgm01.ogg"), "base-bgm");
  TestWriteFile(P("onlybase.wav"), "base-wav");
  TestWriteFile(P("sub/title.png"), "sub-title");
  TestWriteFile(P("sub/se.wav"), "sub-se");
  WriteArc(P("update.arc"), 2,
           {{"title.png", "upd-title"}, {"updonly.png", "upd-only"}, {Cp("表.png"), "upd-hyo"}});
  WriteArc(P("fastdata.arc"), 3, {{"fast.dat", "fast"}, {"Mixed.Case", "mixed"}});
  WriteArc(P("scenario.arc"), 1, {{"s1.zvo", "one"}, {"s2.zvo", "twotwo"}, {"last.zvo", "last-member"}});
  TestWriteFile(P("data/Ｔｉｔｌｅ表.PNG"), "fw");  // host names are UTF-8
  TestWriteFile(P("stream/bgm01.ogg"), "stream-bgm");
  TestWriteFile(P("stream/note.dat"), "stream-note");
  TestWriteFile(P("stream/deep/Voice1.WAV"), "deep-voice");
  ASSERT_EQ(ArcRegister("update", 0), 1);
  ASSERT_EQ(ArcRegister("fastdata", 0), 2);
  ASSERT_EQ(ArcRegister("scenario", 0), 1);
  ASSERT_EQ(ArcRegister("data", 0), 0);
  ASSERT_EQ(ArcRegister("stream", 1), 0);

  struct Case {
    std::string name;
    std::string text;       // content read through ArcLookup, "<null>" when not found
    uint32_t size;          // ArcFileSize
    const char* container;  // end of ArcContainerPath, "" when not found
  };
  const Case cases[] = {
      {"title.png", "base-title", 10, "/title.png"},  // loose file wins over the member
      {"TITLE.PNG", "base-title", 10, "/title.png"},
      {"updonly.png", "upd-only", 8, "/update.arc"},
      {"UpdOnly.PNG", "upd-only", 8, "/update.arc"},  // single-byte letters fold
      {Cp("表.png"), "upd-hyo", 7, "/update.arc"},    // 0x5C trail byte is no separator
      {"bgm01.ogg", "stream-bgm", 10, "/stream/bgm01.ogg"},  // sounds: sources first
      {"BGM01.OGG", "stream-bgm", 10, "/stream/bgm01.ogg"},
      {"onlybase.wav", "base-wav", 8, "/onlybase.wav"},  // base folder as the last resort
      {"sub\\title.png", "sub-title", 9, "/sub/title.png"},
      {"sub/title.png", "sub-title", 9, "/sub/title.png"},
      {"sub\\se.wav", "<null>", 6, ""},        // media name with a folder: never looked up
      {"x\\updonly.png", "<null>", 8, ""},     // members have no folders; the size query goes on
      {"s1.zvo", "one", 3, "/scenario.arc"},
      {"s2.zvo", "twotwo", 6, "/scenario.arc"},
      {"last.zvo", "last-member", 11, "/scenario.arc"},
      {"fast.dat", "fast", 4, "/fastdata.arc"},
      {"mixed.case", "mixed", 5, "/fastdata.arc"},
      {"voice1.wav", "deep-voice", 10, "/stream/deep/Voice1.WAV"},  // real on-disk name
      {"note.dat", "stream-note", 0, "/stream/note.dat"},  // streamed source: size for sounds only
      {Cp("Ｔｉｔｌｅ表.png"), "fw", 2, "/data/Ｔｉｔｌｅ表.PNG"},  // only A-Z fold
      {Cp("ｔｉｔｌｅ表.png"), "<null>", 0, ""},
      {"missing.png", "<null>", 0, ""},
      {"", "<null>", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LookupText(c.name), c.text);
    EXPECT_EQ(ArcFileSize(c.name.c_str()), c.size);
    char path[260];
    char* r = ArcContainerPath(c.name.c_str(), path, sizeof path);
    std::string want = c.container;
    if (want.empty()) {
      EXPECT_EQ(r, nullptr);
      EXPECT_STREQ(path, "");
      EXPECT_EQ(ArcExists(c.name.c_str()), 0);
    } else {
      ASSERT_NE(r, nullptr);
      std::string got = path;
      EXPECT_EQ(got.substr(got.size() - std::min(got.size(), want.size())), want);
      EXPECT_EQ(ArcExists(c.name.c_str()), 1);
    }
  }

  // Without a base folder, loose files are found only through data folders.
  ArcSetBaseFolder("");
  EXPECT_EQ(LookupText("title.png"), "upd-title");
  EXPECT_EQ(LookupText("onlybase.wav"), "<null>");
  EXPECT_EQ(LookupText("sub\\title.png"), "<null>");
}

TEST_F(Archives, FileTimeOfLooseFilesOnly) {
  TestWriteFile(P("bgm01.ogg"), "base");
  TestWriteFile(P("plain.txt"), "base");
  TestWriteFile(P("stream/bgm01.ogg"), "stream");
  TestWriteFile(P("stream/plain.txt"), "stream");
  WriteArc(P("update.arc"), 2, {{"member.png", "m"}});
  SetMtime(P("bgm01.ogg"), 2000000000);
  SetMtime(P("plain.txt"), 1500000000);
  SetMtime(P("stream/bgm01.ogg"), 1000000000);
  SetMtime(P("stream/plain.txt"), 1200000000);
  ASSERT_EQ(ArcRegister("update", 0), 1);
  ASSERT_EQ(ArcRegister("stream", 1), 0);
  auto filetime = [](uint64_t unix_seconds) { return (unix_seconds + 11644473600ull) * 10000000ull; };
  EXPECT_EQ(ArcFileTime("bgm01.ogg"), filetime(1000000000));  // sound: the source first
  EXPECT_EQ(ArcFileTime("plain.txt"), filetime(1500000000));  // data: the base folder first
  EXPECT_EQ(ArcFileTime("member.png"), 0u);                   // archives are passed over
  EXPECT_EQ(ArcFileTime("nothing.png"), 0u);
}

// Damaged archives end the program with the corruption box; none of them may crash.
TEST_F(Archives, DamagedArchivesAreReported) {
  std::vector<ArcPackMember> two = {{"a.png", "AAAA"}, {"b.png", "BBBBBB"}};
  std::string v1 = ArcPackBuild(1, two), v2 = ArcPackBuild(2, two), v3 = ArcPackBuild(3, two);
  auto put32 = [](std::string s, size_t at, uint32_t v) {
    const char bytes[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    return s.replace(at, 4, bytes, 4);
  };
  const size_t idx = arcfmt::kIndexOffset;
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"data one byte short", v2.substr(0, v2.size() - 1)},
      {"data one byte beyond", v2 + "x"},
      {"unknown magic", put32(v2, 8, 0x41414141)},
      {"magic without its NUL", [&] { std::string s = v2; s[15] = ' '; return s; }()},
      {"short header", v2.substr(0, 20)},
      {"empty file", ""},
      {"index beyond the file", put32(v2, arcfmt::kCountOffset, 1000)},
      {"huge count", put32(v3, arcfmt::kCountOffset, 0xFFFFFFFF)},
      {"v1 huge count", put32(v1, arcfmt::kCountOffset, 0xFFFFFFFF)},
      {"member inside the index", put32(v2, idx + 4, 0)},
      {"v3 size wraps 32 bits", put32(put32(v3, idx + 8, 0xFFFFFFF0), idx + 12, 0x20)},
      {"v1 offsets descending", put32(v1, idx + 12, uint32_t(idx + 24 - 1))},
      {"v1 closing offset short", put32(v1, idx + 20, uint32_t(v1.size() - 1))},
      {"v1 closing offset beyond", put32(v1, idx + 20, uint32_t(v1.size() + 1))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ArcReset();
    ArcSetBaseFolder(dir.c_str());
    PlatformBoxClearRecords();
    ASSERT_TRUE(TestWriteFile(P("update.arc"), c.bytes));
    try {
      ArcRegister("update", 0);
      ADD_FAILURE() << "not reported";
    } catch (const PlatformExitException& e) {
      EXPECT_EQ(e.code, -1);
    }
    EXPECT_EQ(BoxCount("ファイル[update]が破損しています。再インストールしてください"), 1u);
  }
  // The intact forms read; an index without entries is a valid empty archive.
  for (int version = 1; version <= 3; ++version) {
    ArcReset();
    ArcSetBaseFolder(dir.c_str());
    ASSERT_TRUE(TestWriteFile(P("update.arc"), ArcPackBuild(version, two)));
    EXPECT_EQ(ArcRegister("update", 0), version == 3 ? 2 : 1);
    EXPECT_EQ(LookupText("b.png"), "BBBBBB");
    ASSERT_TRUE(TestWriteFile(P("empty.arc"), ArcPackBuild(version, {})));
    EXPECT_EQ(ArcRegister("empty", 0), version == 3 ? 2 : 1);
  }
  EXPECT_EQ(LookupText("a.png"), "AAAA");
}

TEST_F(Archives, FolderScanSkipRules) {
  // Nothing indexable: not registered.
  FsMakeDirs(P("data"));
  EXPECT_EQ(ArcRegister("data", 0), -1);
  TestWriteFile(P("data/run.exe"), "x");
  TestWriteFile(P("data/link.LNK"), "x");
  TestWriteFile(P("data/.hidden.png"), "x");
  TestWriteFile(P("data/backup/a.png"), "x");
  TestWriteFile(P("data/old_backup_1/a.png"), "x");
  TestWriteFile(P("data/DebugInfo/b.png"), "x");
  TestWriteFile(P("data/zdb/c.png"), "x");
  TestWriteFile(P("data/trail./d.png"), "x");
  EXPECT_EQ(ArcRegister("data", 0), -1);
  EXPECT_EQ(ArcRegister("nosuchsource", 0), -1);
  EXPECT_EQ(ArcSources().size(), 0u);
  // A name without a dot is never skipped; "Backup" differs from "backup".
  TestWriteFile(P("data/README"), "readme");
  TestWriteFile(P("data/Backup/e.png"), "e");
  EXPECT_EQ(ArcRegister("data", 0), 0);
  ArcSetBaseFolder("");
  EXPECT_EQ(LookupText("readme"), "readme");
  EXPECT_EQ(LookupText("e.png"), "e");
  for (const char* skipped : {"run.exe", "a.png", "b.png", "c.png", "d.png", ".hidden.png"})
    EXPECT_EQ(LookupText(skipped), "<null>") << skipped;
}

TEST_F(Archives, DuplicateNamesInOneFolderSource) {
  TestWriteFile(P("data/a/x.png"), "first");
  TestWriteFile(P("data/b/X.png"), "second");
  TestWriteFile(P("data/a/n.txt"), "t1");
  TestWriteFile(P("data/b/n.txt"), "t2");
  PlatformBoxQueueAnswer(IDRETRY);
  EXPECT_EQ(ArcRegister("data", 0), 0);
  EXPECT_EQ(BoxCount("が["), 1u);  // x.png only: text files may repeat
  EXPECT_EQ(BoxCount("ファイル[ X.png ]が["), 1u);
  ArcSetBaseFolder("");
  EXPECT_EQ(LookupText("x.png"), "first");  // the first that opens
  EXPECT_EQ(LookupText("n.txt"), "t1");
  // Cancel ends the program.
  ArcReset();
  ArcSetBaseFolder(dir.c_str());
  EXPECT_THROW(ArcRegister("data", 0), PlatformExitException);
}

// Scans pump messages (without holding the lock): hooks may use the sources meanwhile, see the
// current directory unchanged, and a quit message seen there leaves no lock held.
TEST_F(Archives, MessagesPumpedDuringAScan) {
  WriteArc(P("update.arc"), 2, {{"m.png", "member"}});
  WriteArc(P("fastdata.arc"), 3, {{"f.png", "fast"}});
  TestWriteFile(P("data/a.png"), "a");
  TestWriteFile(P("data/b.png"), "b");
  ASSERT_EQ(ArcRegister("update", 0), 1);
  WindowCoreReset();
  PlatformQueueClear();
  ASSERT_EQ(HookAdd(ScanTimeHook), 0);
  std::string cwd = FsCurrentDir();
  PlatformPostMessage(WM_USER, 0, 0);
  EXPECT_EQ(ArcRegister("data", 0), 0);
  EXPECT_EQ(g_hook_cwd, cwd);
  EXPECT_EQ(g_hook_read, "member");
  EXPECT_EQ(g_hook_register, 2);
  EXPECT_EQ(LookupText("f.png"), "fast");
  EXPECT_EQ(LookupText("b.png"), "b");

  PlatformPostMessage(WM_QUIT, 3, 0);
  try {
    ArcRegister("data", 0);
    ADD_FAILURE() << "quit not seen";
  } catch (const PlatformExitException& e) {
    EXPECT_EQ(e.code, 3);
  }
  std::thread other([] { EXPECT_EQ(ArcRegister("data", 0), 0); });  // the lock is free
  other.join();
  EXPECT_EQ(LookupText("a.png"), "a");
  WindowCoreReset();
}

TEST_F(Archives, RegisteringAgainAndRelease) {
  WriteArc(P("update.arc"), 2, {{"old.png", "old2"}});
  WriteArc(P("fastdata.arc"), 3, {{"old.png", "old3"}});
  TestWriteFile(P("data/old.png"), "oldf");
  ASSERT_EQ(ArcRegister("update", 0), 1);
  ASSERT_EQ(ArcRegister("fastdata", 0), 2);
  ASSERT_EQ(ArcRegister("data", 0), 0);
  WriteArc(P("update.arc"), 2, {{"new2.png", "new2"}});
  WriteArc(P("fastdata.arc"), 3, {{"new3.png", "new3"}});
  TestWriteFile(P("data/newf.png"), "newf");
  EXPECT_EQ(ArcRegister("UPDATE", 0), 1);  // versions 1/2 are not read again
  EXPECT_EQ(ArcRegister("fastdata", 0), 2);
  EXPECT_EQ(ArcRegister("data", 0), 0);
  EXPECT_EQ(ArcSources().size(), 3u);
  EXPECT_EQ(LookupText("new2.png"), "<null>");
  EXPECT_EQ(LookupText("new3.png"), "new3");
  EXPECT_EQ(LookupText("newf.png"), "newf");

  // A released source stays in the list but is passed over until registered again.
  EXPECT_EQ(ArcRelease("nosuch"), nullptr);
  TArcSource* s = ArcRelease("Update");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->kind, kArcKindV12);
  EXPECT_FALSE(s->has_index);
  EXPECT_EQ(ArcFileSize("new2.png"), 0u);
  ASSERT_NE(ArcRelease("data"), nullptr);
  EXPECT_EQ(LookupText("newf.png"), "<null>");
  EXPECT_EQ(ArcRegister("update", 0), 1);
  EXPECT_EQ(LookupText("new2.png"), "new2");
  EXPECT_EQ(ArcSources().size(), 3u);
}

// A member stream ends where the member ends, while its positions stay archive offsets.
TEST_F(Archives, MemberStreamIsBounded) {
  WriteArc(P("update.arc"), 2, {{"a.dat", "AAAAAAAA"}, {"b.dat", "BBBBBBBB"}, {"c.dat", "CCCC"}});
  ASSERT_EQ(ArcRegister("update", 0), 1);
  FILE* f = ArcLookup("b.dat", "rb");
  ASSERT_NE(f, nullptr);
  long start = ftell(f);
  EXPECT_GE(start, long(arcfmt::kIndexOffset + 3 * arcfmt::kV2EntrySize));
  char buf[64] = {};
  EXPECT_EQ(fread(buf, 1, sizeof buf, f), 8u);
  EXPECT_STREQ(buf, "BBBBBBBB");
  EXPECT_TRUE(feof(f));
  EXPECT_EQ(fseek(f, 0, SEEK_END), 0);
  EXPECT_EQ(ftell(f), start + 8);
  EXPECT_EQ(fseek(f, -3, SEEK_END), 0);
  EXPECT_EQ(ReadAll(f), "BBB");
  EXPECT_EQ(fseek(f, start + 6, SEEK_SET), 0);
  EXPECT_EQ(ReadAll(f), "BB");
  EXPECT_EQ(fseek(f, start + 1000, SEEK_SET), 0);  // stops at the end
  EXPECT_EQ(ftell(f), start + 8);
  EXPECT_EQ(fgetc(f), EOF);
  EXPECT_EQ(fseek(f, 0, SEEK_SET), 0);  // before the member: nothing to read there
  EXPECT_EQ(fgetc(f), EOF);
  EXPECT_EQ(fseek(f, start - 1, SEEK_SET), 0);
  EXPECT_EQ(ReadAll(f), "");
  fseek(f, start + 2, SEEK_SET);
  long pos = ftell(f);
  fclose(f);

  // A reader may reopen the container and seek to a position it took.
  char path[260];
  ASSERT_NE(ArcContainerPath("b.dat", path, sizeof path), nullptr);
  FILE* raw = fopen(path, "rb");
  ASSERT_NE(raw, nullptr);
  fseek(raw, pos, SEEK_SET);
  char two[3] = {};
  EXPECT_EQ(fread(two, 1, 2, raw), 2u);
  EXPECT_STREQ(two, "BB");
  fclose(raw);

  // Seeks across the stream's buffer blocks land on the right bytes.
  std::string big(20000, 0);
  for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7 % 251);
  WriteArc(P("fastdata.arc"), 3, {{"pad.dat", std::string(5000, 'p')}, {"big.dat", big}});
  ASSERT_EQ(ArcRegister("fastdata", 0), 2);
  f = ArcLookup("big.dat", "rb");
  ASSERT_NE(f, nullptr);
  long big_start = ftell(f);
  for (long p : {0L, 19990L, 4095L, 4096L, 8191L, 12345L, 1L, 8192L, 16383L}) {
    SCOPED_TRACE(p);
    ASSERT_EQ(fseek(f, big_start + p, SEEK_SET), 0);
    char got[10];
    ASSERT_EQ(fread(got, 1, 10, f), 10u);
    EXPECT_EQ(std::string(got, 10), big.substr(size_t(p), 10));
    EXPECT_EQ(ftell(f), big_start + p + 10);
  }
  fclose(f);

  // Text reads stop at the member's end too.
  f = ArcLookup("a.dat", "rt");
  ASSERT_NE(f, nullptr);
  char line[64];
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "AAAAAAAA");
  fclose(f);
}

TEST_F(Archives, FfopenRetriesBehindItsBox) {
  TestWriteFile(P("here.png"), "here");
  FILE* f = Ffopen("here.png", "rb");
  ASSERT_NE(f, nullptr);
  fclose(f);
  PlatformBoxQueueAnswer(IDRETRY);
  try {
    Ffopen("gone.png", "rb");
    ADD_FAILURE() << "returned";
  } catch (const PlatformExitException& e) {
    EXPECT_EQ(e.code, -1);
  }
  EXPECT_EQ(BoxCount("Ffopen : ファイル[gone.png]の読み込みで失敗しました"), 2u);
}

TEST_F(Archives, ContainerPathThatDoesNotFit) {
  TestWriteFile(P("title.png"), "t");
  char small[8] = "junk";
  EXPECT_EQ(ArcContainerPath("title.png", small, sizeof small), nullptr);
  EXPECT_STREQ(small, "");
  EXPECT_EQ(ArcExists("title.png"), 1);
}

TEST(PathHasExtTest, Table) {
  struct Case {
    const char* name;
    const char* ext;
    int want;
  } cases[] = {
      {"a.LNK", ".lnk", 1}, {"a.lnk", "lnk", 1}, {"a.b.exe", ".exe", 1}, {"a.exe.txt", ".exe", 0},
      {"noext", ".exe", 0}, {"a.", "", 1},       {".db", ".db", 1},       {"x.dbx", ".db", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(PathHasExt(c.name, c.ext), c.want) << c.name << " " << c.ext;
}
