// Replays the sound fuzz targets over a small generated seed corpus: valid PCM, MS ADPCM and
// Ogg files, every truncation of their headers and a spread of byte changes. The seeds are
// also written to <build>/fuzz-seeds/<target>/ as the starting corpus of the fuzz runs.
#include <gtest/gtest.h>

#include "../../fuzz/harness_sound.h"
#include "demosounds.h"
#include "platform/fs.h"
#include "support/test_support.h"

namespace ds = demosounds;

namespace {

std::vector<std::string> Mutations(const std::string& good, size_t header) {
  std::vector<std::string> out = {good, std::string()};
  for (size_t n = 1; n < good.size() && n <= header + 8; n++) out.push_back(good.substr(0, n));
  out.push_back(good.substr(0, good.size() / 2));
  uint32_t s = 4321;
  for (size_t i = 0; i < header && i < good.size(); i++) {
    for (uint8_t v : {uint8_t(0x00), uint8_t(0xFF), uint8_t(0x80)}) {
      std::string m = good;
      m[i] = char(v);
      out.push_back(m);
    }
  }
  for (int k = 0; k < 48; k++) {
    std::string m = good;
    for (int j = 0; j < 4; j++) {
      s = s * 1103515245u + 12345u;
      m[(s >> 8) % m.size()] = char(s >> 24);
    }
    out.push_back(m);
  }
  return out;
}

void Replay(const char* target, const std::vector<std::string>& goods, size_t header,
            int (*run)(const uint8_t*, size_t)) {
  std::string dir = FsJoin(FsJoin(ZOLVAK_BINARY_DIR, "fuzz-seeds"), target);
  FsMakeDirs(dir);
  int n = 0;
  for (const std::string& g : goods) {
    for (const std::string& m : Mutations(g, header)) {
      if (n < 40) TestWriteFile(FsJoin(dir, "seed" + std::to_string(n)), m);
      n++;
      run(reinterpret_cast<const uint8_t*>(m.data()), m.size());
    }
  }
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
