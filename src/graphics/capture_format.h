// Layout of the screen-capture file: an uncompressed 24-bit Windows bitmap with rows stored
// bottom-up, each padded to a multiple of 4 bytes, and two zero bytes after the pixels. All
// integers little-endian.
#pragma once
#include <cstdint>

constexpr char kCaptureMagic[2] = {'B', 'M'};
constexpr uint32_t kCaptureFileHeaderSize = 14;
constexpr uint32_t kCaptureInfoHeaderSize = 40;
constexpr uint32_t kCapturePixelOffset = kCaptureFileHeaderSize + kCaptureInfoHeaderSize;  // 54
constexpr uint16_t kCapturePlanes = 1;
constexpr uint16_t kCaptureBitCount = 24;
constexpr uint32_t kCaptureCompressionNone = 0;
constexpr uint32_t kCaptureTrailerSize = 2;  // two zero bytes after the rows

// Bytes of one stored row: 3 x width raised to a multiple of 4.
constexpr uint64_t CaptureRowSize(uint32_t width) { return (uint64_t(width) * 3 + 3) & ~uint64_t(3); }
// Size of the whole file.
constexpr uint64_t CaptureFileSize(uint32_t width, uint32_t height) {
  return kCapturePixelOffset + uint64_t(height) * CaptureRowSize(width) + kCaptureTrailerSize;
}
