// Replays the seeds of the system file fuzz target: generated files with every value type and
// shared blocks, every cut of them, and byte flips.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../fuzz/harness_sysfile.h"
#include "base/hash.h"

namespace {

TValue* Add(const char* name, uint8_t type) {
  VarEternalEnsure();
  TValue* v = VarTableAppend(&g_vm.eternal, Crc32String(name), kScopeEternal);
  v->type = type;
  return v;
}

// The image of the current tables without its seen table, as the target takes it.
std::string Seed() {
  std::string image;
  EXPECT_TRUE(SysFileImage(&image));
  FuzzSysFileFresh();
  return image.substr(0, 24) + image.substr(kSysHeaderSize);
}

std::vector<std::string> Seeds() {
  std::vector<std::string> seeds;
  FuzzSysFileFresh();
  Add("#i", kTypeInt)->i = 3;
  Add("#f", kTypeFloat)->f = 2.5f;
  seeds.push_back(Seed());

  TValue* s = Add("#s", kTypeString);
  s->str = StringBlockFromText("shared");
  TValue* as = Add("#as", kTypeStringArray);
  as->arr = ArrayBlockNew(kTypeStringArray, 1, 2, 2);
  StringBlockRelease(ArrayElems(as->arr)[1].s);
  ArrayElems(as->arr)[1].s = g_vm.eternal.recs[0].str;
  StringBlockAddRef(ArrayElems(as->arr)[1].s);
  TValue* ai = Add("#ai", kTypeIntArray);
  ai->arr = ArrayBlockNew(kTypeIntArray, 0, 2, 2);
  ArrayElems(ai->arr)[3].i = 77;
  TValue* ai2 = Add("#ai2", kTypeIntArray);
  ai2->arr = g_vm.eternal.recs[2].arr;
  ai2->arr->refs++;
  Add("#af", kTypeFloatArray)->arr = ArrayBlockNew(kTypeFloatArray, 0, 0, 3);
  // Empty by its last size only: the first two sizes alone exceed the pool.
  Add("#as0", kTypeStringArray)->arr = ArrayBlockNew(kTypeStringArray, 100000, 1, 0);
  seeds.push_back(Seed());
  seeds.push_back("ZolvakSysV1.100");
  return seeds;
}

TEST(SysFileFuzzReplay, SeedsCutsAndFlipsAreReadSafely) {
  int64_t strings = ValueLiveStrings(), arrays = ValueLiveArrays();
  uint32_t state = 113;
  for (const std::string& seed : Seeds()) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(seed.data());
    if (seed.size() >= 24) {  // the seed itself reads as a whole file
      std::string file = seed.substr(0, 24) + std::string(kSysHeaderSize - 24, '\0') + seed.substr(24);
      EXPECT_TRUE(SysFileParse(reinterpret_cast<const uint8_t*>(file.data()), file.size()));
      FuzzSysFileFresh();
    }
    FuzzSysFileOne(p, seed.size());
    for (size_t n = 0; n < seed.size(); n += 3) FuzzSysFileOne(p, n);
    for (int k = 0; k < 200 && !seed.empty(); k++) {
      std::string m = seed;
      state = state * 1103515245u + 12345u;
      m[(state >> 8) % m.size()] ^= static_cast<char>(1u << ((state >> 4) % 8));
      FuzzSysFileOne(reinterpret_cast<const uint8_t*>(m.data()), m.size());
    }
  }
  EXPECT_FALSE(g_vm.eternal_exists);
  EXPECT_EQ(ValueLiveStrings(), strings);
  EXPECT_EQ(ValueLiveArrays(), arrays);
}

}  // namespace
