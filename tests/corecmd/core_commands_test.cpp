// The core commands run from assembled scripts: a table of calls with their results (random
// numbers from a fixed seed, the pass clock, ints, code page 932 texts with 0x5C/0x7C/0x40/0x61
// trail bytes, comma-separated fields), then arrays, variables by name and their messages.
// The fixture checks after every test that no string or array block leaked or was freed twice.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "script/core_commands.h"
#include "script_core/vm_fixture.h"

namespace {

// The scripts below spell this key out as text, so a change here has to be made in them too.
constexpr uint32_t kCmdCapture = 0x7E570101;  // capture(v): keeps v's type and payload

// What the capture command saw last. The type 0xFF stands for "nothing captured"; i and f are both
// copied whatever the type is, so read the one that fits it.
struct Captured {
  uint8_t type = 0xFF;
  int32_t i = 0;
  float f = 0;
  std::string text;
};

// Holds a single result shared by the command and the tests; each capture overwrites it. Code that
// wants to know whether a capture took place resets it before the run.
Captured& Last() {
  static Captured c;
  return c;
}

// Returned by reference so that a test can move the clock by assigning to it.
uint32_t& FakeNow() {
  static uint32_t now = 0;
  return now;
}
uint32_t FakeClock() { return FakeNow(); }

// Looks at the top value without taking it off the stack, then pushes int 0 as its own result.
// Without an argument it stores the default record, so the type stays 0xFF.
int CmdCapture(int argc, int) {
  Captured c;
  if (argc >= 1) {
    const TValue* v = VmStackTop();
    c.type = v->type;
    c.i = v->i;
    c.f = v->f;
    // The stored length counts the terminating zero byte, which is left out here.
    if (v->type == kTypeString) c.text.assign(StrText(v->str), v->str->length - 1);
  }
  Last() = c;
  VmPushInt(0);
  return 0;
}

class CoreCmdTest : public VmTest {
 protected:
  void SetUp() override {
    VmTest::SetUp();
    CoreCommandsRegister();
    VmCommandRegisterExtra(kCmdCapture, VmCommandKind::Call, CmdCapture);
    // The time is a static that outlives a test, so it is set again for each one.
    FakeNow() = 100000;
    VmHooks().clock_read = FakeClock;
  }

  // Runs cmd(args...) (args in call order, as assembler operands) and returns its result.
  Captured Call(const std::string& cmd, const std::vector<std::string>& args) {
    std::string src = "func main\n";
    // Arguments are pushed last to first, which leaves the first one on top of the stack: for
    // max_int 3, -5 the script pushes -5 and then 3.
    for (auto it = args.rbegin(); it != args.rend(); ++it) src += "  push " + *it + "\n";
    src += "  syscall " + cmd + " " + std::to_string(args.size()) + "\n";
    // The capture command takes the value that cmd has just left on the stack as its one argument.
    src += "  syscallv 0x7E570101 1\n  ret\n";
    // Clears the previous call's result, so a capture that did not happen cannot pass for a fresh
    // one.
    Last() = Captured{};
    // Seeding before each call makes the first draw 41 every time, whatever the order of the
    // cases.
    RandomSeed(1);
    EXPECT_EQ(RunSource(src), kVmRestart) << cmd;
    return Last();
  }
};

// Text operand of the assembler for raw CP932 bytes.
std::string Raw(const std::string& bytes) {
  // Every byte is written as a hex escape, so quotes, backslashes and trail bytes such as 0x5C
  // never meet the assembler's own text rules. For example 表, bytes 95 5C, becomes \x95\x5C
  // between quotes.
  std::string out = "\"";
  static const char* hex = "0123456789ABCDEF";
  // The bytes must be unsigned: where char is signed, 0x95 would be negative and the shift would
  // give an index outside the hex digits.
  for (unsigned char c : bytes) {
    out += "\\x";
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  return out + "\"";
}
std::string Lit(const char* utf8) { return Raw(Utf8ToCp932(utf8)); }

// The arguments are assembler operands in call order, so a text argument carries its own quotes,
// and a number is written as a script would write it.
struct IntCase {
  const char* what;
  const char* cmd;
  std::vector<std::string> args;
  int32_t want;
};

// For the two compare commands the sign tells where the second text stands relative to the first:
// "abd" with "abc" gives -1 because the second sorts earlier. string_find gives a position in
// characters, not bytes, and ignores case, so in 表ソab a "B" is found at 3.
TEST_F(CoreCmdTest, IntResults) {
  // The random cases are remainders of the first draw, 41: by 100 it is 41, by -7 it is 6 since 41
  // = -7 x -5 + 6, and 10.9 is cut to 10, which leaves 1.
  const std::vector<IntCase> cases = {
      // Seed 1 gives 41, 18467, ... from the shared generator.
      {"rand_int remainder", "rand_int", {"100"}, 41},
      {"rand_int of 1", "rand_int", {"1"}, 0},
      {"rand_int negative n keeps the dividend's sign", "rand_int", {"-7"}, 6},
      {"rand_int of -1", "rand_int", {"-1"}, 0},
      {"rand_int of INT_MIN", "rand_int", {"-2147483648"}, 41},
      {"rand_int of a float", "rand_int", {"10.9"}, 1},
      {"max_int", "max_int", {"3", "-5", "9", "2"}, 9},
      {"min_int", "min_int", {"3", "-5", "9", "2"}, -5},
      {"max_int of two", "max_int", {"-2147483648", "-1"}, -1},
      {"abs_int", "abs_int", {"-5"}, 5},
      {"abs_int of INT_MIN", "abs_int", {"-2147483648"}, INT32_MIN},
      {"abs_int of NaN", "abs_int", {"nan"}, INT32_MIN},
      {"string_len counts characters", "string_len", {Lit("表ソ－a")}, 4},
      {"string_len lone lead byte", "string_len", {Raw("a\x81")}, 2},
      {"string_len empty", "string_len", {"\"\""}, 0},
      {"string_cmp equal", "string_cmp", {"\"abc\"", "\"abc\""}, 0},
      {"string_cmp b before a", "string_cmp", {"\"abd\"", "\"abc\""}, -1},
      {"string_cmp b after a", "string_cmp", {"\"abc\"", "\"abd\""}, 1},
      {"string_cmp prefix", "string_cmp", {"\"abc\"", "\"ab\""}, -1},
      // Half-width katakana (one byte 0xB1) sorts before any double-byte character.
      {"string_cmp double-byte as a unit", "string_cmp", {Raw("\x82\xA0"), Raw("\xB1")}, -1},
      {"string_cmp double-byte after one byte", "string_cmp", {Raw("\xB1"), Raw("\x82\xA0")}, 1},
      {"string_cmp same lead, trail decides", "string_cmp", {Lit("表"), Raw("\x95\x5B")}, -1},
      {"string_cmp is case-sensitive", "string_cmp", {"\"a\"", "\"A\""}, -1},
      {"string_icmp ascii", "string_icmp", {"\"abc\"", "\"ABC\""}, 0},
      {"string_icmp full-width", "string_icmp", {Lit("ａ"), Lit("Ａ")}, 0},
      {"string_icmp trail 'a' is not a letter", "string_icmp", {Lit("Ｂ"), Raw("\x82\x41")}, -1},
      {"string_icmp order", "string_icmp", {"\"b\"", "\"A\""}, -1},
      {"string_to_int", "string_to_int", {"\"  -42abc\""}, -42},
      {"string_to_int plus and tabs", "string_to_int", {"\"\\t\\n +7\""}, 7},
      {"string_to_int no digits", "string_to_int", {"\"x12\""}, 0},
      {"string_to_int sign only", "string_to_int", {"\"-\""}, 0},
      {"string_to_int saturates", "string_to_int", {"\"4294967297\""}, INT32_MAX},
      {"string_to_int saturates high", "string_to_int", {"\"3000000000\""}, INT32_MAX},
      {"string_to_int saturates low", "string_to_int", {"\"-3000000000\""}, INT32_MIN},
      {"string_to_int many digits", "string_to_int", {"\"-99999999999999999999999\""}, INT32_MIN},
      {"string_to_int INT_MIN", "string_to_int", {"\"-2147483648\""}, INT32_MIN},
      {"string_field_count", "string_field_count", {Lit("a,表,b")}, 3},
      {"string_field_count empty", "string_field_count", {"\"\""}, 1},
      {"string_field_count trailing comma", "string_field_count", {"\"a,\""}, 2},
      {"string_find", "string_find", {"\"Hello\"", "\"LL\""}, 2},
      {"string_find absent", "string_find", {"\"Hello\"", "\"x\""}, -1},
      {"string_find empty pattern", "string_find", {"\"Hello\"", "\"\""}, 0},
      {"string_find counts characters", "string_find", {Lit("表ソab"), "\"B\""}, 3},
      {"string_find backslash not in 表", "string_find", {Lit("表\\"), "\"\\\\\""}, 1},
      {"string_find backslash only trail", "string_find", {Lit("ソ"), "\"\\\\\""}, -1},
      {"string_find bar not in －", "string_find", {Lit("－|"), "\"|\""}, 1},
      {"string_find at-sign not in ァ", "string_find", {Lit("ァ@"), "\"@\""}, 1},
      {"string_find no match across characters", "string_find", {Lit("表A"), "\"\\\\A\""}, -1},
      {"string_find full-width folded", "string_find", {Lit("xｂ"), Lit("Ｂ")}, 1},
      {"string_find trail 'a' is not folded", "string_find", {Lit("Ｂ"), "\"A\""}, -1},
      {"string_hash lower-cases", "string_hash", {"\"AbC\""}, static_cast<int32_t>(Crc32String("abc"))},
  };
  for (const IntCase& c : cases) {
    Captured r = Call(c.cmd, c.args);
    // The type is checked as well, because a float result would also leave something in the int
    // field.
    EXPECT_EQ(r.type, kTypeInt) << c.what;
    EXPECT_EQ(r.i, c.want) << c.what;
  }
  EXPECT_EQ(VmErrorCount(), 0) << VmLastErrorText();
}

struct TextCase {
  const char* what;
  const char* cmd;
  std::vector<std::string> args;
  const char* want;  // UTF-8
};

// Negative counts and starts act as very large numbers: a count of -1 takes all that remains, a
// start of -1 lies behind the end and gives an empty text. Fields are split at each comma first,
// even between quotes; then blanks and control bytes are trimmed and one enclosing pair of quotes
// is removed, so a lone quote stays.
TEST_F(CoreCmdTest, TextResults) {
  const std::vector<TextCase> cases = {
      {"string_mid whole double-byte character", "string_mid", {Lit("a表b"), "1", "1"}, "表"},
      {"string_mid rest when fewer remain", "string_mid", {Lit("aソ－b"), "1", "10"}, "ソ－b"},
      {"string_mid negative count is large", "string_mid", {Lit("aソ－b"), "2", "-1"}, "－b"},
      {"string_mid start at length", "string_mid", {Lit("表ソ"), "2", "1"}, ""},
      {"string_mid negative start is large", "string_mid", {"\"abc\"", "-1", "1"}, ""},
      {"string_mid zero count", "string_mid", {"\"abc\"", "0", "0"}, ""},
      {"string_left", "string_left", {Lit("表ソ－"), "2"}, "表ソ"},
      {"string_left zero", "string_left", {"\"abc\"", "0"}, ""},
      {"string_left beyond", "string_left", {"\"abc\"", "5"}, "abc"},
      {"string_left negative", "string_left", {"\"abc\"", "-1"}, "abc"},
      {"string_right", "string_right", {Lit("表ソ－"), "2"}, "ソ－"},
      {"string_right beyond", "string_right", {"\"abc\"", "5"}, "abc"},
      {"string_right negative", "string_right", {"\"abc\"", "-1"}, "abc"},
      {"string_right zero", "string_right", {"\"abc\"", "0"}, ""},
      {"string_from_int", "string_from_int", {"-2147483648"}, "-2147483648"},
      {"string_from_int zero", "string_from_int", {"0"}, "0"},
      {"string_upper keeps trail bytes", "string_upper", {Lit("表aソ－ｂＢ")}, "表Aソ－ＢＢ"},
      {"string_lower keeps trail bytes", "string_lower", {Lit("アAＢ表")}, "アaｂ表"},
      {"string_field quoted and padded", "string_field", {"\"a,  \\\"two words\\\" ,c\"", "1"},
       "two words"},
      {"string_field beyond last comma", "string_field", {"\"a,b\"", "2"}, ""},
      {"string_field negative", "string_field", {"\"a,b\"", "-1"}, ""},
      {"string_field first", "string_field", {"\" a ,b\"", "0"}, "a"},
      {"string_field last empty", "string_field", {"\"a,\"", "1"}, ""},
      {"string_field lone quote kept", "string_field", {"\"a, \\\" \"", "1"}, "\""},
      {"string_field empty quotes", "string_field", {"\"\\\"\\\",x\"", "0"}, ""},
      {"string_field one quote only at start", "string_field", {"\"\\\"ab,x\"", "0"}, "\"ab"},
      {"string_field inner commas of quotes split", "string_field", {"\"\\\"a,b\\\"\"", "1"}, "b\""},
      {"string_field control bytes trimmed", "string_field", {"\"\\t\\r x\\n,y\"", "0"}, "x"},
      {"string_field double-byte", "string_field", {Lit("表,ソ,－"), "1"}, "ソ"},
      {"string_field double-byte last", "string_field", {Lit("表,ソ,－"), "2"}, "－"},
  };
  for (const TextCase& c : cases) {
    Captured r = Call(c.cmd, c.args);
    EXPECT_EQ(r.type, kTypeString) << c.what;
    // The comparison is made on code page 932 bytes, where a damaged trail byte shows; the message
    // is turned back into UTF-8 to be readable.
    EXPECT_EQ(r.text, Utf8ToCp932(c.want)) << c.what << ": " << Cp932ToUtf8(r.text);
  }
  EXPECT_EQ(VmErrorCount(), 0) << VmLastErrorText();
}

// The kind is held as text, because the macro below makes a string of the word in the included
// row. It therefore reads "Call" with a capital.
struct TableRow {
  uint32_t key;
  const char* name;
  const char* kind;
  const char* group;
};
// Turns each row of the included list into one initializer. The comma at its end separates it from
// the next row and is allowed after the last one.
#define ZOLVAK_COMMAND(key, name, kind, group) {key, name, #kind, group},
const TableRow kTableRows[] = {
#include "script/command_table.inc"
};
#undef ZOLVAK_COMMAND

// Every command of the table's core group is registered, is call-kind, and pushes one value
// even without arguments.
TEST_F(CoreCmdTest, EveryCoreCommandOfTheTableIsRegistered) {
  int core = 0;
  for (const TableRow& row : kTableRows) {
    if (std::string(row.group) != "core") continue;
    core++;
    EXPECT_STREQ(row.kind, "Call") << row.name;
    // An error left by the command before would otherwise be blamed on this one.
    VmErrorClear();
    char src[160];
    // The call is made by the table's key, not by name, so that a command registered under a
    // different key is noticed.
    snprintf(src, sizeof src, "func main\n  syscall 0x%08X 0\n  syscallv 0x7E570101 1\n  ret\n",
             row.key);
    Last() = Captured{};
    ASSERT_EQ(RunSource(src), kVmRestart) << row.name;
    // Capture replaces the 0xFF set above with the type it finds on the stack.
    EXPECT_NE(Last().type, 0xFF) << row.name;
    // A command may well complain about its missing arguments; only a report that contains this
    // phrase fails the test.
    if (VmErrorCount() > 0) {
      EXPECT_EQ(std::string(VmLastErrorText()).find(Cp932Lit("組み込み関数")), std::string::npos)
          << row.name;
    }
  }
  // Guards against a loop that skips rows: with no core row found, the checks above would pass
  // without testing anything.
  EXPECT_EQ(core, 36);
}

// A remainder by 0 does not exist, so the command has to catch this argument: one report, and 0 as
// the result.
TEST_F(CoreCmdTest, RandomZeroReportsAndGivesZero) {
  Captured r = Call("rand_int", {"0"});
  EXPECT_EQ(r.i, 0);
  EXPECT_EQ(VmErrorCount(), 1);
  EXPECT_NE(std::string(VmLastErrorText()).find(Cp932Lit("乱数の種に０が指定されました。")),
            std::string::npos);
}

TEST_F(CoreCmdTest, RandomRealSkipsTheTopValue) {
  Captured r = Call("rand_real", {});
  EXPECT_EQ(r.type, kTypeFloat);
  EXPECT_FLOAT_EQ(r.f, static_cast<float>(41 / 32767.0));
  // A draw of 32767 would give exactly 1.0, so the command has to draw again. Two of them in a row
  // show that it goes on until a lower value comes, here 16000.
  std::vector<int> draws = {32767, 32767, 16000};
  RandomSetSource([&] {
    int v = draws.front();
    // The last value is kept, so front() stays valid if more draws are made than expected.
    if (draws.size() > 1) draws.erase(draws.begin());
    return v;
  });
  // Runs its own script, because Call() would seed the generator first.
  std::string src = "func main\n  syscall rand_real 0\n  syscallv 0x7E570101 1\n  ret\n";
  ASSERT_EQ(RunSource(src), kVmRestart);
  // The source refers to the local draws vector and must be removed before that goes out of scope.
  RandomSetSource({});
  EXPECT_FLOAT_EQ(Last().f, static_cast<float>(16000 / 32767.0));
  EXPECT_LT(Last().f, 1.0f);
}

TEST_F(CoreCmdTest, TimerAndTimeRatioUseThePassClock) {
  FakeNow() = 123456;
  EXPECT_EQ(Call("timer_ms", {}).i, 123456);
  struct Ratio {
    uint32_t now;
    std::vector<std::string> args;  // start, duration, value
    int32_t want;
  };
  // The result is value x elapsed / duration, cut to an int: 255 x 500 / 1000 = 127. In the
  // wrapped case the start -256 is 0xFFFFFF00 and the clock 0x100, which is 512 apart: 255 x 512 /
  // 1000 = 130. In the last case 5000000000 wraps to 705032704, and divided by 5000 that is
  // 141006.
  const std::vector<Ratio> cases = {
      {1500, {"1000", "1000", "255"}, 127},  // half way
      {3000, {"1000", "1000", "255"}, 255},  // past the end
      {1000, {"1000", "1000", "255"}, 0},
      {500, {"1000", "1000", "255"}, 127},        // before the start: distance counts
      {1500, {"1000", "0", "255"}, 255},          // no duration
      {1500, {"1000", "-5", "255"}, 255},
      {0x100, {"-256", "1000", "255"}, 130},      // clock wrapped past 2^32
      {1000 + 1000, {"1000", "1000", "-255"}, -255},
      {5000, {"0", "5000", "1000000"}, 141006},  // 1000000 x 5000 wraps in 32 bits, then divides
  };
  for (const Ratio& c : cases) {
    FakeNow() = c.now;
    Captured r = Call("time_ratio", c.args);
    EXPECT_EQ(r.i, c.want) << c.now << " " << c.args[0];
  }
}

TEST_F(CoreCmdTest, TimerIsTheSameWithinOnePass) {
  std::string src = R"(func main
  syscall timer_ms 0
  set @a:int
  syscall timer_ms 0
  set @b:int
  ret
)";
  TObject* obj = Load(src);
  ASSERT_NE(obj, nullptr);
  VmResetRun();
  ASSERT_TRUE(VmStartMain(obj, Crc32String("main")));
  // This clock moves on with each reading, so the two variables can only be equal if both calls
  // use one reading taken for the pass.
  VmHooks().clock_read = [] { return FakeNow()++; };
  EXPECT_EQ(VmRun(), kVmRestart);
  EXPECT_EQ(GlobalInt("@a"), GlobalInt("@b"));
}

TEST_F(CoreCmdTest, TrigonometryInDegrees) {
  struct Trig {
    const char* cmd;
    const char* angle;
    float want;
  };
  // Angles may be ints or floats, as in sin_deg of 30; the result is a float either way. The
  // comparison below allows a small difference, because the conversion from degrees is not exact.
  const std::vector<Trig> cases = {
      {"sin_deg", "90.0", 1.0f}, {"sin_deg", "30", 0.5f},   {"sin_deg", "-90.0", -1.0f},
      {"cos_deg", "0.0", 1.0f},  {"cos_deg", "60.0", 0.5f}, {"tan_deg", "45.0", 1.0f},
  };
  for (const Trig& c : cases) {
    Captured r = Call(c.cmd, {c.angle});
    EXPECT_EQ(r.type, kTypeFloat);
    EXPECT_NEAR(r.f, c.want, 1e-6) << c.cmd << " " << c.angle;
  }
}

// ---- arrays ----

TEST_F(CoreCmdTest, ArrayCreatorsGiveRightAlignedSizes) {
  // Sizes fill the dimensions from the right and the unused ones in front become 1. The first size
  // is pushed last, so push 3, push 2 asks for 2 x 3 and gives d1 = 1, d2 = 2, d3 = 3 with 6
  // elements.
  std::string src = R"(func main
  push 7
  syscall array_int_new 1
  set @one:int[]
  push 3
  push 2
  syscall array_float_new 2
  set @two:float[]
  push 4
  push 3
  push 2
  syscall array_string_new 3
  set @three:str[]
  syscall array_int_empty 0
  set @ie:int[]
  syscall array_float_empty 0
  set @fe:float[]
  syscall array_string_empty 0
  set @se:str[]
  ret
)";
  ASSERT_EQ(RunSource(src), kVmRestart);
  // Puts shape, element count and reference count into one text, so a single comparison covers
  // them all. One reference means that the global variable is the only holder of the block.
  auto dims = [](const char* name) {
    const TValue* v = Global(name);
    if (!v || !ValueIsBlock(v->type) || !v->arr) return std::string("none");
    const TArrayBlock* a = v->arr;
    return std::to_string(a->d1) + "x" + std::to_string(a->d2) + "x" + std::to_string(a->d3) +
           "/" + std::to_string(a->count) + " refs " + std::to_string(a->refs);
  };
  EXPECT_EQ(dims("@one"), "1x1x7/7 refs 1");
  EXPECT_EQ(dims("@two"), "1x2x3/6 refs 1");
  EXPECT_EQ(dims("@three"), "2x3x4/24 refs 1");
  EXPECT_EQ(dims("@ie"), "1x1x1/1 refs 1");
  EXPECT_EQ(dims("@fe"), "1x1x1/1 refs 1");
  EXPECT_EQ(dims("@se"), "1x1x1/1 refs 1");
  EXPECT_EQ(Global("@two")->type, kTypeFloatArray);
  TArrayElem* e = ArrayElems(Global("@three")->arr);
  for (int k = 0; k < 24; k++) {
    ASSERT_NE(e[k].s, nullptr);
    EXPECT_EQ(e[k].s->refs, 1);
    EXPECT_STREQ(StrText(e[k].s), "");
    if (k > 0) {
      // Each element needs a text block of its own; one empty text shared by neighbours would be
      // caught here.
      EXPECT_NE(e[k].s, e[k - 1].s);
    }
  }
  for (int k = 0; k < 7; k++) EXPECT_EQ(ArrayElems(Global("@one")->arr)[k].i, 0);
  EXPECT_EQ(VmErrorCount(), 0);
}

TEST_F(CoreCmdTest, ArraySizesBelowOneBecomeOne) {
  // The string array is asked for as 2, -2147483648, 5 in call order. Only the size below one is
  // replaced, which leaves 2 x 1 x 5.
  std::string src = R"(func main
  push 0
  syscall array_int_new 1
  set @i:int[]
  push -3
  push 2
  syscall array_float_new 2
  set @f:float[]
  push 5
  push -2147483648
  push 2
  syscall array_string_new 3
  set @s:str[]
  ret
)";
  ASSERT_EQ(RunSource(src), kVmRestart);
  const TArrayBlock* i = Global("@i")->arr;
  const TArrayBlock* f = Global("@f")->arr;
  const TArrayBlock* s = Global("@s")->arr;
  EXPECT_EQ(i->d3, 1);
  EXPECT_EQ(i->count, 1);
  EXPECT_EQ(f->d2, 2);
  EXPECT_EQ(f->d3, 1);
  EXPECT_EQ(s->d1, 2);
  EXPECT_EQ(s->d2, 1);
  EXPECT_EQ(s->d3, 5);
  // Only the int creator reports the size.
  EXPECT_EQ(VmErrorCount(), 1);
  EXPECT_NE(std::string(VmLastErrorText()).find(Cp932Lit("配列数は1以上を指定してください。")),
            std::string::npos);
}

TEST_F(CoreCmdTest, HugeArrayIsRefusedWithAMessage) {
  // Sizes whose product passes 2^26 elements, also those whose 64-bit product wraps to 0.
  const char* sizes[] = {"100000 100000 100000", "16 1073741824 1073741824", "1073741824 1073741824 16",
                         "1073741824 16 1073741824", "2147483647 2147483647 2147483647"};
  // The first word goes into the command's name, the second is the assembler's type for the
  // variable.
  const char* types[][2] = {{"int", "int[]"}, {"float", "float[]"}, {"string", "str[]"}};
  for (const char* size : sizes) {
    for (auto& type : types) {
      VmErrorClear();
      std::string src = "func main\n";
      std::string word;
      std::vector<std::string> dims;
      // The loop also visits the terminating zero, so the last number is stored before it ends.
      for (const char* p = size;; p++) {
        if (*p == ' ' || !*p) {
          dims.push_back(word);
          word.clear();
          if (!*p) break;
        } else {
          word += *p;
        }
      }
      for (auto d = dims.rbegin(); d != dims.rend(); ++d) src += "  push " + *d + "\n";
      src += std::string("  syscall array_") + type[0] + "_new 3\n  set @big:" + type[1] + "\n  ret\n";
      ASSERT_EQ(RunSource(src), kVmRestart) << size;
      const TValue* big = Global("@big");
      ASSERT_NE(big, nullptr);
      ASSERT_NE(big->arr, nullptr);
      // A refused size still yields an array, with one element, so the script has something valid
      // to store.
      EXPECT_EQ(big->arr->count, 1) << type[0] << " " << size;
      // Widening the first factor makes the whole product 64 bits. If the dimensions kept the
      // requested sizes while the count was 1, an index within them could point outside the block.
      EXPECT_EQ(int64_t{big->arr->d1} * big->arr->d2 * big->arr->d3, big->arr->count) << "an array is what it claims";
      EXPECT_EQ(VmErrorCount(), 1) << size;
      EXPECT_NE(std::string(VmLastErrorText()).find("too large"), std::string::npos) << size;
    }
  }
  EXPECT_EQ(ArrayBlockNew(kTypeIntArray, 16, 1 << 30, 1 << 30), nullptr);
  // A zero size makes the product 0 however large the others are, so this is an empty block and
  // not a refused one.
  TArrayBlock* empty = ArrayBlockNew(kTypeIntArray, 0, 1 << 30, 1 << 30);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->count, 0);
  TValue v{};
  v.type = kTypeIntArray;
  v.arr = empty;
  // The test holds the block itself, so it wraps it in a value and releases it; otherwise the
  // fixture's leak check would fail.
  ValueRelease(&v);
}

TEST_F(CoreCmdTest, ArrayCopiesAreNewBlocks) {
  // For eset the value is pushed first and then the indices from first to last, unlike command
  // arguments. Each array is filled before it is copied, and the int array is written again
  // afterwards to see whether its copy follows.
  std::string src = R"(func main
  push 3
  push 2
  syscall array_int_new 2
  set @a:int[]
  push 77
  push 1
  push 2
  eset @a:int[] 2
  load @a:int[]
  syscall array_int_copy 1
  set @b:int[]
  push 5
  push 1
  push 2
  eset @a:int[] 2
  push 4
  syscall array_float_new 1
  set @fa:float[]
  push 2.5
  push 3
  eset @fa:float[] 1
  load @fa:float[]
  syscall array_float_copy 1
  set @fb:float[]
  push 2
  syscall array_string_new 1
  set @sa:str[]
  push "x"
  push 1
  eset @sa:str[] 1
  load @sa:str[]
  syscall array_string_copy 1
  set @sb:str[]
  ret
)";
  ASSERT_EQ(RunSource(src), kVmRestart) << VmLastErrorText();
  const TArrayBlock* a = Global("@a")->arr;
  const TArrayBlock* b = Global("@b")->arr;
  ASSERT_NE(a, b);
  EXPECT_EQ(b->refs, 1);
  EXPECT_EQ(b->d2, 2);
  EXPECT_EQ(b->d3, 3);
  EXPECT_EQ(ArrayElems(const_cast<TArrayBlock*>(a))[5].i, 5);
  // Indices 1, 2 in a 2 x 3 array are element 1 x 3 + 2 = 5. The original now holds 5 there, while
  // the copy keeps the 77 it had when it was made.
  EXPECT_EQ(ArrayElems(const_cast<TArrayBlock*>(b))[5].i, 77);
  const TArrayBlock* fb = Global("@fb")->arr;
  EXPECT_NE(fb, Global("@fa")->arr);
  EXPECT_EQ(fb->d3, 4);
  EXPECT_FLOAT_EQ(ArrayElems(const_cast<TArrayBlock*>(fb))[3].f, 2.5f);
  TArrayElem* sa = ArrayElems(Global("@sa")->arr);
  TArrayElem* sb = ArrayElems(Global("@sb")->arr);
  EXPECT_NE(Global("@sb")->arr, Global("@sa")->arr);
  EXPECT_STREQ(StrText(sb[1].s), "x");
  EXPECT_STREQ(StrText(sb[0].s), "");
  // Copying the references alone would leave both arrays with the same text blocks, so the texts
  // must be new ones too, each with one holder.
  for (int k = 0; k < 2; k++) {
    EXPECT_NE(sa[k].s, sb[k].s) << k;
    EXPECT_EQ(sb[k].s->refs, 1) << k;
  }
  EXPECT_EQ(VmErrorCount(), 0);
}

TEST_F(CoreCmdTest, CopyOfTheWrongTypeGivesTheDefaultArray) {
  // The result has the type in the command's name, not that of the argument, so the variable still
  // receives an array it can hold. Each of the two calls reports once.
  std::string src = R"(func main
  push 3
  syscall array_float_new 1
  set @fa:float[]
  load @fa:float[]
  syscall array_string_copy 1
  set @s:str[]
  push "text"
  syscall array_int_copy 1
  set @i:int[]
  ret
)";
  ASSERT_EQ(RunSource(src), kVmRestart);
  EXPECT_EQ(Global("@s")->type, kTypeStringArray);
  EXPECT_EQ(Global("@s")->arr->count, 1);
  EXPECT_STREQ(StrText(ArrayElems(Global("@s")->arr)[0].s), "");
  EXPECT_EQ(Global("@i")->arr->count, 1);
  EXPECT_EQ(VmErrorCount(), 2);
}

// ---- variables by name ----

TEST_F(CoreCmdTest, VariableNamesAreCompleted) {
  // The first character is the prefix and does not count as a group mark; @GLOBAL is added only
  // when no other @ character follows. An empty name gets the ending as well.
  EXPECT_EQ(CoreVariableName("@score"), "@score@GLOBAL");
  EXPECT_EQ(CoreVariableName("@score@MENU"), "@score@MENU");
  EXPECT_EQ(CoreVariableName("#x"), "#x@GLOBAL");
  // The trail byte 0x40 of ァ is not a group mark.
  std::string kana = "%" + Utf8ToCp932("ァ");
  EXPECT_EQ(CoreVariableName(kana), kana + "@GLOBAL");
  EXPECT_EQ(CoreVariableName(""), "@GLOBAL");
}

TEST_F(CoreCmdTest, GetAndSetVariablesByName) {
  // set_variable takes the name first and the value second, so the value is pushed before the
  // name. #life and %mine@X have no earlier assignment in the script, while @score exists and is
  // overwritten.
  std::string src = R"(func main
  push 42
  set @score@GLOBAL:int
  push 1.5
  set @ratio@GLOBAL:float
  push "t"
  set @text@GLOBAL:str
  push "@score"
  syscall get_variable 1
  set @r1:int
  push "@ratio"
  syscall get_variable 1
  set @r2:int
  push "@text"
  syscall get_variable_quiet 1
  set @r3:int
  push 9
  push "#life"
  syscall set_variable 2
  set @r4:int
  push -3
  push "%mine@X"
  syscall set_variable 2
  pop
  push 77
  push "@score"
  syscall set_variable 2
  pop
  push "%mine@X"
  syscall get_variable 1
  set @r5:int
  push "#life"
  syscall get_variable_quiet 1
  set @r6:int
  ret
)";
  ASSERT_EQ(RunSource(src), kVmRestart);
  EXPECT_EQ(GlobalInt("@r1"), 42);
  float ratio = 1.5f;
  int32_t bits;
  // Copies the float's bytes into an int, because get_variable hands out the stored bits and does
  // not convert 1.5 to 1.
  memcpy(&bits, &ratio, 4);
  EXPECT_EQ(GlobalInt("@r2"), bits);  // the payload's bits
  EXPECT_EQ(GlobalInt("@r3"), 0);     // never a block reference
  EXPECT_EQ(GlobalInt("@r4"), 0);
  EXPECT_EQ(GlobalInt("@r5"), -3);
  EXPECT_EQ(GlobalInt("@r6"), 9);
  EXPECT_EQ(GlobalInt("@score@GLOBAL"), 77);
  // Variables are found by the hash of the completed name, so the lookup needs the @GLOBAL ending
  // that the script left out.
  const TValue* life = VarFindGlobal(Crc32String("#life@GLOBAL"));
  ASSERT_NE(life, nullptr);
  EXPECT_EQ(life->scope, kScopeEternal);
  EXPECT_EQ(life->type, kTypeInt);
  EXPECT_EQ(VmErrorCount(), 0) << VmLastErrorText();
}

TEST_F(CoreCmdTest, VariableCommandMessages) {
  struct Msg {
    std::string src;
    const char* message;  // UTF-8, found in the last report
    int reports;
  };
  const std::vector<Msg> cases = {
      {"push \"@nothing\"\n syscall get_variable 1\n", "get_variable : 変数[ @nothing@GLOBAL ]は存在しません", 1},
      {"push \"@nothing\"\n syscall get_variable_quiet 1\n", "", 0},
      {"push 5\n push \"_local\"\n syscall set_variable 2\n", "set_variable : [ _local@GLOBAL ]ローカル変数は設定できません", 1},
      {"push 5\n push \"score\"\n syscall set_variable 2\n", "set_variable : [ score@GLOBAL ]変数名が間違っています", 1},
      {"push 5\n push \"\"\n syscall set_variable 2\n", "変数名が間違っています", 1},
      {"push 5\n push \"@text\"\n syscall set_variable 2\n", "is not an int variable", 1},
  };
  for (const Msg& c : cases) {
    VmErrorClear();
    // Each script first stores a text variable, which serves as the wrong-typed target in the last
    // case and shows in every case that nothing was overwritten.
    std::string src = "func main\n push \"keep\"\n set @text@GLOBAL:str\n" + c.src +
                      " syscallv 0x7E570101 1\n ret\n";
    ASSERT_EQ(RunSource(src), kVmRestart);
    EXPECT_EQ(Last().type, kTypeInt) << c.src;
    // A failed command still returns int 0, so a script cannot tell failure from a stored 0 by the
    // result.
    EXPECT_EQ(Last().i, 0) << c.src;
    EXPECT_EQ(VmErrorCount(), c.reports) << c.src;
    // With no report expected, the last error text has nothing to say about this case.
    if (c.reports) {
      EXPECT_NE(std::string(VmLastErrorText()).find(Utf8ToCp932(c.message)), std::string::npos)
          << c.src << ": " << Cp932ToUtf8(VmLastErrorText());
    }
    // Nothing was created or changed.
    EXPECT_EQ(VarFindByHash(Crc32String("_local@GLOBAL")), nullptr);
    EXPECT_EQ(VarFindByHash(Crc32String("score@GLOBAL")), nullptr);
    EXPECT_EQ(VarFindByHash(Crc32String("@GLOBAL")), nullptr);
    EXPECT_EQ(GlobalText("@text@GLOBAL"), "keep");
  }
}

TEST_F(CoreCmdTest, LongTextsAreHandledWhole) {
  // The text has 2000 letters, a comma and Z, so Z is at position 2001; the search for "z" finds
  // it because case is ignored.
  std::string longer(2000, 'a');
  longer += ",Z";
  Captured r = Call("string_field", {"\"" + longer + "\"", "1"});
  EXPECT_EQ(r.text, "Z");
  r = Call("string_upper", {"\"" + longer + "\""});
  EXPECT_EQ(r.text.size(), longer.size());
  r = Call("string_find", {"\"" + longer + "\"", "\"z\""});
  EXPECT_EQ(r.i, 2001);
}

// string_mid with only its text takes 0 for start and count and gives an empty text. A number in
// place of a text reads as empty as well, so string_len of 5 is 0.
TEST_F(CoreCmdTest, MissingArgumentsReadAsZeroAndEmpty) {
  EXPECT_EQ(Call("string_mid", {"\"abc\""}).text, "");
  EXPECT_EQ(Call("string_left", {}).text, "");
  EXPECT_EQ(Call("max_int", {}).i, 0);
  EXPECT_EQ(Call("string_len", {"5"}).i, 0);
}

}  // namespace
