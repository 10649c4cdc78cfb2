// Variable lookups through the table index answer what a scan from index 0 answers (lowest
// index of a hash, after clears, shrinking and duplicate records), and a freed thread is no
// longer found while a live one is.
#include <gtest/gtest.h>

#include <random>

#include "script/thread.h"
#include "script/variables.h"
#include "script/vm_state.h"

namespace {

int32_t Scan(const TVarTable* t, uint32_t hash) {
  for (int32_t k = 0; k < t->count; k++)
    if (t->recs[k].hash == hash) return k;
  return -1;
}

class LookupIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VmStateResetAll();
    VarGlobalsReset();
  }
  void TearDown() override { VmStateResetAll(); }
  static int32_t Found(uint32_t hash) {
    TValue key{};
    key.hash = hash;
    key.scope = kScopeGlobal;
    TValue* v = VarFind(&key, nullptr);
    return v ? int32_t(v - g_vm.global.recs) : -1;
  }
};

TEST_F(LookupIndexTest, GlobalLookupsMatchAScanThroughGrowthClearsAndDuplicates) {
  std::mt19937 rng(3);
  TVarTable* t = &g_vm.global;
  for (int round = 0; round < 4; round++) {
    // Hashes from a small range, so that duplicates (as a loaded save may hold) occur.
    for (int i = 0; i < 3000; i++) {
      uint32_t h = rng() % 2500;
      if (rng() % 5 == 0) {
        VarTableAppend(t, h, kScopeGlobal);  // a duplicate record whatever is there
      } else {
        TValue key{};
        key.hash = h;
        key.scope = kScopeGlobal;
        key.type = kTypeInt;
        VarFindOrCreate(&key, nullptr);
      }
      if (i % 97 == 0) {
        uint32_t probe = rng() % 2600;
        ASSERT_EQ(Found(probe), Scan(t, probe)) << "round " << round << " step " << i;
      }
    }
    for (uint32_t h = 0; h < 2600; h++) ASSERT_EQ(Found(h), Scan(t, h)) << h;
    if (round == 1) {
      t->count /= 3;  // shrunk without a clear: the index starts over
    } else {
      VarTableClear(t);
      for (uint32_t h = 0; h < 2600; h++) ASSERT_EQ(Found(h), -1);
    }
  }
}

TEST_F(LookupIndexTest, ThreadExistsFollowsCreateAndFree) {
  TThread* a = ThreadCreate(-1);
  TThread* b = ThreadCreate(-1);
  EXPECT_EQ(ThreadExists(a), a);
  EXPECT_EQ(ThreadExists(b), b);
  EXPECT_EQ(ThreadExists(nullptr), nullptr);
  ThreadFree(a);
  EXPECT_EQ(ThreadExists(a), nullptr);
  EXPECT_EQ(ThreadExists(b), b);
  ThreadFreeAll();
  EXPECT_EQ(ThreadExists(b), nullptr);
}

}  // namespace
