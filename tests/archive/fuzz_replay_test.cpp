// Replays small seed corpora through the bodies of the archive-index and settings fuzz targets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../fuzz/harness_data.h"
#include "arcpack.h"
#include "platform/msgbox.h"
#include "support/test_support.h"

namespace {

// Eight seeds for each format version, 24 in total: the whole archive, one with no members, five
// cut short and one with altered bytes. A cut beyond the end would give the whole archive, since
// substr clamps the length.
std::vector<std::string> ArchiveSeeds() {
  std::vector<ArcPackMember> members = {
      {"a.png", "AAAA"}, {"b.png", ""}, {"zolvak.env", "A 1\nB 2"}, {"x.ogg", std::string(300, 'o')}};
  std::vector<std::string> seeds;
  for (int v = 1; v <= 3; ++v) {
    std::string full = ArcPackBuild(v, members);
    seeds.push_back(full);
    seeds.push_back(ArcPackBuild(v, {}));
    for (size_t cut : {size_t(0), size_t(15), size_t(28), size_t(40), full.size() - 1})
      seeds.push_back(full.substr(0, cut));
    std::string flipped = full;
    // Offsets 0 to 15 stay as built; the changes hit 16, 19, 22 and so on, up to 58 at most.
    for (size_t i = 16; i < 60 && i < flipped.size(); i += 3) flipped[i] = char(flipped[i] ^ 0xA5);
    seeds.push_back(flipped);
  }
  return seeds;
}

std::vector<std::string> SettingsSeeds() {
  // The explicit length 11 keeps the NUL bytes in the sixth text; conversion from a plain literal
  // would stop after the A.
  return {
      "",
      "CLIENT_WIDTH 800\nCLIENT_HEIGHT 0\n[EOF]\n",
      "TITLEBAR a|b\n// c\n\tX 1\n",
      std::string(2000, 'K'),
      "K" + std::string(120, ' ') + "v\n",
      std::string("A\0\0\0 1\n\x81\n\x81", 11),
      "ALTGENDER -\nREG_GLOBAL ..\n",
  };
}

}  // namespace

TEST(FuzzReplay, ArchiveIndexSeeds) {
  std::string dir = TestMakeTempDir("fuzzarc");
  for (const std::string& seed : ArchiveSeeds()) {
    FuzzArchiveIndexOne(dir, reinterpret_cast<const uint8_t*>(seed.data()), seed.size());
    PlatformBoxClearRecords();
  }
}

TEST(FuzzReplay, SettingsSeeds) {
  for (const std::string& seed : SettingsSeeds())
    FuzzSettingsOne(reinterpret_cast<const uint8_t*>(seed.data()), seed.size());
}
