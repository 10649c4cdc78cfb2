// System events: the pending slot, accept and request, the dispatch to the script's hooks, the
// close-screen request and the built-in quick save and quick load.
#include <functional>
#include <map>

#include "base/hash.h"
#include "platform/fs.h"
#include "platform/winmsg.h"
#include "script/dispatch.h"
#include "script/dispatch_standins.h"
#include "script/event_hooks.h"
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
    InputStandinReset();
  }
  void TearDown() override {
    Actions().clear();
    InputStandinReset();
    ShellUiTest::TearDown();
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

TEST(QuickSlots, RotationAndTheStoredValue) {
  struct Case {
    int stored, next_save, load;
  } cases[] = {{0, 1, 0}, {6, 7, 6}, {7, 0, 7}, {-1, 0, 7}, {-9, 0, 7}, {9, 2, 1}, {2147483647, 0, 7}};
  for (const Case& c : cases) {
    EXPECT_EQ(QuickSaveNextSlot(c.stored), c.next_save) << c.stored;
    EXPECT_EQ(QuickLoadSlot(c.stored), c.load) << c.stored;
  }
}

TEST_F(SysEventsTest, AFailedQuickSaveSaysSoAndKeepsTheSlotCounter) {
  UserRegWriteInt("QuickNum", 3);
  PlatformBoxClearRecords();
  SysEventState().pending = kSysEventQuickSave;
  EXPECT_EQ(SysEventDispatch(), 0);
  EXPECT_EQ(UserRegReadInt("QuickNum", -1), 3);
  ASSERT_FALSE(PlatformBoxRecords().empty());
  EXPECT_EQ(PlatformBoxRecords().back().text, "ファイルの書き込みでエラーが発生しました");
  for (const auto& b : PlatformBoxRecords()) {
    EXPECT_NE(b.text, "クイックセーブしました");
  }
}

TEST_F(SysEventsTest, QuickLoadChecksTheNewestSlotsFile) {
  std::string root = TestMakeTempDir("saveroot");
  std::string old_root = SaveRootGet();
  SaveRootSet(root);
  struct Case {
    const char* what;
    const char* bytes;  // null: no file
    int result;
    const char* notice;
  } cases[] = {
      {"no quick save yet", nullptr, 0, "クイックセーブされていません"},
      {"another file", "ZolvakSysV1.100\0rest", 0, "ロードに失敗しました"},
      {"a save", "ZolvakSavV1.103\0rest", -1, nullptr},
  };
  UserRegWriteInt("QuickNum", 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string file = FsJoin(FsJoin(root, "savedata"), "zolvak_quick4.sav");
    FsRemove(file);
    if (c.bytes) {
      ASSERT_TRUE(TestWriteFile(file, std::string(c.bytes, 20)));
    }
    PlatformBoxClearRecords();
    VmSetState(0);
    SysEventState().pending = kSysEventQuickLoad;
    EXPECT_EQ(SysEventDispatch(), c.result);
    EXPECT_EQ(SysEventState().pending, 0);
    EXPECT_EQ(SysEventCurrent(), kSysEventQuickLoad);
    if (c.notice) {
      ASSERT_FALSE(PlatformBoxRecords().empty());
      EXPECT_EQ(PlatformBoxRecords().back().text, c.notice);
    } else {
      EXPECT_EQ(VmGetState(), 2) << "the run ends and loads";
    }
  }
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
