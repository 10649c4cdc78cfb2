// Script hooks: the order in which the two calls run hooks, the arguments a hook receives, the
// caller going on after its hooks, system hooks across resets, removal and thread ends.
#include "base/hash.h"
#include "script/event_hooks.h"
#include "script_core/vm_fixture.h"

namespace {

using Strings = std::vector<std::string>;

constexpr uint32_t kCmdEventCount = 0x7E570010;  // hook_count(): number of registered hooks
constexpr uint32_t kCmdNativeCall = 0x7E570011;  // native_call(): engine-style EventCallAll("ev", 2)

class HookTest : public VmTest {
 protected:
  static int CmdEventCount(int, int) {
    VmPushInt(EventCount());
    return 0;
  }
  // A direct command that calls hooks as engine code does: its own result goes on the stack
  // first (the hook frames lie above it), then two values (the one meant as first argument
  // last) and EventCallAll with a push-result flag of 0.
  static int CmdNativeCall(int, int discard) {
    if (!discard) VmPushInt(0);
    VmPushString("native");
    VmPushInt(42);
    EventCallAll(Crc32String("ev"), 2, 0);
    return 0;
  }

  void SetUp() override {
    VmTest::SetUp();
    EventStateReset();
    HookCommandsRegister();
    VmCommandRegisterExtra(kCmdEventCount, VmCommandKind::Call, CmdEventCount);
    VmCommandRegisterExtra(kCmdNativeCall, VmCommandKind::Direct, CmdNativeCall);
  }
  void TearDown() override {
    EventStateReset();
    VmTest::TearDown();
  }

  static std::string Src(const std::string& s) {
    std::string out = s;
    auto repl = [&](const std::string& from, const std::string& to) {
      for (size_t at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size()))
        out.replace(at, from.size(), to);
    };
    repl("HOOKCOUNT", "syscall 0x7E570010 0");
    repl("NATIVECALL", "syscall 0x7E570011 0");
    return out;
  }
};

// A hook function that records its name, its thread, its two arguments and their count.
constexpr const char* kRecordingHooks = R"(
func hookA
  push "A"
  RECORD
  load _-2:int
  RECORD
  load _-3:str
  RECORD
  load _-1:int
  RECORD
  push 99
  ret
func hookB
  push "B"
  RECORD
  load _-2:int
  RECORD
  load _-3:str
  RECORD
  load _-1:int
  RECORD
  push 99
  ret
func hookC
  push "C"
  RECORD
  ret
)";

TEST_F(HookTest, EventCallRunsNewestRegistrationFirstWithTheArgumentsThenTheCallerGoesOn) {
  ASSERT_EQ(RunSource(std::string(R"(
func main
  push.hash hookA
  push "ev"
  syscallv event_add 2
  push.hash hookB
  push "ev"
  syscallv event_add 2
  push.hash hookA
  push "ev"
  syscallv event_add 2
  push.hash hookC
  push "ev"
  syscallv event_add_first 2
  push.hash hookC
  push "other"
  syscallv event_add 2
  push "x"
  push 7
  push "ev"
  syscall event_call 3
  RECORD
  push "after"
  RECORD
  ret
)") + kRecordingHooks),
            5);
  // A registered twice runs twice; C, put at the head, runs last; the kept result (0) is
  // recorded only after every hook has returned.
  EXPECT_EQ(Log(), (Strings{"A", "7", "x", "2", "B", "7", "x", "2", "A", "7", "x", "2", "C", "0", "after"}));
}

// A name that is no string is a type error: nothing is registered, called or removed (the
// hooks of "" stay apart), and the calls still give their result.
TEST_F(HookTest, ANameThatIsNoStringIsATypeErrorAndDoesNothing) {
  ASSERT_EQ(RunSource(Src(std::string(R"(
func main
  push.hash hookC
  push ""
  syscallv event_add 2
  push.hash hookC
  push 5
  syscallv event_add 2
  push.hash hookC
  pushf 1.5
  syscallv event_add_first 2
  HOOKCOUNT
  RECORD
  push 7
  push 0
  syscall event_call 2
  RECORD
  push 7
  push 0
  push -1
  syscall event_call_thread 3
  RECORD
  push.hash hookC
  push 0
  syscallv event_remove 2
  HOOKCOUNT
  RECORD
  push "after"
  RECORD
  ret
)") + kRecordingHooks)),
            5);
  EXPECT_EQ(Log(), (Strings{"1", "0", "0", "1", "after"}));
  EXPECT_EQ(VmErrorCount(), 5);
  EXPECT_NE(std::string(VmLastErrorText()).find("is not of type string"), std::string::npos) << VmLastErrorText();
}

TEST_F(HookTest, EngineCallPassesItsPushedValuesAsAnOrdinaryCallWould) {
  ASSERT_EQ(RunSource(Src(std::string(R"(
func main
  push.hash hookA
  push "ev"
  syscallv event_add 2
  NATIVECALL
  RECORD
  push "after"
  RECORD
  ret
)") + kRecordingHooks)),
            5);
  EXPECT_EQ(Log(), (Strings{"A", "42", "native", "2", "0", "after"}));
}

TEST_F(HookTest, EventCallThreadRunsEveryHookOnTheGivenThreadInRegistrationOrder) {
  ASSERT_EQ(RunSource(Src(R"(
func main
  push.hash hookM
  push "ev"
  syscallv event_add 2
  push.hash worker
  syscall thread_start 1
  set @worker:int
  push 2
  WAITPASSES
  push "ev"
  push -1
  syscallv event_call_thread 2
  push 1
  WAITPASSES
  push "ev"
  load @worker:int
  syscallv event_call_thread 2
  push 1
  WAITPASSES
  HOOKCOUNT
  RECORD
  push "ev"
  push 12345
  syscallv event_call_thread 2
  push "main end"
  RECORD
  ret
func worker
  push.hash hookW
  push "ev"
  syscallv event_add 2
  push 8
  WAITPASSES
  ret
func hookM
  push "M"
  RECORD
  THREADID
  RECORD
  ret
func hookW
  push "W"
  RECORD
  THREADID
  RECORD
  ret
)")),
            5);
  ASSERT_EQ(Log().size(), 10u);
  std::string worker = Log()[5];
  EXPECT_NE(worker, "0");
  // First on the main thread, then both on the worker; hooks are never removed by the call,
  // and a thread id that does not exist calls nothing.
  EXPECT_EQ((Strings(Log().begin(), Log().begin() + 4)), (Strings{"M", "0", "W", "0"}));
  EXPECT_EQ((Strings(Log().begin() + 4, Log().begin() + 8)), (Strings{"M", worker, "W", worker}));
  EXPECT_EQ(Log()[8], "2");
  EXPECT_EQ(Log()[9], "main end");
}

TEST_F(HookTest, RemoveOnlyFromTheOwningThreadAndAThreadsEndFreesItsHooks) {
  ASSERT_EQ(RunSource(Src(R"(
func main
  push.hash worker
  syscallv thread_start 1
  push 2
  WAITPASSES
  push.hash hookW
  push "ev"
  syscallv event_remove 2
  HOOKCOUNT
  RECORD
  push "ev"
  syscallv event_call 1
  push 3
  WAITPASSES
  HOOKCOUNT
  RECORD
  push 10
  WAITPASSES
  HOOKCOUNT
  RECORD
  ret
func worker
  push.hash hookW
  push "ev"
  syscallv event_add 2
  push.hash hookW
  push "gone"
  syscallv event_add 2
  push.hash hookW
  push "gone"
  syscallv event_remove 2
  push 4
  WAITPASSES
  ret
func hookW
  push "W"
  RECORD
  ret
)")),
            5);
  // main's remove leaves the worker's hook (count 1: the worker removed its own "gone"); the
  // hook runs on the worker; once the worker has ended its hook is gone.
  EXPECT_EQ(Log(), (Strings{"1", "W", "1", "0"}));
}

TEST_F(HookTest, SystemHooksSurviveResetsAndAreSkippedNotFreedWhenTheirThreadIsGone) {
  TObject* obj = Load(Src(R"(
func init
  push.hash worker
  syscallv thread_start 1
  push.hash hookM
  push "ev"
  syscallv event_add 2
  push 2
  WAITPASSES
  ret
func worker
  push.hash hookW
  push "ev"
  syscallv event_add 2
  ret
func second
  push "ev"
  syscallv event_call 1
  push 1
  WAITPASSES
  HOOKCOUNT
  RECORD
  push "ev"
  push -1
  syscallv event_call_thread 2
  push "end"
  RECORD
  ret
func hookM
  push "M"
  RECORD
  ret
func hookW
  push "W"
  RECORD
  ret
)"));
  ASSERT_NE(obj, nullptr);
  EventKeepAllSet(1);
  ASSERT_EQ(Run(obj, "init"), 5);
  EXPECT_EQ(EventCount(), 2);  // the worker ended while keep-all was set
  EventMarkAllSystem();
  EventKeepAllSet(0);
  ASSERT_EQ(Run(obj, "second"), 5);
  // hookM belongs to thread 0, which exists again in the new run; hookW's thread is gone: it is
  // passed over by event_call but kept, and event_call_thread runs both on the main thread in
  // registration order (hookM was added in init's first turn, hookW in the worker's).
  EXPECT_EQ(Log(), (Strings{"M", "2", "M", "W", "end"}));
  EXPECT_EQ(EventCount(), 2);
  ReleaseEventAll();
  EXPECT_EQ(EventCount(), 0);
}

TEST_F(HookTest, ResetFreesHooksThatAreNotSystemHooks) {
  TObject* obj = Load(R"(
func main
  push.hash hookM
  push "ev"
  syscallv event_add 2
  push.hash worker
  syscallv thread_start 1
  push 3
  WAITPASSES
  ret
func worker
  push.hash hookM
  push "ev"
  syscallv event_add 2
  ret
func hookM
  ret
)");
  ASSERT_NE(obj, nullptr);
  EventKeepAllSet(1);
  ASSERT_EQ(Run(obj, "main"), 5);
  EventKeepAllSet(0);
  EXPECT_EQ(EventCount(), 2);
  EventFreeUnmarked();
  EXPECT_EQ(EventCount(), 0);
}

}  // namespace
