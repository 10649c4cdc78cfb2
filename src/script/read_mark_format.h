// Layout of the read-mark file "savedata\zolvak_readmark.zss": no header and no count, only
// entries until the end of the file. Each entry is a fixed 148-byte head and the bitmap:
//   0    128  object name (upper case, ".zvo"), NUL-terminated
//   128  4    bitmap size b in bytes (little-endian)
//   132  4    line count of the object when the record was made
//   136  12   three words that held in-memory links; written as zeros, ignored when read
//   148  b    the bitmap: bit n (byte n / 8, bit n mod 8, least significant first) = line n seen
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr const char* kReadMarkFileName = "savedata\\zolvak_readmark.zss";  // below the save root
inline constexpr size_t kReadMarkNameSize = 128;
inline constexpr size_t kReadMarkOffBitmapSize = 128;
inline constexpr size_t kReadMarkOffLineCount = 132;
inline constexpr size_t kReadMarkOffLinks = 136;
inline constexpr size_t kReadMarkLinksSize = 12;
inline constexpr size_t kReadMarkHeadSize = 148;
// Bitmap bytes of a new record: one bit per line and 16 spare bytes.
inline constexpr uint32_t ReadMarkBitmapBytes(uint32_t lines) { return (lines + 7) / 8 + 16; }
