// libFuzzer target: the WAV chunk walk, MS ADPCM decoding and the voice speed-up over
// arbitrary bytes (see harness_sound.h).
#include "harness_sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz_sound::Wav(data, size); }
