// Body of the read-mark file fuzz target, shared with the test that replays its seeds: reads
// the bytes as a read-mark file, attaches every record to an object of its name, sets bits
// through the bounds check, and checks that writing and reading back keeps every byte.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "script/read_marks.h"

inline void FuzzReadMarkOne(const uint8_t* data, size_t size) {
  ReadMarkResetAll();
  ReadMarkParse(data, size);
  std::string first = ReadMarkSerialize();
  // Written and read back twice: the order is reversed twice, the bytes are the same.
  ReadMarkResetAll();
  ReadMarkParse(reinterpret_cast<const uint8_t*>(first.data()), first.size());
  std::string second = ReadMarkSerialize();
  ReadMarkResetAll();
  ReadMarkParse(reinterpret_cast<const uint8_t*>(second.data()), second.size());
  if (ReadMarkSerialize() != first) __builtin_trap();
  // Objects of these names load: with the stored line count, and with one more line.
  std::vector<std::string> names;
  std::vector<uint32_t> lines;
  for (TReadMark* r = ReadMarkHead(); r; r = r->next) {
    names.emplace_back(r->name, strnlen(r->name, sizeof r->name));
    lines.push_back(r->line_count);
  }
  for (size_t k = 0; k < names.size(); k++) {
    int32_t count = static_cast<int32_t>(lines[k] & 0x3FFF) + static_cast<int32_t>(k % 2);
    TReadMark* r = ReadMarkAttach(names[k].c_str(), count);
    if (count <= 0) {
      if (r) __builtin_trap();
      continue;
    }
    if (!r || r->line_count != static_cast<uint32_t>(count)) __builtin_trap();
    for (int32_t line = -2; line < count + 8; line++) ReadMarkTestAndSet(r, line);
  }
  ReadMarkResetAll();
}
