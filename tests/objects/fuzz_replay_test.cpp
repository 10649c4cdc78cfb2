// Replays the seeds of the object loader fuzz target: pairs of images made with the assembler
// (plain and scrambled, one replacing the other while it runs), cut short and with flipped bytes.
#include "../../fuzz/harness_object.h"
#include "../script_core/vm_fixture.h"

namespace {

// Assembles each source text into a plain and a scrambled image, joins the images two by two into
// one fuzz input and hands it to RunOne whole, truncated and with single bits flipped. The flips
// come from a generator with a fixed seed, so a failure repeats exactly. Expander makes
// VmTest::Expand callable from the free function Image.
struct Expander : VmTest {
  using VmTest::Expand;
};

// A source that does not assemble fails the test, but the run goes on with an empty image.
std::string Image(const char* src, bool scrambled) {
  std::string error;
  std::vector<uint8_t> img = ZvoAssembleOrError(Expander::Expand(src), &error, scrambled);
  EXPECT_FALSE(img.empty()) << error;
  return std::string(img.begin(), img.end());
}

const char* kSources[] = {
    ".entry main\n.lines 3\nfunc main\n  line 1\n  push 2\n  WAITPASSES\n  line 2\n  callv f 0\n  ret\nfunc f\n  ret\n",
    ".entry main\nfunc main\nloop:\n  push 1\n  WAITPASSES\n  callv f 0\n  jmp loop\nfunc f\n  push \"s\"\n  set @s:str\n  ret\n",
    "func f\n  push \"fz\"\n  syscallv object_call 1\n  ret\n",
    ".entry e\nfunc e\n  push 1\n  push \"fz\"\n  syscallv object_jump 2\n  ret\n",
    ".entry e\nfunc e\n  push.hash e\n  push \"fz\"\n  syscallv function_call 2\n  ret\n",
};

class ObjectLoaderFuzzReplay : public VmTest {};

TEST_F(ObjectLoaderFuzzReplay, SeedsAndTheirMutationsLoadAndReloadSafely) {
  std::string dir = TestMakeTempDir("fzobj");
  uint32_t state = 4321;
  std::vector<std::string> images;
  for (const char* src : kSources) {
    images.push_back(Image(src, false));
    images.push_back(Image(src, true));
  }
  for (size_t a = 0; a < images.size(); a++) {
    const std::string& first = images[a];
    // The step of 3 is odd and the count of ten is even, so a plain image is paired with a
    // scrambled one of another source: 0 with 3, 9 with 2.
    const std::string& second = images[(a + 3) % images.size()];
    std::string input = fuzz_object::MakeInput(first, second);
    auto run = [&](const std::string& in) {
      fuzz_object::RunOne(dir, reinterpret_cast<const uint8_t*>(in.data()), in.size());
    };
    run(input);
    // The first prefix is the empty input.
    for (size_t n = 0; n < input.size(); n += 11) run(input.substr(0, n));
    for (int k = 0; k < 25; k++) {
      std::string m = input;
      state = state * 1103515245u + 12345u;
      // The first two bytes are never flipped; the modulo needs an input longer than two bytes.
      size_t at = 2 + (state >> 8) % (m.size() - 2);
      m[at] = static_cast<char>(m[at] ^ (1u << ((state >> 4) % 8)));
      run(m);
    }
  }
  VmCommandsReset();
}

}  // namespace
