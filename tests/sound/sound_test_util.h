// Helpers of the sound tests: sox as an independent decoder, and a data folder of generated
// sound files served through the data sources.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "support/test_support.h"

inline bool SoxAvailable() { return std::system("sox --version >/dev/null 2>&1") == 0; }

inline int RunSox(const std::string& args) { return std::system(("sox -q " + args + " 2>/dev/null").c_str()); }

// Decodes a file with sox to 16-bit signed little-endian samples.
inline std::vector<int16_t> SoxDecodeRaw(const std::string& path) {
  std::string raw = path + ".raw";
  std::vector<int16_t> out;
  if (RunSox("'" + path + "' -t raw -e signed-integer -b 16 -L '" + raw + "'") != 0) return out;
  std::string bytes;
  if (!FsReadFile(raw, &bytes)) return out;
  out.resize(bytes.size() / 2);
  for (size_t i = 0; i < out.size(); i++)
    out[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
  return out;
}
