// Replays the web-address fuzz target's seeds and fixed-seed variations of them.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "../../fuzz/harness_url.h"

namespace {

// Feeds each of the eight seeds to FuzzUrlOne as it stands and then in 2000 edited copies, 16008
// calls in all. Nothing is expected of a result here, so a run fails only through the harness call
// itself.
TEST(FuzzReplay, WebAddressSeedsAndVariations) {
  const std::string seeds[] = {
      "http://example.com/a b;rm -rf ~", "https://a.example:8080/p?q=1&r=`id`#f", "http://[::1]/x%41%g",
      "HTTP://A.EXAMPLE/\x82\xA0\"'$<>|", "http://user@host/", "file:///etc/passwd", "http://", "https://a..b/",
  };
  std::mt19937 rng(27);
  for (const std::string& seed : seeds) {
    FuzzUrlOne(reinterpret_cast<const uint8_t*>(seed.data()), seed.size());
    for (int k = 0; k < 2000; ++k) {
      std::string s = seed;
      int edits = 1 + static_cast<int>(rng() % 4);
      for (int e = 0; e < edits; ++e) {
        // May equal the size, one past the last byte: insertion is valid there, erasing and
        // overwriting skip it.
        size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
        switch (rng() % 3) {
          case 0: s.insert(at, 1, static_cast<char>(rng() & 0xFF)); break;
          case 1: if (at < s.size()) s.erase(at, 1); break;
          default: if (at < s.size()) s[at] = static_cast<char>(rng() & 0xFF); break;
        }
      }
      FuzzUrlOne(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    }
  }
}

}  // namespace
