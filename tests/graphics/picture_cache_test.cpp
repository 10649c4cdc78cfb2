#include <gtest/gtest.h>

#include <cstring>

#include "base/hash.h"
#include "gfx_fixture.h"
#include "graphics/graphics_state.h"
#include "graphics/grp_error.h"
#include "graphics/page.h"
#include "graphics/picture_cache.h"
#include "graphics/readers.h"
#include "platform/cp932.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "graphics/pixel_ops.h"
#include "platform/winmsg.h"
#include "rctpack.h"
#include "support/test_support.h"

namespace {

class PictureCacheTest : public GfxTest {
 protected:
  // A 24-bit BMP of one colour.
  void Solid(const std::string& name, int32_t w, int32_t h, uint8_t b, uint8_t g, uint8_t r) {
    std::vector<uint8_t> px(size_t(w) * h * 3);
    for (size_t i = 0; i < px.size(); i += 3) px[i] = b, px[i + 1] = g, px[i + 2] = r;
    Write(name, EncodeBmp(24, w, h, px, false));
  }
  // A 24-bit RCT of one colour (RCT loads always read the file: opens count decodes).
  void SolidRct(const std::string& name, int32_t w, int32_t h, uint8_t v) {
    std::vector<uint8_t> px(size_t(w) * h * 3, v);
    Write(name, RctWriteFile(px.data(), w, h));
  }
  static uint32_t Cost(int32_t w, int32_t h) { return uint32_t(PageStrideFor(w, false) * h + 628); }
};

TEST_F(PictureCacheTest, NamesAndLookupOrder) {
  EXPECT_EQ(ImageBaseName("event\\cg01.bmp"), "cg01");
  EXPECT_EQ(ImageBaseName("a/b.c/cg01"), "cg01");
  EXPECT_EQ(ImageNameIsAlpha("cg01_"), 1);
  EXPECT_EQ(ImageNameIsAlpha("cg01_.png"), 1);
  EXPECT_EQ(ImageNameIsAlpha("cg_01"), 0);

  Solid("cg01.bmp", 2, 2, 1, 2, 3);
  TPngSpec s;
  s.samples.assign(4 * 4 * 3, 9);
  Write("cg01.png", EncodePng(s));
  Write("only.rc8", std::string("x"));
  std::string file;
  EXPECT_EQ(ImageLookup("event\\cg01.bmp", &file), 0);
  EXPECT_EQ(file, "cg01.png");
  EXPECT_EQ(ImageLookup("only", &file), 0);
  EXPECT_EQ(file, "only.rc8");
  EXPECT_EQ(ImageLookup("folder/none.png", &file), -1);
  EXPECT_EQ(file, "none");
  EXPECT_EQ(ImageLookup("none", &file), -1);  // a failure is not remembered
  EXPECT_EQ(GfxExistsCount("none.png"), 2);
  EXPECT_EQ(GfxExistsCount("none.rc8"), 2);
  // The memo answers the last found name without searching again.
  int before = GfxExistsCount("only.rct");
  EXPECT_EQ(ImageLookup("ONLY", &file), 0);
  EXPECT_EQ(GfxExistsCount("only.rct"), before);
  EXPECT_EQ(pic_exist("cg01"), 1);
  EXPECT_EQ(pic_exist("nothing"), 0);
}

TEST_F(PictureCacheTest, BudgetEvictionAndHitRate) {
  SolidRct("a.rct", 10, 10, 1);
  SolidRct("b.rct", 10, 10, 2);
  const uint32_t one = Cost(10, 10);
  ImageCacheSetBudget(one + one / 2);  // room for one of them
  auto load = [&](const char* f) {
    TPage* p = ImageLoadCopy(f);
    EXPECT_NE(p, nullptr);
    EXPECT_FALSE(p->locked);
    PageFree(p, 0);
  };
  load("a.rct");
  load("b.rct");
  EXPECT_EQ(ImageCacheCount(), 1);
  EXPECT_EQ(ImageCacheTotal(), one);
  int a_opens = GfxOpenCount("a.rct");
  load("a.rct");  // evicted: decoded again
  EXPECT_EQ(GfxOpenCount("a.rct"), a_opens + 1);
  EXPECT_EQ(ImageCacheHitRate(), 0);
  load("a.rct");  // now a hit
  load("a.rct");
  EXPECT_EQ(GfxOpenCount("a.rct"), a_opens + 1);
  EXPECT_EQ(ImageCacheHitRate(), 2 * 100 / 5);

  // A picture costing more than the budget is decoded every time and never stays.
  SolidRct("big.rct", 40, 40, 3);
  int opens = GfxOpenCount("big.rct");
  load("big.rct");
  load("big.rct");
  EXPECT_EQ(GfxOpenCount("big.rct"), opens + 2);
  EXPECT_EQ(ImageCacheFind("big"), nullptr);

  // Budget 0: nothing is cached, every load decodes.
  ImageCacheSetBudget(0);
  EXPECT_EQ(ImageCacheCount(), 0);
  opens = GfxOpenCount("a.rct");
  load("a.rct");
  load("a.rct");
  EXPECT_EQ(GfxOpenCount("a.rct"), opens + 2);
  EXPECT_EQ(ImageCacheTotal(), 0u);
}

TEST_F(PictureCacheTest, HitRateOfARepeatedScene) {
  // Twelve pictures, a scene that keeps showing five of them, a budget for six.
  auto name = [](int i) {
    char buf[16];
    snprintf(buf, sizeof buf, "p%d.bmp", i);
    return std::string(buf);
  };
  for (int i = 0; i < 12; i++) Solid(name(i), 16, 16, uint8_t(i), 0, 0);
  ImageCacheSetBudget(6 * Cost(16, 16));
  const int scene[] = {0, 1, 2, 3, 4, 7, 0, 1, 2, 3, 4, 9, 0, 1, 2, 3, 4, 11};
  for (int round = 0; round < 5; round++)
    for (int i : scene) {
      TPage* p = ImageLoadCached(name(i).c_str());
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(PageRow(p, 0)[0], i);
      ImageRelease(p);
    }
  // Only the first round's pictures and the odd ones out miss: 90 loads, 5 + 3 x 5 misses.
  EXPECT_EQ(ImageCacheHitRate(), (90 - 20) * 100 / 90);
  EXPECT_LE(ImageCacheTotal(), ImageCacheBudget());
  EXPECT_EQ(PageCount(), ImageCacheCount() + 1);  // cached copies and the BMP reader's page
}

TEST_F(PictureCacheTest, CachedPageHeldByACallerOutlivesItsEviction) {
  Solid("a.bmp", 10, 10, 5, 6, 7);
  Solid("b.bmp", 10, 10, 1, 1, 1);
  ImageCacheSetBudget(Cost(10, 10));
  ImageRelease(ImageLoadCached("a.bmp"));
  TPage* held = ImageLoadCached("a.bmp");  // the cached page itself
  ASSERT_TRUE(held->locked);
  ImageRelease(ImageLoadCached("b.bmp"));  // evicts a
  EXPECT_EQ(ImageCacheFind("a"), nullptr);
  EXPECT_FALSE(PageIsInvalid(PageHandle(held)));
  EXPECT_EQ(Pixel(held, 9, 9), (std::vector<uint8_t>{5, 6, 7}));
  int32_t id = PageHandle(held);
  ImageRelease(held);
  EXPECT_TRUE(PageIsInvalid(id));
}

TEST_F(PictureCacheTest, DifferencePictures) {
  TRgbImage base = TestPattern(6, 4, 3);
  Write("base.rct", RctWriteFile(base.bgr.data(), 6, 4));
  TRgbImage diff = TestPattern(6, 4, 9);
  for (int32_t y = 1; y < 3; y++)
    for (int32_t x = 2; x < 5; x++) diff.at(x, y)[0] = 0, diff.at(x, y)[1] = 0, diff.at(x, y)[2] = 255;
  Write("diff.rct", RctWriteFile(diff.bgr.data(), 6, 4, {"base.rct", false}));
  TPage* p = ImageLoadCopy("diff.rct");
  ASSERT_NE(p, nullptr);
  for (int32_t y = 0; y < 4; y++)
    for (int32_t x = 0; x < 6; x++) {
      bool key = y >= 1 && y < 3 && x >= 2 && x < 5;
      const uint8_t* want = key ? base.at(x, y) : diff.at(x, y);
      ASSERT_EQ(Pixel(p, x, y), (std::vector<uint8_t>{want[0], want[1], want[2]})) << x << "," << y;
    }
  EXPECT_TRUE(PlatformBoxRecords().empty());
  // The scrambled kind names its base the same way.
  KeyTableBuild("k");
  Write("sdiff.rct", RctWriteFile(diff.bgr.data(), 6, 4, {"base.rct", true}));
  p = ImageLoadCopy("sdiff.rct");
  EXPECT_EQ(Pixel(p, 3, 2), (std::vector<uint8_t>{base.at(3, 2)[0], base.at(3, 2)[1], base.at(3, 2)[2]}));

  // A smaller base fills only where it has pixels; the rest keeps the key colour.
  TRgbImage small = TestPattern(2, 2, 5);
  Write("small.rct", RctWriteFile(small.bgr.data(), 2, 2));
  Write("d2.rct", RctWriteFile(diff.bgr.data(), 6, 4, {"small.rct", false}));
  p = ImageLoadCopy("d2.rct");
  EXPECT_EQ(Pixel(p, 2, 1), (std::vector<uint8_t>{0, 0, 255}));

  // A picture naming itself, and a cycle of two, are reported once and not followed.
  Write("self.rct", RctWriteFile(diff.bgr.data(), 6, 4, {"self.rct", false}));
  Write("x.rct", RctWriteFile(diff.bgr.data(), 6, 4, {"y.rct", false}));
  Write("y.rct", RctWriteFile(diff.bgr.data(), 6, 4, {"x.rct", false}));
  PlatformBoxQueueAnswer(IDRETRY);
  EXPECT_NE(ImageLoadCopy("self.rct"), nullptr);
  PlatformBoxQueueAnswer(IDRETRY);
  EXPECT_NE(ImageLoadCopy("x.rct"), nullptr);
  ASSERT_EQ(PlatformBoxRecords().size(), 2u);
  EXPECT_NE(PlatformBoxRecords()[1].text.find("差分元画像[x.rct]"), std::string::npos);

  // A missing base shows the retry box; Retry goes on without it, Cancel ends the program.
  Write("lost.rct", RctWriteFile(diff.bgr.data(), 6, 4, {"gone.rct", false}));
  PlatformBoxQueueAnswer(IDRETRY);
  p = ImageLoadCopy("lost.rct");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(PlatformBoxRecords().back().text, "差分元画像[gone.rct]が存在しません");
  ImageCacheSetBudget(0);
  EXPECT_THROW(ImageLoadCopy("lost.rct"), PlatformExitException);
}

namespace {
std::string g_appear_dir;
void ReportAndCreate(const char* text) {
  std::string t = Cp932ToUtf8(text);
  if (t.find("pic_len_x : ファイル[late]が存在しません") != std::string::npos) {
    std::vector<uint8_t> px(5 * 3 * 3, 1);
    TestWriteFile(FsJoin(g_appear_dir, "late.bmp"), EncodeBmp(24, 5, 3, px, false));
  }
}
int ReleaseMode() { return 1; }
}  // namespace

TEST_F(PictureCacheTest, PictureSizes) {
  Solid("s.bmp", 7, 3, 0, 0, 0);
  Write("j.jpg", EncodeJpeg(TestPattern(9, 4)));
  TRgbImage img = TestPattern(5, 6);
  Write("r.rct", RctWriteFile(img.bgr.data(), 5, 6));
  EXPECT_EQ(pic_len_x("s"), 7);
  EXPECT_EQ(pic_len_y("s"), 3);
  EXPECT_EQ(pic_len_x("j"), 9);
  EXPECT_EQ(pic_len_y("j"), 4);
  EXPECT_EQ(pic_len_x("r"), 5);
  EXPECT_EQ(pic_len_y("r"), 6);
  // Missing: release mode answers 1; otherwise the report's Retry searches again.
  GrpSetRunModeSource(ReleaseMode);
  EXPECT_EQ(pic_len_x("late"), 1);
  GrpSetRunModeSource(nullptr);
  g_appear_dir = dir_;
  GrpSetReportSink(ReportAndCreate);
  EXPECT_EQ(pic_len_y("late"), 3);
}

// Each file name is decided once and read by its format's reader: PNG and BMP alpha names give
// the transparency of the file without "_" (decoded once for both), a JPEG, RCT or RC8 alpha
// name is a file of its own, and an unknown extension is read as RC8. The depth test agrees
// with the page each load returns, with and without caching.
TEST_F(PictureCacheTest, EveryFormatAndAlphaNameLoadsThroughOneReader) {
  TPngSpec png;
  png.colour_type = 6;
  png.w = 3;
  png.h = 2;
  png.samples.assign(3 * 2 * 4, 0);
  for (size_t i = 0; i < png.samples.size(); i += 4) png.samples[i] = 10, png.samples[i + 3] = 255;
  png.samples[3] = 55;  // pixel (0, 0) alpha 55: transparency 200
  Write("p.png", EncodePng(png));
  std::vector<uint8_t> b32(2 * 2 * 4, 255);
  b32[3] = 5;  // alpha 5: transparency 250
  Write("b.bmp", EncodeBmp(32, 2, 2, b32, false));
  TRgbImage jpg;
  jpg.w = 8;
  jpg.h = 8;
  jpg.bgr.assign(8 * 8 * 3, 128);
  Write("j_.jpg", EncodeJpeg(jpg));
  SolidRct("r.rct", 4, 3, 77);
  std::vector<uint8_t> a(5 * 1, 33);
  std::vector<uint8_t> grey(768);
  for (int i = 0; i < 768; i++) grey[size_t(i)] = uint8_t(i / 3);
  Write("g.rc8", Rc8WriteFile(a.data(), 5, 1, grey.data()));
  Write("g.xyz", Rc8WriteFile(a.data(), 5, 1, grey.data()));
  struct Case {
    const char* name;
    bool eight_bit;
    int32_t w, h;
    int first;  // first byte of the pixels
  };
  const Case cases[] = {{"p_.png", true, 3, 2, 200}, {"p.png", false, 3, 2, 0},     {"b_.bmp", true, 2, 2, 250},
                        {"b.bmp", false, 2, 2, 255}, {"j_.jpg", false, 8, 8, -1},   {"r.rct", false, 4, 3, 77},
                        {"g.rc8", true, 5, 1, 33},   {"g.xyz", true, 5, 1, 33}};
  for (uint32_t budget : {0u, 1u << 20}) {
    ImageCacheSetBudget(budget);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " budget " << budget);
      for (int round = 0; round < 2; round++) {
        TPage* p = ImageLoadCopy(c.name);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(bool(p->eight_bit), c.eight_bit);
        EXPECT_EQ(p->width, c.w);
        EXPECT_EQ(p->height, c.h);
        if (c.first >= 0) {
          EXPECT_EQ(p->pixels[0], c.first);
        }
        EXPECT_EQ(ImageIs24Bit(c.name), c.eight_bit ? 0 : 1);
        PageFree(p, 0);
      }
    }
    EXPECT_EQ(GfxOpenCount("p_.png") + GfxOpenCount("b_.bmp") + GfxOpenCount("j.jpg"), 0);
  }
  EXPECT_EQ(GfxOpenCount("b.bmp"), 1);  // the BMP one-entry cache kept the file throughout
  EXPECT_TRUE(Reports().empty());
  EXPECT_TRUE(PlatformBoxRecords().empty());
}

TEST_F(PictureCacheTest, PicUnpackWithAndWithoutAlpha) {
  // A 32-bit BMP: the colour goes through its own alpha channel.
  std::vector<uint8_t> px(4 * 2 * 4);
  for (int i = 0; i < 8; i++) {
    px[size_t(i) * 4 + 0] = 200;
    px[size_t(i) * 4 + 1] = 100;
    px[size_t(i) * 4 + 2] = 50;
    px[size_t(i) * 4 + 3] = i < 4 ? 255 : 0;  // top row opaque, bottom row clear
  }
  Write("sprite.bmp", EncodeBmp(32, 4, 2, px, true));
  ImageCacheSetBudget(1);  // every insert is evicted at once: the pinned pages must survive
  int page = page_create(6, 4);
  grp_boxfill(page, 0, 0, 6, 4, 0x00010203);
  pic_unpack(page, "sprite", 1, 1);
  TPage* p = PageFromHandle(page);
  EXPECT_EQ(Pixel(p, 1, 1), (std::vector<uint8_t>{200, 100, 50}));
  EXPECT_EQ(Pixel(p, 4, 1), (std::vector<uint8_t>{200, 100, 50}));
  EXPECT_EQ(Pixel(p, 1, 2), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(Pixel(p, 0, 1), (std::vector<uint8_t>{1, 2, 3}));
  // Defaults at 0, 0 and clipping at the page edge.
  pic_unpack(page, "sprite", std::nullopt, std::nullopt);
  EXPECT_EQ(Pixel(p, 0, 0), (std::vector<uint8_t>{200, 100, 50}));
  pic_unpack(page, "sprite", 5, 3);
  EXPECT_EQ(Pixel(p, 5, 3), (std::vector<uint8_t>{200, 100, 50}));
  EXPECT_TRUE(Reports().empty());

  int grey = page_create(4, 4, 0);
  pic_unpack(grey, "sprite");
  EXPECT_TRUE(Reported("pic_unpack : ファイル[sprite.bmp]を8bitページに転送しています"));
  pic_unpack(page, "nothing");
  EXPECT_TRUE(Reported("pic_unpack : ファイル[nothing]が存在しません"));
  pic_unpack(12345, "sprite");
  EXPECT_TRUE(Reported("pic_unpack : ページが存在しません"));
  // Only the pinned-and-evicted pages would be left over; none is.
  EXPECT_EQ(ImageCacheCount(), 0);
}

TEST_F(PictureCacheTest, PageCreateFileWithAlphaPicture) {
  Solid("face.bmp", 3, 2, 9, 8, 7);
  // JPEG, RCT and RC8 alpha pictures are files of their own.
  std::vector<uint8_t> a(3 * 2, 0);
  a[0] = 255;
  std::vector<uint8_t> grey(768);
  for (int i = 0; i < 768; i++) grey[size_t(i)] = uint8_t(i / 3);
  Write("face_.rc8", Rc8WriteFile(a.data(), 3, 2, grey.data()));
  int id = page_create_file("chara\\face.png");
  TPage* p = PageFromHandle(id);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Pixel(p, 2, 1), (std::vector<uint8_t>{9, 8, 7}));
  ASSERT_NE(p->alpha, nullptr);
  EXPECT_TRUE(p->owns_alpha);
  EXPECT_EQ(p->alpha->pixels[0], 255);
  int plain = page_create_file_noalfa("face");
  EXPECT_EQ(PageFromHandle(plain)->alpha, nullptr);

  Write("odd_.rc8", Rc8WriteFile(a.data(), 2, 3, grey.data()));
  Solid("odd.bmp", 3, 2, 1, 1, 1);
  p = PageFromHandle(page_create_file("odd"));
  EXPECT_EQ(p->alpha, nullptr);  // an alpha picture of another size is refused
  EXPECT_TRUE(Reported("page_create_file : αファイル[odd_]"));

  p = PageFromHandle(page_create_file("missing"));
  EXPECT_TRUE(Reported("page_create_file : ファイル[missing]が存在しません"));
  EXPECT_EQ(p->width, 1);
  EXPECT_FALSE(p->eight_bit);
  p = PageFromHandle(page_create_file_noalfa("missing_"));
  EXPECT_TRUE(Reported("page_create_file : ファイル[missing_]が存在しません"));  // page_create_file's report
  EXPECT_TRUE(p->eight_bit);
}

}  // namespace
