// The main window handler: keys by variant, menu commands, the close box, dropped files, the
// screen-saver commands and the messages of the compiler and the debugger.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "base/registry.h"
#include "platform/winmsg.h"
#include "script/vm_clock.h"
#include "shell/devtools.h"
#include "shell/main_window.h"
#include "shell/sys_events.h"
#include "shell/system_commands.h"
#include "shell_ui_fixture.h"

namespace {

struct MainWindowTest : ShellUiTest {
  void SetUp() override {
    ShellUiTest::SetUp();
    SysEventStateReset();
  }
  void Start(const std::string& keys) {
    Settings(keys);
    StartShell();
    SaveSetAllowed(true);
  }
  static int Pending() { return SysEventState().pending; }
  static void Clear() { SysEventState().pending = 0; }
};

uint32_t F(int n) { return VK_F1 + static_cast<uint32_t>(n) - 1; }

}  // namespace

TEST_F(MainWindowTest, FunctionKeysRaiseTheirEventsByVariant) {
  struct Case {
    const char* keys;
    uint32_t msg, key;
    int event;  // 0: nothing pending
  } cases[] = {
      {"", WM_KEYDOWN, F(2), kSysEventSave},
      {"", WM_KEYDOWN, F(3), kSysEventLoad},
      {"", WM_KEYDOWN, F(12), kSysEventHelp},
      {"", WM_KEYDOWN, F(9), 0},
      {"NOCONFIG 1", WM_KEYDOWN, F(9), kSysEventConfig},
      {"NOCONFIG 1\nFNDISABLE 1", WM_KEYDOWN, F(9), 0},
      {"", WM_SYSKEYDOWN, F(2), kSysEventSaveAs},
      {"", WM_SYSKEYDOWN, F(3), kSysEventLoadByName},
      {"NOSAVEAS 1", WM_SYSKEYDOWN, F(2), 0},
      {"QENMENU 1", WM_SYSKEYDOWN, F(3), 0},
      // UPA: F2 is the full-screen key, F4 saves, F1 is the help event, F12 does nothing,
      // F9 goes back to the previous choice.
      {"UPAMENU 1", WM_KEYDOWN, F(2), 0},
      {"UPAMENU 1", WM_KEYDOWN, F(4), kSysEventSave},
      {"UPAMENU 1", WM_KEYDOWN, F(5), kSysEventLoad},
      {"UPAMENU 1", WM_KEYDOWN, F(1), kSysEventHelp},
      {"UPAMENU 1", WM_KEYDOWN, F(12), 0},
      {"UPAMENU 1", WM_KEYDOWN, F(9), kSysEventPrevChoice},
      {"UPAMENU 1", WM_SYSKEYDOWN, F(2), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keys) + " key " + std::to_string(c.key - VK_F1 + 1));
    ShellUiReset();
    WindowCoreReset();
    Start(c.keys);
    Clear();
    EXPECT_EQ(Send(c.msg, c.key), 0);
    EXPECT_EQ(Pending(), c.event);
  }
}

TEST_F(MainWindowTest, SaveKeyNeedsSavingAllowedAndF6StartsAutoMode) {
  Start("");
  SaveSetAllowed(false);
  Send(WM_KEYDOWN, F(2));
  EXPECT_EQ(Pending(), 0);
  Send(WM_KEYDOWN, F(6));
  EXPECT_TRUE(VmAutoModeOn());
  VmSetSkipMode(0);
}

TEST_F(MainWindowTest, MenuCommandsRaiseEvents) {
  struct Case {
    uint32_t id;
    int event;
  } cases[] = {{40009, 3}, {40010, 1}, {40011, 4}, {40012, 2}, {40045, 6}, {40046, 5},
               {40047, 97}, {40048, 96}, {40042, 98}, {40030, 0}};
  Start("");
  for (const Case& c : cases) {
    Clear();
    EXPECT_EQ(Send(WM_COMMAND, c.id), 0) << c.id;
    EXPECT_EQ(Pending(), c.event) << c.id;
  }
  // Load from the menu while the load event is being handled does nothing.
  Clear();
  SysEventState().current = kSysEventLoad;
  Send(WM_COMMAND, 40010);
  EXPECT_EQ(Pending(), 0);
}

TEST_F(MainWindowTest, WideModeTogglesTheStoredValueAndTheCheck) {
  Start("WIDEMODEMENU 1");
  Send(WM_COMMAND, 40049);
  EXPECT_EQ(UserRegReadInt("WideMode", -1), 1);
  EXPECT_TRUE(MenuItemChecked(40049));
  EXPECT_EQ(Pending(), kSysEventWideMode);
  Send(WM_COMMAND, 40049);
  EXPECT_EQ(UserRegReadInt("WideMode", -1), 0);
  EXPECT_FALSE(MenuItemChecked(40049));
}

TEST_F(MainWindowTest, CloseAsksOnceAndNoUndoesTheEndMarks) {
  Start("");
  UserRegWriteInt("AbnormalTerminateFlg", 1);
  PlatformBoxClearRecords();
  // The first close asks; while the question is open a second close asks nothing.
  PlatformBoxQueueAnswer(IDNO);
  static int nested_boxes = -1;
  SetModalHook([] {
    if (nested_boxes == -1) {
      nested_boxes = static_cast<int>(PlatformBoxRecords().size());
      Send(WM_CLOSE);
      nested_boxes = static_cast<int>(PlatformBoxRecords().size()) - nested_boxes;
    }
  });
  EXPECT_EQ(MainWndHandler(1, WM_CLOSE, 0, 0), 1);
  SetModalHook(nullptr);
  EXPECT_EQ(nested_boxes, 0);
  ASSERT_EQ(PlatformBoxRecords().size(), 1u);
  EXPECT_EQ(PlatformBoxRecords()[0].text, "終了してよろしいですか？");
  EXPECT_EQ(UserRegReadInt("AbnormalTerminateFlg", -1), 1);
  EXPECT_EQ(UserRegReadInt("WinStat", -1), -1) << "nothing written before or after the question";
  EXPECT_FALSE(MainWndCloseInProgress());

  // The menu's exit posts the close; with GUIEXITDLG both only raise the exit event.
  PlatformQueueClear();
  EXPECT_EQ(MainWndHandler(1, WM_COMMAND, 40001, 0), 1);
  PlatformMsg m;
  ASSERT_TRUE(PlatformPeekMessage(&m));
  EXPECT_EQ(m.id, WM_CLOSE);
  ShellUiReset();
  WindowCoreReset();
  Start("GUIEXITDLG 1");
  PlatformBoxClearRecords();
  EXPECT_EQ(MainWndHandler(1, WM_CLOSE, 0, 0), 1);
  EXPECT_EQ(Pending(), kSysEventExit);
  EXPECT_TRUE(PlatformBoxRecords().empty());
}

// Every file of the registry store with its bytes.
std::map<std::string, std::string> StoredRegistry() {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(RegStoreRoot())) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    out[e.path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return out;
}

TEST_F(MainWindowTest, CloseAnsweredNoLeavesTheStoredSettingsByteForByte) {
  Start("DELETEREGISTORYATEXIST 1");
  UserRegWriteInt("AbnormalTerminateFlg", 1);
  UserRegWriteInt("MojiSpeed", 7);
  UserRegWriteInt("QuickNum", 12);
  UserRegWriteInt("WinStat", 1);
  const std::map<std::string, std::string> before = StoredRegistry();
  ASSERT_FALSE(before.empty());
  PlatformBoxQueueAnswer(IDNO);
  EXPECT_EQ(MainWndHandler(1, WM_CLOSE, 0, 0), 1);
  EXPECT_EQ(StoredRegistry(), before);
  EXPECT_EQ(UserRegReadInt("QuickNum", -1), 12);
}

TEST_F(MainWindowTest, DroppedSourcesAreKeptOtherFilesForgotten) {
  Start("");
  SystemCommandsReset();
  PlatformWindowAcceptDrops(true);
  struct Case {
    const char* path;
    bool kept;
  } cases[] = {{"/games/a/SCENE.ZVS", true}, {"/games/a/notes.Txt", true}, {"/games/a/pic.png", false},
               {"/games/a/noext", false}};
  for (const Case& c : cases) {
    DropClearFile();
    PlatformQueueClear();
    PlatformDropPush({c.path});
    PlatformMsg m;
    ASSERT_TRUE(PlatformPeekMessage(&m));
    ASSERT_EQ(m.id, WM_DROPFILES);
    Send(m.id, m.wparam, m.lparam);
    // Release mode compiles nothing: a source's name stays for the script to read.
    EXPECT_EQ(std::string(DropGetFile()), c.kept ? c.path : "") << c.path;
    EXPECT_FALSE(PlatformPeekMessage(&m)) << c.path;
  }
  // A name longer than 259 bytes is cut between characters: a two-byte character that would
  // straddle the limit goes whole (its lead byte alone would end the name, and the extension).
  const std::string stem = "/" + std::string(253, 'a') + ".txt";
  DropClearFile();
  PlatformQueueClear();
  PlatformDropPush({stem + "あ"});
  PlatformMsg m;
  ASSERT_TRUE(PlatformPeekMessage(&m));
  Send(m.id, m.wparam, m.lparam);
  EXPECT_EQ(std::string(DropGetFile()), stem);
  PlatformWindowAcceptDrops(false);
}

TEST_F(MainWindowTest, ScreenSaverIsHeldOffOnlyInAutoModeOrWithAJoystick) {
  Start("");
  EXPECT_EQ(Send(WM_SYSCOMMAND, SC_SCREENSAVE), 0);
  VmSetSkipMode(3);
  EXPECT_EQ(MainWndHandler(1, WM_SYSCOMMAND, SC_SCREENSAVE, 0), 1);
  EXPECT_EQ(MainWndHandler(1, WM_SYSCOMMAND, SC_MONITORPOWER, 0), 1);
  EXPECT_EQ(Send(WM_SYSCOMMAND, SC_KEYMENU), 0);
  VmSetSkipMode(0);
}

TEST_F(MainWindowTest, HelpFileNoneInAnyCaseOpensNothing) {
  Start("HELP_FILE NoNe");
  EXPECT_TRUE(MenuHelpFileNone());
  EXPECT_EQ(MenuFindItem(40028), nullptr);
}
