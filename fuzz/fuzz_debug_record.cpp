// libFuzzer target: the debugger link's record reader and the decoders of its data blocks.
#include "harness_debug_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzDebugRecordOne(data, size);
  return 0;
}
