// The interpreter's inline paths (and their fused sequences) leave exactly what the table
// handlers leave: each program runs once with the inline paths and once through the handlers
// only, and the stack (with the slots just above its top), the records, the reports and the
// live strings must agree.
#include <cstring>

#include "platform/process.h"
#include "script/bytecode.h"
#include "vm_fixture.h"

namespace {

constexpr uint32_t kCmdSnap = 0x7E5700A0;  // snap(): records the stack and 3 slots above it

class InlinePathsTest : public VmTest {
 protected:
  static std::vector<std::string>& Snaps() {
    static std::vector<std::string> s;
    return s;
  }
  static int CmdSnap(int, int) {
    const TThread* t = VmCurrentThread();
    const TFrame* f = VmCurrentFrame();
    std::string out;
    for (int32_t k = 0; k < f->sp + 3 && k < t->stack_capacity; k++) {
      const TValue& v = t->stack[k];
      char head[64];
      snprintf(head, sizeof head, "[%d %08X %u %u %u ", k, v.hash, v.type, v.scope, v.pad);
      out += head;
      if (v.type == kTypeString) {
        if (k < f->sp) out += v.str ? StrText(v.str) : "(null)";
      } else if (!ValueIsBlock(v.type)) {
        out += std::to_string(v.raw);
      }
      out += "]";
    }
    Snaps().push_back(out);
    VmPushInt(0);
    return 0;
  }
  void SetUp() override {
    VmTest::SetUp();
    VmCommandRegisterExtra(kCmdSnap, VmCommandKind::Call, CmdSnap);
  }
  void TearDown() override {
    VmInlinePathsSet(true);
    VmStepBudgetSet(0);
    VmTest::TearDown();
  }
  // Loads src (SNAP standing for the snapshot command) and readies its main to run.
  TObject* Start(const std::string& src) {
    std::string s = src;
    for (size_t at = s.find("SNAP"); at != std::string::npos; at = s.find("SNAP", at))
      s.replace(at, 4, "syscallv 0x7E5700A0 0");
    TObject* obj = Load(s);
    if (!obj) return nullptr;
    VmResetRun();
    EXPECT_TRUE(VmStartMain(obj, Crc32String("main")));
    // The slots above the top hold whatever the allocator gave; a fixed pattern makes the
    // fields that pushes leave untouched comparable between the runs.
    TThread* t = VmCurrentThread();
    memset(t->stack + VmCurrentFrame()->sp, 0xA5,
           sizeof(TValue) * size_t(t->stack_capacity - VmCurrentFrame()->sp));
    return obj;
  }
  struct Outcome {
    int result = -99;
    std::vector<std::string> log, snaps;
    int errors;
    int64_t strings;
  };
  Outcome RunWith(const std::string& src, bool inline_paths) {
    VmInlinePathsSet(inline_paths);
    Log().clear();
    Snaps().clear();
    VmErrorClear();
    Outcome o;
    TObject* obj = Start(src);
    if (!obj) return o;
    o.result = VmRun();
    o.log = Log();
    o.snaps = Snaps();
    o.errors = VmErrorCount();
    o.strings = ValueLiveStrings();
    VmStateResetAll();
    ObjectFreeAll();
    return o;
  }
  // Runs src with a step budget with and without the inline paths: the run stops at the same
  // instruction either way, with the same stack (the test program's exit handler throws).
  void ExpectSameStop(const std::string& src, uint64_t budget) {
    SCOPED_TRACE(budget);
    std::string where[2];
    for (bool on : {false, true}) {
      VmInlinePathsSet(on);
      TObject* obj = Start(src);
      ASSERT_TRUE(obj);
      VmStepBudgetSet(budget);
      bool stopped = false;
      try {
        VmRunThreadTurn();
      } catch (const PlatformExitException&) {
        stopped = true;
      }
      const TFrame* f = VmCurrentFrame();
      const TValue* st = VmCurrentThread()->stack;
      where[on] = std::to_string(stopped) + " at " + std::to_string(f->code - obj->code) +
                  " sp " + std::to_string(f->sp);
      for (int32_t k = f->local_base; k < f->sp + 2; k++)
        where[on] += " " + std::to_string(st[k].type) + ":" + std::to_string(st[k].i);
      VmStepBudgetSet(0);
      VmStateResetAll();
      ObjectFreeAll();
    }
    EXPECT_EQ(where[0], where[1]);
  }
  std::vector<Outcome> outcomes_;
  void ExpectSame(const std::string& src) {
    const Outcome a = RunWith(src, false), b = RunWith(src, true);
    EXPECT_EQ(a.result, b.result);
    EXPECT_EQ(a.log, b.log);
    EXPECT_EQ(a.snaps, b.snaps);
    EXPECT_EQ(a.errors, b.errors);
    EXPECT_EQ(a.strings, b.strings);
    EXPECT_FALSE(a.snaps.empty());
  }
};

TEST_F(InlinePathsTest, IntLoopsAndCompares) {
  // Every compare with both jumps, counting up and down, with the values left on the stack
  // between the loops.
  for (const char* cmp : {"lt.i", "le.i", "gt.i", "eq.i", "ne.i"})
    for (const char* jump : {"jf", "jt"}) {
      SCOPED_TRACE(std::string(cmp) + " " + jump);
      std::string src = std::string(R"(
func main
  locals int int int
  push 7
  set _1:int
  push 0
  set _0:int
loop:
  SNAP
  load _0:int
  push 5
  )") + cmp + "\n  " + jump + R"( out
  push 3
  addset _0:int
  push 1
  subset _1:int
  load _2:int
  load _0:int
  add.i
  set _2:int
  load _0:int
  push 40
  lt.i
  jf out
  jmp loop
out:
  load _0:int
  RECORD
  load _1:int
  RECORD
  load _2:int
  RECORD
  SNAP
  ret
)";
      ExpectSame(src);
    }
}

// The value an assignment into a local drops keeps the operand's hash in its slot, as in the
// handlers: a pop right after leaves that slot above the top, where the snapshot sees it.
TEST_F(InlinePathsTest, DroppedAssignmentValuesKeepTheOperandsHash) {
  const std::string src = R"(
func main
  locals int int str
  push 1
  set _1:int
  push 0
  set _0:int
loop:
  push 9
  push 2
  addset _0:int hash=0x11111111
  pop
  SNAP
  push 9
  load _1:int
  subset _0:int hash=0x22222222
  pop
  SNAP
  push 9
  push "a"
  set _2:str hash=0x33333333
  pop
  SNAP
  load _0:int
  push 3
  lt.i
  jt loop
  ret
)";
  ExpectSame(src);
  const Outcome o = RunWith(src, true);
  ASSERT_GE(o.snaps.size(), 6u);
  for (size_t k = 0; k < 6; k++)
    EXPECT_NE(o.snaps[k].find(k % 3 == 0 ? " 11111111 " : k % 3 == 1 ? " 22222222 " : " 33333333 "), std::string::npos)
        << o.snaps[k];
}

TEST_F(InlinePathsTest, StringLocalsJoinsAndAssignments) {
  ExpectSame(R"(
func main
  locals int str str str int
  push "abc"
  set _2:str
  push "de"
  set _3:str
loop:
  load _0:int
  push 4
  lt.i
  jf done
  load _2:str
  load _3:str
  add.s
  set _1:str
  load _1:str
  load _1:str
  add.s
  set _3:str
  SNAP
  push 9
  set _2:str
  push "x"
  set _4:int
  push "back"
  set _2:str
  push 1
  addset _0:int
  jmp loop
done:
  load _3:str
  RECORD
  load _1:str
  set _0:int
  SNAP
  ret
)");
}

TEST_F(InlinePathsTest, CallsArgumentChecksAndReturns) {
  // Kept and dropped results, nested calls, a short and a mistyped argument list, a function
  // that returns nothing and one that pops its caller's values.
  ExpectSame(R"(
func main
  locals int int
loop:
  load _0:int
  push 3
  lt.i
  jf done
  load _0:int
  push 10
  call add2 2
  set _1:int
  SNAP
  load _1:int
  push 1
  callv add2 2
  push 1
  call nest 1
  RECORD
  push 1
  call add2 1
  RECORD
  push "s"
  push 2
  call add2 2
  RECORD
  call nothing 0
  RECORD
  push 1
  addset _0:int
  jmp loop
done:
  push 5
  push 6
  call greedy 0
  SNAP
  ret
func add2
  args int int
  load _-2:int
  load _-3:int
  add.i
  SNAP
  ret
func nest
  args int
  load _-2:int
  push 7
  call add2 2
  ret
func nothing
  ret
func greedy
  pop
  pop
  pop
  pop
  ret
)");
}

// Calls whose function opens with its argument list take the check with the call: a loop of
// such calls with typed, mistyped and short lists, a function without a list, and a function
// in another object (whose list is checked there), with the stack and the reports compared
// and a budget ending at every step of a pass.
TEST_F(InlinePathsTest, CallsTakeTheArgumentCheckWithThem) {
  const std::string lib = R"(
func far2
  args int int
  load _-2:int
  load _-3:int
  sub.i
  ret
)";
  const std::string src = R"(
func main
  locals int int int
loop:
  load _0:int
  push 40
  lt.i
  jf done
  load _0:int
  push 3
  call add2 2
  addset _1:int
  push 2
  load _0:int
  call far2 2
  addset _2:int
  load _0:int
  call bare 1
  addset _1:int
  push 1
  addset _0:int
  jmp loop
done:
  SNAP
  push "s"
  push 2
  call add2 2
  push 1
  call add2 1
  SNAP
  ret
func add2
  args int int
  load _-2:int
  load _-3:int
  add.i
  ret
func bare
  load _-2:int
  ret
)";
  auto with_lib = [&](bool inline_paths) {
    VmInlinePathsSet(inline_paths);
    ASSERT_TRUE(Load(lib, "FAR.ZVO"));
    Outcome o = RunWith(src, inline_paths);
    outcomes_.push_back(o);
  };
  with_lib(false);
  with_lib(true);
  ASSERT_EQ(outcomes_.size(), 2u);
  EXPECT_EQ(outcomes_[0].result, outcomes_[1].result);
  EXPECT_EQ(outcomes_[0].snaps, outcomes_[1].snaps);
  EXPECT_EQ(outcomes_[0].errors, outcomes_[1].errors);
  EXPECT_EQ(outcomes_[0].log, outcomes_[1].log);
  EXPECT_EQ(outcomes_[0].errors, 3);  // the reports of the mistyped and the short list
  EXPECT_EQ(outcomes_[0].strings, outcomes_[1].strings);
  ASSERT_EQ(outcomes_[0].snaps.size(), 2u);
  // A budget ending at each step of the first passes of a call whose result is assigned.
  const std::string loop = R"(
func main
  locals int int
loop:
  load _0:int
  push 9
  lt.i
  jf done
  load _0:int
  push 3
  call add2 2
  set _1:int
  push 1
  addset _0:int
  jmp loop
done:
  ret
func add2
  args int int
  load _-2:int
  load _-3:int
  add.i
  ret
)";
  for (uint64_t budget = 2; budget < 45; budget++) ExpectSameStop(loop, budget);
}

// "load local int, load local int, int operator" taken as one step leaves what the three
// opcodes leave (the second value just above the top included): every inline operator, a
// string or a missing local as either operand, the same local twice, the operator a handler
// takes (ge), and a budget ending inside the three.
TEST_F(InlinePathsTest, TwoLocalsAndAnOperator) {
  std::string src = "func main\n  locals int int str int\n  push -7\n  set _0:int\n  push 5\n  set _1:int\n"
                    "  push \"x\"\n  set _2:str\n";
  for (const char* op : {"lt.i", "le.i", "gt.i", "eq.i", "ne.i", "add.i", "sub.i", "ge.i"}) {
    for (const char* pair : {"_0:int _1:int", "_1:int _0:int", "_1:int _1:int", "_0:int _2:str",
                             "_2:str _0:int", "_0:int _9:int"}) {
      std::string a(pair), b = a.substr(a.find(' ') + 1);
      a.resize(a.find(' '));
      src += "  load " + a + "\n  load " + b + "\n  " + op + "\n  SNAP\n  pop\n";
    }
  }
  src += "loop:\n  load _3:int\n  load _1:int\n  add.i\n  set _3:int\n  load _3:int\n  push 40\n"
         "  lt.i\n  jt loop\n  SNAP\n  ret\n";
  ExpectSame(src);
  const std::string loop = "func main\n  locals int int\n  push 3\n  set _1:int\nloop:\n  load _0:int\n"
                           "  load _1:int\n  add.i\n  set _0:int\n  load _0:int\n  push 30\n  lt.i\n"
                           "  jt loop\n  ret\n";
  for (uint64_t budget = 2; budget < 40; budget++) ExpectSameStop(loop, budget);
}

TEST_F(InlinePathsTest, BadOperandsTakeTheHandlersReports) {
  // A local slot past the top, a load of the wrong type, an assignment past the top: each is
  // left to its handler.
  ExpectSame(R"(
func main
  locals int str
  SNAP
  load _1:int
  push 1
  lt.i
  pop
  load _5:int
  push 2
  addset _7:int
  push 3
  set _9:str
  SNAP
  load _0:int
  push 1
  lt.i
  jt end
  push 4
  pop
end:
  SNAP
  ret
)");
}

TEST_F(InlinePathsTest, StepBudgetCountsEveryFusedOpcode) {
  // With a budget the run stops at the same instruction either way, with the same stack (the
  // test program's exit handler throws).
  const std::string src = R"(
func main
  locals int
loop:
  load _0:int
  push 1000
  lt.i
  jf done
  push 1
  addset _0:int
  jmp loop
done:
  ret
)";
  for (uint64_t budget : {2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 700u})
    ExpectSameStop(src, budget);
}

// A loop whose body calls no handler runs its fused steps from their decoded form after the
// first pass, and its calls the function found at the first: they must still follow a top that
// moves each pass (and a stack that grows), a jump on true, two loops taking turns, calls
// leaving values below their result, and a budget ending anywhere.
const char* kLoopsWithoutHandlers = R"(
func main
  locals int int int
  push 1200
  set _0:int
down:
  load _0:int
  push 0
  gt.i
  jf next
  load _1:int
  push 2
  subset _0:int
  jmp down
next:
  SNAP
outer:
  load _1:int
  push 3
  lt.i
  jf done
  push 0
  set _2:int
inner:
  load _2:int
  push 4
  ne.i
  jt body
  jmp endinner
body:
  load _2:int
  push 1
  call add2 2
  set _0:int
  callv junk 0
  call junk 0
  set _0:int
  push 1
  addset _2:int
  jmp inner
endinner:
  push 1
  addset _1:int
  jmp outer
done:
  SNAP
  ret
func add2
  args int int
  load _-2:int
  load _-3:int
  add.i
  ret
func junk
  push "left"
  push 5
  ret
)";

TEST_F(InlinePathsTest, DecodedFusedStepsFollowTheStack) {
  ExpectSame(kLoopsWithoutHandlers);
  for (uint64_t budget = 13; budget < 60; budget++) ExpectSameStop(kLoopsWithoutHandlers, budget);
  for (uint64_t budget = 3595; budget < 3720; budget++) ExpectSameStop(kLoopsWithoutHandlers, budget);
}

}  // namespace

// Results assigned by the caller right after the return: strings into int and string locals,
// an int into a local holding a string, a local past the caller's top, values left below the
// result, a function in another object, more arguments than the list names, and recursion
// down to the frame limit with each level assigning its callee's result.
TEST_F(InlinePathsTest, ReturnsAssignedToCallerLocals) {
  const std::string lib = R"(
func farint
  args int
  push "left"
  load _-2:int
  push 4
  add.i
  ret
)";
  const std::string src = R"(
func main
  locals int int str int
  push "held"
  set _2:str
  call retstr 0
  set _1:int
  SNAP
  call retstr 0
  set _2:str
  SNAP
  push 3
  call retint 1
  set _2:int
  SNAP
  push 3
  call retint 1
  set _9:int
  SNAP
  push 5
  call farint 1
  set _3:int
  SNAP
  push 1
  push 2
  push 3
  call add2 3
  set _0:int
  SNAP
  push 254
  call rec 1
  set _1:int
  SNAP
  push 20
  call rec 1
  set _1:int
  SNAP
  ret
func retstr
  push "r"
  ret
func retint
  args int
  push "junk"
  push 1
  load _-2:int
  add.i
  ret
func add2
  args int int
  load _-2:int
  load _-3:int
  add.i
  ret
func rec
  args int
  locals int
  load _-2:int
  push 0
  gt.i
  jf base
  load _-2:int
  push 1
  sub.i
  call rec 1
  set _0:int
  load _0:int
  push 1
  add.i
  ret
base:
  push 0
  ret
)";
  std::vector<Outcome> got;
  for (bool on : {false, true}) {
    VmInlinePathsSet(on);
    ASSERT_TRUE(Load(lib, "FAR.ZVO"));
    got.push_back(RunWith(src, on));
  }
  EXPECT_EQ(got[0].result, got[1].result);
  EXPECT_EQ(got[0].snaps, got[1].snaps);
  EXPECT_EQ(got[0].errors, got[1].errors);
  EXPECT_EQ(got[0].log, got[1].log);
  EXPECT_EQ(got[0].strings, got[1].strings);
  EXPECT_EQ(got[0].snaps.size(), 8u);
  // One level more than the frames hold: the run ends at the same call with the same stack.
  std::string deep = "func main\n  locals int\n  push 255\n  call rec 1\n  set _0:int\n  ret\n";
  deep += src.substr(src.find("func rec"));
  ExpectSameStop(deep, 0);
}
