// Replays a small seed corpus through the body of the text-file fuzz target.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../fuzz/harness_textfile.h"
#include "base/handles.h"

TEST(FuzzReplay, TextFileSeeds) {
  const std::vector<std::string> seeds = {
      "",
      std::string("\x00", 1),
      "\x1B" "10,20 ; c\n1,2,\n\"q\",\"\n",
      "\xE4" "\r\n\r\n//\n;\n,,,,\n",
      std::string("\x55") + std::string(1500, ',') + "\n",
      std::string("\xAA") + std::string(700, 'x'),
      std::string("\x01\x81\x95\\,\x00,\xFF\n", 9),
      "\x66\"\"\"\",\" \",\t\n",
  };
  for (const std::string& s : seeds) FuzzTextFileOne(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  EXPECT_EQ(HandleCount(HandleKind::TextFile), 0u);
}
