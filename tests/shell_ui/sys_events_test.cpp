// System events: the pending slot, accept and request, the dispatch to the script's hooks, the
// close-screen request and the built-in quick save and quick load.
#include <functional>
#include <map>

#include "base/hash.h"
#include "platform/fs.h"
#include "platform/winmsg.h"
#include "script/command_groups.h"
#include "script/dispatch.h"
#include "shell/input_keyboard.h"
#include "script/event_hooks.h"
#include "script/save.h"
#include "script/save_root.h"
#include "shell/sys_events.h"
#include "shell_ui_fixture.h"

namespace {

constexpr uint32_t kCmdHooks = 0x7E570020;  // hooks(): registers the recording hooks below

// Script functions by the system-event keys they answer.
const std::map<uint32_t, const char*> kHookFunctions = {
    {0xAAF02220u, "onLoad"}, {0x7CE76169u, "onSave"}, {0x42629F01u, "onClose"},
    {0xEDF9F4F1u, "onWide"}, {0x4A6BF175u, "onExit"}, {0x57B19BF8u, "onFull"},
};

constexpr const char* kScript = R"(
func main
  syscallv 0x7E570020 0
  push 12
  WAITPASSES
  ret
func onLoad
  push "load"
  RECORD
  ret
func onSave
  push "save"
  RECORD
  ret
func onClose
  push "close"
  RECORD
  ret
func onExit
  push "exit"
  RECORD
  ret
func onFull
  push "full"
  RECORD
  ret
func onWide
  push "wide"
  RECORD
  load _-1:int
  RECORD
  load _-2:int
  RECORD
  ret
)";

// What happens in the pump of a given pass (keys pressed, the script entering its screen).
std::map<int, std::function<void()>>& Actions() {
  static std::map<int, std::function<void()>> a;
  return a;
}
int g_pump_pass = 0;
void ScriptedPump() {
  auto it = Actions().find(++g_pump_pass);
  if (it != Actions().end()) {
    it->second();
  }
}

int CmdHooks(int, int) {
  for (const auto& [key, fn] : kHookFunctions) EventAdd(key, Crc32String(fn), false);
  VmPushInt(0);
  return 0;
}

struct SysEventsTest : ShellUiTest {
  void SetUp() override {
    ShellUiTest::SetUp();
    SysEventsInstallHooks();
    VmHooks().pump_messages = ScriptedPump;
    VmHooks().reset_run_services = [] { SysEventStateReset(); };
    VmCommandRegisterExtra(kCmdHooks, VmCommandKind::Call, CmdHooks);
    Actions().clear();
    g_pump_pass = 0;
    InputStateReset();
  }
  void TearDown() override {
    Actions().clear();
    InputStateReset();
    ShellUiTest::TearDown();
  }
  // A run that passes a save point, so that there is an image to write.
  void PassASavePoint() {
    VmRegisterAllCommands();
    RunSource("func main\n  syscallv save_enable 0\n  syscallv save_point_enable 0\n  syscallv save_point 0\n  ret\n");
    ASSERT_FALSE(SaveImageCurrent().frames.empty()) << VmLastErrorText();
  }
  std::vector<std::string> Run() {
    RunSource(kScript);
    return Log();
  }
};

using Strings = std::vector<std::string>;

}  // namespace

TEST_F(SysEventsTest, TheLaterOfTwoRequestsBeforeAPassIsDispatched) {
  Actions()[2] = [] {
    SysEventRaise(kSysEventLoad);
    SysEventRaise(kSysEventSave);
  };
  EXPECT_EQ(Run(), (Strings{"save"}));
  EXPECT_EQ(SysEventCurrent(), kSysEventSave);
}

TEST_F(SysEventsTest, AnOpenScreenHoldsEventsAndIsAskedToCloseFirst) {
  Actions()[2] = [] { SysEventRaise(kSysEventLoad); };
  // The script's load screen opens (as its enter command does) ...
  Actions()[3] = [] {
    SysEventState().open_screen = SysEventState().current;
    SysEventState().current = 0;
    // ... F3 again is the screen being shown: nothing is requested.
    EXPECT_EQ(SysEventAccept(kSysEventLoad), 0);
  };
  // F2 asks the open screen to close; the save waits until the script has left its screen.
  Actions()[5] = [] { SysEventRaise(kSysEventSave); };
  Actions()[8] = [] { SysEventState().open_screen = 0; };
  EXPECT_EQ(Run(), (Strings{"load", "close", "save"}));
}

TEST_F(SysEventsTest, LockedInputDropsAllButTheScreenAndExitEvents) {
  Actions()[2] = [] {
    InputLock();
    SysEventRaise(kSysEventLoad);
  };
  Actions()[4] = [] { SysEventRaise(kSysEventFullScreen); };
  Actions()[6] = [] { SysEventRaise(kSysEventExit); };
  EXPECT_EQ(Run(), (Strings{"full", "exit"}));
}

TEST_F(SysEventsTest, WideModePassesTheStoredValueAsTheOneArgument) {
  UserRegWriteInt("WideMode", 1);
  Actions()[2] = [] { SysEventRaise(kSysEventWideMode); };
  EXPECT_EQ(Run(), (Strings{"wide", "1", "1"}));
}

TEST_F(SysEventsTest, HookKeysOfTheEventTable) {
  struct Case {
    int id;
    uint32_t key;
  } cases[] = {{1, 0xAAF02220u}, {3, 0x7CE76169u}, {91, 0x5399D3AFu}, {92, 0x57B19BF8u}, {93, 0xAD050BFFu},
               {94, 0xEDF9F4F1u}, {95, 0x4A6BF175u}, {96, 0x5CF65741u}, {97, 0x2BF167D7u}, {98, 0xCA908215u},
               {99, 0x24B05F59u}, {2, 0},          {4, 0},          {5, 0},          {6, 0}};
  for (const Case& c : cases) EXPECT_EQ(SysEventHookKey(c.id), c.key) << c.id;
}

TEST_F(SysEventsTest, QuickSaveRotatesOnlyWhenTheWriteSucceeds) {
  std::string old_root = SaveRootGet();
  // A save root that is a file: nothing can be written below it.
  std::string blocked = TestMakeTempDir("blocked") + "/file";
  ASSERT_TRUE(TestWriteFile(blocked, "x"));
  SaveRootSet(blocked);
  PassASavePoint();
  UserRegWriteInt("QuickNum", 3);
  PlatformBoxClearRecords();
  SysEventState().pending = kSysEventQuickSave;
  EXPECT_EQ(SysEventDispatch(), 0);
  EXPECT_EQ(UserRegReadInt("QuickNum", -1), 3) << "a failed write keeps the counter";
  ASSERT_FALSE(PlatformBoxRecords().empty());
  EXPECT_EQ(PlatformBoxRecords().back().text, "ファイルの書き込みでエラーが発生しました");
  for (const auto& b : PlatformBoxRecords()) {
    EXPECT_NE(b.text, "クイックセーブしました");
  }

  SaveRootSet(TestMakeTempDir("saveroot"));
  PlatformBoxClearRecords();
  SysEventState().pending = kSysEventQuickSave;
  EXPECT_EQ(SysEventDispatch(), 0);
  EXPECT_EQ(UserRegReadInt("QuickNum", -1), 4);
  ASSERT_FALSE(PlatformBoxRecords().empty());
  EXPECT_EQ(PlatformBoxRecords().back().text, "クイックセーブしました");
  SaveRootSet(old_root);
}

TEST_F(SysEventsTest, QuickLoadTakesTheNewestSlotAndSaysWhyNot) {
  std::string old_root = SaveRootGet();
  std::string root = TestMakeTempDir("saveroot");
  SaveRootSet(root);
  UserRegWriteInt("QuickNum", 4);
  std::string file = FsJoin(FsJoin(root, "savedata"), "zolvak_quick4.sav");
  auto quick_load = [] {
    PlatformBoxClearRecords();
    VmSetState(0);
    SysEventState().pending = kSysEventQuickLoad;
    return SysEventDispatch();
  };
  EXPECT_EQ(quick_load(), 0);
  ASSERT_FALSE(PlatformBoxRecords().empty());
  EXPECT_EQ(PlatformBoxRecords().back().text, "クイックセーブされていません");
  EXPECT_EQ(SysEventCurrent(), kSysEventQuickLoad);

  ASSERT_TRUE(TestWriteFile(file, std::string("ZolvakSysV1.100\0rest", 20)));
  EXPECT_EQ(quick_load(), 0);
  ASSERT_FALSE(PlatformBoxRecords().empty());
  EXPECT_EQ(PlatformBoxRecords().back().text, "ロードに失敗しました");

  // A quick save writes slot 5 and moves the counter there; quick load then starts the load.
  PassASavePoint();
  SysEventState().pending = kSysEventQuickSave;
  SysEventDispatch();
  ASSERT_EQ(UserRegReadInt("QuickNum", -1), 5);
  EXPECT_EQ(quick_load(), -1);
  EXPECT_EQ(VmGetState(), 2) << "the run ends and loads";
  SaveStateReset();
  SaveRootSet(old_root);
}

TEST_F(SysEventsTest, QuickLoadAndSaveAskFirstWhenTheFailsafesAreOn) {
  UserRegWriteInt("QuickloadFailsafe", 1);
  UserRegWriteInt("QuicksaveFailsafe", 1);
  UserRegWriteInt("QuickNum", 2);
  PlatformBoxClearRecords();
  PlatformBoxQueueAnswer(IDNO);
  SysEventState().pending = kSysEventQuickSave;
  SysEventDispatch();
  PlatformBoxQueueAnswer(IDNO);
  SysEventState().pending = kSysEventQuickLoad;
  SysEventDispatch();
  ASSERT_EQ(PlatformBoxRecords().size(), 2u);
  EXPECT_EQ(PlatformBoxRecords()[0].text, "クイックセーブします。よろしいですか？");
  EXPECT_EQ(PlatformBoxRecords()[1].text, "クイックロードします。よろしいですか？");
  EXPECT_EQ(UserRegReadInt("QuickNum", -1), 2);
}
