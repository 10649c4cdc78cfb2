// Folder scans and registrations that a game's folder layout cannot turn against the program:
// links that loop or lead out of the source, base names that are not plain names, the order
// of equal names, endings that never happen under the archive lock, and base-folder lookups
// that do not list the folder each time.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <thread>

#include "arcpack.h"
#include "base/archive.h"
#include "base/window.h"
#include "platform/cp932.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/window.h"
#include "platform/winmsg.h"
#include "support/test_support.h"

namespace {

std::string LookupText(const std::string& name) {
  FILE* f = ArcLookup(name.c_str(), "rb");
  if (!f) return "<null>";
  std::string out;
  char buf[256];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  fclose(f);
  return out;
}

size_t BoxCount(const std::string& needle) {
  size_t n = 0;
  for (const auto& b : PlatformBoxRecords())
    if (b.text.find(needle) != std::string::npos) ++n;
  return n;
}

size_t TableSize(const char* base) {
  std::lock_guard<std::recursive_mutex> g(ArcLock());
  for (TArcSource* s : ArcSources())
    if (s->base_name == base) return s->table.size();
  return 0;
}

void Link(const std::string& target, const std::string& at) { ASSERT_EQ(::symlink(target.c_str(), at.c_str()), 0) << at; }

struct ScanSafety : ::testing::Test {
  std::string root, game;
  void SetUp() override {
    TestResetPlatform();
    ArcReset();
    root = TestMakeTempDir("scan");
    game = FsJoin(root, "game");
    FsMakeDirs(game);
    ArcSetBaseFolder(game.c_str());
  }
  void TearDown() override { ArcReset(); }
  std::string G(const std::string& rel) const { return FsJoin(game, rel); }
};

TEST_F(ScanSafety, LinksAreWalkedOnceAndNeverOutOfTheSource) {
  ASSERT_TRUE(TestWriteFile(G("data/a.png"), "a"));
  ASSERT_TRUE(TestWriteFile(G("data/sub/b.png"), "b"));
  ASSERT_TRUE(TestWriteFile(FsJoin(root, "outside/secret.png"), "secret"));
  ASSERT_TRUE(TestWriteFile(G("savedata/save.png"), "save"));
  Link(".", G("data/self"));                      // a loop
  Link("..", G("data/sub/up"));                   // a second loop, back to data
  Link("../../outside", G("data/out"));           // a folder outside the game
  Link("../savedata", G("data/saves"));           // outside the source, inside the game
  Link(FsJoin(root, "outside/secret.png"), G("data/peek.png"));  // a file outside
  Link("sub/b.png", G("data/alias.png"));         // a file inside: indexed
  // Two loops once never ended: the scan runs where a hang ends the child.
  int size = TestRunInChild([] {
    ::alarm(30);
    if (ArcRegister("data", 0) != 0) return 1;
    return int(TableSize("data")) + 10;
  });
  ASSERT_EQ(size, 13) << "a.png, alias.png and b.png once each";
  PlatformBoxClearRecords();
  ASSERT_EQ(ArcRegister("data", 0), 0);
  EXPECT_EQ(BoxCount("が["), 0u) << "no file was indexed twice";
  ArcSetBaseFolder("");
  EXPECT_EQ(LookupText("a.png"), "a");
  EXPECT_EQ(LookupText("b.png"), "b");
  EXPECT_EQ(LookupText("alias.png"), "b");
  for (const char* outside : {"secret.png", "peek.png", "save.png"}) EXPECT_EQ(LookupText(outside), "<null>") << outside;
}

TEST_F(ScanSafety, OnlyPlainBaseNamesAreRegistered) {
  ASSERT_TRUE(TestWriteFile(G("data/a.png"), "a"));
  ASSERT_TRUE(TestWriteFile(G("savedata/s01.png"), "save"));
  ASSERT_TRUE(TestWriteFile(FsJoin(root, "beside.png"), "beside"));
  ASSERT_TRUE(TestWriteFile(G(".hidden/h.png"), "h"));
  ASSERT_TRUE(ArcPackWriteFile(G("extra.arc"), 2, {{"x.png", "extra"}}, nullptr));
  const std::string refused[] = {".", "..", "...", ".hidden", "data/..", "data\\..\\savedata",
                                 "savedata/", game, FsJoin(game, "data"), "/", ""};
  for (const std::string& name : refused) EXPECT_EQ(ArcRegister(name.c_str(), 0), -1) << name;
  EXPECT_TRUE(ArcSources().empty());
  ArcSetBaseFolder("");
  for (const char* name : {"s01.png", "beside.png", "a.png", "h.png"}) EXPECT_EQ(LookupText(name), "<null>") << name;
  // The plain names work as before, the Part's own and any other (arc_open's "extra").
  ArcSetBaseFolder(game.c_str());
  EXPECT_EQ(ArcRegister("data", 0), 0);
  EXPECT_EQ(ArcRegister("extra", 0), 1);
  ArcSetBaseFolder("");
  EXPECT_EQ(LookupText("a.png"), "a");
  EXPECT_EQ(LookupText("x.png"), "extra");
}

// Equal names in one source: the first in the order of a case-insensitive listing wins, and
// the duplicate box names that one as the earlier, whatever the host's byte order says.
TEST_F(ScanSafety, EqualNamesAreTakenInCaseInsensitiveOrder) {
  ASSERT_TRUE(TestWriteFile(G("data/Zeta/x.png"), "Zeta"));
  ASSERT_TRUE(TestWriteFile(G("data/alpha/X.png"), "alpha"));  // 'Z' < 'a' in bytes
  ASSERT_TRUE(TestWriteFile(G("data/Beta/x.PNG"), "Beta"));
  PlatformBoxClearRecords();
  PlatformBoxQueueAnswer(IDRETRY);
  PlatformBoxQueueAnswer(IDRETRY);
  PlatformBoxQueueAnswer(IDRETRY);
  ASSERT_EQ(ArcRegister("data", 0), 0);
  ArcSetBaseFolder("");
  EXPECT_EQ(LookupText("x.png"), "alpha");
  ASSERT_EQ(BoxCount("が["), 3u);  // Beta after alpha; Zeta after alpha and Beta
  const auto& boxes = PlatformBoxRecords();
  EXPECT_NE(boxes[0].text.find("alpha ]と["), std::string::npos) << boxes[0].text;
  EXPECT_NE(boxes[0].text.find("Beta ]"), std::string::npos) << boxes[0].text;
}

// The program ends only after the archive lock is free: the feeder thread that the end joins
// may be waiting for it.
bool g_locked_at_exit = false;
[[noreturn]] void ExitCheckingTheLock(int code) {
  std::thread probe([] {
    std::unique_lock<std::recursive_mutex> l(ArcLock(), std::try_to_lock);
    g_locked_at_exit = !l.owns_lock();
  });
  probe.join();
  throw PlatformExitException{code};
}
[[noreturn]] void PlainThrowingExit(int code) { throw PlatformExitException{code}; }

TEST_F(ScanSafety, NoEndWhileTheArchiveLockIsHeld) {
  ASSERT_TRUE(TestWriteFile(G("update.arc"), "ZolvakArcV2.000"));  // a short header
  ASSERT_TRUE(TestWriteFile(G("data/a/x.png"), "1"));
  ASSERT_TRUE(TestWriteFile(G("data/b/x.png"), "2"));
  ASSERT_TRUE(TestWriteFile(G("voice/v.wav"), "v"));
  PlatformSetExitHandler(ExitCheckingTheLock);
  WindowCoreReset();
  struct Case {
    const char* what;
    const char* base;
    int answer;        // queued box answer, 0 none
    bool quit;         // a quit message waits in the queue
    int code;
  } cases[] = {
      {"damaged archive", "update", 0, false, -1},
      {"Cancel on the duplicate box", "data", IDCANCEL, false, -1},
      {"quit seen by the scan's pump", "voice", 0, true, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlatformQueueClear();
    if (c.answer) PlatformBoxQueueAnswer(c.answer);
    if (c.quit) PlatformPostMessage(WM_QUIT, 4, 0);
    g_locked_at_exit = true;
    try {
      ArcRegister(c.base, 0);
      ADD_FAILURE() << "no end";
    } catch (const PlatformExitException& e) {
      EXPECT_EQ(e.code, c.code);
    }
    EXPECT_FALSE(g_locked_at_exit);
  }
  PlatformSetExitHandler(PlainThrowingExit);
  PlatformQueueClear();
}

// Lookups in the base folder that miss the exact name list the folder once, not per call,
// and see a file added later.
TEST_F(ScanSafety, BaseFolderIsListedOnceUntilItChanges) {
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(TestWriteFile(G("cg" + std::to_string(i) + ".png"), "x"));
  ASSERT_TRUE(TestWriteFile(G("Title.png"), "title"));
  struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, game.c_str(), old, 0), 0);
  PathForgetListings();
  uint64_t before = PathDirListingCount();
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(LookupText("TITLE.PNG"), "title");
    EXPECT_EQ(ArcExists("nothing.png"), 0);
    EXPECT_EQ(ArcFileSize("title.PNG"), 5u);
  }
  EXPECT_EQ(PathDirListingCount() - before, 1u);
  ASSERT_TRUE(TestWriteFile(G("Later.png"), "later"));  // the folder's time moves on
  EXPECT_EQ(LookupText("LATER.PNG"), "later");
  ASSERT_EQ(::unlink(G("Title.png").c_str()), 0);
  EXPECT_EQ(LookupText("TITLE.PNG"), "<null>");
}

}  // namespace
