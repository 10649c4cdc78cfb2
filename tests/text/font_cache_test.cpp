// The glyph cache file byte for byte, opening damaged files, flushing, file names, the
// pre-build list and the reduction filter.
#include <cstring>
#include <memory>

#include "platform/fs.h"
#include "script/save_root.h"
#include "text/glyph_filter.h"
#include "support/test_support.h"
#include "text_fixture.h"

namespace {

uint32_t U32(const std::string& s, size_t at) {
  return uint8_t(s[at]) | uint8_t(s[at + 1]) << 8 | uint8_t(s[at + 2]) << 16 | uint32_t(uint8_t(s[at + 3])) << 24;
}

class FontCacheTest : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    root_ = SaveRootGet();
    dir_ = FsJoin(TestMakeTempDir("fcd"), "save");
    FsMakeDirs(dir_);
    SaveRootSet(dir_);
  }
  void TearDown() override {
    SaveRootSet(root_);
    TextTest::TearDown();
  }
  std::string FilePath(const std::string& face, int w4, int s4) {
    return FontCacheHostPath(face.c_str(), w4, s4);
  }
  std::string root_, dir_;
};

}  // namespace


TEST_F(FontCacheTest, ImageLayoutMatchesTheFileFormat) {
  auto c = std::make_unique<TFontCache>();
  FontCacheInitEmpty(c.get(), "Face", 8, 4);  // size 2 rows
  const uint8_t glyph[] = {1, 2, 3, 4, 5, 6};  // width 3, 2 rows, stride 3
  ASSERT_TRUE(FontCachePutTo(c.get(), 0x82A0, 3, glyph, 3));
  std::string img = FontCacheImage(*c);
  ASSERT_EQ(img.size(), 327960u + 4 + 6);
  EXPECT_EQ(img.substr(0, 5), std::string("Face\0", 5));
  EXPECT_EQ(U32(img, 260), 4u);
  EXPECT_EQ(U32(img, 264), 8u);
  EXPECT_EQ(uint8_t(img[268 + 0x82A0]), 3);
  EXPECT_EQ(U32(img, 65804 + 4 * 0x82A0), 4u);
  EXPECT_EQ(U32(img, 327948), 0x80000u);  // the writer's capacity
  EXPECT_EQ(U32(img, 327952), 10u);       // used
  EXPECT_EQ(img.substr(327960 + 4), std::string("\1\2\3\4\5\6", 6));
  // It reads back as it was written.
  auto d = std::make_unique<TFontCache>();
  ASSERT_TRUE(FontCacheParse(reinterpret_cast<const uint8_t*>(img.data()), img.size(), 8, 4, d.get()));
  EXPECT_TRUE(FontCacheImage(*d).compare(260, 327948 - 260, img, 260, 327948 - 260) == 0);
  EXPECT_EQ(d->used, 10u);
}

TEST_F(FontCacheTest, DamagedImagesAreRefused) {
  auto c = std::make_unique<TFontCache>();
  FontCacheInitEmpty(c.get(), "Face", 8, 4);
  const uint8_t glyph[] = {1, 2, 3, 4};
  FontCachePutTo(c.get(), 65, 2, glyph, 2);
  const std::string good = FontCacheImage(*c);
  auto parse = [&](const std::string& img, int32_t s4 = 8, int32_t w4 = 4) {
    auto d = std::make_unique<TFontCache>();
    return FontCacheParse(reinterpret_cast<const uint8_t*>(img.data()), img.size(), s4, w4, d.get());
  };
  EXPECT_TRUE(parse(good));
  EXPECT_FALSE(parse(good.substr(0, 327959)));              // short header
  EXPECT_FALSE(parse(good.substr(0, good.size() - 1)));     // short glyph area
  EXPECT_FALSE(parse(good, 12, 4));                         // other sizes than asked
  std::string big_used = good;
  big_used[327952 + 3] = char(0x80);  // used far beyond the data
  EXPECT_FALSE(parse(big_used));
  std::string outside = good;
  outside[65804 + 4 * 65] = char(7);  // glyph offset 7 + 2 x 2 > used 8
  EXPECT_FALSE(parse(outside));
  std::string small_used = good;
  small_used[327952] = 2;  // used below the first offset
  EXPECT_FALSE(parse(small_used.substr(0, 327962)));
  // A header alone (used 4) opens with no glyphs.
  auto e = std::make_unique<TFontCache>();
  FontCacheInitEmpty(e.get(), "Face", 8, 4);
  EXPECT_TRUE(parse(FontCacheImage(*e)));
}

TEST_F(FontCacheTest, PutRefusesWidthsOutsideOneByteAndGrowsForLargeFonts) {
  auto c = std::make_unique<TFontCache>();
  FontCacheInitEmpty(c.get(), "F", 4 * 600, 4 * 300);
  std::vector<uint8_t> src(255 * 600, 7);
  EXPECT_FALSE(FontCachePutTo(c.get(), 1, 0, src.data(), 255));
  EXPECT_FALSE(FontCachePutTo(c.get(), 1, 256, src.data(), 255));
  // One glyph larger than a growth step still fits.
  EXPECT_TRUE(FontCachePutTo(c.get(), 1, 255, src.data(), 255));
  EXPECT_GE(c->glyphs.size(), size_t(c->used));
  EXPECT_EQ(c->used, 4u + 255u * 600u);
}

TEST_F(FontCacheTest, OpenFlushAndFileNames) {
  const std::string face = Cp("ＭＳ ゴシック");
  EXPECT_EQ(FontCacheFileName(face.c_str(), 48, 96), SaveDataPath(Cp("savedata\\fc_ＭＳ ゴシック_048x096.fcd")));
  // A face cannot leave the save folder.
  std::string evil = FontCacheFileName("..\\..\\x/y", 4, 8);
  evil = evil.substr(evil.rfind("savedata\\") + 9);
  EXPECT_EQ(evil.find(".."), std::string::npos);
  EXPECT_EQ(evil.find('/'), std::string::npos);

  fontcache_open(face.c_str(), 24, 12);
  EXPECT_EQ(FontCacheUsable(face.c_str(), 24, 12, 4), 1);
  EXPECT_EQ(FontCacheUsable(face.c_str(), 24, 12, 1), 0);
  // Opened again without new glyphs: nothing written.
  fontcache_open(face.c_str(), 24, 12);
  EXPECT_FALSE(FsIsFile(FilePath(face, 48, 96)));
  std::vector<uint8_t> glyph(24 * 5, 9);
  FontCachePut(0x82A0, 5, glyph.data(), 5);
  fontcache_open("", 0, 0);  // closes and writes
  ASSERT_TRUE(FsIsFile(FilePath(face, 48, 96)));
  EXPECT_TRUE(FsIsFile(FsJoin(dir_, "savedata/fc_ＭＳ ゴシック_048x096.fcd")));
  EXPECT_EQ(FontCacheWidth(0x82A0), 0);
  fontcache_open(face.c_str(), 24, 12);
  EXPECT_EQ(FontCacheWidth(0x82A0), 5);
  std::vector<uint8_t> out(24 * 5, 0);
  EXPECT_EQ(FontCacheGet(0x82A0, out.data(), 5), 24);
  EXPECT_EQ(out, glyph);
  FontCacheFlush();

  // A damaged file gives an empty cache with the asked face and sizes.
  std::string data;
  ASSERT_TRUE(FsReadFile(FilePath(face, 48, 96), &data));
  ASSERT_TRUE(FsWriteFileAtomic(FilePath(face, 48, 96), data.substr(0, data.size() - 3)));
  fontcache_open(face.c_str(), 24, 12);
  EXPECT_EQ(FontCacheWidth(0x82A0), 0);
  EXPECT_EQ(FontCacheUsable(face.c_str(), 24, 12, 4), 1);
  FontCacheFlush();
}

TEST_F(FontCacheTest, ALongFaceIsKeptAsTheFieldHoldsIt) {
  // 258 bytes and a two-byte character: the 260-byte field keeps the first 258.
  const std::string face = std::string(258, 'F') + Cp("字");
  fontcache_open(face.c_str(), 10, 5);
  EXPECT_EQ(std::string(FontCacheOpenState().face), std::string(258, 'F'));
  FontCacheFlush();
}

TEST_F(FontCacheTest, NothingIsWrittenWhenSavingIsDisabled) {
  Settings("LOADSAVEDISABLE 1");
  fontcache_open("F", 10, 5);
  std::vector<uint8_t> glyph(10 * 3, 1);
  FontCachePut(65, 3, glyph.data(), 3);
  FontCacheFlush();
  EXPECT_FALSE(FsIsFile(FilePath("F", 20, 40)));
}

TEST_F(FontCacheTest, PrebuildWritesOnceAndOnlyWhenAsked) {
  Settings("FC_NAME F\nFC_HEIGHT 0\nFC_WIDTH 5");
  FontCachePrebuild();
  EXPECT_FALSE(FsIsFile(FilePath("F", 20, 0)));
  EnvReset();
  Settings("FC_NAME IPAGothic\nFC_HEIGHT 10\nFC_WIDTH 5");
  FontCachePrebuild();
  const std::string path = FilePath("IPAGothic", 20, 40);
  ASSERT_TRUE(FsIsFile(path));
  std::string data;
  ASSERT_TRUE(FsReadFile(path, &data));
  auto c = std::make_unique<TFontCache>();
  ASSERT_TRUE(FontCacheParse(reinterpret_cast<const uint8_t*>(data.data()), data.size(), 40, 20, c.get()));
  const std::string a = Cp("あ");
  EXPECT_EQ(c->widths[TextGlyphKey(a.data(), 2)], 10);  // a full-width glyph is twice the width
  // An existing file is left alone.
  ASSERT_TRUE(FsWriteFileAtomic(path, "x"));
  FontCachePrebuild();
  ASSERT_TRUE(FsReadFile(path, &data));
  EXPECT_EQ(data, "x");
}

TEST(FontCachePrebuildList, HoldsTheListedCharactersInCodeOrder) {
  const auto& list = FontCachePrebuildList();
  ASSERT_EQ(list.size(), 2222u);
  for (size_t i = 0; i < list.size(); i++) {
    ASSERT_EQ(list[i].size(), 2u) << i;
    if (i) {
      EXPECT_LT(list[i - 1], list[i]) << i;  // byte order of two-byte codes is code order
    }
  }
  EXPECT_EQ(list[0], Utf8ToCp932("　"));
  auto has = [&](const char* utf8) {
    std::string c = Utf8ToCp932(utf8);
    for (const auto& s : list)
      if (s == c) return true;
    return false;
  };
  EXPECT_TRUE(has("ん"));
  EXPECT_TRUE(has("ヶ"));
  EXPECT_FALSE(has("ぢ"));
  EXPECT_FALSE(has("ヵ"));
  EXPECT_TRUE(has("〟"));
  EXPECT_TRUE(has("日"));
}

TEST(GlyphFilter, ReducesBlocksWithTheInnerPixelsTwice) {
  // Four blocks side by side: full ink, paper, inner ink only, one corner ink; and a fifth
  // block that lies outside the image (paper).
  const int w = 16, h = 4;
  std::vector<uint8_t> img(w * h, 255);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++) img[y * w + x] = 0;
  for (int y = 1; y < 3; y++)
    for (int x = 9; x < 11; x++) img[y * w + x] = 0;
  img[0 * w + 12] = 0;
  uint8_t out[5] = {};
  TextReduce4x(img.data(), w, w, h, 0, 1, 5, out, 5);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 255);
  EXPECT_EQ(out[2], 12 * 255 / 20);
  EXPECT_EQ(out[3], 19 * 255 / 20);
  EXPECT_EQ(out[4], 255);
  // Mid-grey pixels truncate: 20 x 100 / 20.
  std::vector<uint8_t> grey(16, 100);
  uint8_t g = 0;
  TextReduce4x(grey.data(), 4, 4, 4, 0, 1, 1, &g, 1);
  EXPECT_EQ(g, 100);
}

TEST_F(FontCacheTest, CacheFilesLieInASaveFolderWithAJapaneseName) {
  // The save root is a host folder (UTF-8), not a path of the game's own text.
  const std::string root = FsJoin(TestMakeTempDir("fcd"), "セーブ");
  ASSERT_TRUE(FsMakeDirs(root));
  SaveRootSet(root);
  fontcache_open("F", 10, 5);
  std::vector<uint8_t> glyph(10 * 3, 1);
  FontCachePut(65, 3, glyph.data(), 3);
  FontCacheFlush();
  EXPECT_TRUE(FsIsFile(FsJoin(root, "savedata/fc_F_020x040.fcd")));
  fontcache_open("F", 10, 5);
  EXPECT_EQ(FontCacheWidth(65), 3);
  FontCacheFlush();
}
