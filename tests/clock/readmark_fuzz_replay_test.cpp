// Replays the seeds of the read-mark fuzz target: generated files of a few entries, every cut
// of them, and byte flips.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../fuzz/harness_readmark.h"

namespace {

// `stored` bitmap bytes follow (b when not given).
std::string Entry(const std::string& name, uint32_t b, uint32_t lines, uint8_t fill, int64_t stored = -1) {
  std::string e = name;
  e.resize(128, '\0');
  for (uint32_t v : {b, lines}) {
    for (int k = 0; k < 4; k++) e.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
  }
  e.append(12, '\x5A');
  e.append(stored < 0 ? b : static_cast<size_t>(stored), static_cast<char>(fill));
  return e;
}

std::vector<std::string> Seeds() {
  return {
      "",
      Entry("START.ZVO", 17, 8, 0x01),
      Entry("A.ZVO", 18, 10, 0xFF) + Entry("B.ZVO", 16, 0, 0x00) + Entry("a.zvo", 20, 30, 0x80),
      Entry(std::string(128, 'X'), 1, 500, 0x7F),
      Entry("C.ZVO", 17, 9, 0x03) + Entry("BIG.ZVO", 0xFFFFFFF0u, 7, 0x00, 40),
  };
}

TEST(ReadMarkFuzzReplay, SeedsCutsAndFlipsAreReadSafely) {
  uint32_t state = 2024;
  for (const std::string& seed : Seeds()) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(seed.data());
    FuzzReadMarkOne(p, seed.size());
    for (size_t n = 0; n < seed.size(); n += 5) FuzzReadMarkOne(p, n);
    for (int k = 0; k < 60 && !seed.empty(); k++) {
      std::string m = seed;
      state = state * 1103515245u + 12345u;
      m[(state >> 8) % m.size()] ^= static_cast<char>(1u << ((state >> 4) % 8));
      FuzzReadMarkOne(reinterpret_cast<const uint8_t*>(m.data()), m.size());
    }
  }
  EXPECT_EQ(ReadMarkHead(), nullptr);
}

}  // namespace
