// Shared body of the debugger-record fuzz target and its seed replay: the bytes go through
// both readers (the runtime's, which takes no data, and the debugger's) in chunks whose sizes
// the first byte picks, and every record's data is decoded as each block kind.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "script/debugger_format.h"

inline void FuzzDebugRecordOne(const uint8_t* data, size_t size) {
  size_t chunk = size ? 1 + data[0] % 64 : 1;
  for (size_t limit : {kDbgMaxDataIn, size_t{64}, kDbgMaxData}) {
    DebugRecordReader reader(limit);
    for (size_t at = 0; at < size; at += chunk) {
      size_t n = size - at < chunk ? size - at : chunk;
      reader.Feed(data + at, n);
      DebugRecord rec;
      int r;
      while ((r = reader.Next(&rec)) == 1) {
        if (rec.data.size() > limit) __builtin_trap();
        DebugBreakBlock stop;
        DebugValueBlock value;
        std::string text;
        if (DebugBreakBlockDecode(rec.data, &stop) && stop.name.size() > kDbgBreakNameMax) __builtin_trap();
        DebugValueBlockDecode(rec.data, &value);
        DebugStringBlockDecode(rec.data, &text);
      }
      if (r < 0) break;
    }
  }
}
