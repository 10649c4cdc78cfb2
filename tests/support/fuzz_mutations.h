// Seed corpora for the fuzz replay tests: damaged copies of valid files, replayed through a
// fuzz target and written out as the starting corpus of the fuzz runs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// How TestMutations damages a valid file.
struct TMutationPlan {
  uint32_t seed = 0;             // start of the pseudo-random byte changes
  size_t patched_past = 0;       // bytes after the header that also get each fixed value
  std::vector<uint8_t> values;   // fixed values written, one copy each, at every patched byte
  int random_copies = 0;         // copies with four pseudo-random byte changes each
  bool drop_last = false;        // also the file less its last byte
};

// The valid file, an empty one, every cut up to header + 8 bytes, its first half, then each
// fixed value at each patched byte and the random copies.
std::vector<std::string> TestMutations(const std::string& good, size_t header, const TMutationPlan& plan);
// Runs run over the mutations of every file in goods; the first 40 go to seed_dir as seed0 ...
void TestReplayMutations(const std::string& seed_dir, const std::vector<std::string>& goods, size_t header,
                         const TMutationPlan& plan, int (*run)(const uint8_t*, size_t));
