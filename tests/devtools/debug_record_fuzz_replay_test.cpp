// Replays the seeds of the debugger-record fuzz target: records of each kind, every cut of
// them, and byte flips.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../fuzz/harness_debug_record.h"

namespace {

// Feeds FuzzDebugRecordOne whole seeds, shortened ones and copies with one bit changed. No result
// is compared, so a pass means only that every call returned. The seeds range from an empty input
// to a stream of three records.
std::vector<std::string> Seeds() {
  DebugRecord stop{kDbgRecMessage, kDbgCopyData, 1, 0, DebugBreakBlockEncode("START.ZVO", 12)};
  DebugRecord value{kDbgRecMessage, kDbgCopyData, 1, 1, DebugValueBlockEncode(DebugValueBlock{1, 2, 1, 5})};
  DebugRecord text{kDbgRecMessage, kDbgCopyData, 1, 2, {'h', 'i', 0}};
  DebugRecord go{kDbgRecMessage, kDbgGo, 0, 0, {}};
  DebugRecord result{kDbgRecResult, kDbgVarQuery, 0, -1, {}};
  std::string huge = DebugRecordEncode(go);
  // Byte 19 is the top byte of the little-endian data length, so this header claims 0x80000000
  // bytes and brings none.
  huge[19] = '\x80';
  return {
      "",
      DebugRecordEncode(go),
      DebugRecordEncode(stop) + DebugRecordEncode(result),
      DebugRecordEncode(value) + DebugRecordEncode(text) + DebugRecordEncode(go),
      huge,
      std::string("\x09\0\0\0", 4) + std::string(40, 'A'),
  };
}

TEST(DebugRecordFuzzReplay, SeedsCutsAndFlipsAreReadSafely) {
  uint32_t state = 111;
  for (const std::string& seed : Seeds()) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(seed.data());
    FuzzDebugRecordOne(p, seed.size());
    for (size_t n = 0; n < seed.size(); n += 3) FuzzDebugRecordOne(p, n);
    // The fixed start value repeats the same flips on each run; an empty seed is skipped because
    // the modulo by its size would divide by zero.
    for (int k = 0; k < 80 && !seed.empty(); k++) {
      std::string m = seed;
      state = state * 1103515245u + 12345u;
      m[(state >> 8) % m.size()] ^= static_cast<char>(1u << ((state >> 4) % 8));
      FuzzDebugRecordOne(reinterpret_cast<const uint8_t*>(m.data()), m.size());
    }
  }
  SUCCEED();
}

}  // namespace
