// libFuzzer target: the web-address check and encoding handed to the browser.
#include "harness_url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzUrlOne(data, size);
  return 0;
}
