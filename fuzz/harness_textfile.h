// Body of the fuzz target for the script text-file reader, shared with the test that replays
// its seed corpus. The first byte chooses the order of field, string and line reads; the rest
// is the file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/textfile.h"

inline void FuzzTextFileOne(const uint8_t* data, size_t size) {
  if (size == 0) return;
  uint8_t ops = data[0];
  // fmemopen of zero bytes fails; keep one byte of room and read only the given bytes.
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  FILE* f = bytes.empty() ? nullptr : fmemopen(bytes.data(), bytes.size(), "r");
  uint32_t h = TextFileOpenHandle(f);
  TTextFile* tf = TextFileGet(h);
  // Enough reads to reach the end of the file for any order of reads.
  size_t budget = 2 * size + 8;
  for (size_t k = 0; k < budget; k++) {
    std::string got;
    switch ((ops >> ((k % 4) * 2)) & 3) {
      case 0: got = std::to_string(TextFileReadInt(tf)); break;
      case 1: got = TextFileReadStr(tf); break;
      default: got = TextFileReadLine(tf); break;
    }
    if (got.size() > kTextLineMax) __builtin_trap();  // a field never exceeds one line
    if (std::strlen(tf->pending) > kTextLineMax) __builtin_trap();
  }
  TextFileClose(h);
}
