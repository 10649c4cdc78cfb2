// Bodies of the glyph cache and console fuzz targets, shared with the tests that replay their
// seeds. The cache target reads the input as a .fcd file (with the sizes its header names)
// and checks that an image that reads is written back byte for byte. The console target runs
// the input as control strings and message text on a fresh thread, with the script hooks
// taking their arguments off the stack.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "graphics/page.h"
#include "script/error.h"
#include "script/thread.h"
#include "script/vm_state.h"
#include "text/console.h"
#include "text/font_cache.h"
#include "text/history.h"
#include "text/message.h"
#include "text/text_commands.h"
#include "text/text_hooks.h"

// A whole .fcd file from a compact input (so that short inputs reach the glyph tables):
// width x 4, size x 4 and used (4 bytes each), an entry count n (1 byte), n entries of key (2
// bytes), width (1 byte) and offset (4 bytes), then the glyph area.
inline std::string FuzzFcdExpand(const uint8_t* data, size_t size) {
  std::string file(kFcdHeaderBytes, '\0');
  memcpy(file.data(), "FUZZ", 4);
  if (size < 13) return file.substr(0, size);
  memcpy(file.data() + kFcdWidth4Offset, data, 4);
  memcpy(file.data() + kFcdSize4Offset, data + 4, 4);
  memcpy(file.data() + kFcdUsedOffset, data + 8, 4);
  size_t n = data[12], at = 13;
  for (size_t e = 0; e < n && at + 7 <= size; e++, at += 7) {
    uint32_t key = uint32_t(data[at]) | uint32_t(data[at + 1]) << 8;
    file[kFcdWidthTableOffset + key] = char(data[at + 2]);
    memcpy(file.data() + kFcdOffsetTableOffset + 4 * key, data + at + 3, 4);
  }
  if (at < size) file.append(reinterpret_cast<const char*>(data + at), size - at);
  return file;
}

inline void FuzzFcdParse(const uint8_t* data, size_t size) {
  auto cache = std::make_unique<TFontCache>();
  int32_t width4 = 0, size4 = 0;
  if (size >= kFcdHeaderBytes) {
    memcpy(&width4, data + kFcdWidth4Offset, 4);
    memcpy(&size4, data + kFcdSize4Offset, 4);
  }
  if (!FontCacheParse(data, size, size4, width4, cache.get())) return;
  memcpy(cache->face, data, kFcdFaceBytes);
  std::string image = FontCacheImage(*cache);
  // Everything up to the capacity field and the glyph area come back as they were read.
  if (memcmp(image.data(), data, kFcdCapacityOffset) != 0) __builtin_trap();
  if (memcmp(image.data() + kFcdUsedOffset, data + kFcdUsedOffset, 4) != 0) __builtin_trap();
  if (memcmp(image.data() + kFcdHeaderBytes, data + kFcdHeaderBytes, image.size() - kFcdHeaderBytes) != 0)
    __builtin_trap();
  // Every glyph that the tables name lies inside the glyph area.
  for (uint32_t k = 0; k < kFcdKeyCount; k++) {
    if (cache->widths[k] == 0 || cache->offsets[k] == 0) continue;
    if (uint64_t(cache->offsets[k]) + uint64_t(cache->widths[k]) * uint64_t(size4 / 4) > cache->used)
      __builtin_trap();
  }
}

inline void FuzzFcdOne(const uint8_t* data, size_t size) {
  FuzzFcdParse(data, size);
  std::string file = FuzzFcdExpand(data, size);
  FuzzFcdParse(reinterpret_cast<const uint8_t*>(file.data()), file.size());
}

inline void FuzzTextEventPop(uint32_t, int n) {
  for (int i = 0; i < n; i++) VmPop();
}

// Runs the input: bytes up to each 0 are one control string (from text when the first byte of
// the input is odd); a string starting with 'M' is message text instead, output until done.
inline void FuzzConsoleOne(const uint8_t* data, size_t size) {
  RunModeForce(1);  // reports (an overflowing console) are counted, never shown as boxes
  TextStateResetAll();
  TextHooksReset();
  TextHooks().event_call = FuzzTextEventPop;
  VmStateResetAll();
  ThreadSwitch(ThreadCreate(0));
  TPage* page = PageCreate24(64, 48);
  console_set(PageHandle(page), 0, 0, 64, 48);
  Console().rec.size = 8;
  Console().rec.width = 4;
  const int from_text = size > 0 ? data[0] & 1 : 0;
  size_t i = size > 0 ? 1 : 0;
  while (i < size) {
    const void* z = memchr(data + i, 0, size - i);
    size_t end = z ? size_t(static_cast<const uint8_t*>(z) - data) : size;
    const char* s = reinterpret_cast<const char*>(data + i);
    if (end > i && s[0] == 'M') {
      MessageTextAppend(s + 1, int(end - i - 1));
      for (int runs = 0; runs < 64 && MessageOutput() != 0; runs++) {
      }
    } else {
      ConsoleControl(s, end - i, from_text);
    }
    i = end + 1;
  }
  // The history stays walkable whatever was recorded.
  for (int32_t p = HistoryPrevPage(-2), n = 0; p >= 0 && n < 100; n++) {
    int32_t q = HistoryPrevPage(p);
    if (q == p) break;
    p = q;
  }
  HistoryNextPage(-1);
  TextStateResetAll();
  TextHooksReset();
  PageFree(page, 1);
  VmStateResetAll();
}
