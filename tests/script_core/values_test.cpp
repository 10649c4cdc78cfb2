// Values and the value stack: growth, cutting, defaults and the release order of string arrays.
#include <malloc.h>

#include "vm_fixture.h"

namespace {

class ValueTest : public VmTest {
 protected:
  void SetUp() override {
    VmTest::SetUp();
    VmResetRun();
  }
};

TEST_F(ValueTest, StackGrowsBy256AtCapacityMinus8) {
  TThread* t = VmCurrentThread();
  EXPECT_EQ(t->stack_capacity, 1024);
  EXPECT_EQ(VmCurrentFrame()->sp, 1);
  for (int k = 0; k < 1014; k++) VmPushInt(k);
  EXPECT_EQ(t->stack_capacity, 1024);  // stack pointer 1015
  VmPushInt(0);                        // stack pointer 1016 = capacity - 8
  EXPECT_EQ(t->stack_capacity, 1280);
  EXPECT_EQ(t->stack[1].i, 0);
  EXPECT_EQ(t->stack[1014].i, 1013);
  // Strings survive the move of the stack.
  for (int k = 0; k < 600; k++) VmPushString("s");
  EXPECT_EQ(t->stack_capacity, 1792);
  EXPECT_STREQ(StrText(VmStackTop()->str), "s");
  VmStackCut(1, VmCurrentFrame()->sp, 1);
  EXPECT_EQ(VmCurrentFrame()->sp, 1);
}

// Grown stacks start with cleared slots, as the first stack does (pushes leave hash and padding
// as they find them, and saves store slots whole). The allocator fills new memory with a
// pattern meanwhile, so that uncleared slots would show.
TEST_F(ValueTest, StackGrowthClearsTheSlotsItAdds) {
#ifdef M_PERTURB
  mallopt(M_PERTURB, 0x5A);
#endif
  TThread* t = VmCurrentThread();
  for (int round = 0; round < 3; round++) {
    int32_t old_cap = t->stack_capacity;
    while (t->stack_capacity == old_cap) VmPushInt(7);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(t->stack + VmCurrentFrame()->sp);
    size_t n = sizeof(TValue) * size_t(t->stack_capacity - VmCurrentFrame()->sp);
    size_t nonzero = 0;
    for (size_t k = 0; k < n; k++) nonzero += bytes[k] != 0;
    EXPECT_EQ(nonzero, 0u) << "capacity " << t->stack_capacity;
    VmPushInt(1);
    EXPECT_EQ(VmStackTop()->hash, 0u);
    EXPECT_EQ(VmStackTop()->pad, 0u);
  }
#ifdef M_PERTURB
  mallopt(M_PERTURB, 0);
#endif
  VmStackCut(1, VmCurrentFrame()->sp, 1);
}

TEST_F(ValueTest, StackCutKeepsOrDropsTheTop) {
  VmPushString("a");
  VmPushString("b");
  VmPushString("top");
  TStringBlock* top = VmStackTop()->str;
  VmStackCut(1, 4, 0);
  EXPECT_EQ(VmCurrentFrame()->sp, 2);
  EXPECT_EQ(VmStackTop()->str, top);
  EXPECT_EQ(top->refs, 1);
  EXPECT_EQ(ValueLiveStrings(), strings_before_ + 1);
  // top = base + 1 with flag 0: the top stays where it is and nothing is released.
  VmStackCut(1, 2, 0);
  EXPECT_EQ(VmStackTop()->str, top);
  EXPECT_EQ(top->refs, 1);
  // top = base with flag 1: nothing is released.
  VmStackCut(2, 2, 1);
  EXPECT_EQ(VmCurrentFrame()->sp, 2);
  EXPECT_EQ(top->refs, 1);
  VmStackCut(1, 2, 1);
  EXPECT_EQ(VmCurrentFrame()->sp, 1);
  EXPECT_EQ(ValueLiveStrings(), strings_before_);
  // The bottom int 0 is never popped.
  VmPop();
  EXPECT_EQ(VmCurrentFrame()->sp, 1);
}

TEST_F(ValueTest, DefaultsAndEmptyStrings) {
  VmPushString("");
  EXPECT_EQ(VmStackTop()->str->length, 1u);
  VmPop();
  TValue v{};
  v.type = kTypeStringArray;
  ValueInitDefault(&v);
  ASSERT_NE(v.arr, nullptr);
  EXPECT_EQ(v.arr->d1 * v.arr->d2 * v.arr->d3, 1);
  EXPECT_STREQ(StrText(ArrayElems(v.arr)[0].s), "");
  EXPECT_EQ(ArrayElems(v.arr)[0].s->length, 1u);
  ValueRelease(&v);
  TValue bad{};
  bad.type = 9;
  bad.raw = 1234;
  ValueInitDefault(&bad);
  EXPECT_EQ(bad.raw, 1234u);
}

TEST_F(ValueTest, StringArrayReleasesItsElementsOnlyAtZero) {
  TValue arr{};
  arr.type = kTypeStringArray;
  arr.arr = ArrayBlockNew(kTypeStringArray, 1, 1, 2);
  TStringBlock* shared = StringBlockFromText("shared");
  StringBlockRelease(ArrayElems(arr.arr)[0].s);
  ArrayElems(arr.arr)[0].s = shared;
  TValue var{};
  var.type = kTypeString;
  var.str = shared;
  StringBlockAddRef(shared);  // also held by a variable
  TValue copy;
  ValueCopy(&copy, &arr);
  EXPECT_EQ(arr.arr->refs, 2);
  ValueRelease(&copy);
  EXPECT_EQ(shared->refs, 2);  // the array still lives
  ValueRelease(&arr);
  EXPECT_EQ(shared->refs, 1);  // the variable's hold remains
  EXPECT_EQ(ValueLiveArrays(), arrays_before_);
  ValueRelease(&var);
  EXPECT_EQ(ValueLiveStrings(), strings_before_);
}

TEST_F(ValueTest, LoadingAndDroppingKeepsTheVariablesCount) {
  TObject* obj = Load(R"(
func main
  push "v"
  set @s:str
  load @s:str
  pop
  load @s:str
  load @s:str
  eq.s
  pop
  push 0
  loadelem @a:str[] 1
  pop
  ret
)");
  TValue a{};
  a.hash = Crc32String("@a");
  a.type = kTypeStringArray;
  a.scope = kScopeGlobal;
  ValueInitDefault(&a);
  VarFindOrCreate(&a, nullptr);
  ASSERT_TRUE(VmStartMain(obj, Crc32String("main")));
  EXPECT_EQ(VmRun(), 5);
  EXPECT_EQ(Global("@s")->str->refs, 1);
  EXPECT_EQ(ArrayElems(Global("@a")->arr)[0].s->refs, 1);
}

}  // namespace
