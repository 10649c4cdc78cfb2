// Layout of a save file ("savedata\zolvak_*.sav"), little-endian, signed 32-bit integers:
// the 41,952-byte save image (header, sound block, message-state word, message history), the
// thumbnail (w x h x 3 bytes B, G, R, rows top-down, unpadded; only when w is not 0), d + 1
// frame records of 168 bytes (outermost first), g + t + s value records of 16 bytes (globals,
// thread variables, stack values; the system file's record form) and the pool of p bytes.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr char kSaveMagic[16] = "ZolvakSavV1.103";

// Save image.
constexpr size_t kSaveOffMagic = 0;
constexpr size_t kSaveOffTitle = 16;
constexpr size_t kSaveTitleSize = 128;  // NUL-terminated, at most 127 bytes of text
constexpr size_t kSaveOffDepth = 144;   // number of frames - 1
constexpr size_t kSaveOffThumbW = 148;  // 0: no thumbnail
constexpr size_t kSaveOffThumbH = 152;
constexpr size_t kSaveOffGlobals = 156;
constexpr size_t kSaveOffThreadVars = 160;
constexpr size_t kSaveOffStack = 164;
constexpr size_t kSaveOffPool = 168;
constexpr size_t kSaveOffSound = 172;
constexpr size_t kSaveSoundSize = 1688;
constexpr size_t kSaveOffReserved = 1860;  // 88 bytes, zero
constexpr size_t kSaveReservedSize = 88;
constexpr size_t kSaveOffMessageFlag = 1948;
constexpr size_t kSaveOffHistory = 1952;
constexpr size_t kSaveHistorySize = 40000;
constexpr size_t kSaveImageSize = 41952;
static_assert(kSaveOffHistory + kSaveHistorySize == kSaveImageSize);
static_assert(kSaveOffSound + kSaveSoundSize == kSaveOffReserved);

// Frame record (TSaveFrame). Code words are offsets from the named object's code start; the
// resume points, skip point and return override are 0 for none.
constexpr size_t kSaveFrameSize = 168;
constexpr size_t kSaveFrameName = 0;  // object name as loaded (upper case, ".zvo"), NUL-terminated
constexpr size_t kSaveFrameNameSize = 128;
constexpr size_t kSaveFrameCode = 128;
constexpr size_t kSaveFrameLocalBase = 132;
constexpr size_t kSaveFrameSp = 136;
constexpr size_t kSaveFrameDiscard = 140;
constexpr size_t kSaveFrameLine = 144;
constexpr size_t kSaveFrameResume = 148;  // three words: buttons 130, 131, 136
constexpr size_t kSaveFrameSkip = 160;
constexpr size_t kSaveFrameEnd = 164;  // return override (end handler)

constexpr int32_t kSaveMaxFrames = 256;
// Thumbnails larger than this (bytes of 24-bit pixels) are not made or read.
constexpr int64_t kSaveThumbMaxBytes = int64_t{1} << 28;

// Slot numbers.
constexpr int32_t kSaveSlotLast = 10001;  // also every negative slot
constexpr int32_t kSaveSlotNumberedMax = 9999;
constexpr int32_t kSaveQuickBase = 10011;  // quick k = (QuickNum - slot + 10011) mod 8
constexpr int32_t kSaveQuickCount = 8;
constexpr const char* kSaveFolder = "savedata";
constexpr const char* kSaveLastName = "savedata\\zolvak_last.sav";
