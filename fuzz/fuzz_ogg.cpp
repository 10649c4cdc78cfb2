// libFuzzer target: the Ogg Vorbis decoder over arbitrary bytes, once through and looping
// (see harness_sound.h).
#include "harness_sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz_sound::Ogg(data, size); }
