// demosounds OUTDIR: writes the demo game's sounds into OUTDIR:
//   bgm_demo.ogg    a looping tune of four short notes (Ogg Vorbis, 0.4 s)
//   se_chime.wav    a short chime (MS ADPCM, 0.3 s)
//   voice_demo.wav  a spoken-line stand-in: a rising tone (16-bit mono PCM, 0.4 s)
#include <cstdio>
#include <string>

#include "demosounds.h"

using namespace demosounds;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: demosounds OUTDIR\n");
    return 2;
  }
  std::string dir = argv[1];
  const uint32_t rate = 22050;
  // The tune: four notes of 0.1 s each, stereo.
  std::vector<int16_t> tune;
  for (double hz : {392.0, 440.0, 494.0, 440.0}) {
    std::vector<int16_t> note = Tone(hz, 6000, rate, 2, rate / 10);
    Soften(&note, 2, 400);
    tune.insert(tune.end(), note.begin(), note.end());
  }
  std::vector<int16_t> chime = Tone(1320, 9000, rate, 1, rate * 3 / 10);
  Soften(&chime, 1, 2000);
  std::vector<int16_t> voice;
  for (int k = 0; k < 4; k++) {
    std::vector<int16_t> part = Tone(180.0 + 20 * k, 7000, rate, 1, rate / 10);
    Soften(&part, 1, 300);
    voice.insert(voice.end(), part.begin(), part.end());
  }
  bool ok = WriteFile(dir + "/bgm_demo.ogg", Ogg(tune, rate, 2, 0.2f)) &&
            WriteFile(dir + "/se_chime.wav", WavAdpcm(chime, rate, 1, 512)) &&
            WriteFile(dir + "/voice_demo.wav", WavPcm(voice, rate, 1));
  if (!ok) {
    std::fprintf(stderr, "demosounds: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
