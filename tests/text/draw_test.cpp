// Text drawing with a real IPA font: measuring, ink inside the box, effect growth, the glyph
// cache on the drawing path, and fontout placement.
#include "graphics/dirty_grid.h"
#include "graphics/present.h"
#include "platform/font.h"
#include "platform/fs.h"
#include "support/test_support.h"
#include "text_fixture.h"

namespace {

// Pixels of a 24-bit page that differ from black, and their bounding box.
int Ink(const TPage* p, TRect* box) {
  int n = 0;
  int x0 = p->width, y0 = p->height, x1 = -1, y1 = -1;
  for (int y = 0; y < p->height; y++)
    for (int x = 0; x < p->width; x++) {
      const uint8_t* q = PageRow(p, y) + x * 3;
      if (q[0] | q[1] | q[2]) {
        n++;
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
    }
  *box = TRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
  return n;
}

class DrawTest : public TextTest {};

TEST_F(DrawTest, GothicFaceNamesMapToTheIpaFonts) {
  EXPECT_NE(PlatformFontMatch(Cp("ＭＳ ゴシック").c_str()).find("gothic"), std::string::npos);
  EXPECT_NE(PlatformFontMatch(Cp("ＭＳ Ｐ明朝").c_str()).find("ipamp"), std::string::npos);
  EXPECT_NE(PlatformFontMatch("MS PGothic").find("ipagp"), std::string::npos);
}

TEST_F(DrawTest, MeasuresHalfAndFullWidthAtBothFactors) {
  TFontRecord r = FontRecordDefault();  // size 20, width 10
  int32_t w = 0, h = 0;
  TextMeasure(&r, Cp("あい").c_str(), &w, &h);
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 20);
  TextMeasure(&r, "AB", &w, &h);
  EXPECT_EQ(w, 2 * 9);  // a single-byte character is one narrower
  text_oversample(0);
  EXPECT_EQ(TextOversampleFactor(), 1);
  std::string a = Cp("あ");
  FontSelect(&r, 1);
  EXPECT_EQ(TextCharWidth(&r, a.data(), 2, 1, 0), 20);
}

TEST_F(DrawTest, InkLandsInTheBoxAndTheEdgeGrowsTheRectangle) {
  TPage* page = PageCreate24(200, 60);
  TFontRecord r = FontRecordDefault();
  r.x = 10;
  r.y = 10;
  r.edge = 0x000000FF;  // style 0, red shadow one down and two right
  DirtyMarkLogClear();
  TRect out;
  int32_t w = TextDraw(&r, page, Cp("日本語").c_str(), &out);
  EXPECT_EQ(w, 60);
  EXPECT_EQ(out.x, 10);
  EXPECT_EQ(out.w, 60);
  TRect box;
  EXPECT_GT(Ink(page, &box), 100);
  EXPECT_GE(box.x, 10);
  EXPECT_GE(box.y, 10);
  EXPECT_LE(box.x + box.w, 10 + 60 + 3);
  EXPECT_LE(box.y + box.h, 10 + 20 + 1);
  EXPECT_EQ(DirtyMarkLog().w, 63);  // size 20: a = 1, b = 2, grows by (3, 1)
  EXPECT_EQ(DirtyMarkLog().h, 21);
  // No edge: the text alone, no growth.
  r.edge = -1;
  TextDraw(&r, page, "A", &out);
  EXPECT_EQ(DirtyMarkLog().w, out.w);
  EXPECT_EQ(TextDraw(&r, page, "", &out), 0);
  PageFree(page, 1);
}

TEST_F(DrawTest, ZeroWidthWideGlyphsAndHugeSizesDrawSafely) {
  TPage* page = PageCreate24(100, 40);
  TFontRecord r = FontRecordDefault();
  TRect out;
  r.width = 0;  // the face's natural width
  EXPECT_GT(TextDraw(&r, page, Cp("漢字").c_str(), &out), 0);
  r.width = 40;  // glyphs far wider than the font's cell; the line is cut at the work page
  EXPECT_GT(TextDraw(&r, page, Cp("漢字漢字漢字漢字漢字漢字漢字漢字漢字").c_str(), &out), 0);
  r.width = 10;
  r.size = 1 << 30;
  EXPECT_EQ(TextDraw(&r, page, "A", &out), 0);
  r.size = -5;
  EXPECT_EQ(TextDraw(&r, page, "A", &out), 0);
  PageFree(page, 1);
}

TEST_F(DrawTest, GlyphsEnterTheCacheAtFourTimesAndAreReusedUnchanged) {
  const std::string face = Cp("ＭＳ ゴシック");
  fontcache_open(face.c_str(), 20, 10);
  TFontRecord r = FontRecordDefault();
  r.cache_usable = FontCacheUsable(r.face, r.size, r.width, 4);
  ASSERT_EQ(r.cache_usable, 1);
  TPage* page = PageCreate24(100, 30);
  TRect out;
  const std::string text = Cp("字");
  TextDraw(&r, page, text.c_str(), &out);
  const uint32_t key = TextGlyphKey(text.data(), 2);
  EXPECT_EQ(FontCacheWidth(key), 20);
  std::vector<uint8_t> first(TextWorkPage()->pixels, TextWorkPage()->pixels + 20);
  TextDraw(&r, page, text.c_str(), &out);
  std::vector<uint8_t> second(TextWorkPage()->pixels, TextWorkPage()->pixels + 20);
  EXPECT_EQ(first, second);
  // Drawn at 1x (mode 0) a new glyph stays out of the 4x cache.
  text_oversample(0);
  const std::string other = Cp("語");
  TextDraw(&r, page, other.c_str(), &out);
  EXPECT_EQ(FontCacheWidth(TextGlyphKey(other.data(), 2)), 0);
  FontCacheFlush();
  PageFree(page, 1);
}

TEST_F(DrawTest, FontoutPlacesTextInABox) {
  TPage* page = PageCreate24(320, 100);
  fontout_locate(PageHandle(page), 0, 0);
  fontout("ABCD", 200, 40, -2);  // 4 x 9 = 36 wide
  TFontRecord* top = static_cast<TFontRecord*>(VmCurrentThread()->font_stack);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->x, 200 - 36 + 36);
  EXPECT_EQ(top->y, 0);
  fontout_locate(999999, 5, 5);
  EXPECT_GT(VmErrorCount(), 0);
  fontout_pop();
  fontout_pop();
  EXPECT_EQ(VmCurrentThread()->font_stack, nullptr);
  PageFree(page, 1);
}

// A box of any size moves the position the 32-bit way: centring with INT_MIN or INT_MAX wraps
// instead of overflowing, and y is put back.
TEST_F(DrawTest, FontoutBoxesOfAnySizeWrapThePosition) {
  TPage* page = PageCreate24(320, 100);
  fontout_locate(PageHandle(page), 0, 0);
  fontout("x", std::nullopt, std::nullopt, std::nullopt);
  TFontRecord* top = static_cast<TFontRecord*>(VmCurrentThread()->font_stack);
  ASSERT_NE(top, nullptr);
  const int32_t drawn = top->x;  // the advance of "x"
  struct Case {
    int32_t w, h, align, x;
  } cases[] = {
      {INT32_MIN, 1000, 0, static_cast<int32_t>(10u + (0x80000000u - 9u) / 2)},
      {0, INT32_MIN, 0, 10 - 4},
      {INT32_MIN, INT32_MIN, -2, static_cast<int32_t>(10u + 0x80000000u - 9u)},
      {INT32_MAX, INT32_MAX, 0, 10 + (INT32_MAX - 9) / 2},
  };
  for (const Case& c : cases) {
    fontout_locate(PageHandle(page), 10, 5);
    fontout("x", c.w, c.h, c.align);
    EXPECT_EQ(top->x, static_cast<int32_t>(static_cast<uint32_t>(c.x) + static_cast<uint32_t>(drawn))) << c.w;
    EXPECT_EQ(top->y, 5) << c.h;
  }
  // Positions at the ends of the range draw nothing and do not overflow.
  for (int32_t x : {INT32_MAX, INT32_MIN, INT32_MAX - 3}) {
    fontout_locate(PageHandle(page), x, x);
    fontout("xy", std::nullopt, std::nullopt, std::nullopt);
    fontout("x", 100, 100, 0);
  }
  fontout_pop();
  PageFree(page, 1);
}

// Shadows and outlines are drawn beside the pen: at the ends of the range they wrap too.
TEST_F(DrawTest, FontoutEdgesAtTheEndsOfTheRangeWrap) {
  TPage* page = PageCreate24(320, 100);
  fontout_locate(PageHandle(page), 0, 0);
  for (int32_t edge : {0x00000000, 0x01000000, 0x02000000, 0x03000000}) {
    fontout_color(0xFFFFFF, edge);
    for (int32_t x : {INT32_MAX, INT32_MIN, INT32_MAX - 1}) {
      fontout_locate(PageHandle(page), x, x);
      fontout("x", std::nullopt, std::nullopt, std::nullopt);
    }
  }
  fontout_pop();
  PageFree(page, 1);
}

}  // namespace

namespace {

TEST_F(DrawTest, PushOnAnEmptyStackFirstPinsARecordToTheFrontPage) {
  fontout_push();
  fontout_pop();
  auto* top = static_cast<TFontRecord*>(VmCurrentThread()->font_stack);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->page, PageHandle(PresentFrontPage()));
  EXPECT_EQ(top->link, nullptr);
  fontout_pop();
  EXPECT_EQ(VmCurrentThread()->font_stack, nullptr);
  // With a record there, push adds exactly one.
  fontout_push();
  fontout_push();
  fontout_pop();
  fontout_pop();
  EXPECT_NE(VmCurrentThread()->font_stack, nullptr);
  fontout_pop();
  EXPECT_EQ(VmCurrentThread()->font_stack, nullptr);
}

// Fonts of the game are found in the game folder (or its "font" folder), and only there.
TEST_F(DrawTest, LoadFontAddsAFileAndReportsAMissingOne) {
  const std::string file = PlatformFontMatch("IPAMincho");
  ASSERT_FALSE(file.empty());
  std::string bytes;
  ASSERT_TRUE(FsReadFile(file, &bytes));
  const std::string game = TestMakeTempDir("fontgame");
  ASSERT_TRUE(TestWriteFile(FsJoin(game, "font/Mincho.ttf"), bytes));
  const std::string cwd = FsCurrentDir();
  ASSERT_TRUE(FsSetCurrentDir(game));
  load_font(file.c_str());  // a path outside the game folder names nothing
  load_font("..\\..\\font\\Mincho.ttf");  // nor one that climbs out of it
  EXPECT_EQ(VmErrorCount(), 2);
  EXPECT_TRUE(FontAddedList().empty());
  load_font("mincho.TTF");
  EXPECT_EQ(VmErrorCount(), 2);
  ASSERT_EQ(FontAddedList().size(), 1u);
  load_font("no_such_font.ttf");
  EXPECT_EQ(VmErrorCount(), 3);
  EXPECT_NE(std::string(VmLastErrorText()).find("no_such_font.ttf"), std::string::npos);
  RemoveFont();
  EXPECT_TRUE(FontAddedList().empty());
  ASSERT_TRUE(FsSetCurrentDir(cwd));
  // The system's fonts are still there afterwards.
  EXPECT_FALSE(PlatformFontMatch("IPAGothic").empty());
}

}  // namespace
