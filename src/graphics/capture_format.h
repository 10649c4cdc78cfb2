// Layout of the screen-capture file: an uncompressed 24-bit Windows bitmap (the fields of
// graphics/bmp_format.h) with rows stored bottom-up, each padded to a multiple of 4 bytes as a
// 24-bit page row is, and two zero bytes after the pixels. All integers little-endian.
#pragma once
#include <cstdint>

#include "graphics/bmp_format.h"

constexpr int kCaptureFileSizeField = 2;
constexpr int kCaptureInfoPlanes = 12;  // inside the info header
constexpr uint16_t kCapturePlanes = 1;
constexpr uint16_t kCaptureBitCount = 24;
constexpr uint32_t kCapturePixelOffset = kBmpFileHeaderSize + kBmpInfoSize;  // 54
constexpr uint32_t kCaptureTrailerSize = 2;  // two zero bytes after the rows
