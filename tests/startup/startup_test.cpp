// Start-up on the headless backend with temporary game folders.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>

#include <string>
#include <vector>

#include "arcpack.h"
#include "base/archive.h"
#include "base/env.h"
#include "base/hash.h"
#include "base/window.h"
#include "graphics/graphics_state.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/probes.h"
#include "platform/process.h"
#include "platform/window.h"
#include "platform/regstore.h"
#include "platform/winmsg.h"
#include "script/error.h"
#include "script/event_hooks.h"
#include "script/interp.h"
#include "script/object.h"
#include "script/vm_hooks.h"
#include "shell/main_window.h"
#include "shell/shell_ui.h"
#include "shell/startup.h"
#include "shell/user_settings.h"
#include "support/test_support.h"
#include "zvoasm.h"

namespace {

// The smallest game script these tests need: main returns at once, so a real VmRun comes to its
// end without any input or message.
const char* kStart = R"(
  .entry main
  func $init@GLOBAL
    push 7
    set @inited:int
    ret
  func main
    ret
)";

// Turns script text into the bytes of a start.zvo. The check is an EXPECT because gtest's ASSERT
// macros return without a value and cannot stand in a function that returns one; a script that
// fails to assemble is reported with the assembler's error and the test goes on.
std::string Assemble(const char* src) {
  ZvoAsmOutput out;
  EXPECT_TRUE(ZvoAssemble(src, &out)) << out.error;
  return std::string(out.image.begin(), out.image.end());
}

// Clears state that outlives a test in the process. Tests also call it between two starts to play
// a new launch. It leaves the registry store alone: an AbnormalTerminateFlg written before the
// call is still found by the next start.
void ResetAll() {
  ObjectFreeAll();
  VmHooksReset();
  VmCommandsReset();
  ArcReset();
  EnvReset();
  UserSettingsReset();
  StartupReset();
  ShellUiReset();
  WindowCoreReset();
  GraphicsStateReset();
  PlatformInstanceUnlock();
  PlatformWindowDestroy();
}

// Each test gets a new registry folder and a new game folder. The game folder is made the current
// directory because the start arguments used here carry no path.
struct StartupTest : ::testing::Test {
  std::string old_cwd, game;
  void SetUp() override {
    TestResetPlatform();
    ResetAll();
    RegStoreSetRoot(TestMakeTempDir("reg"));
    old_cwd = FsCurrentDir();
    game = TestMakeTempDir("game");
    ASSERT_TRUE(FsSetCurrentDir(game));
  }
  // The forced mode 1 keeps a start that ended in mode 0, as one with a loose update folder does,
  // from affecting the next test.
  void TearDown() override {
    FsSetCurrentDir(old_cwd);
    ResetAll();
    RunModeForce(1);
  }
  // The title "Test" matters to callers: the second-instance test derives the lock file name from
  // it and expects it as the box caption. A test that passes its own env text must keep the [EOF]
  // line at its end.
  void WriteGame(const std::string& env = "TITLEBAR Test\n[EOF]\n") {
    ASSERT_TRUE(TestWriteFile(game + "/zolvak.env", env));
    ASSERT_TRUE(TestWriteFile(game + "/scenario/start.zvo", Assemble(kStart)));
  }
  // Runs the program with one real run: a game whose threads all end would restart for
  // ever, so the loop ends after the first run here.
  int Start() {
    TStartupArgs args;
    StartupSetRunFunction(OneRun);
    return WinMain(args);
  }
  // The result 0 is what ends the run loop; 2 or 5 would make it go round again, as
  // RunLoopLoadsAndRestarts shows.
  static int OneRun() {
    VmRun();
    return 0;
  }
};

// Results that ScriptedRun hands out, one per run. Nothing checks the index, so a sequence must
// fit in eight entries and end with 0, and g_result_at must be set back to 0 before use.
int g_results[8];
int g_result_at = 0;
int ScriptedRun() { return g_results[g_result_at++]; }

}  // namespace

TEST_F(StartupTest, RunModeFromTheUpdateSources) {
  struct Case {
    const char* what;
    void (*make)(const std::string& game);
    int mode;
  } cases[] = {
      {"no update or fastdata source", [](const std::string&) {}, 1},
      {"loose update folder", [](const std::string& g) { TestWriteFile(g + "/update/readme.txt", "x"); }, 0},
      {"loose fastdata3 folder", [](const std::string& g) { TestWriteFile(g + "/fastdata3/a.txt", "x"); }, 0},
      {"version-3 update archive",
       [](const std::string& g) { ArcPackWriteFile(g + "/update.arc", 3, {{"a.txt", "x"}}); }, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row starts from an empty folder, so an update source of one row cannot decide the mode
    // of the next. Removing the tree also removes the current directory, which is why it has to be
    // set again.
    FsRemoveTree(game);
    FsMakeDirs(game);
    FsSetCurrentDir(game);
    ResetAll();
    WriteGame();
    c.make(game);
    EXPECT_EQ(Start(), 0);
    EXPECT_EQ(RunModeGet(), c.mode);
  }
}

// Only zolvak.env is absent here; the start script is in place. The exit handler of the test main
// throws, so the end of the program arrives as an exception carrying the exit code.
TEST_F(StartupTest, MissingSettingsFileEndsWithMinusOne) {
  ASSERT_TRUE(TestWriteFile(game + "/scenario/start.zvo", Assemble(kStart)));
  try {
    Start();
    FAIL() << "start-up must end";
  } catch (const PlatformExitException& e) {
    EXPECT_EQ(e.code, -1);
  }
  ASSERT_FALSE(PlatformBoxRecords().empty());
  EXPECT_EQ(PlatformBoxRecords().back().text.rfind("起動に必要なファイルが不足しています。\n", 0), 0u);
}

TEST_F(StartupTest, RunLoopLoadsAndRestarts) {
  WriteGame();
  // Traced: each 2 loads and runs again without a new object start, 5 goes back to the object
  // start, and 0 leaves the loop, which gives four runs and two object starts.
  int seq[] = {2, 2, 5, 0};
  std::copy(std::begin(seq), std::end(seq), g_results);
  g_result_at = 0;
  std::vector<std::string> trace;
  StartupSetTrace(&trace);
  TStartupArgs args;
  StartupSetRunFunction(ScriptedRun);
  EXPECT_EQ(WinMain(args), 0);
  EXPECT_EQ(trace, (std::vector<std::string>{"object start", "run 2", "load", "run 2", "load", "run 5",
                                              "object start", "run 0"}));
}

// The hooks not kept are freed once per reset, by the script machine's own reset; the other
// areas' resets leave them alone.
TEST_F(StartupTest, ResetFreesTheUnkeptHooksOnce) {
  WriteGame();
  // Static so that the lambda can reach them without a capture. The start value -1 tells a run
  // function that was never called from a count of 0.
  static int after_services, after_reset;
  after_services = after_reset = -1;
  StartupSetRunFunction([] {
    EXPECT_TRUE(EventAdd(Crc32String("hook"), Crc32String("main"), false));
    VmHooks().reset_run_services();
    after_services = EventCount();
    VmResetRun();
    after_reset = EventCount();
    return 0;
  });
  TStartupArgs args;
  EXPECT_EQ(WinMain(args), 0);
  EXPECT_EQ(after_services, 1);
  EXPECT_EQ(after_reset, 0);
}

TEST_F(StartupTest, OrderlyEndClearsTheCrashFlagAndSecondInstanceIsRefused) {
  WriteGame();
  EXPECT_EQ(Start(), 0);
  // The default -1 tells a value that was never written from a flag cleared to 0.
  EXPECT_EQ(UserRegReadInt("AbnormalTerminateFlg", -1), 0);

  // A crash leaves the flag set: the next development start asks about the cache.
  UserRegWriteInt("AbnormalTerminateFlg", 1);
  ResetAll();
  // The loose file makes this a development start, and the answer is queued beforehand because the
  // box appears inside Start.
  TestWriteFile(game + "/update/readme.txt", "development data");
  PlatformBoxQueueAnswer(IDYES);
  EXPECT_EQ(Start(), 0);
  EXPECT_EQ(Startup().discard_cache, 1);
  EXPECT_EQ(PlatformBoxRecords().back().caption, "異常終了の検出");

  // While another instance of the same game holds its lock, a second start is refused.
  ResetAll();
  std::string dir;
  ASSERT_TRUE(PlatformSpecialFolder(CSIDL_APPDATA, &dir));
  char name[32];
  std::snprintf(name, sizeof(name), "%08X.lock", Crc32String("Test"));
  // An flock belongs to the open file, not to the process, so this separate open can play the
  // other instance from within the test. LOCK_NB makes a lock still held from an earlier start
  // fail the test at once instead of hanging it.
  int fd = ::open(FsJoin(dir, std::string("zolvak/instances/") + name).c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  try {
    Start();
    FAIL() << "a second instance must end";
  } catch (const PlatformExitException& e) {
    EXPECT_EQ(e.code, 0);
  }
  EXPECT_EQ(PlatformBoxRecords().back().text, "既に起動中です");
  EXPECT_EQ(PlatformBoxRecords().back().caption, "Test");
  ::close(fd);
}

TEST_F(StartupTest, ClosingTheWindowEndsInOrder) {
  WriteGame();
  EXPECT_EQ(Start(), 0);
  // Start has already left the flag at 0, so it is set by hand; the 0 read at the end then proves
  // that closing the window cleared it.
  UserRegWriteInt("AbnormalTerminateFlg", 1);
  PlatformQueueClear();
  HookAdd(MainWndHandler);
  PlatformPostMessage(WM_CLOSE, 0, 0);
  try {
    PumpMessages();
    FAIL() << "closing must end the program";
  } catch (const PlatformExitException& e) {
    EXPECT_EQ(e.code, 0);
  }
  EXPECT_EQ(UserRegReadInt("AbnormalTerminateFlg", -1), 0);
}

TEST_F(StartupTest, TheSaveRootStaysInTheGameOrTheUsersFolders) {
  std::string docs, data;
  ASSERT_TRUE(PlatformSpecialFolder(CSIDL_PERSONAL, &docs));
  ASSERT_TRUE(PlatformSpecialFolder(CSIDL_LOCAL_APPDATA, &data));
  // This folder is not emptied between rows, so the rows look for different subfolders in it:
  // fast, linked/savedata and linked/deeper.
  std::string outside = TestMakeTempDir("outside");
  struct Case {
    std::string what, fastread, env;
    // A leading "=" marks a full path, here and in not_made; other text is appended to the game
    // folder. So "/fast" means the folder fast in the game.
    std::string root;  // expected save root ("" = the game folder)
    std::string not_made;  // a folder that must not have been made
    std::string link;  // "fast" in the game made a link to this folder first ("" = none)
  } cases[] = {
      {"fast folder inside the game", "fast\\\n", "", "/fast", "", ""},
      {"fast folder in the data folder", data + "/zgame\n", "", "=" + data + "/zgame", "", ""},
      {"fast folder climbing out", "..\\..\\up\n", "", "", "/../../up", ""},
      {"absolute fast folder elsewhere", outside + "/fast\n", "", "", "=" + outside + "/fast", ""},
      {"documents", "", "SAVETOMYDOC 1\nINSTFOL Maker\nINSTTO Game\n", "=" + docs + "/Maker/Game", "", ""},
      {"documents climbing out", "", "SAVETOMYDOC 1\nINSTFOL ..\\..\nINSTTO evil\n", "", "=" + docs + "/../../evil", ""},
      {"documents with a name that climbs", "", "SAVETOMYDOC 1\nINSTFOL a\nINSTTO ..\\..\\..\\x\n", "", "", ""},
      {"fast folder a link out of the game", "fast\\\n", "", "", "=" + outside + "/linked/savedata", outside + "/linked"},
      {"fast folder below a link out of the game", "fast\\deeper\n", "", "", "=" + outside + "/linked/deeper",
       outside + "/linked"},
      {"fast folder a link inside the game", "fast\\\n", "", "/fast", "", "inner"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FsRemoveTree(game);
    ASSERT_TRUE(FsMakeDirs(game));
    ASSERT_TRUE(FsSetCurrentDir(game));
    ResetAll();
    WriteGame("TITLEBAR Test\n" + c.env + "[EOF]\n");
    ASSERT_TRUE(TestWriteFile(game + "/update/readme.txt", "x"));  // development mode
    if (!c.fastread.empty()) {
      ASSERT_TRUE(TestWriteFile(game + "/fastread.inf", c.fastread));
    }
    if (!c.link.empty()) {
      // A link text starting with "/" is used as it stands; "inner" becomes a folder within the
      // game, the one link that may be followed.
      std::string target = c.link[0] == '/' ? c.link : game + "/" + c.link;
      ASSERT_TRUE(FsMakeDirs(target));
      ASSERT_TRUE(::symlink(target.c_str(), (game + "/fast").c_str()) == 0);
    }
    EXPECT_EQ(Start(), 0);
    std::string want = c.root.empty() ? game : c.root[0] == '=' ? c.root.substr(1) : game + c.root;
    EXPECT_EQ(FsAbsolute(Startup().save_root), FsAbsolute(want));
    if (!c.not_made.empty()) {
      std::string p = c.not_made[0] == '=' ? c.not_made.substr(1) : game + c.not_made;
      EXPECT_FALSE(FsIsDir(FsAbsolute(p))) << p;
    }
    std::string log;
    FsReadFile(FsJoin(Startup().save_root, "debugout.log"), &log);
    // A refused folder falls back to the game folder and is logged, an accepted one must not be,
    // so the message is expected exactly in the rows with an empty root.
    EXPECT_EQ(log.find("lies outside") != std::string::npos, c.root.empty()) << log;
  }
  // The loop empties only the game folder; what accepted rows made in the user folders is removed
  // here.
  FsRemoveTree(FsJoin(data, "zgame"));
  FsRemoveTree(FsJoin(docs, "Maker"));
}

TEST(StartupRoutines, FastReadFileAndSmallRules) {
  // Comments start at ";" or "//", even in mid-line: "second//x" gives "second". Blanks around the
  // text and lines left empty are dropped.
  auto lines = FastReadParse("  ; only a comment\n// another\n  D:\\cache\\  ; the fast folder\r\n\nsecond//x\nthird\n");
  EXPECT_EQ(lines, (std::vector<std::string>{"D:\\cache\\", "second", "third"}));
  EXPECT_TRUE(FastReadParse("; all comments\n  \n").empty());
  EXPECT_EQ(FastReadParse(std::string(600, 'a')).front().size(), 511u);

  // The expected values are half the free memory, held between 4 MiB and 256 MiB: 2 MiB is raised
  // to 4 MiB, 100 MiB gives 50 MiB, 1 GiB is cut to 256 MiB. 16 GiB has only zeros in its low 32
  // bits, so a narrowed argument would show up as a far smaller budget.
  EXPECT_EQ(StartupCacheBudget(2 << 20), 4194304u);
  EXPECT_EQ(StartupCacheBudget(int64_t(1) << 30), 268435456u);
  EXPECT_EQ(StartupCacheBudget(int64_t(100) << 20), 50u << 20);
  EXPECT_EQ(StartupCacheBudget(int64_t(16) << 30), 268435456u) << "64-bit free memory";

  // Zero passes unchanged although it is below the lower bound, while a negative size is raised to
  // it; 2560 is the upper bound.
  struct Size {
    int in, lo, out;
  } sizes[] = {{100, 640, 640}, {4000, 640, 2560}, {0, 640, 0}, {1024, 480, 1024}, {-5, 480, 480}};
  for (const auto& s : sizes) EXPECT_EQ(StartupClampDisplaySize(s.in, s.lo), s.out) << s.in;

  // With key 1 the steps run 3, 1, 2, 0; with key 0 they run 3, 2, 1, 0. Zero stays zero, and the
  // unknown value 7 comes back as it was.
  struct Movie {
    int stored, key, out;
  } movies[] = {{1, 1, 2}, {3, 1, 1}, {0, 1, 0}, {2, 1, 0}, {2, 0, 1}, {3, 0, 2}, {0, 0, 0}, {1, 0, 0}, {7, 1, 7}};
  for (const auto& m : movies) EXPECT_EQ(StartupMovieMethodStepDown(m.stored, m.key), m.out) << m.stored << "/" << m.key;
}
