// Script error reports: the position prefix by call depth, the bare message outside script
// code, the box with its answers, the log line, skip mode switched off, release mode silence,
// and the run-mode mapping of the start-up sources.
#include <cstdio>

#include "base/debuglog.h"
#include "base/window.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/winmsg.h"
#include "script/save_root.h"
#include "script_core/vm_fixture.h"

namespace {

using Strings = std::vector<std::string>;

class ErrorReportTest : public VmTest {
 protected:
  static std::vector<int>& SkipModes() {
    static std::vector<int> modes;
    return modes;
  }
  static int& ExitHookRuns() {
    static int n = 0;
    return n;
  }
  static void RecordSkipMode(int mode) { SkipModes().push_back(mode); }
  static void ExitHook() { ExitHookRuns()++; }

  void SetUp() override {
    VmTest::SetUp();
    dir_ = TestMakeTempDir("errlog");
    saved_root_ = SaveRootGet();
    SaveRootSet(dir_);
    static const PlatformLocalTime kTime{2026, 12, 9, 7, 5, 59};
    PlatformLocalTimeFix(&kTime);
    SkipModes().clear();
    ExitHookRuns() = 0;
    VmHooks().set_skip_mode = RecordSkipMode;
    WindowCoreReset();
    SetExitHook(ExitHook);
  }
  void TearDown() override {
    PlatformLocalTimeFix(nullptr);
    SaveRootSet(saved_root_);
    WindowCoreReset();
    VmTest::TearDown();
  }
  std::string LogText() const {
    std::string text;
    FsReadFile(FsJoin(dir_, "debugout.log"), &text);
    return text;
  }

  std::string dir_;
  std::string saved_root_;
};

// main -> f1 -> f2 -> f3; f3 calls a command key nobody defined.
constexpr const char* kDeep = R"(
func main
  line 10
  callv f1 0
  push "back"
  RECORD
  ret
func f1
  line 20
  callv f2 0
  ret
func f2
  line 30
  callv f3 0
  ret
func f3
  line 40
  syscall 0x12345678 0
  RECORD
  ret
)";

TEST_F(ErrorReportTest, DeepErrorShowsFourLevelsOutermostFirstThenRetryGoesOnWithSkipOff) {
  RunModeForce(0);
  PlatformBoxQueueAnswer(IDRETRY);
  ASSERT_EQ(RunSource(kDeep), 5);
  std::string message = "組み込み関数[12345678]は定義されていません";
  std::string expected = "TEST.ZVO(10).TEST.ZVO(20).TEST.ZVO(30).TEST.ZVO(40) : \n" + message;
  ASSERT_EQ(PlatformBoxRecords().size(), 1u);
  const PlatformBoxRecord& box = PlatformBoxRecords()[0];
  EXPECT_EQ(box.text, expected);
  EXPECT_EQ(box.style, MB_TOPMOST | MB_ICONHAND | MB_RETRYCANCEL);
  EXPECT_EQ(Cp932ToUtf8(VmLastErrorText()), expected);
  // Retry: the command's fallback result (0) and the rest of the script.
  EXPECT_EQ(Log(), (Strings{"0", "back"}));
  EXPECT_EQ(SkipModes(), (std::vector<int>{0}));
  EXPECT_EQ(Cp932ToUtf8(LogText()), "261209_0705 " + expected + "\n");
}

TEST_F(ErrorReportTest, PrefixByDepthAndAPercentInTheObjectNameIsText) {
  struct Case {
    const char* func;
    const char* prefix;
  };
  const Case cases[] = {
      {"f3", "A%sB%n.ZVO(40) : "},
      {"f2", "A%sB%n.ZVO(30).A%sB%n.ZVO(40) : "},
      {"f1", "A%sB%n.ZVO(20).A%sB%n.ZVO(30).A%sB%n.ZVO(40) : "},
  };
  ZvoAsmOutput out;
  ASSERT_TRUE(ZvoAssemble(Expand(kDeep), &out, ZvoAsmOptions{}));
  TObject* obj = ObjectLoadImage("A%sB%n.ZVO", out.image.data(), out.image.size());
  ASSERT_NE(obj, nullptr);
  RunModeForce(0);
  for (const Case& c : cases) {
    PlatformBoxClearRecords();
    PlatformBoxQueueAnswer(IDRETRY);
    ASSERT_EQ(Run(obj, c.func), 5) << c.func;
    ASSERT_EQ(PlatformBoxRecords().size(), 1u) << c.func;
    EXPECT_EQ(PlatformBoxRecords()[0].text, std::string(c.prefix) + "組み込み関数[12345678]は定義されていません")
        << c.func;
  }
}

TEST_F(ErrorReportTest, OutsideScriptCodeTheReportIsTheBareMessage) {
  RunModeForce(0);
  PlatformBoxQueueAnswer(IDRETRY);
  VmReportError("sprite_move : %d %s", 7, "x%d");
  ASSERT_EQ(PlatformBoxRecords().size(), 1u);
  EXPECT_EQ(PlatformBoxRecords()[0].text, "sprite_move : 7 x%d");
  EXPECT_EQ(LogText(), "261209_0705 sprite_move : 7 x%d\n");
}

TEST_F(ErrorReportTest, CancelRunsTheExitHookAndEndsWithMinusOne) {
  RunModeForce(0);
  PlatformBoxQueueAnswer(IDCANCEL);
  try {
    RunSource(kDeep);
    FAIL() << "Cancel returned";
  } catch (const PlatformExitException& e) {
    EXPECT_EQ(e.code, -1);
  }
  EXPECT_EQ(ExitHookRuns(), 1);
  EXPECT_NE(LogText(), "");  // the log line is written before the box
  // The frames left by the exit are freed by the fixture's reset.
}

TEST_F(ErrorReportTest, ReleaseModeShowsAndLogsNothingAndTheScriptGoesOn) {
  RunModeForce(1);
  ASSERT_EQ(RunSource(kDeep), 5);
  EXPECT_TRUE(PlatformBoxRecords().empty());
  EXPECT_TRUE(SkipModes().empty());
  EXPECT_EQ(Log(), (Strings{"0", "back"}));
  EXPECT_FALSE(FsIsFile(FsJoin(dir_, "debugout.log")));
  EXPECT_EQ(VmErrorCount(), 1);
}

TEST_F(ErrorReportTest, LongReportIsCutForTheBoxOnACharacterBoundary) {
  RunModeForce(0);
  PlatformBoxQueueAnswer(IDRETRY);
  std::string text = "x";
  for (int k = 0; k < 600; k++) text += Cp932Lit("あ");
  VmReportError("%s", text.c_str());
  std::string shown = VmLastErrorText();
  EXPECT_LT(shown.size(), 1024u);
  EXPECT_EQ(shown.size() % 2, 1u);  // "x" and whole two-byte characters
  ASSERT_EQ(PlatformBoxRecords().size(), 1u);
  EXPECT_EQ(PlatformBoxRecords()[0].text, Cp932ToUtf8(shown));
  // The log keeps the longer text (up to 2,047 bytes).
  EXPECT_GT(LogText().size(), 1100u);
}

TEST(RunModeTest, MappingOfTheStartupSources) {
  struct Case {
    std::vector<int> results;  // ArcRegister results in registration order
    int mode;                  // the mode after start-up's final step
  };
  const Case cases[] = {
      {{-1, 0, -1}, 0},   // one loose folder
      {{0, 2}, 1},        // update a loose folder, fastdata a version-3 archive
      {{2, 0}, 0},        // the reverse
      {{-1, -1, 1}, 1},   // absent or old archives only: release
      {{}, 1},
  };
  for (const Case& c : cases) {
    RunModeForce(-1);
    RunModeSet(-2);
    for (int r : c.results) RunModeSet(r);
    if (RunModeGet() == -2) RunModeSet(2);
    EXPECT_EQ(RunModeGet(), c.mode);
  }
  RunModeForce(1);
}

TEST(DebugLogTest, LineFormatAndReleaseModeWritesNothing) {
  std::string dir = TestMakeTempDir("dlog");
  std::string saved_root = SaveRootGet();
  SaveRootSet(dir);
  const PlatformLocalTime t{2000, 1, 2, 23, 4, 5};
  PlatformLocalTimeFix(&t);
  RunModeForce(1);
  DebugLogWrite("silent");
  EXPECT_FALSE(FsIsFile(FsJoin(dir, "debugout.log")));
  RunModeForce(0);
  DebugLogWrite("first");
  DebugLogWrite("second line");
  std::string text;
  EXPECT_TRUE(FsReadFile(FsJoin(dir, "debugout.log"), &text));
  EXPECT_EQ(text, "000102_2304 first\n000102_2304 second line\n");
  RunModeForce(1);
  PlatformLocalTimeFix(nullptr);
  SaveRootSet(saved_root);
}

}  // namespace
