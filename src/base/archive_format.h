// Layout of the ".arc" data archive: a 28-byte header (16-byte magic, entry count, two words the
// reader skips), then the index in one of three versions, then the member data at the offsets
// the index gives. All integers are unsigned little-endian. Read by src/base/archive.cpp and
// written by tools/arcpack.
#pragma once
#include <cstddef>
#include <cstdint>

namespace arcfmt {

inline constexpr size_t kMagicSize = 16;  // 15 characters and a NUL, compared over all 16 bytes
inline constexpr char kMagicV1[kMagicSize] = "ZolvakArcV1.000";
inline constexpr char kMagicV2[kMagicSize] = "ZolvakArcV2.000";
inline constexpr char kMagicV3[kMagicSize] = "ZolvakArcV3.000";

inline constexpr size_t kHeaderSize = 28;
inline constexpr size_t kCountOffset = 16;  // entry count n
inline constexpr size_t kWord1Offset = 20;  // not used by the reader
inline constexpr size_t kWord2Offset = 24;  // not used by the reader
inline constexpr size_t kIndexOffset = 28;

// Version 1: n + 1 pairs {CRC-32 of the name, offset}; sizes are the differences of
// consecutive offsets and the closing pair's offset is the end of the data.
inline constexpr size_t kV1PairSize = 8;
// Version 2: n entries {CRC-32 of the name, offset, size}.
inline constexpr size_t kV2EntrySize = 12;
// Version 3: n entries {64-bit table CRC of the name, offset, size}.
inline constexpr size_t kV3EntrySize = 16;

}  // namespace arcfmt
