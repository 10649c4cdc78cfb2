// Packer of the engine's RCT (24-bit) and RC8 (8-bit) pictures: greedy literal runs and
// back-references over the same offset window the engine's decoder uses. Used by the tests to
// make fixtures and by the rctpack tool.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Packed data of width x height pixels: B, G, R bytes (RCT) or palette indices (RC8), rows
// dense and top to bottom.
std::vector<uint8_t> RctPackPixels(const uint8_t* bgr, int32_t width, int32_t height);
std::vector<uint8_t> Rc8PackPixels(const uint8_t* index, int32_t width, int32_t height);

struct TRctWriteOptions {
  std::string base_name;  // non-empty: a difference picture naming this file (with extension)
  bool scramble = false;  // scrambled with the current picture key table (KeyTableBuild)
};

// Whole files.
std::vector<uint8_t> RctWriteFile(const uint8_t* bgr, int32_t width, int32_t height,
                                  const TRctWriteOptions& options = {});
std::vector<uint8_t> RctWriteFileFromPacked(const std::vector<uint8_t>& packed, int32_t width,
                                            int32_t height, const TRctWriteOptions& options = {});
// palette: 256 entries of B, G, R.
std::vector<uint8_t> Rc8WriteFile(const uint8_t* index, int32_t width, int32_t height,
                                  const uint8_t palette_bgr[768]);
std::vector<uint8_t> Rc8WriteFileFromPacked(const std::vector<uint8_t>& packed, int32_t width,
                                            int32_t height, const uint8_t palette_bgr[768]);
