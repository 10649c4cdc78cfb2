// Replays the seeds of the script object fuzz target: images made here with the assembler
// (valid, scrambled, cut short, with bad code) and byte flips of them.
#include "../../fuzz/harness_object_image.h"
#include "vm_fixture.h"

namespace {

class ObjectFuzzReplay : public VmTest {};

const char* kSeeds[] = {
    "func main\n  push 1\n  set @a:int\n  ret\n",
    "func main\nloop:\n  jmp loop\n",
    "func main\n  callv main 0\n  ret\n",
    "func main\n  push.hash main\n  syscallv thread_start 1\n  push 1\n  syscallv 0x7E570002 1\n  "
    "ret\n",
    "func main\n  push \"a\"\n  switch t\nt:\n  push \"A\"\n  case.eq x\nx:\n  pop\n  push 9\n  "
    "jtable x x\n",
    "func f\n  args int str\n  locals str[] float\n  push 0\n  loadelem _0:str[] 1\n  ret\nfunc "
    "main\n  callv f 0\n  ret\n",
    "func main\n  onend h\n  push 0\n  syscallv thread_end 0\n  ret\nh:\n  ret\n",
};

TEST_F(ObjectFuzzReplay, SeedsAndTheirMutationsRunSafely) {
  VmHooks().sleep = CountingSleep;
  // A fixed start makes each run flip the same bits, so a failure can be repeated.
  uint32_t state = 12345;
  for (const char* seed : kSeeds) {
    for (bool scrambled : {false, true}) {
      std::string error;
      std::vector<uint8_t> img = ZvoAssembleOrError(Expand(seed), &error, scrambled);
      ASSERT_FALSE(img.empty()) << error;
      fuzz_object_image::RunImage(img.data(), img.size());
      // The cuts start at 0 bytes, so the empty image is tried too.
      for (size_t n = 0; n < img.size(); n += 7) fuzz_object_image::RunImage(img.data(), n);
      for (int k = 0; k < 40; k++) {
        std::vector<uint8_t> m = img;
        state = state * 1103515245u + 12345u;
        // Flips start at 28, past the magic and the three header words, and reach the function
        // table, the code size and the code. An image with a function is longer than 28 bytes,
        // which keeps the modulus above 0. Position and bit come from higher bits of state because
        // the lowest bits of such a generator repeat quickly.
        size_t at = 28 + (state >> 8) % (m.size() - 28);
        m[at] ^= static_cast<uint8_t>(1u << ((state >> 4) % 8));
        fuzz_object_image::RunImage(m.data(), m.size());
      }
    }
  }
  VmCommandsReset();
}

}  // namespace
