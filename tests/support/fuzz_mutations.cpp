/*
 * Builds damaged copies of valid files and feeds them to a fuzz target. The random changes come
 * from a seeded generator, so equal arguments give the same copies in the same order.
 */
#include "support/fuzz_mutations.h"

#include "platform/fs.h"
#include "support/test_support.h"

std::vector<std::string> TestMutations(const std::string& good, size_t header, const TMutationPlan& plan) {
  std::vector<std::string> out = {good, std::string()};
  for (size_t n = 1; n < good.size() && n <= header + 8; n++) out.push_back(good.substr(0, n));
  out.push_back(good.substr(0, good.size() / 2));
  if (plan.drop_last) out.push_back(good.substr(0, good.size() - 1));
  uint32_t s = plan.seed;
  for (size_t i = 0; i < header + plan.patched_past && i < good.size(); i++) {
    for (uint8_t v : plan.values) {
      std::string m = good;
      m[i] = char(v);
      out.push_back(m);
    }
  }
  for (int k = 0; k < plan.random_copies; k++) {
    std::string m = good;
    for (int j = 0; j < 4; j++) {
      // The state runs on from copy to copy, so each continues the sequence. The valid file must
      // not be empty here, as its size is the divisor.
      s = s * 1103515245u + 12345u;
      m[(s >> 8) % m.size()] = char(s >> 24);
    }
    out.push_back(m);
  }
  return out;
}

void TestReplayMutations(const std::string& seed_dir, const std::vector<std::string>& goods, size_t header,
                         const TMutationPlan& plan, int (*run)(const uint8_t*, size_t)) {
  FsMakeDirs(seed_dir);
  int n = 0;
  for (const std::string& g : goods) {
    for (const std::string& m : TestMutations(g, header, plan)) {
      // The number runs on across all files, so the first may fill every seed place; later copies
      // are still run.
      if (n < 40) TestWriteFile(FsJoin(seed_dir, "seed" + std::to_string(n)), m);
      n++;
      run(reinterpret_cast<const uint8_t*>(m.data()), m.size());
    }
  }
}
