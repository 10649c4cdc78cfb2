// Every orderly end: the same steps, full screen left first, the crash flag cleared, the
// settings written, and its own exit code.
#include <functional>

#include "base/window.h"
#include "platform/process.h"
#include "platform/winmsg.h"
#include "shell/main_window.h"
#include "shell/shutdown.h"
#include "shell_ui_fixture.h"

namespace {

struct ShutdownTest : ShellUiTest {
  void SetUp() override {
    ShellUiTest::SetUp();
    Settings("");
    StartShell();
    SetExitHook(AbnormalExitCallback);
    WindowSetup(640, 480, 0);
  }
};

// Runs an end; returns the exit code it ended the process with (999: it returned).
int EndCode(const std::function<void()>& end) {
  try {
    end();
    PumpMessages();
  } catch (const PlatformExitException& e) {
    return e.code;
  }
  return 999;
}

}  // namespace

TEST_F(ShutdownTest, EveryEndLeavesFullScreenClearsTheFlagAndWritesTheSettings) {
  struct Case {
    const char* what;
    std::function<void()> end;
    int code;
    bool settings;  // SaveSettingsAtExit runs (WinStat written from the full-screen state)
  } cases[] = {
      {"run loop end", [] { ShellOrderlyEnd(); }, 999, true},
      {"close box, confirmed", [] {
         PlatformBoxQueueAnswer(IDYES);
         PlatformPostMessage(WM_CLOSE, 0, 0);
       }, 0, true},
      {"menu exit, confirmed", [] {
         PlatformBoxQueueAnswer(IDYES);
         PlatformPostMessage(WM_COMMAND, 40001, 0);
       }, 0, true},
      {"debugger quit", [] { PlatformPostMessage(WM_ZOLVAK_DEBUGGER_QUIT, 0, 0); }, 0, true},
      {"termination signal", [] { PlatformTermSignalRaise(); }, 0, true},
      {"system end", [] { ShellSystemEnd(); }, 0, true},
      {"fatal box cancelled", [] {
         PlatformBoxQueueAnswer(IDCANCEL);
         ErrorBoxRetryCancelText("fatal");
       }, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MainWndReset();  // the test process lives on after each end
    PlatformQueueClear();
    UserRegWriteInt("AbnormalTerminateFlg", 1);
    UserRegWriteInt("WinStat", 7);
    UserRegWriteInt("WinPosX", 55);
    // The player is in full screen when the end comes (the fatal box leaves it itself).
    FullScreenSet(1);
    ASSERT_EQ(IsFullScreen(), 1);
    PlatformDisplayRecord before = PlatformDisplayHeadlessRecord();
    EXPECT_EQ(EndCode(c.end), c.code);
    EXPECT_EQ(IsFullScreen(), 0) << "full screen is left";
    EXPECT_EQ(PlatformDisplayHeadlessRecord().leaves, before.leaves + 1);
    EXPECT_EQ(UserRegReadInt("AbnormalTerminateFlg", -1), 0);
    if (c.settings) {
      EXPECT_EQ(UserRegReadInt("WinStat", -1), 1) << "ended from full screen";
      EXPECT_EQ(UserRegReadInt("WinPosX", -1), 55) << "the window place is kept from full screen";
    }
    EXPECT_EQ(PlatformSurfaceWidth(), 640);
    // The menu-bar logic remembers full screen for the next start.
    FsMenuSetFullScreen(0);
    PlatformBoxClearAnswers();
  }
}

TEST_F(ShutdownTest, EndingInWindowModeStoresTheWindowPlace) {
  PlatformWindowMove(120, 80);
  UserRegWriteInt("WinStat", 1);
  SaveSettingsAtExit();
  EXPECT_EQ(UserRegReadInt("WinStat", -1), 0);
  EXPECT_EQ(UserRegReadInt("WinPosX", -1), 120);
  EXPECT_EQ(UserRegReadInt("WinPosY", -1), 80);
  EXPECT_EQ(UserRegReadInt("TOPMOST", -1), 0);
}

TEST_F(ShutdownTest, DeletingTheKeyAtExitLeavesNothingWritten) {
  Settings("DELETEREGISTORYATEXIST 1");
  UserRegWriteInt("NANIDO", 3);
  SaveSettingsAtExit();
  EXPECT_EQ(UserRegReadInt("NANIDO", -1), -1);
  EXPECT_EQ(UserRegReadInt("AbnormalTerminateFlg", -1), -1);
}

TEST_F(ShutdownTest, ATerminationSignalGoesAheadOfQueuedMessagesAndACloseBehindItAsksNothing) {
  PlatformQueueClear();
  PlatformBoxClearRecords();
  PlatformPostMessage(WM_CLOSE, 0, 0);
  PlatformTermSignalRaise();
  EXPECT_EQ(EndCode([] {}), 0);
  EXPECT_TRUE(PlatformBoxRecords().empty()) << "the close question came before the end request";
  EXPECT_EQ(UserRegReadInt("AbnormalTerminateFlg", -1), 0);
  MainWndReset();
}
