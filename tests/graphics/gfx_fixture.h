// Shared fixture of the graphics tests: a clean graphics state, a temporary picture folder as
// the picture source, a record of reported errors, and writers of small generated pictures
// (PNG through libpng, JPEG through libjpeg, BMP and RCT/RC8 by hand or the packer).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/page.h"

struct TRgbImage {
  int32_t w = 0, h = 0;
  std::vector<uint8_t> bgr;  // dense rows, B, G, R
  uint8_t* at(int32_t x, int32_t y) { return &bgr[(size_t(y) * w + x) * 3]; }
};

// A deterministic picture with gradients and a few flat patches (packs well and badly).
TRgbImage TestPattern(int32_t w, int32_t h, uint32_t seed = 1);

struct TPngSpec {
  int colour_type = 2;  // PNG_COLOR_TYPE_*
  int bit_depth = 8;
  bool interlace = false;
  int32_t w = 4, h = 4;
  std::vector<uint8_t> samples;   // rows as libpng takes them (packed per colour type, RGB order)
  std::vector<uint8_t> palette;   // RGB triples
  std::vector<uint8_t> trns;      // palette alphas
  int trns_grey = -1;             // key grey (type 0)
  int trns_r = -1, trns_g = 0, trns_b = 0;  // key colour (type 2)
};
std::string EncodePng(const TPngSpec& spec);
// libjpeg encode of B, G, R pixels (quality 90) and the library's own decode back to B, G, R.
std::string EncodeJpeg(const TRgbImage& img, bool progressive = false, bool grey = false);
// A four-channel JPEG of w x h C, M, Y, K inks: CMYK or YCCK, with or without Adobe's marker
// (whose files store the inks inverted; the caller's inks are written as given).
std::string EncodeCmykJpeg(int32_t w, int32_t h, const std::vector<uint8_t>& inks, bool ycck, bool adobe);
std::vector<uint8_t> DecodeJpegDirect(const std::string& data, int32_t* w, int32_t* h);
// BMP writer: bits 8 (palette of 256 x B, G, R), 24 or 32 (pixels B, G, R, A).
std::string EncodeBmp(int bits, int32_t w, int32_t h, const std::vector<uint8_t>& pixels,
                      bool top_down, const std::vector<uint8_t>& palette_bgr = {});

class GfxTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  void Write(const std::string& name, const std::string& bytes);
  void Write(const std::string& name, const std::vector<uint8_t>& bytes);
  void Remove(const std::string& name);
  // Reports seen since SetUp, as UTF-8.
  const std::vector<std::string>& Reports();
  bool Reported(const std::string& utf8_part);
  void ClearReports();
  // Pixel of a 24-bit page as B, G, R.
  static std::vector<uint8_t> Pixel(const TPage* p, int32_t x, int32_t y);
  static bool SameBgr(const TPage* p, const TRgbImage& img);
  std::string dir_;
};

// Counts the files the picture source opened (by name).
int GfxOpenCount(const std::string& name);
int GfxExistsCount(const std::string& name);
