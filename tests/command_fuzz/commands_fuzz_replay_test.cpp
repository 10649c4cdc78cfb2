// Replays the seeds of the command fuzz target: every command of the table with typical numbers,
// with a text first and with extreme arguments, run through the start-up as the target runs them.
// The seeds are written out as the starting corpus of the fuzz runs.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "../../fuzz/harness_commands.h"
#include "support/test_support.h"

namespace {

std::map<std::string, int> KeyUses(const std::string& source) {
  std::map<std::string, int> uses;
  for (size_t p = source.find("syscall"); p != std::string::npos; p = source.find("syscall", p + 1)) {
    size_t key = source.find("0x", p);
    if (key != std::string::npos && key < source.find('\n', p)) uses[source.substr(key, 10)]++;
  }
  return uses;
}

TEST(CommandFuzzReplay, SeedsCallEveryCommandTwiceAndRunSafely) {
  std::vector<std::string> seeds = fuzz_commands::Seeds();
  std::string seed_dir = FsJoin(FsJoin(ZOLVAK_BINARY_DIR, "fuzz-seeds"), "fuzz_commands");
  FsMakeDirs(seed_dir);
  std::map<std::string, int> uses;
  std::string root = fuzz_commands::MakeRunRoot(TestMakeTempDir("commands"));
  for (size_t i = 0; i < seeds.size(); i++) {
    const std::string& s = seeds[i];
    int frames = 0;
    for (auto& [key, n] : KeyUses(fuzz_commands::Decode(reinterpret_cast<const uint8_t*>(s.data()), s.size(), &frames)))
      uses[key] += n;
    TestWriteFile(FsJoin(seed_dir, "seed" + std::to_string(i)), s);
    fuzz_commands::RunOne(root, reinterpret_cast<const uint8_t*>(s.data()), s.size());
  }
  FsRemoveTree(root);
  size_t n = 0;
  const VmCommandInfo* table = VmCommandTable(&n);
  for (size_t i = 0; i < n; i++) {
    char key[16];
    std::snprintf(key, sizeof key, "0x%08X", table[i].key);
    if (table[i].key == fuzz_commands::kSystemEndKey)
      EXPECT_EQ(uses[key], 0) << table[i].name;
    else
      EXPECT_GE(uses[key], 2) << table[i].name;
  }
}

// Whatever the bytes, the decoded script assembles (the target traps otherwise), and a few such
// inputs run.
TEST(CommandFuzzReplay, AnyBytesDecodeToAScriptThatAssembles) {
  uint32_t state = 99;
  std::string root = fuzz_commands::MakeRunRoot(TestMakeTempDir("random"));
  for (int k = 0; k < 300; k++) {
    std::string bytes;
    size_t len = k * 7 % 900;
    for (size_t i = 0; i < len; i++) {
      state = state * 1103515245u + 12345u;
      bytes += static_cast<char>(state >> 16);
    }
    int frames = 0;
    std::string source = fuzz_commands::Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &frames);
    ZvoAsmOutput out;
    ASSERT_TRUE(ZvoAssemble(source, &out)) << out.error << "\n" << source;
    EXPECT_GE(frames, 2);
    EXPECT_LE(frames, 5);
    if (k % 100 == 0)
      fuzz_commands::RunOne(root, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  FsRemoveTree(root);
}

}  // namespace
