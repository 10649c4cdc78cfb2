// Replays the sound fuzz targets over a small generated seed corpus: valid PCM, MS ADPCM and
// Ogg files, every truncation of their headers and a spread of byte changes. The seeds are
// also written to <build>/fuzz-seeds/<target>/ as the starting corpus of the fuzz runs.
#include <gtest/gtest.h>

#include "../../fuzz/harness_sound.h"
#include "demosounds.h"
#include "platform/fs.h"
#include "support/fuzz_mutations.h"

namespace ds = demosounds;

namespace {

void Replay(const char* target, const std::vector<std::string>& goods, size_t header,
            int (*run)(const uint8_t*, size_t)) {
  TestReplayMutations(FsJoin(FsJoin(ZOLVAK_BINARY_DIR, "fuzz-seeds"), target), goods, header,
                      {.seed = 4321, .patched_past = 0, .values = {0x00, 0xFF, 0x80}, .random_copies = 48}, run);
}

TEST(SoundFuzzReplay, Wav) {
  std::vector<int16_t> mono = ds::Tone(440, 9000, 22050, 1, 3000);
  std::vector<int16_t> stereo = ds::Tone(440, 9000, 22050, 2, 3000);
  Replay("fuzz_wav",
         {ds::WavPcm(mono, 22050, 1), ds::WavPcm(stereo, 44100, 2, 8), ds::WavAdpcm(mono, 22050, 1, 256),
          ds::WavAdpcm(stereo, 22050, 2, 512)},
         96, fuzz_sound::Wav);
}

TEST(SoundFuzzReplay, Ogg) {
  Replay("fuzz_ogg",
         {ds::Ogg(ds::Tone(440, 9000, 22050, 1, 4000), 22050, 1), ds::Ogg(ds::Tone(440, 9000, 44100, 2, 4000), 44100, 2),
          ds::Ogg({}, 22050, 1)},
         64, fuzz_sound::Ogg);
}

}  // namespace
