// Operators and assignments: the exact int, float and string results, run as assembled code.
#include <climits>
#include <cmath>

#include "vm_fixture.h"

namespace {

// Rows are filled by position: an int row can stop after i, while a float row writes 0 for i and a
// string row 0 for both i and f.
struct OpCase {
  const char* code;  // leaves one value on the stack
  char kind;         // 'i' int, 'f' float, 's' string
  int32_t i = 0;
  float f = 0.0f;
  const char* s = "";
};

class OperatorTest : public VmTest {};

// The first push is the left operand: -7 and 2 give quotient -3 and remainder -1, since -3 * 2 - 1
// = -7. An int divided by 0 gives the dividend times 10000, so 7 gives 70000, and 300000 gives
// 3000000000, which wraps to -1294967296. That row computes its expected value unsigned because
// signed overflow is undefined in C++.
const OpCase kCases[] = {
    // int divide and remainder
    {"push 7\npush 0\ndiv.i", 'i', 70000},
    {"push -7\npush 2\ndiv.i", 'i', -3},
    {"push -7\npush 2\nmod.i", 'i', -1},
    {"push 7\npush 0\nmod.i", 'i', 0},
    {"push -2147483648\npush -1\ndiv.i", 'i', INT_MIN},
    {"push -2147483648\npush -1\nmod.i", 'i', 0},
    {"push 300000\npush 0\ndiv.i", 'i', static_cast<int32_t>(300000u * 10000u)},
    // wrapping
    {"push 2147483647\npush 1\nadd.i", 'i', INT_MIN},
    {"push -2147483648\npush 1\nsub.i", 'i', INT_MAX},
    {"push 65536\npush 65536\nmul.i", 'i', 0},
    {"push -2147483648\nneg.i", 'i', INT_MIN},
    // shifts use the low 5 bits; right shift fills the sign
    {"push -8\npush 1\nshr.i", 'i', -4},
    {"push 1\npush 33\nshl.i", 'i', 2},
    {"push 1\npush 31\nshl.i", 'i', INT_MIN},
    // comparisons: int >= and float <, >= give -1 for true
    {"push 3\npush 3\nge.i", 'i', -1},
    {"push 2\npush 3\nge.i", 'i', 0},
    {"push 3\npush 2\ngt.i", 'i', 1},
    {"push 3\npush 3\nle.i", 'i', 1},
    {"push 2\npush 3\nlt.i", 'i', 1},
    {"push 2.0\npush 3\nlt.f", 'i', -1},
    {"push 2.0\npush 1\ngt.f", 'i', 1},
    {"push 2.0\npush 2.0\nge.f", 'i', -1},
    {"push 2.5\npush 2.0\nle.f", 'i', 0},
    // unordered floats: <= and == hold, != does not
    {"push nan\npush 1.0\nle.f", 'i', 1},
    {"push nan\npush 1.0\neq.f", 'i', 1},
    {"push nan\npush 1.0\nne.f", 'i', 0},
    {"push nan\npush 1.0\nlt.f", 'i', 0},
    // logical and bitwise
    {"push 5\npush 0\nland.i", 'i', 0},
    {"push 5\npush -3\nland.i", 'i', 1},
    {"push 0\npush 9\nlor.i", 'i', 1},
    {"push 12\npush 10\nxor.i", 'i', 6},
    {"push 12\npush 10\nand.i", 'i', 8},
    {"push 12\npush 10\nor.i", 'i', 14},
    {"push 0\nlnot", 'i', 1},
    {"push 7\nlnot", 'i', 0},
    {"push 0\nbnot", 'i', -1},
    // floats: int operands convert; divide by 0.0 divides by 0.00001
    {"push 1.0\npush 0.0\ndiv.f", 'f', 0, 100000.0f},
    {"push 3\npush 0.5\nmul.f", 'f', 0, 1.5f},
    {"push 1.5\npush 2\nadd.f", 'f', 0, 3.5f},
    {"push 1.5\nneg.f", 'f', 0, -1.5f},
    // float to int: truncation, NaN and out of range give INT_MIN
    {"push -2.7\nftoi", 'i', -2},
    {"push nan\nftoi", 'i', INT_MIN},
    {"push 3e9\nftoi", 'i', INT_MIN},
    {"push -3e9\nftoi", 'i', INT_MIN},
    {"push 7\nitof", 'f', 0, 7.0f},
    // strings: case-insensitive CP932 comparison, concatenation
    {"push \"abc\"\npush \"ABC\"\neq.s", 'i', 1},
    {"push \"abc\"\npush \"abd\"\nlt.s", 'i', 1},
    {"push \"abd\"\npush \"ABC\"\ngt.s", 'i', 1},
    {"push \"abc\"\npush \"ABC\"\nne.s", 'i', 0},
    {"push \"ｚ\"\npush \"Ｚ\"\neq.s", 'i', 1},
    {"push \"ab\"\npush \"cd\"\nadd.s", 's', 0, 0, "abcd"},
    {"push \"\"\npush \"\"\nadd.s", 's', 0, 0, ""},
};

// Each row runs as a program of its own: its code leaves one value on the stack, and an appended
// set stores that in @r, where type and value can be checked.
TEST_F(OperatorTest, TableOfResults) {
  for (const OpCase& c : kCases) {
    SCOPED_TRACE(c.code);
    const char* type = c.kind == 'i' ? "int" : c.kind == 'f' ? "float" : "str";
    std::string src = std::string("func main\n") + c.code + "\nset @r:" + type + "\nret\n";
    // 5 is what RunSource returns once the script has run to its end and no thread is left.
    ASSERT_EQ(RunSource(src), 5);
    const TValue* r = Global("@r");
    ASSERT_NE(r, nullptr);
    if (c.kind == 'i') {
      EXPECT_EQ(r->type, kTypeInt);
      EXPECT_EQ(r->i, c.i);
    } else if (c.kind == 'f') {
      EXPECT_EQ(r->type, kTypeFloat);
      EXPECT_FLOAT_EQ(r->f, c.f);
    } else {
      ASSERT_EQ(r->type, kTypeString);
      EXPECT_STREQ(StrText(r->str), c.s);
      // The stored length counts the terminating zero: "abcd" has 5 and the empty string 1.
      EXPECT_EQ(r->str->length, strlen(c.s) + 1);
      // @r must be the only holder, so the stack may not keep a reference to the result.
      EXPECT_EQ(r->str->refs, 1);
    }
    EXPECT_EQ(VmErrorCount(), 0) << VmLastErrorText();
    // The next row uses the name @r again, so this row's variables and objects go first; r must
    // not be read after this.
    VmStateResetAll();
    ObjectFreeAll();
  }
}

TEST_F(OperatorTest, ArrayEqualityIsBlockIdentity) {
  // Two arrays with the same contents but different blocks, and one variable compared with a
  // copy of its own value.
  VmResetRun();
  // The type has to be set before ValueInitDefault, since the value itself is all that tells it
  // which default to build. Each turn makes a separate block.
  for (const char* name : {"@a", "@b"}) {
    TValue v{};
    v.hash = Crc32String(name);
    v.type = kTypeIntArray;
    v.scope = kScopeGlobal;
    ValueInitDefault(&v);
    VarFindOrCreate(&v, nullptr);
  }
  TObject* obj = Load(R"(
func main
  load @a:int[]
  load @b:int[]
  eq.ai
  set @same:int
  load @a:int[]
  load @a:int[]
  eq.ai
  set @self:int
  load @a:int[]
  load @b:int[]
  ne.ai
  set @differ:int
  ret
)");
  TThread* main = ThreadFindById(0);
  // Thread 0 is pointed by hand at the beginning of the object's code, so main has to be the first
  // function in the source.
  main->frames[0].code = obj->code;
  EXPECT_EQ(VmRun(), 5);
  // Both arrays are defaults of the same type, so a comparison by contents would give 1 here.
  EXPECT_EQ(GlobalInt("@same"), 0);
  EXPECT_EQ(GlobalInt("@self"), 1);
  EXPECT_EQ(GlobalInt("@differ"), 1);
  // The script loads @a four times, and the comparisons have to drop their operands' references
  // for the count to be back at 1.
  EXPECT_EQ(Global("@a")->arr->refs, 1);
}

// The .keep forms store the result in the variable and also leave it on the stack, where the
// following set picks it up; @xkept and @gkept show what was left there.
TEST_F(OperatorTest, VariableAssignments) {
  ASSERT_EQ(RunSource(R"(
func main
  push 2.7
  set @i:int          ; float to int truncates
  push 3
  set @f:float        ; int to float converts
  push 7
  set @x:int
  push 0
  modset.keep @x:int  ; x %= 0 -> 0, kept 0
  set @xkept:int
  push 1.5
  set @g:float
  push 2
  mulset.keep @g:float
  set @gkept:float
  push 9
  set @d:int
  push 0
  divset @d:int       ; 9 / 0 -> 90000
  push 1.0
  set @h:float
  push 0.0
  divset @h:float     ; divides by 0.00001
  push 1
  set @s:int
  push 35
  shlset @s:int       ; shift by 35 & 31 = 3
  push -16
  set @n:int
  push 2
  shrset @n:int
  push 2147483647
  set @w:int
  push 1
  addset @w:int       ; wraps
  ret
)"),
            5);
  // The type named on set decides what is stored, not the type of the pushed value, so both type
  // and value are checked.
  EXPECT_EQ(Global("@i")->type, kTypeInt);
  EXPECT_EQ(GlobalInt("@i"), 2);
  EXPECT_EQ(Global("@f")->type, kTypeFloat);
  EXPECT_FLOAT_EQ(GlobalFloat("@f"), 3.0f);
  EXPECT_EQ(GlobalInt("@x"), 0);
  EXPECT_EQ(GlobalInt("@xkept"), 0);
  EXPECT_FLOAT_EQ(GlobalFloat("@g"), 3.0f);
  EXPECT_EQ(Global("@gkept")->type, kTypeFloat);
  EXPECT_FLOAT_EQ(GlobalFloat("@gkept"), 3.0f);
  EXPECT_EQ(GlobalInt("@d"), 90000);
  EXPECT_FLOAT_EQ(GlobalFloat("@h"), 100000.0f);
  EXPECT_EQ(GlobalInt("@s"), 8);
  EXPECT_EQ(GlobalInt("@n"), -4);
  EXPECT_EQ(GlobalInt("@w"), INT_MIN);
  EXPECT_EQ(VmErrorCount(), 0) << VmLastErrorText();
}

// Appending must not change a block that others hold. The first addset makes "abcd" for @s, and @t
// and @u come to share that block; the second gives @s a new block "abcdx" and leaves the old one
// to the other two.
TEST_F(OperatorTest, StringAssignmentsShareAndRelease) {
  ASSERT_EQ(RunSource(R"(
func main
  push "ab"
  set @s:str
  push "cd"
  addset.keep @s:str   ; kept copy: the variable and the stack share the new block
  set @t:str
  load @s:str
  set @u:str           ; plain string assignment shares the block
  push "x"
  addset @s:str        ; a new block for @s; @t and @u keep the old one
  ret
)"),
            5);
  EXPECT_EQ(GlobalText("@s"), "abcdx");
  EXPECT_EQ(GlobalText("@t"), "abcd");
  EXPECT_EQ(Global("@t")->str, Global("@u")->str);
  EXPECT_EQ(Global("@t")->str->refs, 2);
  EXPECT_EQ(Global("@s")->str->refs, 1);
}

// The value is pushed first and the index last. Indexes wrap to the array size: in @ai with 3
// elements, -1 reaches element 2 and 4 reaches element 1.
TEST_F(OperatorTest, ElementAssignments) {
  VmResetRun();
  struct {
    const char* name;
    uint8_t type;
    int32_t size;
  } arrays[] = {
      {"@ai", kTypeIntArray, 3}, {"@af", kTypeFloatArray, 2}, {"@as", kTypeStringArray, 2}};
  for (auto& a : arrays) {
    TValue v{};
    v.hash = Crc32String(a.name);
    v.type = a.type;
    v.scope = kScopeGlobal;
    v.arr = ArrayBlockNew(a.type, 1, 1, a.size);
    VarFindOrCreate(&v, nullptr);
  }
  TObject* obj = Load(R"(
func main
  push 1.5
  push 0
  eset @af:float[] 1
  push 2.0
  push 0
  eaddset.keep @af:float[] 1   ; 1.5 + 2.0
  set @kept:float
  push 1.0
  push 1
  eset @af:float[] 1
  push 0.0
  push 1
  edivset @af:float[] 1        ; element 1.0 / 0.0 -> element * 10000
  push 7
  push -1
  eset @ai:int[] 1             ; -1 is the last element
  push 0
  push -1
  emodset.keep @ai:int[] 1     ; 7 % 0 -> 0
  set @mod:int
  push 5
  push 4
  eset @ai:int[] 1             ; 4 mod 3 = element 1
  push "p"
  push 0
  eset @as:str[] 1
  push "q"
  push 0
  eaddset @as:str[] 1
  ret
)");
  ThreadFindById(0)->frames[0].code = obj->code;
  EXPECT_EQ(VmRun(), 5);
  TArrayElem* af = ArrayElems(Global("@af")->arr);
  EXPECT_FLOAT_EQ(af[0].f, 3.5f);
  EXPECT_FLOAT_EQ(GlobalFloat("@kept"), 3.5f);
  // An element divided by 0.0 is multiplied by 10000, whereas divset on a plain float variable
  // gives 100000 for the same operands.
  EXPECT_FLOAT_EQ(af[1].f, 10000.0f);
  TArrayElem* ai = ArrayElems(Global("@ai")->arr);
  EXPECT_EQ(ai[2].i, 0);
  EXPECT_EQ(GlobalInt("@mod"), 0);
  EXPECT_EQ(ai[1].i, 5);
  TArrayElem* as = ArrayElems(Global("@as")->arr);
  EXPECT_STREQ(StrText(as[0].s), "pq");
  EXPECT_EQ(as[0].s->refs, 1);
  EXPECT_EQ(VmErrorCount(), 0) << VmLastErrorText();
}

}  // namespace
