// The interpreter: variables and slots, control flow (switch, case, jump tables, resume and
// skip points), the pass (frame skip, buttons), the run reset, and bad code that must be
// reported without harm.
#include "base/memory.h"
#include "platform/cp932.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/winmsg.h"
#include "script/bytecode.h"
#include "script/sysfile.h"
#include "vm_fixture.h"

namespace {

using Strings = std::vector<std::string>;

class InterpTest : public VmTest {};

// The slot word lies after the opcode (2 bytes), the operand word (2) and the hash (4), so 8 bytes
// past the label of a load.
int16_t SlotAt(const TObject* obj, uint32_t label) { return CodeI16(obj->code + label + 2 + 6); }

TEST_F(InterpTest, GlobalLoadCreatesTheVariableAndWritesItsSlotBack) {
  TObject* a = Load(R"(
func main
  push 1
  set @x:int
  push 2
  set @y:int
  callv other 0
  ret
)",
                    "A.ZVO");
  // This object loads the variables in another order than the first one created them, so the slots
  // checked below can't be mistaken for the order of the loads.
  TObject* b = Load(R"(
func other
ly:
  load @y:int
  RECORD
lx:
  load @x:int
  RECORD
lz:
  load @z:int
  RECORD
  ret
)",
                    "B.ZVO");
  // 5 is the result these tests expect of a run that has ended, whether by main's return, a
  // reported fault or a return to the title.
  ASSERT_EQ(Run(a), 5);
  EXPECT_EQ(Log(), (Strings{"2", "1", "0"}));
  // @x was created first (index 0), @y second, @z by its first load.
  EXPECT_EQ(SlotAt(b, labels_["ly"]), 1);
  EXPECT_EQ(SlotAt(b, labels_["lx"]), 0);
  EXPECT_EQ(SlotAt(b, labels_["lz"]), 2);
  EXPECT_EQ(Global("@z")->type, kTypeInt);
}

TEST_F(InterpTest, IncrementAndUnaryFlagsOnLoad) {
  ASSERT_EQ(RunSource(R"(
func main
  push 5
  set @v:int
  load @v:int post++
  RECORD
  load @v:int
  RECORD
  load @v:int pre++
  RECORD
  load @v:int neg
  RECORD
  load @v:int
  RECORD
  load @v:int post-- not
  RECORD
  push 0
  set @z:int
  load @z:int not
  RECORD
  load @z:int bnot
  RECORD
  push 1.5
  set @f:float
  load @f:float pre++ neg
  RECORD
  load @v:int
  set @asfloat:float
  load @v:int pre++
  pop
  ret
)"),
            5);
  // @v goes 5, 6, 7 and back to 6. post++ pushes the old 5 and pre++ the new 7; neg changes only
  // the pushed value, so the next load still gives 7. post-- with not pushes 0 because not is
  // applied to the old 7, while 6 is stored. The float steps from 1.5 to 2.5 before neg.
  EXPECT_EQ(Log(), (Strings{"5", "6", "7", "-7", "7", "0", "1", "-1", std::to_string(-2.5f)}));
  EXPECT_EQ(GlobalInt("@v"), 7);
}

TEST_F(InterpTest, FloatOperandReadsAnIntVariableByValue) {
  ASSERT_EQ(RunSource(R"(
func main
  push 3
  set @i:int
  load @i:float post++
  set @f:float
  ret
)"),
            5);
  // The int 3 is converted for the push only: the increment is made on the variable, which stays
  // an int and becomes 4.
  EXPECT_FLOAT_EQ(GlobalFloat("@f"), 3.0f);
  EXPECT_EQ(Global("@i")->type, kTypeInt);
  EXPECT_EQ(GlobalInt("@i"), 4);
  EXPECT_EQ(VmErrorCount(), 0);
}

TEST_F(InterpTest, TypeMismatchOnLoadIsReportedAndPushesNoForeignBlock) {
  ASSERT_EQ(RunSource(R"(
func main
  push "text"
  set @s:str
  load @s:int
  set @r:int
  load @s:int[]
  pop
  ret
)"),
            5);
  EXPECT_EQ(GlobalInt("@r"), 0);
  EXPECT_EQ(VmErrorCount(), 2);
  // One reference, the variable's own: neither refused load may keep a hold on the string.
  EXPECT_EQ(Global("@s")->str->refs, 1);
}

// Type bits 6 and 7 name no type: the load is reported and creates no variable, so the tables
// stay savable.
TEST_F(InterpTest, LoadOfTypeBitsSixOrSevenCreatesNothing) {
  // The flags set the operand word: 0x0620 is scope 1 (1 << 5) with type 6 (6 << 8), and 0x0740 is
  // scope 2 with type 7.
  ASSERT_EQ(RunSource(R"(
func main
  push 1
  set @kept:int
  load @bad6:int flags=0x0620
  set @r:int
  load %bad7:int flags=0x0740
  pop
  load @bad6:int flags=0x0720
  pop
  ret
)"),
            5);
  EXPECT_EQ(VmErrorCount(), 3);
  EXPECT_EQ(Global("@bad6"), nullptr);
  EXPECT_EQ(GlobalInt("@r"), 0);
  for (int32_t k = 0; k < g_vm.global.count; k++) EXPECT_LE(g_vm.global.recs[k].type, kTypeStringArray);
  std::string records, pool;
  EXPECT_TRUE(SavePoolBuild(g_vm.global.recs, g_vm.global.count, &records, &pool));
}

// The value an assignment keeps on the stack carries the variable's hash and scope, for
// numbers as for blocks.
TEST_F(InterpTest, KeptAssignmentValuesCarryTheVariablesHashAndScope) {
  VmCommandRegisterExtra(0x7E5700B1, VmCommandKind::Call, [](int, int) {
    const TValue* v = VmStackArg(0);
    char buf[32];
    snprintf(buf, sizeof buf, "%08X %u %u", v->hash, v->type, v->scope);
    Log().push_back(buf);
    VmPushInt(0);
    return 0;
  });
  ASSERT_EQ(RunSource(R"(
func main
  push 5
  set.keep @g:int
  syscallv 0x7E5700B1 1
  pop
  push 2.5
  set.keep #e:int
  syscallv 0x7E5700B1 1
  pop
  push 1
  set.keep %t:float
  syscallv 0x7E5700B1 1
  pop
  push "s"
  set.keep @s:str
  syscallv 0x7E5700B1 1
  pop
  ret
)"),
            5);
  // Type and hash are the variable's, not those of the pushed value: #e:int is given 2.5 and still
  // shows type 0, and %t:float is given 1 and shows type 1.
  char want[4][32];
  snprintf(want[0], 32, "%08X 0 1", Crc32String("@g"));
  snprintf(want[1], 32, "%08X 0 0", Crc32String("#e"));
  snprintf(want[2], 32, "%08X 1 2", Crc32String("%t"));
  snprintf(want[3], 32, "%08X 2 1", Crc32String("@s"));
  EXPECT_EQ(Log(), (std::vector<std::string>{want[0], want[1], want[2], want[3]}));
}

// Puts an array straight into the global table, without script code. d3 is the innermost side, and
// unused outer sides are given as 1. VmResetRun clears the globals, so it has to come before this,
// and main is started after.
void MakeArray(const char* name, uint8_t type, int32_t d1, int32_t d2, int32_t d3) {
  TValue v{};
  v.hash = Crc32String(name);
  v.type = type;
  v.scope = kScopeGlobal;
  v.arr = ArrayBlockNew(type, d1, d2, d3);
  VarFindOrCreate(&v, nullptr);
}

TEST_F(InterpTest, SubscriptsWrapIntoTheArray) {
  TObject* obj = Load(R"(
func main
  push -1
  loadelem @a:int[] 1
  RECORD
  push 4
  loadelem @a:int[] 1
  RECORD
  push 2
  push 3
  loadelem @m:int[] 2
  RECORD
  push -1
  push -1
  loadelem @m:int[] 2
  RECORD
  push 1
  push 0
  push 1
  loadelem @c:int[] 3
  RECORD
  push 0
  loadelem @s:str[] 1
  pop
  push 0
  loadelem @missing:int[] 1
  RECORD
  ret
)");
  VmResetRun();
  MakeArray("@a", kTypeIntArray, 1, 1, 3);
  MakeArray("@m", kTypeIntArray, 1, 4, 5);
  MakeArray("@c", kTypeIntArray, 2, 2, 2);
  MakeArray("@s", kTypeStringArray, 1, 1, 2);
  for (int k = 0; k < 3; k++) ArrayElems(Global("@a")->arr)[k].i = 100 + k;
  for (int k = 0; k < 20; k++) ArrayElems(Global("@m")->arr)[k].i = k;
  for (int k = 0; k < 8; k++) ArrayElems(Global("@c")->arr)[k].i = k;
  ASSERT_TRUE(VmStartMain(obj, Crc32String("main")));
  EXPECT_EQ(VmRun(), 5);
  // a[-1] = a[2]; a[4] = a[1]; m[2][3] = 2*5+3; m[-1][-1] = 19; c[1][0][1] = (1*2+0)*2+1.
  EXPECT_EQ(Log(), (Strings{"102", "101", "13", "19", "5", "0"}));
  EXPECT_EQ(ArrayElems(Global("@s")->arr)[0].s->refs, 1);
  EXPECT_EQ(VmErrorCount(), 1);  // the missing array
  ASSERT_NE(Global("@missing"), nullptr);
  EXPECT_EQ(Global("@missing")->arr->d3, 1);
}

TEST_F(InterpTest, ArrayWithNoRowsIsReportedWithoutDividingByZero) {
  TObject* obj = Load(R"(
func main
  push 3
  loadelem @e:int[] 1
  RECORD
  push 1
  push 3
  eset @e:int[] 1
  ret
)");
  VmResetRun();
  // With a side of 0, wrapping the subscript by a remainder would divide by zero. The load and the
  // element assignment must each report instead, which gives the count of 2.
  MakeArray("@e", kTypeIntArray, 0, 0, 0);
  ASSERT_TRUE(VmStartMain(obj, Crc32String("main")));
  EXPECT_EQ(VmRun(), 5);
  EXPECT_EQ(Log(), (Strings{"0"}));
  EXPECT_EQ(VmErrorCount(), 2);
  EXPECT_NE(std::string(VmLastErrorText()).find(Cp932Lit("配列が初期化されていません。")),
            std::string::npos);
}

// An array with one side 0 (as a loaded file may give) and huge other sides has no element:
// subscripts of any kind reach none, without overflowing on the way.
TEST_F(InterpTest, ArrayWithAZeroSideAndHugeOthersHasNoElement) {
  TObject* obj = Load(R"(
func main
  push 5
  push 7
  loadelem @z:int[] 2
  RECORD
  push 3
  push 5
  push 7
  loadelem @y:int[] 3
  RECORD
  push 1
  push 3
  push 5
  eset @y:int[] 2
  ret
)");
  VmResetRun();
  // 2^30 times 2^30 is 2^60, far beyond 32 bits. @z has its zero side first and @y last, so the
  // zero is met both before and after the huge sides.
  MakeArray("@z", kTypeIntArray, 0, 1 << 30, 1 << 30);
  MakeArray("@y", kTypeIntArray, 1 << 30, 1 << 30, 0);
  ASSERT_TRUE(VmStartMain(obj, Crc32String("main")));
  EXPECT_EQ(VmRun(), 5);
  EXPECT_EQ(Log(), (Strings{"0", "0"}));
}

TEST_F(InterpTest, JumpTableTakesTheLastEntryOutOfRange) {
  // The last entry serves as the default: 7 and -1 go to c just as the valid index 2 does.
  for (auto [index, expect] : {std::pair{7, "c"}, {-1, "c"}, {0, "a"}, {1, "b"}, {2, "c"}}) {
    SCOPED_TRACE(index);
    std::string src = "func main\n  push " + std::to_string(index) + R"(
  jtable a b c
a:
  push "a"
  jmp out
b:
  push "b"
  jmp out
c:
  push "c"
out:
  RECORD
  ret
)";
    Log().clear();
    ASSERT_EQ(RunSource(src), 5);
    EXPECT_EQ(Log(), (Strings{expect}));
    // Each round loads another object with a main, so the old one has to go. The run state is
    // cleared first because frames hold pointers into the object's code.
    VmStateResetAll();
    ObjectFreeAll();
  }
}

TEST_F(InterpTest, SwitchAndCasesCompareByTheTopsType) {
  ASSERT_EQ(RunSource(R"(
func main
  push "HeLLo"
  switch tests
tests:
  push "abc"
  case.eq no1
  pop
  push "abc matched"
  RECORD
  jmp ints
no1:
  pop
  push "hello"
  case.eq no2
  pop
  push "hello matched"
  RECORD
  jmp ints
no2:
  pop
ints:
  push 10
  switch itests
itests:
  push 5
  case.gt lt
  pop
  push "5 > 10"
  RECORD
lt:
  pop
  push 5
  case.lt ge
  pop
  push "5 < 10"
  RECORD
ge:
  pop
  push 10
  case.ge le
  pop
  push "10 >= 10"
  RECORD
le:
  pop
  push 10
  case.le end
  pop
  push "10 <= 10"
  RECORD
end:
  pop
  ret
)"),
            5);
  // A case puts its own value on the left: case.gt with 5 against 10 tests 5 > 10, fails and jumps
  // to its label. Its value stays on the stack either way, so both paths pop it. Texts match
  // without regard to letter case, so hello meets HeLLo.
  EXPECT_EQ(Log(), (Strings{"hello matched", "5 < 10", "10 >= 10", "10 <= 10"}));
}

// A case reads the switch value's payload by the case's own type: no conversion by value.
TEST_F(InterpTest, CaseReadsTheSwitchValuesPayloadByItsOwnType) {
  ASSERT_EQ(RunSource(R"(
func main
  push 1.5
  switch f
f:
  push 1
  case.eq f_bits
  pop
  push "1 = 1.5"
  RECORD
  jmp f_bits_skip
f_bits:
  pop
f_bits_skip:
  push 1069547520
  case.eq f_same
  pop
  push "bits of 1.5"
  RECORD
  jmp f_same_skip
f_same:
  pop
f_same_skip:
  push 1.5
  case.eq ints
  pop
  push "1.5 = 1.5"
  RECORD
  jmp ints_skip
ints:
  pop
ints_skip:
  push 10
  switch i
i:
  push 2.5
  case.le i_float
  pop
  push "2.5 <= 10"
  RECORD
  jmp i_float_skip
i_float:
  pop
i_float_skip:
  push 0.0
  case.lt end
  pop
  push "0.0 < bits of 10"
  RECORD
  ret
end:
  pop
  ret
)"),
            5);
  // 1.5 is stored as 0x3FC00000, which as an int is 1069547520, so that int matches it and 1 does
  // not. The int 10 read as a float is about 1.4e-44: 2.5 is not below or equal to it, but 0.0 is
  // less.
  EXPECT_EQ(Log(), (Strings{"bits of 1.5", "1.5 = 1.5", "0.0 < bits of 10"}));
}

TEST_F(InterpTest, CallCacheResolvesOnce) {
  TObject* obj = Load(R"(
func main
  push 0
  set @n:int
again:
site:
  callv f 0
  load @n:int pre++
  push 3
  lt.i
  jt again
  ret
func f
  ret
)");
  // The cache word follows the opcode (2 bytes) and the function's hash (4). It starts at 0, and
  // the loop calls f three times so that calls are also made with the word filled.
  uint32_t site = labels_["site"];
  EXPECT_EQ(CodeU32(obj->code + site + 2 + 4), 0u);
  ASSERT_EQ(Run(obj), 5);
  uint32_t cache = CodeU32(obj->code + site + 2 + 4);
  EXPECT_NE(cache, 0u);
  EXPECT_EQ(ObjectCachedFunction(cache, Crc32String("f")), obj->code + labels_["f"]);
  // A cache word naming another function's entry is not trusted.
  EXPECT_EQ(ObjectCachedFunction(cache, Crc32String("main")), nullptr);
  EXPECT_EQ(ObjectCachedFunction(cache + 100, Crc32String("f")), nullptr);
}

TEST_F(InterpTest, ResumePointIsTakenWhenItsButtonIsPressed) {
  // The hook is a lambda without captures, so what it shares with the test has to be static.
  static int pass_of_press;
  pass_of_press = 3;
  VmHooks().input_triggered = [](int button) -> uint32_t {
    return button == 130 && Passes() == pass_of_press ? 0x1234u : 0u;
  };
  ASSERT_EQ(RunSource(R"(
func main
  resume130 pressed
  push 1000
  WAITPASSES
  push "not pressed"
  RECORD
  ret
pressed:
  WAITWORD
  RECORD
  push "pressed"
  RECORD
  ret
)"),
            5);
  // The wait for 1000 passes is broken off in pass 3, so main goes on at pressed and the text
  // after the wait is not logged.
  EXPECT_EQ(Log(), (Strings{"0", "pressed"}));
  Waits().clear();
}

TEST_F(InterpTest, PendingButtonTakesAResumePointAtOnce) {
  // The press comes in pass 1, while main still waits and has set no resume point. It has to be
  // kept, so that resume131 finds it and jumps without another press.
  VmHooks().input_triggered = [](int button) -> uint32_t {
    return button == 131 && Passes() == 1 ? 77u : 0u;
  };
  ASSERT_EQ(RunSource(R"(
func main
  push 2
  WAITPASSES
  resume131 taken
  push "missed"
  RECORD
  ret
taken:
  push "taken"
  RECORD
  ret
)"),
            5);
  EXPECT_EQ(Log(), (Strings{"taken"}));
}

TEST_F(InterpTest, SkipJumpContinuesInTheFrameBeforeItsSkipPoint) {
  ASSERT_EQ(RunSource(R"(
func main
  skippoint after
  callv f 0
  push "not skipped"
  RECORD
after:
  push "after"
  RECORD
  ret
func f
  skipjump
  push "f goes on"
  RECORD
  ret
)"),
            5);
  // skipjump doesn't leave f. It moves the point at which main goes on from behind the call to the
  // label after, so f finishes first and "not skipped" is not logged.
  EXPECT_EQ(Log(), (Strings{"f goes on", "after"}));
}

TEST_F(InterpTest, AggSkipComposesEveryKthFrameWhileSkipping) {
  static int composed;
  struct Case {
    int aggskip;
    bool skipping, forced;
    int expected_k;
  };
  // The interval is the setting plus 1, at most 4, and a setting of 0 switches it off: 2 gives 3,
  // 1 gives 2, 9 gives 4.
  for (const Case& c : {Case{2, true, false, 3}, Case{0, true, false, 0}, Case{9, true, false, 4},
                        Case{1, false, false, 2}, Case{2, true, true, 3}}) {
    SCOPED_TRACE(c.aggskip);
    composed = 0;
    VmAggSkipReset();
    static int aggskip;
    static bool skipping, forced;
    aggskip = c.aggskip;
    skipping = c.skipping;
    forced = c.forced;
    VmHooks().env_aggskip = [] { return aggskip; };
    VmHooks().skip_now = [] { return skipping; };
    VmHooks().skip_forced = [] { return forced; };
    VmHooks().frame_compose = [] { composed++; };
    ASSERT_EQ(RunSource("func main\n  push 11\n  WAITPASSES\n  ret\n"), 5);
    EXPECT_EQ(VmAggSkip(), c.expected_k);
    uint32_t frames = g_vm.frame_counter;
    EXPECT_EQ(frames, 12u);  // the pass in which the last thread ends shows its frame too
    // While skipping, one frame in k is composed, rounded up: 12 frames with k 3 give (12 + 2) / 3
    // = 4, and with k 4 they give 3. With k 0, or when not skipping, all 12 are composed; forced
    // skipping composes none.
    int expected = c.forced                           ? 0
                   : (c.skipping && c.expected_k > 0) ? (frames + c.expected_k - 1) / c.expected_k
                                                      : frames;
    EXPECT_EQ(composed, expected);
    VmStateResetAll();
    ObjectFreeAll();
  }
}

TEST_F(InterpTest, ResetRunKeepsEternalsAndClearsGlobals) {
  ASSERT_EQ(RunSource(R"(
func main
  push "kept"
  set #e:str
  push "gone"
  set @g:str
  ret
)"),
            5);
  VmResetRun();
  EXPECT_EQ(GlobalText("#e"), "kept");
  EXPECT_EQ(Global("@g"), nullptr);
  EXPECT_EQ(ThreadCount(), 1);
  EXPECT_NE(ThreadFindById(0), nullptr);
}

TEST_F(InterpTest, ReturnToTitleEndsTheRunOnYes) {
  VmCommandRegisterExtra(0x7E570010, VmCommandKind::Call, [](int, int) {
    ConfirmReturnToTitle();
    VmPushInt(0);
    return 0;
  });
  const char* src = R"(
func main
  syscallv 0x7E570010 0
  push "asked"
  RECORD
loop:
  push 1
  WAITPASSES
  jmp loop
)";
  // The answer is queued before the run because the box opens inside the command. After No, the
  // endless loop goes on until the limit of 5 passes throws.
  PlatformBoxQueueAnswer(IDNO);
  PassMax() = 5;
  EXPECT_THROW(RunSource(src), PassLimit);  // No: the run goes on
  VmStateResetAll();
  ObjectFreeAll();
  Waits().clear();
  Passes() = 0;
  PlatformBoxQueueAnswer(IDYES);
  EXPECT_EQ(RunSource(src), 5);
  EXPECT_EQ(ThreadCount(), 1);  // the run ended with the thread still waiting
  EXPECT_EQ(Passes(), 0);
  Waits().clear();
}

TEST_F(InterpTest, ReturnToTitleDoesNotWaitForTheScreenUpdateLock) {
  static int dispatched;
  dispatched = 0;
  VmHooks().screen_update_lock_count = [] { return 1; };
  VmHooks().sys_event_dispatch = [] { return ++dispatched; };
  VmCommandRegisterExtra(0x7E570010, VmCommandKind::Call, [](int, int) {
    ConfirmReturnToTitle();
    VmPushInt(0);
    return 0;
  });
  PlatformBoxQueueAnswer(IDYES);
  PassMax() = 5;
  EXPECT_EQ(RunSource("func main\n  syscallv 0x7E570010 0\nloop:\n  push 1\n  WAITPASSES\n"
                      "  jmp loop\n"),
            5);
  EXPECT_EQ(Passes(), 0);
  EXPECT_EQ(dispatched, 0);  // system events still wait for the lock
  Waits().clear();
}

TEST_F(InterpTest, FailedAllocationGivesAnEmptyString) {
  TObject* obj = Load(R"(
func main
  push "abcdefghijklmnopqrstuvwxyz"
  set @a:str
  load @a:str
  load @a:str
  add.s
  set @b:str
  ret
)");
  VmResetRun();
  ASSERT_TRUE(VmStartMain(obj, Crc32String("main")));
  // Set only after loading and starting, so that the limit meets the run's own allocations. It
  // outlives the run, so both the catch and the normal path switch it off before going on.
  MemSetFailAbove(40);  // the 26-letter text fits, the 52-letter one does not
  int result = -1;
  try {
    result = VmRun();
  } catch (...) {
    MemSetFailAbove(0);
    throw;
  }
  MemSetFailAbove(0);
  EXPECT_EQ(result, 5);
  EXPECT_EQ(GlobalText("@a"), "abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(GlobalText("@b"), "");
}

TEST_F(InterpTest, MessageOutputRunsAgainUntilDoneAndLinesAreMarked) {
  static std::string text;
  static int outputs;
  static std::vector<int> lines;
  text.clear();
  outputs = 0;
  lines.clear();
  VmHooks().message_text = [](const char* t, int n) { text.append(t, static_cast<size_t>(n)); };
  // A return of 1 makes msg run again in the next pass. The first two calls return 1 and the third
  // 0, so msg takes three calls and two passes.
  VmHooks().message_output = [] { return ++outputs < 3 ? 1 : 0; };
  VmHooks().line_marker = [](int n) { lines.push_back(n * 100 + VmCurrentFrame()->line); };
  ASSERT_EQ(RunSource(R"(
func main
  line 7
  msgtext "こんにちは"
  msg
  line 8
  PASSNO
  RECORD
  ret
)"),
            5);
  EXPECT_EQ(text, std::string(Cp932Lit("こんにちは")) + '\0');
  EXPECT_EQ(outputs, 3);
  EXPECT_EQ(Log(), (Strings{"2"}));  // two passes waited on the output
  EXPECT_EQ(lines, (std::vector<int>{707, 808}));
}

TEST_F(InterpTest, ReloadLetsRunningFramesFinishInTheOldCode) {
  static TObject* obj;
  static std::vector<uint8_t> fresh;
  obj = Load(R"(
func main
  push 1
  WAITPASSES
  push "old main"
  RECORD
  callv f 0
  ret
func f
  push "old f"
  RECORD
  ret
)");
  std::string error;
  // f comes first here, so its offset differs from the old image's. The text isn't expanded, so
  // the record command is written by its key.
  fresh = ZvoAssembleOrError(
      "func f\n  push \"new f\"\n  syscallv 0x7E570001 1\n  ret\n"
      "func main\n  ret\n",
      &error);
  ASSERT_FALSE(fresh.empty()) << error;
  // The new image replaces the code during main's first wait. main's frame must go on in the old
  // bytes, which therefore have to outlive the parse, while the call made afterwards looks f up
  // and finds the new one. A refused image throws to end the run.
  VmHooks().sleep = [](uint32_t) {
    if (++Passes() == 1 && !ObjectParseInto(obj, fresh.data(), fresh.size(), nullptr))
      throw PassLimit();
  };
  ASSERT_EQ(Run(obj), 5);
  EXPECT_EQ(Log(), (Strings{"old main", "new f"}));
  EXPECT_EQ(VmErrorCount(), 0) << VmLastErrorText();
}

// Bad code: each program is reported and the machine stays sound (the run ends normally,
// nothing leaks, ASan stays quiet).
struct BadCase {
  const char* name;
  const char* body;     // body of main
  const char* reached;  // what RECORD must have logged last, or "" for nothing
};

// op, word, dword and bytes write raw values, for code that the named instructions would not give:
// one text claims 300 bytes with 2 present. Where a run goes on, reached shows what the fault
// left: an unknown opcode is passed over and the next instruction runs, a bad local reads as 0. In
// the element assignments, opcode and operand word disagree: 0x02D0 assigns an int, while 0x0A20
// means one subscript, type string, scope 1.
const BadCase kBadCases[] = {
    {"unknown opcode", "op 0x0999\n push \"after\"\n RECORD\n ret", "after"},
    {"opcode above the table", "op 0x7FFF\n push \"after\"\n RECORD\n ret", "after"},
    {"jump past the end", "op 0x082C\n dword 100000\n ret", ""},
    {"jump before the start", "op 0x082C\n dword -1000\n ret", ""},
    {"jump table entry outside", "push 0\n op 0x0850\n word 1\n dword 5000\n ret", ""},
    {"end handler outside", "op 0x0847\n dword -500\n ret", ""},
    {"operand cut by the end", "op 0x0800\n word 5", ""},
    {"text longer than the code", "op 0x0801\n word 300\n bytes 41 42", ""},
    {"negative text length", "op 0x0801\n word -2\n bytes 41 42 43", ""},
    {"falls off the end", "push 1", ""},
    {"local slot above the frame", "load _40:int\n RECORD\n ret", "0"},
    {"local slot below the stack", "push 3\n set _-200:int\n push \"on\"\n RECORD\n ret", "on"},
    {"local element slot outside", "push 0\n loadelem _30:int[] 1\n RECORD\n ret", "0"},
    {"call with more arguments than values", "callv f 300\n push \"back\"\n RECORD\n ret", "back"},
    {"command with more arguments than values", "syscallv 0x7E570001 500\n ret", "-"},
    {"unknown command key", "syscall 0x01020304 0\n RECORD\n ret", "0"},
    {"operator without operands", "add.i\n push \"on\"\n RECORD\n ret", "on"},
    {"conditional jump without a value", "op 0x082D\n dword 0\n ret", ""},
    {"int element assignment to a string array",
     "push 5\n push 0\n op 0x02D0\n word 0x0A20\n dword 0x1234\n word 0\n push \"on\"\n RECORD\n "
     "ret",
     "on"},
    {"string element assignment to an int array",
     "push \"s\"\n push 0\n op 0x02D2\n word 0x0820\n dword 0x1235\n word 0\n push \"on\"\n "
     "RECORD\n ret",
     "on"},
    {"callee pops its caller's values",
     "locals str\n push \"x\"\n set _0:str\n callv f2 0\n push \"on\"\n RECORD\n ret", "on"},
    {"int operator on strings", "push \"a\"\n push \"b\"\n add.i\n RECORD\n ret", "0"},
    {"logical not of a string", "push \"a\"\n lnot\n RECORD\n ret", "0"},
    {"float to int of a string", "push \"a\"\n ftoi\n RECORD\n ret", "0"},
    {"string add-assign onto its own value", "push \"a\"\n addset.keep _0:str\n RECORD\n ret", "a"},
};

TEST_F(InterpTest, BadCodeIsReportedAndTheRunEnds) {
  for (const BadCase& c : kBadCases) {
    SCOPED_TRACE(c.name);
    Log().clear();
    VmErrorClear();
    // main has to come last, so that the end of its body is the end of the code; the cases that
    // are cut or run off there depend on it. f2 pops five times with no values of its own, to
    // reach for its caller's.
    std::string src =
        std::string("func f\n ret\nfunc f2\n pop\n pop\n pop\n pop\n pop\n ret\nfunc main\n ") +
        c.body + "\n";
    ASSERT_EQ(RunSource(src), 5);
    EXPECT_GE(VmErrorCount(), 1);
    if (*c.reached) {
      ASSERT_FALSE(Log().empty());
      EXPECT_EQ(Log().back(), c.reached);
    } else {
      EXPECT_TRUE(Log().empty());
    }
    EXPECT_EQ(ThreadCount(), 0);
    VmStateResetAll();
    ObjectFreeAll();
  }
}

TEST_F(InterpTest, TextWithoutTerminatorIsReportedAndKept) {
  ASSERT_EQ(RunSource("func main\n  pushs.raw \"abc\"\n  set @t:str\n  ret\n"), 5);
  EXPECT_EQ(GlobalText("@t"), "abc");
  // The missing terminator is added and counted: 3 letters and 1 make 4.
  EXPECT_EQ(Global("@t")->str->length, 4u);
  EXPECT_EQ(VmErrorCount(), 1);
}

TEST_F(InterpTest, UnknownOpcodeReportShowsTheCodeInDevelopmentMode) {
  RunModeForce(0);
  PlatformBoxQueueAnswer(IDRETRY);
  ASSERT_EQ(RunSource("func main\n  op 0x0999\n  ret\n"), 5);
  ASSERT_EQ(PlatformBoxRecords().size(), 1u);
  EXPECT_NE(PlatformBoxRecords()[0].text.find("コード[0999]は定義されていません"),
            std::string::npos);
  // A report starts with the object's name and the line, 0 here because no line instruction has
  // run. rfind from 0 matches only at the start of the text.
  EXPECT_EQ(PlatformBoxRecords()[0].text.rfind("TEST.ZVO(0) : ", 0), 0u);
}

TEST_F(InterpTest, MissingFunctionIsReportedUntilCancel) {
  PlatformBoxQueueAnswer(IDRETRY);
  PlatformBoxQueueAnswer(IDRETRY);
  try {
    RunSource("func main\n  callv nowhere 0\n  ret\n");
    ADD_FAILURE() << "a missing function must not be skipped";
  } catch (const PlatformExitException& e) {
    EXPECT_EQ(e.code, -1);
  }
  // Two retries, then the patient user's Cancel.
  EXPECT_EQ(PlatformBoxRecords().size(), 3u);
  EXPECT_EQ(RunModeGet(), 0);
}

TEST_F(InterpTest, DamagedObjectImagesAreRefused) {
  ZvoAsmOutput out;
  ASSERT_TRUE(ZvoAssemble("func main\n  push 1\n  ret\n.entry main\n", &out));
  std::string err;
  // Every cut of a valid image is refused without reading past it.
  for (size_t n = 0; n < out.image.size(); n++) {
    std::vector<uint8_t> cut(out.image.begin(), out.image.begin() + static_cast<long>(n));
    EXPECT_EQ(ObjectLoadImage("CUT.ZVO", cut.data(), cut.size(), &err), nullptr) << n;
  }
  // With one function the words lie at 16 entry, 24 count, 28 hash, 32 offset and 36 code size.
  // Each call damages just one of them in a fresh copy.
  auto patched = [&](size_t at, uint32_t v) {
    std::vector<uint8_t> img = out.image;
    CodePutU32(img.data() + at, v);
    return ObjectLoadImage("BAD.ZVO", img.data(), img.size(), &err);
  };
  // 0x20000000 entries of 8 bytes make 2^32, which wraps to 0 in 32 bits, so the table's size must
  // not be judged by such a product.
  EXPECT_EQ(patched(24, 0x20000000u), nullptr);  // function count
  EXPECT_EQ(patched(32, 0x1000u), nullptr);      // function offset outside the code
  EXPECT_EQ(patched(16, 0x1000u), nullptr);      // entry outside the code
  // Added in 32 bits to the 40 bytes before the code, this wraps to 24 and would seem to fit.
  EXPECT_EQ(patched(36, 0xFFFFFFF0u), nullptr);  // code size
  std::vector<uint8_t> magic = out.image;
  magic[9] = 'Y';
  EXPECT_EQ(ObjectLoadImage("BAD.ZVO", magic.data(), magic.size(), &err), nullptr);
  // The untouched image still loads, so the refusals above come from the damage.
  EXPECT_NE(ObjectLoadImage("OK.ZVO", out.image.data(), out.image.size(), &err), nullptr);
}

}  // namespace
