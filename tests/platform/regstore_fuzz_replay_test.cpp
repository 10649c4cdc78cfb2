// Replays a small seed corpus through the body of the registry-store fuzz target.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../fuzz/harness_regstore.h"

TEST(FuzzReplay, RegistryStoreSeeds) {
  const std::vector<std::string> seeds = {
      "",
      "MusicVolume\t800\n",
      "a\tb\tc\nno tab here\n\t\n\\\\\\",
      std::string("x\t\\n\\t\\r\\\\\x00\xff\n", 13),
      std::string(5000, '\t'),
      "musicvolume\t1\nMUSICVOLUME\t2\n",
  };
  for (const std::string& s : seeds) FuzzRegStoreOne(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  FsRemoveTree(FuzzRegStoreRoot());
}
