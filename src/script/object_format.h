// Layout of a compiled script object (".zvo"), little-endian: 16-byte magic, entry offset,
// line count, function count n, n records {name hash, code offset}, code size, code.
#pragma once
#include <cstdint>

constexpr char kObjMagicPlain[16] = "ZolvakObjV1.000";
constexpr char kObjMagicScrambled[16] = "ZolvakObjX1.000";
constexpr uint32_t kObjMagicSize = 16;
constexpr uint32_t kObjOffsetEntry = 16;
constexpr uint32_t kObjOffsetLines = 20;
constexpr uint32_t kObjOffsetFunctionCount = 24;
constexpr uint32_t kObjOffsetFunctions = 28;
constexpr uint32_t kObjFunctionRecordSize = 8;
constexpr uint32_t kObjNoEntry = 0xFFFFFFFFu;
constexpr uint32_t kObjNameMax = 127;
