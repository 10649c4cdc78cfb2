// libFuzzer target: the registry store's values file.
#include "harness_regstore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzRegStoreOne(data, size);
  return 0;
}
