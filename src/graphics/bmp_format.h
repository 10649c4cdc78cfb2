// Layout of the Windows bitmap file as the BMP reader uses it. All integers little-endian.
#pragma once
#include <cstdint>

constexpr int kBmpFileHeaderSize = 14;  // "BM", file size, reserved, pixel offset
constexpr int kBmpPixelOffsetField = 10;
constexpr int kBmpCoreHeaderSize = 12;  // width, height as uint16 at 4 and 6, bit count at 10
constexpr int kBmpCoreWidth = 4, kBmpCoreHeight = 6, kBmpCoreBitCount = 10;
constexpr int kBmpInfoMinSize = 16;  // shortest info header that holds the bit count
constexpr int kBmpInfoWidth = 4, kBmpInfoHeight = 8, kBmpInfoBitCount = 14;
constexpr int kBmpInfoCompression = 16;   // present from 20 bytes on
constexpr int kBmpInfoColoursUsed = 32;   // present from 36 bytes on
constexpr int kBmpInfoSize = 40;
constexpr int kBmpInfoMasks = 40;          // R, G, B masks (inside headers of 52+ bytes)
constexpr int kBmpInfoAlphaMask = 52;      // inside headers of 56+ bytes
constexpr uint32_t kBmpCompressionNone = 0;
constexpr uint32_t kBmpCompressionBitfields = 3;
constexpr uint32_t kBmpMaskRed = 0x00FF0000, kBmpMaskGreen = 0x0000FF00, kBmpMaskBlue = 0x000000FF;
constexpr uint32_t kBmpMaskAlpha = 0xFF000000;
// Largest file the reader takes into memory.
constexpr long kBmpMaxFileSize = 512L * 1024 * 1024;
