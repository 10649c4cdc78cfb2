// libFuzzer target: the mahjong calls, computer players and seeding over any bridged state.
#include "harness_mahjong.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  PlatformInit(PlatformBackend::Headless);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzMahjongOne(data, size);
  return 0;
}
