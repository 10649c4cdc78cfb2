// Replays a small seed corpus through the body of the mahjong commands fuzz target.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../fuzz/harness_mahjong.h"

namespace {

// A seed that sets `count` ints from `first` on, `step` apart, to the values of `unit` in turn.
std::string Fill(char players, size_t first, size_t count, size_t step, const std::string& unit) {
  std::string s(1, players);
  for (size_t i = 0; i < count; i++) {
    size_t at = first + i * step;
    s += char(at & 0xFF);
    s += char(at >> 8);
    s += unit[i % unit.size()];
  }
  return s;
}

TEST(FuzzReplay, MahjongCommandSeeds) {
  const std::vector<std::string> seeds = {
      "",
      std::string("\x03", 1),                                // 4 players, state from zeros
      Fill('\x02', 1, 300, 1, "\x87\x88\x89\x8A"),            // 3 players, tile ids
      Fill('\x01', 0, 400, 2, "\x09\x0A\x0C\x07"),            // 2 players, kinds and flags
      Fill('\x03', 0, 900, 1, std::string("\x7F\x00\x0C\x8F\x07", 5)),  // 600, -8, ids
      Fill('\x04', 0, 900, 1, "\xFF\x80\x08\x09"),            // 5 players: outside the contract
      Fill('\x00', 200, 500, 1, "\x0B"),                     // 1 player: outside the contract
  };
  for (const std::string& s : seeds) FuzzMahjongOne(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  SUCCEED();
}

}  // namespace
