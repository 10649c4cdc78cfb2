// The glyph raster and its reduction: the whole-row reduction against the block formula at
// every edge, ink wiped between characters of one buffer that only grows, clipped draws that
// agree with unclipped ones, and characters the font lacks.
#include <random>

#include "platform/font.h"
#include "text/glyph_filter.h"
#include "text_fixture.h"

namespace {

// The block formula pixel by pixel (paper outside the image).
uint8_t BlockReference(const std::vector<uint8_t>& src, int32_t stride, int32_t w, int32_t h, int32_t x0, int32_t r,
                       int32_t j) {
  int32_t sum = 0;
  for (int32_t by = 0; by < 4; by++)
    for (int32_t bx = 0; bx < 4; bx++) {
      const int32_t y = 4 * r + by, x = x0 + 4 * j + bx;
      const int32_t v = y < h && x >= 0 && x < w ? src[size_t(y) * stride + x] : 255;
      sum += (by == 1 || by == 2) && (bx == 1 || bx == 2) ? 2 * v : v;
    }
  return uint8_t(sum / 20);
}

TEST(GlyphRaster, WholeRowReductionMatchesTheBlockFormulaAtEveryEdge) {
  std::mt19937 rng(7);
  struct Case {
    int32_t w, h, x0, rows, cols;
  };
  // Inside, starting left of the image, running past its right edge and its bottom, narrower
  // than a block, and starting beyond the image.
  const Case cases[] = {{64, 16, 0, 4, 16},  {64, 16, -7, 4, 18}, {30, 13, 5, 4, 9},  {3, 8, -1, 2, 2},
                        {40, 40, 41, 3, 2},  {41, 17, -4, 5, 12}, {16, 4, 2, 1, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " x0 " << c.x0);
    const int32_t stride = c.w + 3;
    std::vector<uint8_t> src(size_t(stride) * c.h);
    for (auto& v : src) v = uint8_t(rng() % 3 == 0 ? 0 : rng() % 256);
    std::vector<uint8_t> out(size_t(c.rows) * c.cols, 1);
    TextReduce4x(src.data(), stride, c.w, c.h, c.x0, c.rows, c.cols, out.data(), c.cols);
    for (int32_t r = 0; r < c.rows; r++)
      for (int32_t j = 0; j < c.cols; j++)
        ASSERT_EQ(out[size_t(r) * c.cols + j], BlockReference(src, stride, c.w, c.h, c.x0, r, j)) << r << "," << j;
  }
}

class GlyphRasterTest : public TextTest {
 protected:
  // The coverage of the first `width` columns of the line drawn for text.
  std::vector<uint8_t> Coverage(const TFontRecord& r, const std::string& text, int32_t x, int32_t width) {
    TRect out;
    TextDraw(&r, nullptr, text.c_str(), &out);
    const TPage* wp = TextWorkPage();
    std::vector<uint8_t> c;
    for (int32_t y = 0; y < wp->height; y++) {
      const uint8_t* row = PageRow(const_cast<TPage*>(wp), y);
      c.insert(c.end(), row + x, row + x + width);
    }
    return c;
  }
};

// A glyph drawn after another comes out as it does alone: the raster holds no ink of the
// character before it, in every factor and for the heavy (four times drawn) Mincho.
TEST_F(GlyphRasterTest, EachCharacterStartsOnPaper) {
  struct Case {
    const char* face;
    int mode;
  };
  for (const Case& c : {Case{"ＭＳ ゴシック", 1}, Case{"ＭＳ 明朝", 1}, Case{"ＭＳ ゴシック", 0}, Case{"ＭＳ 明朝", 0}}) {
    SCOPED_TRACE(testing::Message() << c.face << " mode " << c.mode);
    text_oversample(c.mode);
    TFontRecord r = FontRecordDefault();
    FontRecordSetFace(&r, Cp(c.face).c_str());
    r.cache_usable = 0;
    const std::vector<uint8_t> alone = Coverage(r, Cp("あ"), 0, 20);
    EXPECT_NE(std::count(alone.begin(), alone.end(), 0), 0);
    for (const char* before : {"漢", "團", "■", "W"}) {
      std::string text = Cp(before);
      int32_t x = 0, h = 0;
      TextMeasure(&r, text.c_str(), &x, &h);
      EXPECT_EQ(Coverage(r, text + Cp("あ"), x, 20), alone) << before;
    }
  }
}

// The raster holds the glyphs drawn at their own size; at the fourfold size every face, the
// heavy one too, is reduced from the glyph's bits and needs none.
TEST_F(GlyphRasterTest, TheRasterGrowsAndIsKept) {
  TFontRecord r = FontRecordDefault();
  r.cache_usable = 0;
  TRect first;
  TextDraw(&r, nullptr, Cp("あい").c_str(), &first);
  FontRecordSetFace(&r, Cp("ＭＳ 明朝").c_str());
  TextDraw(&r, nullptr, Cp("あい").c_str(), &first);
  EXPECT_EQ(TextGlyphRasterBytes(), 0u);
  text_oversample(0);
  TRect out;
  TextDraw(&r, nullptr, Cp("あい").c_str(), &out);
  const size_t small = TextGlyphRasterBytes();
  EXPECT_GT(small, 0u);
  r.size = 48;
  r.width = 24;
  TextDraw(&r, nullptr, Cp("あい").c_str(), &out);
  const size_t large = TextGlyphRasterBytes();
  EXPECT_GT(large, small);
  r.size = 20;
  r.width = 10;
  std::vector<uint8_t> again = Coverage(r, Cp("あい"), 0, 40);
  EXPECT_EQ(TextGlyphRasterBytes(), large);
  TextDrawStateReset();
  text_oversample(0);
  EXPECT_EQ(Coverage(r, Cp("あい"), 0, 40), again);  // a fresh raster draws the same
}

// A glyph's bits inked pixel by pixel into a paper image at each spot (the rule
// PlatformFontDrawSpots follows).
std::vector<uint8_t> InkBits(const PlatformGlyphBits& g, const std::vector<PlatformGlyphSpot>& at, int32_t w,
                             int32_t h) {
  std::vector<uint8_t> img(size_t(w) * h, 255);
  for (const PlatformGlyphSpot& s : at)
    for (int32_t r = 0; r < g.height; r++)
      for (int32_t c = 0; c < g.width; c++) {
        const int64_t px = int64_t(s.x) + g.left + c, py = int64_t(s.y) + g.top + r;
        if (px < 0 || px >= w || py < 0 || py >= h) continue;
        if (g.rows[r * g.pitch + (c >> 3)] & (0x80 >> (c & 7))) img[size_t(py) * w + size_t(px)] = 0;
      }
  return img;
}

// The reduction read from the bits gives what drawing them and reducing the image gives: for
// bitmaps of every width within a word and past it, rows listed either way up, set bits in
// the padding past the width, placed across every edge of the image and of the block grid, as
// one copy, as the heavy face's four copies a pixel apart, and as three copies far apart.
TEST(GlyphRaster, ReductionFromTheBitsMatchesTheDrawnImage) {
  std::mt19937 rng(11);
  struct Place {
    int32_t x, y, w, h, x0, rows, cols;
  };
  const Place places[] = {{40, 1, 168, 80, 40, 20, 20}, {0, 0, 64, 24, 0, 6, 16},   {-9, -5, 50, 30, 3, 8, 12},
                          {45, 20, 50, 30, -6, 9, 15},  {13, 2, 300, 16, 11, 4, 75}, {2, 0, 9, 9, 0, 3, 4},
                          {30, 3, 40, 40, 41, 10, 3},   {5, 7, 80, 12, 1, 2, 21}};
  for (int32_t width : {1, 3, 8, 13, 31, 57, 64, 65, 100, 130}) {
    for (int32_t height : {1, 5, 14}) {
      for (bool upside : {false, true}) {
        const int32_t row_bytes = (width + 7) / 8 + int32_t(rng() % 3);
        std::vector<uint8_t> store(size_t(row_bytes) * height);
        for (auto& b : store) b = uint8_t(rng() % 4 ? rng() : 0);
        PlatformGlyphBits g{};
        g.width = width;
        g.height = height;
        g.pitch = upside ? -row_bytes : row_bytes;
        g.rows = upside ? store.data() + size_t(row_bytes) * (height - 1) : store.data();
        g.left = -int32_t(rng() % 7);
        g.top = int32_t(rng() % 5);
        for (const Place& p : places) {
          SCOPED_TRACE(testing::Message() << width << "x" << height << (upside ? " upside" : "") << " at " << p.x
                                          << "," << p.y << " in " << p.w << "x" << p.h << " x0 " << p.x0);
          const std::vector<std::vector<PlatformGlyphSpot>> copies = {
              {{p.x, p.y}},
              {{p.x + 1, p.y + 1}, {p.x - 1, p.y + 1}, {p.x + 1, p.y - 1}, {p.x - 1, p.y - 1}},
              {{p.x, p.y}, {p.x + 9, p.y - 3}, {p.x - 70, p.y + 6}}};
          for (const std::vector<PlatformGlyphSpot>& at : copies) {
            const std::vector<uint8_t> img = InkBits(g, at, p.w, p.h);
            const int32_t stride = p.cols + 5;
            std::vector<uint8_t> want(size_t(stride) * p.rows, 7), got(want);
            TextReduce4x(img.data(), p.w, p.w, p.h, p.x0, p.rows, p.cols, want.data(), stride);
            if (at.size() == 1) TextReduce4xBits(&g, p.x, p.y, p.w, p.h, p.x0, p.rows, p.cols, got.data(), stride);
            else TextReduce4xBits(&g, at.data(), int(at.size()), p.w, p.h, p.x0, p.rows, p.cols, got.data(), stride);
            ASSERT_EQ(got, want) << at.size() << " copies";
          }
        }
      }
    }
  }
  // No bits, or rows too short for the width (nothing is read from them): paper.
  std::vector<uint8_t> paper(40, 7);
  TextReduce4xBits(nullptr, 0, 0, 16, 16, 0, 4, 10, paper.data(), 10);
  EXPECT_EQ(paper, std::vector<uint8_t>(40, 255));
  const uint8_t ink[2] = {0xFF, 0xFF};
  for (int64_t pitch : {0, 1, -1}) {
    const PlatformGlyphBits short_rows{ink, pitch, 9, 2, 0, 0};
    std::vector<uint8_t> out(40, 7);
    TextReduce4xBits(&short_rows, 0, 0, 16, 16, 0, 4, 10, out.data(), 10);
    EXPECT_EQ(out, std::vector<uint8_t>(40, 255)) << pitch;
  }
}

// Real glyphs: reduced from their bits as the text renderer places one copy or the heavy
// face's four, against the drawn raster, for each face the games ask for and sizes 8 to 64.
TEST(GlyphRasterDraw, ReductionFromRealGlyphsMatchesTheRaster) {
  const uint32_t keys[] = {0x9F8A, 0xA082, 0x4281, 0x5A82, 0x41, 0x67, 0xB1, 0x5B81, 0x40F0};
  for (const char* face : {"ＭＳ ゴシック", "ＭＳ 明朝", "ＭＳ Ｐゴシック"}) {
    for (int32_t size : {8, 15, 20, 33, 64}) {
      const int32_t width = size / 2, fh = 4 * size, fw = 4 * width;
      PlatformFont* font = PlatformFontCreate(Utf8ToCp932(face).c_str(), fh, fw);
      ASSERT_NE(font, nullptr);
      for (uint32_t key : keys) {
        SCOPED_TRACE(testing::Message() << face << " " << size << " key " << std::hex << key);
        const int32_t w = (PlatformFontAdvance(font, key) + 3) / 4;
        const int32_t gw = std::max(fw, 8 * w + 8);
        const PlatformGlyphSpot spots[4] = {{4 * w + 1, 1}, {4 * w - 1, 1}, {4 * w + 1, -1}, {4 * w - 1, -1}};
        for (int n : {1, 4}) {
          std::vector<uint8_t> raster(size_t(gw) * fh, 255);
          PlatformInkBox box;
          PlatformFontDrawSpots(font, key, raster.data(), gw, gw, fh, spots, n, &box);
          std::vector<uint8_t> want(size_t(w) * size + 1), got(want);
          TextReduce4x(raster.data(), gw, gw, fh, 2 * w, size, w, want.data(), w);
          PlatformGlyphBits bits;
          ASSERT_TRUE(PlatformFontGlyphBits(font, key, &bits));
          TextReduce4xBits(&bits, spots, n, gw, fh, 2 * w, size, w, got.data(), w);
          ASSERT_EQ(got, want) << n << " copies";
          EXPECT_NE(std::count(got.begin(), got.end(), 255), std::ptrdiff_t(got.size()) - 1);
        }
      }
      PlatformFontFree(font);
    }
  }
}

// A draw clipped at either side of the buffer gives the columns an unclipped draw gives there,
// at every offset within a byte of the glyph's monochrome rows.
TEST(GlyphRasterDraw, ClippedDrawsAgreeWithTheWholeDraw) {
  PlatformFont* font = PlatformFontCreate(Utf8ToCp932("ＭＳ ゴシック").c_str(), 80, 40);
  ASSERT_NE(font, nullptr);
  const uint32_t key = 0x9F8A;  // 漢: lead 0x8A, trail 0x9F
  const int32_t W = 160, H = 80;
  std::vector<uint8_t> whole(size_t(W) * H, 255);
  PlatformInkBox box;
  const PlatformGlyphSpot spot{80, 0};
  PlatformFontDrawSpots(font, key, whole.data(), W, W, H, &spot, 1, &box);
  ASSERT_LT(box.x0, box.x1);
  EXPECT_NE(std::count(whole.begin(), whole.end(), 0), 0);
  for (int32_t y = 0; y < H; y++)
    for (int32_t x = 0; x < W; x++)
      if (whole[size_t(y) * W + x] == 0) {
        ASSERT_TRUE(x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1) << x << "," << y;
      }
  for (int32_t s = box.x0; s < box.x0 + 17; s++) {
    for (int32_t n : {5, 9, 23, 40}) {
      SCOPED_TRACE(testing::Message() << "columns " << s << " ... " << s + n - 1);
      std::vector<uint8_t> part(size_t(n) * H, 255);
      PlatformFontDraw(font, key, part.data(), n, n, H, 80 - s, 0);
      for (int32_t y = 0; y < H; y++)
        for (int32_t x = 0; x < n && s + x < W; x++)
          ASSERT_EQ(part[size_t(y) * n + x], whole[size_t(y) * W + s + x]) << x << "," << y;
    }
  }
  PlatformFontFree(font);
}

// A character the font has no glyph for (a user-defined code) takes the width of the font's
// default glyph and draws it, like any other character.
TEST_F(GlyphRasterTest, ACharacterTheFontLacksTakesTheDefaultGlyph) {
  TFontRecord r = FontRecordDefault();
  r.cache_usable = 0;
  const std::string lacking = "\xF0\x40";
  int32_t w = 0, h = 0;
  TextMeasure(&r, lacking.c_str(), &w, &h);
  EXPECT_EQ(w, 20);  // the IPA fonts' default glyph is a full-width box
  TRect out;
  EXPECT_EQ(TextDraw(&r, nullptr, (Cp("あ") + lacking + Cp("い")).c_str(), &out), 60);
  std::vector<uint8_t> box = Coverage(r, Cp("あ") + lacking + Cp("い"), 20, 20);
  EXPECT_NE(std::count(box.begin(), box.end(), 0), 0);
  EXPECT_EQ(Coverage(r, Cp("あ") + lacking + Cp("い"), 40, 20), Coverage(r, Cp("い"), 0, 20));
}

}  // namespace
