// Replays a small seed corpus through the body of the mahjong commands fuzz target.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../fuzz/harness_mahjong.h"

namespace {

// A seed that fills the start of the state from one repeated byte pattern.
std::string Pattern(char first, const std::string& unit, size_t length) {
  std::string s(1, first);
  while (s.size() < length) s += unit;
  return s;
}

TEST(FuzzReplay, MahjongCommandSeeds) {
  const std::vector<std::string> seeds = {
      "",
      std::string("\x03", 1),                          // 4 players, state from zeros
      Pattern('\x02', "\x87\x88\x89\x8A", 600),        // 3 players, tile ids everywhere
      Pattern('\x01', "\x09\x0A\x0C\x07", 900),        // 2 players, small kinds and flags
      Pattern('\x03', "\x7F\x00\x0C\x8F\x07", 4000),   // 600, -8, flags, ids
      Pattern('\x04', "\xFF\x80\x08\x09", 4000),       // 5 players: outside the contract
      Pattern('\x00', "\x0B", 4000),                   // 1 player: outside the contract
  };
  for (const std::string& s : seeds) FuzzMahjongOne(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  SUCCEED();
}

}  // namespace
