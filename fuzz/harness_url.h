// Body of the fuzz target for the web-address check and encoding (open_url and the about box's
// link hand a game's text to the browser), shared with the test that replays its seeds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/process.h"

inline void FuzzUrlOne(const uint8_t* data, size_t size) {
  std::string url(reinterpret_cast<const char*>(data), size);
  std::string out;
  if (!PlatformUrlEncode(url, &out)) {
    if (!out.empty()) __builtin_trap();  // a refusal hands nothing on
    return;
  }
  if (out.rfind("http://", 0) != 0 && out.rfind("https://", 0) != 0) __builtin_trap();
  for (unsigned char c : out) {
    // Nothing a shell or a desktop helper treats specially, nothing outside printable ASCII.
    if (c <= 0x20 || c >= 0x7F || std::strchr("\"'`$<>|\\{}^", c)) __builtin_trap();
  }
  std::string again;
  if (!PlatformUrlEncode(out, &again) || again != out) __builtin_trap();  // encoding is stable
}
