// Layout of the engine's own picture files: RCT (24-bit, plain or scrambled, whole or
// difference picture naming a base picture) and RC8 (8-bit with a palette). Both pack pixels
// as literal runs and back-references into a small window of already decoded pixels.
#pragma once
#include <cstdint>

// Magics: the two characters "九甲" in CP932 (8B E3 8D 62), then four ASCII bytes.
inline constexpr char kRctMagicTC00[] = "\x8B\xE3\x8D\x62TC00";  // plain
inline constexpr char kRctMagicTC01[] = "\x8B\xE3\x8D\x62TC01";  // plain difference picture
inline constexpr char kRctMagicTS00[] = "\x8B\xE3\x8D\x62TS00";  // scrambled
inline constexpr char kRctMagicTS01[] = "\x8B\xE3\x8D\x62TS01";  // scrambled difference picture
inline constexpr char kRc8Magic[] = "\x8B\xE3\x8D\x62" "8_00";
constexpr int kRctMagicSize = 8;

constexpr int kRctHeaderSize = 20;      // magic, width, height, packed size
constexpr int kRctWidthOffset = 8;
constexpr int kRctHeightOffset = 12;
constexpr int kRctPackedSizeOffset = 16;
constexpr int kRctNameLengthOffset = 20;  // uint16, difference kinds only
constexpr int kRctMaxNameLength = 264;    // includes the terminating zero
constexpr int kRc8PaletteOffset = 20;     // 256 x (B, G, R)
constexpr int kRc8HeaderSize = 788;
// Unscrambled packed data of the scrambled kinds end in these two bytes.
constexpr uint8_t kRctScrambleTrailer0 = 'T';
constexpr uint8_t kRctScrambleTrailer1 = 'S';

// Codes. RCT: m < 0x80 literal of m + 1 pixels (0x7F: uint16 n, n + 128 pixels); m >= 0x80
// copy of (m & 3) + 1 pixels (3: uint16 n, n + 4) from offset kRctOffsets[(m >> 2) & 31].
// RC8: d < 0x80 literal of d + 1 bytes (0x7F: uint16 n, n + 128); d >= 0x80 copy of
// (d & 7) + 3 bytes (7: uint16 n, n + 10) from offset kRc8Offsets[(d >> 3) & 15].
constexpr uint8_t kPackCopyFlag = 0x80;
constexpr uint8_t kPackLongLiteral = 0x7F;
constexpr int kRctLongLiteralBase = 128;
constexpr int kRctLongCopyBase = 4;
constexpr int kRc8LongCopyBase = 10;
constexpr int kRc8ShortCopyBase = 3;
// Most pixels (RCT) or bytes (RC8) one three-byte long copy can produce.
constexpr int kRctMaxCopyPixels = 65535 + kRctLongCopyBase;
constexpr int kRc8MaxCopyBytes = 65535 + kRc8LongCopyBase;

struct TPackOffset {
  int8_t dx, dy;
};

inline constexpr TPackOffset kRctOffsets[32] = {
    {-1, 0},  {-2, 0},  {-3, 0},  {-4, 0},  {-5, 0},  {-6, 0},                       // 0-5
    {3, -1},  {2, -1},  {1, -1},  {0, -1},  {-1, -1}, {-2, -1}, {-3, -1},            // 6-12
    {3, -2},  {2, -2},  {1, -2},  {0, -2},  {-1, -2}, {-2, -2}, {-3, -2},            // 13-19
    {3, -3},  {2, -3},  {1, -3},  {0, -3},  {-1, -3}, {-2, -3}, {-3, -3},            // 20-26
    {2, -4},  {1, -4},  {0, -4},  {-1, -4}, {-2, -4}};                               // 27-31

inline constexpr TPackOffset kRc8Offsets[16] = {
    {-1, 0},  {-2, 0},  {-3, 0},  {-4, 0},  {3, -1},  {2, -1},  {1, -1},  {0, -1},
    {-1, -1}, {-2, -1}, {-3, -1}, {2, -2},  {1, -2},  {0, -2},  {-1, -2}, {-2, -2}};
