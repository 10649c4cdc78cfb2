// Body of the save-file fuzz target, shared with the test that replays its seeds. The input
// is a save file without the fixed 41,780 bytes of sound block, reserved words, message-state
// word and history (172 header bytes, then thumbnail, frames, records and pool), which only
// slow the search down; the raw input is read as a whole file too. Frames may name the object
// "FUZZ.ZVO" (64 bytes of code). A file that passes every check of the loader is put in place
// in a fresh run, and written, read and written again: both images match.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "script/interp.h"
#include "script/object.h"
#include "script/save.h"
#include "script/vm_state.h"

constexpr size_t kFuzzSaveHead = 172;

inline void FuzzSaveObjectEnsure() {
  if (ObjectFind("FUZZ.ZVO")) return;
  std::string image("ZolvakObjV1.000\0", 16);
  const uint32_t words[] = {0xFFFFFFFFu, 0, 0, 64};  // no entry, no lines, no functions, code size
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) image += static_cast<char>(w >> (8 * i));
  image.append(64, '\0');
  ObjectLoadImage("FUZZ.ZVO", reinterpret_cast<const uint8_t*>(image.data()), image.size());
}

// The whole file of an input in the short form.
inline std::string FuzzSaveExpand(const uint8_t* data, size_t size) {
  size_t head = size < kFuzzSaveHead ? size : kFuzzSaveHead;
  std::string file(reinterpret_cast<const char*>(data), head);
  file.resize(kSaveImageSize, '\0');
  if (size > head) file.append(reinterpret_cast<const char*>(data) + head, size - head);
  return file;
}

// The short form of a whole file (seeds).
inline std::string FuzzSaveShorten(const std::string& file) {
  if (file.size() < kSaveImageSize) return file.substr(0, kFuzzSaveHead);
  return file.substr(0, kFuzzSaveHead) + file.substr(kSaveImageSize);
}

inline void FuzzSaveFile(const std::string& file) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(file.data());
  TSaveImage img;
  std::string why;
  if (!SaveImageParse(p, file.size(), &img, &why)) return;
  TSaveThumbnail thumb{img.thumb_w, img.thumb_h, img.thumb};
  std::string first, second;
  if (!SaveImageBytes(img, thumb, &first)) __builtin_trap();
  TSaveImage again;
  if (!SaveImageParse(reinterpret_cast<const uint8_t*>(first.data()), first.size(), &again, &why)) __builtin_trap();
  if (!SaveImageBytes(again, thumb, &second)) __builtin_trap();
  TSaveImage third;
  std::string last;
  if (!SaveImageParse(reinterpret_cast<const uint8_t*>(second.data()), second.size(), &third, &why)) __builtin_trap();
  if (!SaveImageBytes(third, thumb, &last)) __builtin_trap();
  // Once written from what was read, the image is canonical.
  if (last != second) __builtin_trap();
  // Through the loader's checks into a fresh run.
  VmResetRun();
  if (SaveLoadCheckBytes(p, file.size(), &why)) {
    VmResetRun();
    if (SaveFileLoad() != 1) __builtin_trap();
  }
  VmStateResetAll();
  SaveStateReset();
}

inline void FuzzSaveOne(const uint8_t* data, size_t size) {
  FuzzSaveObjectEnsure();
  FuzzSaveFile(std::string(reinterpret_cast<const char*>(data), size));
  FuzzSaveFile(FuzzSaveExpand(data, size));
}
