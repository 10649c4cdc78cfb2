// Body of the system file fuzz target, shared with the test that replays its seeds. The input
// is the file without its seen table: 16 magic bytes, count and pool size, then records and
// pool (the 40,000-byte table would only slow the search down); the raw input is read as a
// whole file too. What a file gives (all of it, or what reads of a damaged one) is written,
// read and written again: both images match.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "script/sysfile.h"
#include "script/variables.h"
#include "script/vm_state.h"

inline void FuzzSysFileFresh() {
  if (g_vm.eternal_exists) VarTableFree(&g_vm.eternal);
  g_vm.eternal_exists = false;
  SysFileStateReset();
}

inline void FuzzSysFileOne(const uint8_t* data, size_t size) {
  FuzzSysFileFresh();
  SysFileParse(data, size);
  FuzzSysFileFresh();
  std::string file;
  size_t head = size < 24 ? size : 24;
  file.assign(reinterpret_cast<const char*>(data), head);
  file.resize(kSysHeaderSize, '\0');
  if (size > head) file.append(reinterpret_cast<const char*>(data) + head, size - head);
  // A damaged file keeps what reads: that is written as a good file all the same.
  SysFileParse(reinterpret_cast<const uint8_t*>(file.data()), file.size());
  if (g_vm.eternal_exists) {
    std::string first, second;
    if (!SysFileImage(&first)) __builtin_trap();
    FuzzSysFileFresh();
    if (!SysFileParse(reinterpret_cast<const uint8_t*>(first.data()), first.size()))
      __builtin_trap();
    if (!SysFileImage(&second)) __builtin_trap();
    // Written once, the image is canonical: reading and writing it again changes nothing.
    if (second != first) __builtin_trap();
  }
  FuzzSysFileFresh();
}
