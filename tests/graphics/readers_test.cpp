/*
 * Encodes small PNG, BMP and JPEG pictures, writes them to files, loads them through the readers
 * and compares the pages pixel by pixel with the values that went into the encoder or with a
 * reference decode. A name with "_" before the extension asks for the transparency page of the
 * same picture, where 255 is clear and 0 is opaque. Decoded pictures are cached in g_gfx, so some
 * tests that rewrite a file under the same name clear the valid flag before reading it again. PNG
 * failures are checked through message boxes, BMP and JPEG failures through the report list.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

#include "gfx_fixture.h"
#include "graphics/graphics_state.h"
#include "graphics/page.h"
#include "graphics/picture_source.h"
#include "graphics/readers.h"
#include "platform/msgbox.h"

namespace {

class ReadersTest : public GfxTest {};

// Reference pixels for a PNG spec: B, G, R and transparency per pixel, by the reader's rules.
void Expected(const TPngSpec& s, int32_t x, int32_t y, uint8_t bgr[3], uint8_t* t) {
  // Samples per pixel, indexed by PNG colour type. The zeros stand at 1 and 5, which PNG does not
  // define.
  const int bpp[] = {1, 0, 3, 1, 2, 0, 4};
  // Samples are packed without row padding: at width 13 and type 6, pixel (2, 1) starts at (13 +
  // 2) * 4 = 60.
  const uint8_t* p = &s.samples[(size_t(y) * s.w + x) * bpp[s.colour_type]];
  *t = 0;
  switch (s.colour_type) {
    case 0:
      bgr[0] = bgr[1] = bgr[2] = p[0];
      if (p[0] == s.trns_grey) *t = 255;
      break;
    case 4:
      // The second sample is opacity while the page holds transparency, so an opacity of 200
      // becomes 55.
      bgr[0] = bgr[1] = bgr[2] = p[0];
      *t = uint8_t(255 - p[1]);
      break;
    case 2:
      bgr[0] = p[2], bgr[1] = p[1], bgr[2] = p[0];
      if (p[0] == s.trns_r && p[1] == s.trns_g && p[2] == s.trns_b) *t = 255;
      break;
    case 6:
      bgr[0] = p[2], bgr[1] = p[1], bgr[2] = p[0];
      *t = uint8_t(255 - p[3]);
      break;
    case 3:
      // Palette entries are R, G, B triples, so blue is the third byte. Indexes past the end of
      // trns are opaque, which is why a short trns list is enough.
      bgr[0] = s.palette[p[0] * 3 + 2], bgr[1] = s.palette[p[0] * 3 + 1], bgr[2] = s.palette[p[0] * 3];
      *t = p[0] < s.trns.size() ? uint8_t(255 - s.trns[p[0]]) : 0;
      break;
  }
}

// Builds a repeatable picture for a colour type. The trns flag has no effect on types 4 and 6,
// which carry alpha in their samples.
TPngSpec MakeSpec(int type, int32_t w, int32_t h, bool interlace, bool trns) {
  TPngSpec s;
  s.colour_type = type;
  s.w = w;
  s.h = h;
  s.interlace = interlace;
  const int bpp[] = {1, 0, 3, 1, 2, 0, 4};
  s.samples.resize(size_t(w) * h * bpp[type]);
  // Neighbouring samples differ, so a shifted row or swapped channel shows up. Sample 8 is 8 * 37
  // + 1 = 297, stored as 41.
  for (size_t i = 0; i < s.samples.size(); i++) s.samples[i] = uint8_t(i * 37 + i / 7);
  if (type == 3) {
    // Keeps the indexes inside the 16-entry palette built below.
    for (auto& v : s.samples) v %= 16;
    for (int i = 0; i < 16; i++) {
      s.palette.push_back(uint8_t(i * 16));
      s.palette.push_back(uint8_t(255 - i * 9));
      s.palette.push_back(uint8_t(i * 3));
    }
    // Indexes 0, 1 and 2 get transparency 255, 127 and 55; the other 13 entries stay opaque.
    if (trns) s.trns = {0, 128, 200};
  }
  // The transparent colour is taken from the first pixel, so at least one pixel matches it even in
  // a 1 x 1 picture.
  if (type == 0 && trns) s.trns_grey = s.samples[0];
  if (type == 2 && trns) s.trns_r = s.samples[0], s.trns_g = s.samples[1], s.trns_b = s.samples[2];
  return s;
}

TEST_F(ReadersTest, PngEveryColourTypeTransparencyAndInterlace) {
  for (int type : {0, 2, 3, 4, 6}) {
    for (bool trns : {false, true}) {
      // PNG does not allow a tRNS chunk in the types that have an alpha channel.
      if (trns && (type == 4 || type == 6)) continue;
      for (bool interlace : {false, true}) {
        // 3 x 2 has empty Adam7 passes; 16 x 16 has all of them; 13 x 11 cuts blocks.
        for (auto [w, h] : {std::pair{3, 2}, {16, 16}, {13, 11}, {1, 1}}) {
          TPngSpec s = MakeSpec(type, w, h, interlace, trns);
          Write("pic.png", EncodePng(s));
          // The same name is rewritten in each round; without this the cached picture of the
          // previous round could answer.
          g_gfx.png_valid = false;
          SCOPED_TRACE(testing::Message() << "type " << type << " trns " << trns << " interlace "
                                          << interlace << " " << w << "x" << h);
          ASSERT_EQ(PngRead("pic.png"), kPngOk);
          TPage* colour = PngLoad("pic.png");
          ASSERT_NE(colour, nullptr);
          EXPECT_FALSE(colour->locked);
          bool has_alpha = trns || type == 4 || type == 6;
          EXPECT_EQ(PngExists("pic_.png"), has_alpha ? 1 : 0);
          TPage* alpha = PngLoad("pic_.png");
          EXPECT_EQ(alpha != nullptr, has_alpha);
          EXPECT_EQ(PngWidth("pic_.png"), has_alpha ? w : 0);
          EXPECT_EQ(PngHeight("pic.png"), h);
          for (int32_t y = 0; y < h; y++)
            for (int32_t x = 0; x < w; x++) {
              uint8_t bgr[3] = {}, t = 0;
              Expected(s, x, y, bgr, &t);
              ASSERT_EQ(Pixel(colour, x, y), (std::vector<uint8_t>{bgr[0], bgr[1], bgr[2]}))
                  << x << "," << y;
              if (alpha) {
                ASSERT_EQ(PageRow(alpha, y)[x], t) << x << "," << y;
              }
            }
          PageFree(colour, 0);
          // alpha is null here for pictures without transparency.
          PageFree(alpha, 0);
        }
      }
    }
  }
  EXPECT_TRUE(PlatformBoxRecords().empty());
}

// Pictures of one size decoded in turn reuse the one-entry cache's pages; a load takes the
// decoded colour page, and loading the same file again decodes it again.
TEST_F(ReadersTest, PngSameSizePicturesInTurnAndRepeatedLoads) {
  TPngSpec a = MakeSpec(6, 13, 11, false, false);
  TPngSpec b = MakeSpec(6, 13, 11, true, false);
  // Changes every sample, so pixels left over from a in a reused page would fail the comparison.
  for (auto& v : b.samples) v = uint8_t(v ^ 0x5A);
  Write("a.png", EncodePng(a));
  Write("b.png", EncodePng(b));
  // A failed ASSERT inside the lambda leaves the lambda, not the test, so the later checks still
  // run.
  auto check = [&](const TPngSpec& s, TPage* colour, TPage* alpha) {
    ASSERT_NE(colour, nullptr);
    ASSERT_NE(alpha, nullptr);
    for (int32_t y = 0; y < s.h; y++)
      for (int32_t x = 0; x < s.w; x++) {
        uint8_t bgr[3] = {}, t = 0;
        Expected(s, x, y, bgr, &t);
        ASSERT_EQ(Pixel(colour, x, y), (std::vector<uint8_t>{bgr[0], bgr[1], bgr[2]})) << x << "," << y;
        ASSERT_EQ(PageRow(alpha, y)[x], t) << x << "," << y;
      }
  };
  ASSERT_EQ(PngRead("a.png"), kPngOk);
  ASSERT_EQ(PngRead("b.png"), kPngOk);
  TPage* c1 = PngLoad("b.png");
  TPage* t1 = PngLoad("b_.png");
  check(b, c1, t1);
  EXPECT_EQ(PngWidth("b.png"), 13);
  EXPECT_EQ(PngHeight("b.png"), 11);
  EXPECT_EQ(PngExists("b_.png"), 1);
  // The colour page was handed to c1, so the next load has to open the file once more and return a
  // different page.
  int opens = GfxOpenCount("b.png");
  TPage* c2 = PngLoad("b.png");
  EXPECT_EQ(GfxOpenCount("b.png"), opens + 1);
  ASSERT_NE(c2, c1);
  check(b, c2, t1);
  TPage* c3 = PngLoad("a.png");
  TPage* t3 = PngLoad("a_.png");
  check(a, c3, t3);
  check(b, c1, t1);  // the pages handed out stay the caller's
  for (TPage* p : {c1, t1, c2, c3, t3}) PageFree(p, 0);
  EXPECT_TRUE(PlatformBoxRecords().empty());
}

TEST_F(ReadersTest, PngPaletteTransparencyTwoEntries) {
  TPngSpec s = MakeSpec(3, 4, 1, false, false);
  // The four pixels use indexes 0 to 3 in order, so the last two lie past the two trns entries and
  // read as opaque.
  s.samples = {0, 1, 2, 3};
  s.trns = {0, 128};
  Write("p.png", EncodePng(s));
  TPage* a = PngLoad("p_.png");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->pixels[0], 255);
  EXPECT_EQ(a->pixels[1], 127);
  EXPECT_EQ(a->pixels[2], 0);
  EXPECT_EQ(a->pixels[3], 0);
}

TEST_F(ReadersTest, PngErrorsShowOneBoxPerName) {
  TPngSpec s = MakeSpec(2, 4, 4, false, false);
  s.bit_depth = 16;
  // A 16-bit sample takes two bytes: 4 * 4 * 3 = 48 bytes become 96.
  s.samples.resize(s.samples.size() * 2);
  Write("deep.png", EncodePng(s));
  // The PNG signature is valid and the rest is text, so the failure has to come from the library's
  // own parsing.
  Write("junk.png", std::string("\x89PNG\r\n\x1a\nnot really", 18));
  EXPECT_EQ(PngRead("deep.png"), kPngBitDepthUnsupported);
  EXPECT_EQ(PngLoad("deep.png"), nullptr);
  EXPECT_EQ(PngWidth("DEEP.png"), 0);  // same name without regard to case: no second attempt
  EXPECT_EQ(PlatformBoxRecords().size(), 1u);
  EXPECT_EQ(PlatformBoxRecords()[0].text, "PNG エラー");
  EXPECT_EQ(PlatformBoxRecords()[0].caption, "PNG エラー");
  EXPECT_EQ(PngRead("junk.png"), kPngLibraryError);
  EXPECT_EQ(PngRead("missing.png"), kPngOpenFailed);
  // One box for each of the three failing names, although deep.png was asked for three times.
  EXPECT_EQ(PlatformBoxRecords().size(), 3u);
  // A name without "_" exists when the file exists, without decoding it.
  EXPECT_EQ(PngExists("junk.png"), 1);
  EXPECT_EQ(PngExists("junk_.png"), 0);
}

// Test bytes for a BMP, top row first. With 32 bits each fourth byte is replaced by alpha_base
// plus its position, so base 1 gives 4, 8, 12 and so on, and the small pictures here have no alpha
// of 0.
std::vector<uint8_t> Pixels(int bits, int32_t w, int32_t h, uint8_t alpha_base) {
  std::vector<uint8_t> px(size_t(w) * h * (bits / 8));
  for (size_t i = 0; i < px.size(); i++) px[i] = uint8_t(i * 11 + 3);
  if (bits == 32)
    for (size_t i = 3; i < px.size(); i += 4) px[i] = uint8_t(alpha_base + i);
  return px;
}

TEST_F(ReadersTest, BmpDepthsAndRowOrders) {
  for (int bits : {8, 24, 32}) {
    // BMP rows are padded to a multiple of 4 bytes. A 24-bit row of width 1 has one byte of
    // padding, while width 4 fills 12 bytes exactly.
    for (int32_t w : {1, 3, 4, 5}) {
      std::vector<uint8_t> px = Pixels(bits, w, 3, 1);
      std::vector<uint8_t> pal(768);
      for (int i = 0; i < 768; i++) pal[size_t(i)] = uint8_t(255 - i % 256);
      Write("up.bmp", EncodeBmp(bits, w, 3, px, false, pal));
      Write("down.bmp", EncodeBmp(bits, w, 3, px, true, pal));
      for (const char* name : {"up.bmp", "down.bmp"}) {
        SCOPED_TRACE(testing::Message() << bits << " bits, width " << w << " " << name);
        TPage* p = BmpLoad(name);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(BmpWidth(name), w);
        EXPECT_EQ(BmpHeight(name), 3);
        EXPECT_EQ(p->eight_bit, bits == 8);
        const int bpp = bits / 8;
        for (int32_t y = 0; y < 3; y++)
          for (int32_t x = 0; x < w; x++) {
            // px is top row first for both files, so the expected value does not depend on the
            // stored row order.
            const uint8_t* s = &px[(size_t(y) * w + x) * bpp];
            if (bits == 8) {
              ASSERT_EQ(PageRow(p, y)[x], s[0]);
            } else {
              ASSERT_EQ(Pixel(p, x, y), (std::vector<uint8_t>{s[0], s[1], s[2]}));
            }
          }
        if (bits == 8) {
          // The page keeps 4 bytes per palette entry and pal has 3: entry 7 is byte 28 in one and
          // byte 21 in the other, with value 255 - 21 = 234.
          EXPECT_EQ(p->palette[4 * 7 + 0], pal[7 * 3]);
        }
        char alpha_name[32];
        // Turns "up.bmp" into "up_.bmp" by cutting the four characters of the extension.
        snprintf(alpha_name, sizeof alpha_name, "%.*s_.bmp", int(strlen(name) - 4), name);
        EXPECT_EQ(BmpExists(alpha_name), bits == 32 ? 1 : 0);
        TPage* a = BmpLoad(alpha_name);
        EXPECT_EQ(a != nullptr, bits == 32);
        if (a) {
          // The last pixel of the bottom row shows that the alpha page follows the row order too.
          // At width 1 its alpha is 12, so 243 is expected.
          EXPECT_EQ(PageRow(a, 2)[w - 1], uint8_t(255 - px[(size_t(2) * w + w - 1) * 4 + 3]));
        }
      }
    }
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(ReadersTest, Bmp32AlphaEdgeCases) {
  std::vector<uint8_t> px = Pixels(32, 2, 2, 0);
  for (size_t i = 3; i < px.size(); i += 4) px[i] = 0;
  Write("clear.bmp", EncodeBmp(32, 2, 2, px, false));
  EXPECT_EQ(BmpExists("clear_.bmp"), 0);  // every alpha 0: opaque picture, no alpha
  EXPECT_NE(BmpLoad("clear.bmp"), nullptr);
  // Full opacity still yields a transparency page, filled with 0, unlike the case where all alpha
  // bytes are 0.
  for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
  Write("solid.bmp", EncodeBmp(32, 2, 2, px, false));
  TPage* a = BmpLoad("solid_.bmp");
  ASSERT_NE(a, nullptr);
  for (int i = 0; i < 2; i++) EXPECT_EQ(PageRow(a, i)[1], 0);
}

TEST_F(ReadersTest, BmpUsesThePixelOffsetAndRefusesWhatItCannotRead) {
  std::vector<uint8_t> px = Pixels(24, 4, 2, 0);
  std::string f = EncodeBmp(24, 4, 2, px, false);
  // 16 bytes of padding between the header and the pixels, with the offset saying so.
  std::string padded = f.substr(0, 54) + std::string(16, '\x77') + f.substr(54);
  // The pixel offset is a little-endian field at byte 10; 70 fits in its low byte.
  padded[10] = char(54 + 16);
  Write("pad.bmp", padded);
  TPage* p = BmpLoad("pad.bmp");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Pixel(p, 0, 0), (std::vector<uint8_t>{px[0], px[1], px[2]}));

  // One damaged file: bytes overwrite the good file from position at, a nonzero cut shortens it to
  // that length, and report is a part of the message expected.
  struct Case {
    const char* what;
    size_t at;
    std::string bytes;
    size_t cut;
    const char* report;
  } cases[] = {
      {"not BM", 0, "XM", 0, "壊れています"},
      {"RLE8", 30, std::string("\x01\0\0\0", 4), 0, "対応していない"},
      {"16 bits", 28, std::string("\x10", 1), 0, "対応していない"},
      {"bitfields with other masks", 30, std::string("\x03\0\0\0", 4), 0, "対応していない"},
      {"pixels past the end", 0, "", 60, "壊れています"},
      {"header past the end", 14, std::string("\xFF\xFF\0\0", 4), 0, "壊れています"},
      {"short info header", 14, std::string("\x0E\0\0\0", 4), 0, "壊れています"},
      {"pixel offset past the end", 10, std::string("\xFF\xFF\0\0", 4), 0, "壊れています"},
      {"zero width", 18, std::string("\0\0\0\0", 4), 0, "壊れています"},
  };
  for (const Case& c : cases) {
    // Starts again from the good file, so the damage of one case does not carry into the next.
    std::string b = f;
    b.replace(c.at, c.bytes.size(), c.bytes);
    // A cut at 60 keeps the 54 header bytes and 6 of the 24 pixel bytes.
    if (c.cut) b.resize(c.cut);
    Write("bad.bmp", b);
    g_gfx.bmp_valid = false;
    ClearReports();
    EXPECT_EQ(BmpLoad("bad.bmp"), nullptr) << c.what;
    EXPECT_EQ(BmpWidth("bad.bmp"), 0) << c.what;
    EXPECT_TRUE(Reported(c.report)) << c.what;
  }
  // Bitfields with the plain B, G, R masks read like an uncompressed file.
  std::string bf = f.substr(0, 54) + std::string("\0\0\xFF\0\0\xFF\0\0\xFF\0\0\0", 12) + f.substr(54);
  // Compression 3 means that three 4-byte masks follow the header, which moves the pixels to byte
  // 66.
  bf[30] = 3;
  bf[10] = char(54 + 12);
  Write("bf.bmp", bf);
  g_gfx.bmp_valid = false;
  p = BmpLoad("bf.bmp");
  ASSERT_NE(p, nullptr);
  // Pixel (3, 1) is number 4 + 3 = 7, so its bytes start at 21.
  EXPECT_EQ(Pixel(p, 3, 1), (std::vector<uint8_t>{px[21], px[22], px[23]}));
}

TEST_F(ReadersTest, JpegMatchesTheLibraryAndCachesTheHeader) {
  for (bool progressive : {false, true}) {
    for (bool grey : {false, true}) {
      // Neither side is a multiple of 8, so the last JPEG blocks are cut at the right and bottom
      // edges.
      TRgbImage img = TestPattern(37, 21);
      std::string data = EncodeJpeg(img, progressive, grey);
      Write("j.jpg", data);
      int32_t w, h;
      // JPEG is lossy, so the reference is decoded from the same bytes instead of being taken from
      // img.
      std::vector<uint8_t> ref = DecodeJpegDirect(data, &w, &h);
      TPage* p = JpegLoad("j.jpg");
      ASSERT_NE(p, nullptr);
      TRgbImage r{w, h, ref};
      EXPECT_TRUE(SameBgr(p, r)) << progressive << grey;
      PageFree(p, 0);
    }
  }
  Write("k.jpg", EncodeJpeg(TestPattern(9, 5)));
  int opens = GfxOpenCount("k.jpg");
  EXPECT_EQ(JpegWidth("k.jpg"), 9);
  EXPECT_EQ(JpegHeight("K.JPG"), 5);
  // Width and height together may open the file once, even though the names differ in case. Adding
  // both counts catches a second open under either spelling.
  EXPECT_EQ(GfxOpenCount("k.jpg") + GfxOpenCount("K.JPG"), opens + 1);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(ReadersTest, CmykAndYcckJpegsBecomeColourPictures) {
  // Blocks of 16 x 16 pixels of one colour each (B, G, R wanted).
  const uint8_t want[4][3] = {{0, 0, 255}, {40, 200, 90}, {127, 127, 127}, {255, 255, 255}};
  // Covers Adobe files with and without the YCCK transform, and a plain CMYK file without the
  // Adobe marker.
  const struct {
    bool ycck, adobe;
  } cases[] = {{false, true}, {true, true}, {false, false}};
  for (const auto& c : cases) {
    const int32_t w = 64, h = 16;
    std::vector<uint8_t> inks(size_t(w) * h * 4);
    for (int32_t y = 0; y < h; y++)
      for (int32_t x = 0; x < w; x++) {
        const uint8_t* bgr = want[x / 16];
        uint8_t* p = &inks[(size_t(y) * w + x) * 4];
        // Grey through black ink alone, colours through C, M, Y.
        const bool grey = bgr[0] == 127;
        // Inks are the complements of R, G and B: the colour 40, 200, 90 gives C 165, M 55, Y 215
        // and no black.
        uint8_t ink[4] = {uint8_t(255 - bgr[2]), uint8_t(255 - bgr[1]), uint8_t(255 - bgr[0]), 0};
        // Black ink of 128 alone leaves 255 - 128 = 127 in all three channels.
        if (grey) ink[0] = ink[1] = ink[2] = 0, ink[3] = 128;
        // Adobe files store inks inverted, so C 165 is written as 90. The reader has to tell the
        // two conventions apart.
        for (int i = 0; i < 4; i++) p[i] = c.adobe ? uint8_t(255 - ink[i]) : ink[i];
      }
    Write("cmyk.jpg", EncodeCmykJpeg(w, h, inks, c.ycck, c.adobe));
    TPage* p = JpegLoad("cmyk.jpg");
    ASSERT_NE(p, nullptr) << c.ycck << c.adobe;
    EXPECT_FALSE(p->eight_bit);
    for (int b = 0; b < 4; b++) {
      // Samples the middle of the block, away from the neighbouring colour; the tolerance of 3
      // allows for lossy coding and rounding.
      std::vector<uint8_t> got = Pixel(p, b * 16 + 8, 8);
      for (int i = 0; i < 3; i++) EXPECT_NEAR(got[size_t(i)], want[b][i], 3) << "block " << b << " ycck " << c.ycck << " adobe " << c.adobe;
    }
    PageFree(p, 0);
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(ReadersTest, JpegErrorsReturnToTheCaller) {
  std::string data = EncodeJpeg(TestPattern(16, 16));
  Write("cut.jpg", data.substr(0, data.size() / 3));
  // Begins with real JPEG markers, so the damage is met while the header is parsed.
  Write("junk.jpg", std::string("\xFF\xD8\xFF\xE0 this is not a jpeg", 24));
  TPage* p = JpegLoad("cut.jpg");  // libjpeg pads a cut stream with a warning
  // Either outcome is accepted for a cut stream, but a returned page must have the full width.
  if (p) {
    EXPECT_EQ(p->width, 16);
  }
  EXPECT_EQ(JpegLoad("junk.jpg"), nullptr);
  EXPECT_TRUE(Reported("[junk.jpg]が壊れています"));
  EXPECT_EQ(JpegWidth("junk.jpg"), 0);
  EXPECT_EQ(JpegLoad("none.jpg"), nullptr);
  // The picture has 16 * 16 = 256 pixels and its data is good, so the limit is what refuses it. It
  // is set last because it would also refuse cut.jpg above.
  PicSetPixelLimit(100);
  Write("big.jpg", data);
  EXPECT_EQ(JpegLoad("big.jpg"), nullptr);
}

}  // namespace
