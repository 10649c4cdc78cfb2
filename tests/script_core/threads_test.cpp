// Script threads: run order, ids, the end and restart states, parents and children, the
// frame limit and the arguments of a started thread.
#include "base/window.h"
#include "platform/cp932.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "vm_fixture.h"

namespace {

using Strings = std::vector<std::string>;

// The scripts report through RECORD, which adds the value on the stack to Log() as text, and pause
// with WAITPASSES. The order of the log therefore shows the order in which the threads ran.
class ThreadTest : public VmTest {};

// Pass 1 records only m0, because the worker made in it has to wait. In pass 2 the worker, being
// newer, records w0 before main's m1, and pass 3 gives w1 and m2.
TEST_F(ThreadTest, NewestThreadRunsFirstAndANewThreadWaitsOnePass) {
  ASSERT_EQ(RunSource(R"(
func main
  push.hash worker
  syscallv thread_start 1
  push "m0"
  RECORD
  push 1
  WAITPASSES
  push "m1"
  RECORD
  push 1
  WAITPASSES
  push "m2"
  RECORD
  ret
func worker
  push "w0"
  RECORD
  push 1
  WAITPASSES
  push "w1"
  RECORD
  ret
)"),
            5);
  EXPECT_EQ(Log(), (Strings{"m0", "w0", "m1", "w1", "m2"}));
  EXPECT_EQ(ThreadCount(), 0);
}

TEST_F(ThreadTest, IdsStartAtAMultipleOf65536AndCount) {
  ASSERT_EQ(RunSource(R"(
func main
  push.hash worker
  syscall thread_start 1
  RECORD
  push.hash worker
  syscall thread_start 1
  RECORD
  THREADID
  RECORD
  ret
func worker
  ret
)"),
            5);
  ASSERT_EQ(Log().size(), 3u);
  int64_t first = std::stoll(Log()[0]);
  EXPECT_TRUE(first == 1 || first % 65536 == 0) << first;
  // The check above lets 0 through, as 0 % 65536 is 0, but 0 is the id of the main thread.
  EXPECT_NE(first, 0);
  EXPECT_EQ(std::stoll(Log()[1]), first + 1);
  EXPECT_EQ(Log()[2], "0");  // the main thread
}

// thread_end does not free the worker at once: its onend handler runs first, then the function
// given to thread_set_restart. The restart happens once, so the thread is gone after "restarted".
// Main waits 6 passes to leave time for all of this before it asks thread_exists.
TEST_F(ThreadTest, EndHandlerRunsThenTheRestartAddress) {
  ASSERT_EQ(RunSource(R"(
func main
  push.hash worker
  syscall thread_start 1
  set @wid:int
  push 2
  WAITPASSES
  load @wid:int
  syscallv thread_end 1
  push 6
  WAITPASSES
  load @wid:int
  syscall thread_exists 1
  RECORD
  push "main end"
  RECORD
  ret
func worker
  push.hash again
  syscallv thread_set_restart 1
  onend handler
loop:
  push 1
  WAITPASSES
  jmp loop
handler:
  push "handler"
  RECORD
  ret
func again
  push "restarted"
  RECORD
  ret
)"),
            5);
  EXPECT_EQ(Log(), (Strings{"handler", "restarted", "0", "main end"}));
}

TEST_F(ThreadTest, WithoutRestartAddressTheEndedThreadIsFreed) {
  ASSERT_EQ(RunSource(R"(
func main
  push.hash worker
  syscall thread_start 1
  set @wid:int
  push 2
  WAITPASSES
  load @wid:int
  syscallv thread_end 1
  push 3
  WAITPASSES
  load @wid:int
  syscall thread_exists 1
  RECORD
  ret
func worker
  onend handler
loop:
  push 1
  WAITPASSES
  jmp loop
handler:
  push "handler"
  RECORD
  ret
)"),
            5);
  EXPECT_EQ(Log(), (Strings{"handler", "0"}));
}

// The parent records its pass number and returns in that pass. The child's loop would never end by
// itself, so its handler running proves that the parent's end reached it; noticing that end one
// pass later would make the difference 2.
TEST_F(ThreadTest, ParentEndingAsksItsChildToEndInTheSamePass) {
  ASSERT_EQ(RunSource(R"(
func main
  push.hash parent
  syscallv thread_start 1
  push 8
  WAITPASSES
  ret
func parent
  push.hash child
  syscallv thread_start_child 1
  push 2
  WAITPASSES
  PASSNO
  RECORD
  ret
func child
  onend handler
loop:
  push 1
  WAITPASSES
  jmp loop
handler:
  PASSNO
  RECORD
  ret
)"),
            5);
  ASSERT_EQ(Log().size(), 2u);
  // The parent returns in pass p; the child's handler runs in the very next pass.
  EXPECT_EQ(std::stoi(Log()[1]), std::stoi(Log()[0]) + 1);
}

// The worker loops forever and nobody calls thread_end on it. Its handler still gets to run before
// the run is over.
TEST_F(ThreadTest, MainReturningEndsEveryThreadAndTheRunRestarts) {
  ASSERT_EQ(RunSource(R"(
func main
  push.hash worker
  syscallv thread_start 1
  push 1
  WAITPASSES
  ret
func worker
  onend handler
loop:
  push 1
  WAITPASSES
  jmp loop
handler:
  push "worker ended"
  RECORD
  ret
)"),
            5);
  EXPECT_EQ(Log(), (Strings{"worker ended"}));
  EXPECT_EQ(ThreadCount(), 0);
}

// The pass whose end processing frees the last thread still draws its frame and hands out
// its system events; only the next snapshot, finding no thread, ends the run.
TEST_F(ThreadTest, PassThatFreesTheLastThreadStillShowsItsFrameAndEvents) {
  static int composed, dispatched, load_at;
  VmHooks().frame_compose = [] { composed++; };
  VmHooks().sys_event_dispatch = [] { return ++dispatched == load_at ? 1 : 0; };
  const char* src = "func main\n  push 2\n  WAITPASSES\n  ret\n";
  // Passes 1 and 2 wait; in pass 3 main returns and the end processing frees it.
  composed = dispatched = 0;
  // dispatched counts up from 1, so -1 never matches and no load is requested.
  load_at = -1;
  EXPECT_EQ(RunSource(src), 5);
  EXPECT_EQ(composed, 3);
  EXPECT_EQ(dispatched, 3);
  EXPECT_EQ(ThreadCount(), 0);
  // A load requested in that last pass is a load, not a restart.
  VmStateResetAll();
  ObjectFreeAll();
  composed = dispatched = 0;
  // The third dispatch belongs to the pass in which main returns, so the load and the end of the
  // last thread meet. The result must be 2, not 5.
  load_at = 3;
  EXPECT_EQ(RunSource(src), 2);
  EXPECT_EQ(composed, 3);
}

// Main is asked to end too: it leaves for its own handler at thread_end_all, so the next
// instruction is not run. The later worker has the higher id and records first, hence the first
// logged id is the second plus 1.
TEST_F(ThreadTest, EndAllAsksEveryRunningThreadToEnd) {
  ASSERT_EQ(RunSource(R"(
func main
  onend mainend
  push.hash worker
  syscallv thread_start 1
  push.hash worker
  syscallv thread_start 1
  push 1
  WAITPASSES
  syscallv thread_end_all 0
  push "not reached"
  RECORD
  ret
mainend:
  push "main ended"
  RECORD
  ret
func worker
  onend handler
loop:
  push 1
  WAITPASSES
  jmp loop
handler:
  THREADID
  RECORD
  ret
)"),
            5);
  ASSERT_EQ(Log().size(), 3u);
  EXPECT_EQ(Log()[2], "main ended");  // handlers run newest thread first, main last
  EXPECT_EQ(std::stoll(Log()[0]), std::stoll(Log()[1]) + 1);
}

// The refused call returns 0 and reports one error, and the script goes on with the next
// instruction.
TEST_F(ThreadTest, EndingThreadZeroIsRefused) {
  ASSERT_EQ(RunSource(R"(
func main
  push 0
  syscall thread_end 1
  RECORD
  push "still here"
  RECORD
  ret
)"),
            5);
  EXPECT_EQ(Log(), (Strings{"0", "still here"}));
  EXPECT_EQ(VmErrorCount(), 1);
  EXPECT_NE(std::string(VmLastErrorText())
                .find(Cp932Lit("thread(0)の終了には$system_end()を使用してください")),
            std::string::npos);
}

// In the started function _-1 is the argument count, _-2 the value pushed last and _-3 the one
// before it. The function hash is counted in thread_start 3 but is not passed on, so the worker
// sees 2, 10 and "x", and bare sees 0.
TEST_F(ThreadTest, StartedThreadGetsItsArgumentsInOrder) {
  ASSERT_EQ(RunSource(R"(
func main
  push "x"
  push 10
  push.hash worker
  syscallv thread_start 3
  push.hash bare
  syscallv thread_start 1
  push 2
  WAITPASSES
  ret
func worker
  load _-1:int
  RECORD
  load _-2:int
  RECORD
  load _-3:str
  RECORD
  ret
func bare
  load _-1:int
  RECORD
  ret
)"),
            5);
  // The newest thread (bare) runs first.
  EXPECT_EQ(Log(), (Strings{"0", "2", "10", "x"}));
}

TEST_F(ThreadTest, StartedThreadExistsBeforeItsFunctionIsLookedUp) {
  // The report of a missing function comes after the thread was made.
  static int threads_at_report;
  threads_at_report = -1;
  // The hook runs while the error box is being shown and notes the thread count at that moment:
  // main and the new thread make 2. If it never ran, the value would stay -1.
  SetBoxHook([] { threads_at_report = ThreadCount(); });
  try {
    RunSource("func main\n  push.hash nowhere\n  syscallv thread_start 1\n  ret\n");
    ADD_FAILURE() << "the missing function must be reported until Cancel";
  } catch (const PlatformExitException& e) {
    EXPECT_EQ(e.code, -1);
  }
  SetBoxHook(nullptr);
  EXPECT_EQ(threads_at_report, 2);
}

TEST_F(ThreadTest, ManyArgumentsFitOnTheNewThreadsStack) {
  std::string src = "func main\n";
  // Pushing downwards puts value k at _-(k+1): 1 is pushed last and read at _-2, and 2000 is
  // pushed first and read at _-2001.
  for (int k = 2000; k >= 1; k--) src += "  push " + std::to_string(k) + "\n";
  src += "  push.hash worker\n  syscallv thread_start 2001\n  push 1\n  WAITPASSES\n  ret\n";
  src +=
      "func worker\n  load _-1:int\n  RECORD\n  load _-2:int\n  RECORD\n  load _-2001:int\n  "
      "RECORD\n  ret\n";
  ASSERT_EQ(RunSource(src), 5);
  EXPECT_EQ(Log(), (Strings{"2000", "1", "2000"}));
}

// Each rec adds 1 to its argument and calls itself while the sum is below LIMIT. Main is frame 0,
// so with 255 the deepest rec is frame 255; with 256 that rec tries one more call, which ends the
// program.
TEST_F(ThreadTest, FrameLimitAllows255NestedCallsAndStopsAtThe256th) {
  const char* src = R"(
func main
  push 0
  callv rec 1
  push "done"
  RECORD
  ret
func rec
  load _-2:int
  push 1
  add.i
  set @depth:int
  load @depth:int
  push LIMIT
  lt.i
  jf out
  load @depth:int
  callv rec 1
out:
  ret
)";
  std::string ok = src;
  ok.replace(ok.find("LIMIT"), 5, "255");
  ASSERT_EQ(RunSource(ok), 5);
  EXPECT_EQ(GlobalInt("@depth"), 255);
  EXPECT_EQ(Log(), (Strings{"done"}));

  VmStateResetAll();
  ObjectFreeAll();
  // Without this the "done" of the first run would still be in the log when it is checked to be
  // empty.
  Log().clear();
  std::string deep = src;
  deep.replace(deep.find("LIMIT"), 5, "256");
  try {
    RunSource(deep);
    ADD_FAILURE() << "the 256th frame did not end the program";
  } catch (const PlatformExitException& e) {
    EXPECT_EQ(e.code, -1);
  }
  ASSERT_FALSE(PlatformBoxRecords().empty());
  EXPECT_EQ(PlatformBoxRecords().back().text, "スタックオーバーフロー : ネストが深すぎます");
  EXPECT_EQ(ThreadFindById(0)->depth, 255);
  EXPECT_TRUE(Log().empty());
}

TEST_F(ThreadTest, CallsAndReturnsKeepReferenceCountsBalanced) {
  // Strings pass as arguments, come back as results (kept and dropped), and go through
  // commands; every block must end with exactly the holders that remain.
  ASSERT_EQ(RunSource(R"(
func main
  locals str
  push "seed"
  set _0:str
  push 0
  set @n:int
again:
  push "-"
  load _0:str
  call join 2
  set _0:str
  load _0:str
  load _0:str
  callv join 2
  load _0:str
  RECORD
  load @n:int pre++
  push 3
  lt.i
  jt again
  load _0:str
  set @keep:str
  ret
func join
  args str str
  load _-2:str
  load _-3:str
  add.s
  ret
)"),
            5);
  // join appends its second argument to the first, and _0 is pushed last so that it comes first.
  // @n goes 1, 2, 3 and the loop stops at 3, after three rounds with one "-" each.
  EXPECT_EQ(Log().back(), "seed---");
  ASSERT_EQ(Global("@keep")->type, kTypeString);
  // The local _0 held the same block, so main's return has to release its locals.
  EXPECT_EQ(Global("@keep")->str->refs, 1);
  // Only @keep's block is still alive.
  EXPECT_EQ(ValueLiveStrings(), strings_before_ + 1);
}

// f is called without arguments: the missing ones become 0 and "", and _-1 then reads the declared
// count 2. In g the string was pushed last, so it is parameter 1, where an int is declared, and
// the message names the 1st of 2.
TEST_F(ThreadTest, MissingArgumentsGetDefaultsAndWrongTypesAreReported) {
  ASSERT_EQ(RunSource(R"(
func main
  callv f 0
  push 5
  push "s"
  callv g 2
  ret
func f
  args int str
  load _-1:int
  RECORD
  load _-2:int
  RECORD
  load _-3:str
  RECORD
  ret
func g
  args int int
  ret
)"),
            5);
  EXPECT_EQ(Log(), (Strings{"2", "0", ""}));
  EXPECT_EQ(VmErrorCount(), 2);
  EXPECT_NE(std::string(VmLastErrorText())
                .find(Cp932Lit("関数のパラメータが(2個中、1番目)間違っています。")),
            std::string::npos);
}

TEST_F(ThreadTest, BottomFrameWithoutCountReadsZeroArguments) {
  // The start function of a run is entered with no argument count: its prologue sees 0.
  ASSERT_EQ(RunSource(R"(
func $init@GLOBAL
  args int
  load _-2:int
  RECORD
  ret
)",
                      "$init@GLOBAL"),
            5);
  EXPECT_EQ(Log(), (Strings{"0"}));
  EXPECT_EQ(VmErrorCount(), 1);
}

// Each native call puts a frame on top of the one before, so second runs first and returns into
// first, which returns into main. The 42 pushed before the call to first has to stay intact
// beneath second.
TEST_F(ThreadTest, NativeCallsRunTheLastStartedFirst) {
  TObject* obj = Load(R"(
func main
  push "main"
  RECORD
  ret
func first
  load _-2:int
  RECORD
  ret
func second
  push "second"
  RECORD
  ret
)");
  VmResetRun();
  ASSERT_TRUE(VmStartMain(obj, Crc32String("main")));
  VmPushInt(42);
  VmCallFromNative(Crc32String("first"), 1);
  VmCallFromNative(Crc32String("second"), 0);
  EXPECT_EQ(VmRun(), 5);
  EXPECT_EQ(Log(), (Strings{"second", "42", "main"}));
}

}  // namespace

TEST_F(ThreadTest, StackSlotsStartClearedAlsoAfterGrowth) {
  // Save files store stack values whole, hash and padding included: no slot may hold what the
  // allocator left there.
  TThread* t = ThreadCreate(-1);
  ASSERT_NE(t, nullptr);
  // The bytes are compared instead of the members, because only that shows what is in the padding.
  auto all_zero = [](const TValue* from, int32_t n) {
    const auto* b = reinterpret_cast<const unsigned char*>(from);
    for (size_t i = 0; i < sizeof(TValue) * static_cast<size_t>(n); i++)
      if (b[i] != 0) return false;
    return true;
  };
  int32_t bottom = t->frames[t->depth].sp;
  EXPECT_TRUE(all_zero(t->stack + bottom, t->stack_capacity - bottom));
  int32_t before = t->stack_capacity;
  ThreadStackReserve(t, before);
  // If the stack had not grown, the check below would cover no slots and pass without testing
  // anything.
  ASSERT_GT(t->stack_capacity, before);
  EXPECT_TRUE(all_zero(t->stack + before, t->stack_capacity - before));
  ThreadFree(t);
}
