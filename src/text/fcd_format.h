// The glyph cache file (.fcd): a fixed header of per-key widths and offsets, then the glyph
// area. All integers are little-endian. A glyph image is one byte a pixel (0 ink, 255 paper),
// rows top to bottom, each row as wide as the glyph, as many rows as the font's size.
#pragma once
#include <cstdint>

constexpr uint32_t kFcdFaceBytes = 260;          // face name, NUL-terminated CP932
constexpr uint32_t kFcdWidth4Offset = 260;       // int32: glyph width x 4
constexpr uint32_t kFcdSize4Offset = 264;        // int32: font size x 4
constexpr uint32_t kFcdWidthTableOffset = 268;   // uint8 per key: glyph width (0 = none)
constexpr uint32_t kFcdKeyCount = 65536;
constexpr uint32_t kFcdOffsetTableOffset = kFcdWidthTableOffset + kFcdKeyCount;        // 65,804
constexpr uint32_t kFcdCapacityOffset = kFcdOffsetTableOffset + 4 * kFcdKeyCount;      // 327,948
constexpr uint32_t kFcdUsedOffset = kFcdCapacityOffset + 4;                            // 327,952
constexpr uint32_t kFcdSpareOffset = kFcdUsedOffset + 4;                               // 327,956
constexpr uint32_t kFcdHeaderBytes = kFcdSpareOffset + 4;                              // 327,960
static_assert(kFcdHeaderBytes == 327960);

// The first bytes of the glyph area are never used, so that offset 0 means "no glyph".
constexpr uint32_t kFcdFirstOffset = 4;
// The glyph buffer grows in steps of this many bytes.
constexpr uint32_t kFcdGrowStep = 0x80000;
// Widths are stored in one byte.
constexpr int32_t kFcdMaxGlyphWidth = 255;
// Largest glyph area a reader accepts (a larger file is damaged).
constexpr uint32_t kFcdMaxUsed = 0x10000000;

// File names under the save folder: face, width x 4, size x 4.
constexpr const char* kFcdNameFormat = "savedata\\fc_%s_%03dx%03d.fcd";
constexpr const char* kFcdSmartNameFormat = "savedata\\fca_%s_%03dx%03d.fcd";
