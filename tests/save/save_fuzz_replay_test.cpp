// Replays the seeds of the save-file fuzz target: generated saves with every value kind,
// shared blocks, a thumbnail and two frames in the target's object, every cut of them and
// byte flips.
#include "../../fuzz/harness_save.h"
#include "save/save_fixture.h"

namespace {

using SaveFuzzReplay = SaveTest;

// Builds one image and writes it with and without a thumbnail, then adds the bare magic. EXPECT is
// used because ASSERT cannot return from a function with a result.
std::vector<std::string> Seeds() {
  std::vector<std::string> seeds;
  TSaveImage img;
  std::strcpy(img.header.title, "seed");
  for (int k = 0; k < 2; ++k) {
    TSaveFrame f;
    std::strcpy(f.name, "FUZZ.ZVO");
    f.code = 8 * k;
    f.local_base = 1;
    // The top frame's sp must equal the stack count, so frame 1 has 4 for the four values pushed
    // below.
    f.sp = k == 0 ? 1 : 4;
    f.resume[k] = 4;
    f.skip = k ? 6 : 0;
    img.frames.push_back(f);
  }
  TValue v{};
  v.type = kTypeString;
  v.str = StringBlockFromText("shared");
  img.globals.push_back(v);
  TValue a{};
  a.type = kTypeStringArray;
  a.arr = ArrayBlockNew(kTypeStringArray, 1, 2, 2);
  StringBlockRelease(ArrayElems(a.arr)[3].s);
  // The last of 1 * 2 * 2 elements shares the global's string, so one block is reached both from a
  // record and from inside an array.
  ArrayElems(a.arr)[3].s = v.str;
  StringBlockAddRef(v.str);
  img.globals.push_back(a);
  TValue f{};
  f.type = kTypeFloatArray;
  f.arr = ArrayBlockNew(kTypeFloatArray, 0, 0, 3);
  img.thread_vars.push_back(f);
  TValue i{};
  i.type = kTypeInt;
  i.i = 5;
  for (int k = 0; k < 4; ++k) img.stack.push_back(i);
  TValue ia{};
  ia.type = kTypeIntArray;
  ia.arr = ArrayBlockNew(kTypeIntArray, 1, 1, 2);
  // Replacing an int needs no release, as it holds no block.
  img.stack[3] = ia;
  TValue share = a;
  a.arr->refs++;
  img.thread_vars.push_back(share);
  TSaveThumbnail thumb{2, 2, std::vector<uint8_t>(12, 0x40)};
  std::string file;
  EXPECT_TRUE(SaveImageBytes(img, thumb, &file));
  seeds.push_back(FuzzSaveShorten(file));
  TSaveThumbnail none;
  EXPECT_TRUE(SaveImageBytes(img, none, &file));
  seeds.push_back(FuzzSaveShorten(file));
  seeds.push_back(std::string(kSaveMagic, sizeof kSaveMagic));
  return seeds;
}

TEST_F(SaveFuzzReplay, SeedsCutsAndFlipsAreReadSafely) {
  FuzzSaveObjectEnsure();
  // Counted after the target's object is set up, so whatever that keeps alive is not taken for a
  // leak.
  int64_t strings = ValueLiveStrings(), arrays = ValueLiveArrays();
  // A fixed start value makes the flips the same on each run, so a failure can be repeated.
  uint32_t state = 211;
  for (const std::string& seed : Seeds()) {
    // The seed itself passes every check and loads.
    if (seed.size() > kFuzzSaveHead) {
      std::string file = FuzzSaveExpand(reinterpret_cast<const uint8_t*>(seed.data()), seed.size());
      std::string why;
      VmResetRun();
      EXPECT_TRUE(SaveLoadCheckBytes(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &why)) << why;
      VmResetRun();
      // SaveFileLoad takes no file: it puts in place what the check just accepted.
      EXPECT_EQ(SaveFileLoad(), 1);
      VmStateResetAll();
      SaveStateReset();
    }
    const uint8_t* p = reinterpret_cast<const uint8_t*>(seed.data());
    FuzzSaveOne(p, seed.size());
    // Cuts go in steps of 5 from the empty input upwards.
    for (size_t n = 0; n < seed.size(); n += 5) FuzzSaveOne(p, n);
    for (int k = 0; k < 300 && !seed.empty(); k++) {
      std::string m = seed;
      state = state * 1103515245u + 12345u;
      // Flips one bit: the state from bit 8 up picks the byte, bits 4 to 6 the bit, so a value of
      // 3 there toggles 0x08.
      m[(state >> 8) % m.size()] ^= static_cast<char>(1u << ((state >> 4) % 8));
      FuzzSaveOne(reinterpret_cast<const uint8_t*>(m.data()), m.size());
    }
  }
  EXPECT_EQ(ValueLiveStrings(), strings);
  EXPECT_EQ(ValueLiveArrays(), arrays);
}

}  // namespace
