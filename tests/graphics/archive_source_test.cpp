// Pictures read through the data sources: members of an archive are bounded streams whose
// offsets are the archive's own, so every reader must size its data from the stream's start.
#include <gtest/gtest.h>

#include "arcpack.h"
#include "base/archive.h"
#include "gfx_fixture.h"
#include "graphics/page.h"
#include "graphics/picture_cache.h"
#include "graphics/picture_source.h"
#include "platform/fs.h"
#include "rctpack.h"

namespace {

class ArchiveSourceTest : public GfxTest {
 protected:
  void TearDown() override {
    ArcReset();
    GfxTest::TearDown();
  }
};

TEST_F(ArchiveSourceTest, EveryFormatLoadsFromAnArchiveMember) {
  TRgbImage img = TestPattern(21, 13);
  std::vector<uint8_t> rct = RctWriteFile(img.bgr.data(), 21, 13);
  std::vector<uint8_t> px32(size_t(21) * 13 * 4, 0x80);
  for (size_t i = 0; i < size_t(21) * 13; i++)
    for (int c = 0; c < 3; c++) px32[i * 4 + size_t(c)] = img.bgr[i * 3 + size_t(c)];
  TPngSpec png;
  png.w = 21;
  png.h = 13;
  for (size_t i = 0; i < img.bgr.size(); i += 3)
    png.samples.insert(png.samples.end(), {img.bgr[i + 2], img.bgr[i + 1], img.bgr[i]});
  std::string jpeg = EncodeJpeg(img);
  int32_t jw, jh;
  TRgbImage jref{21, 13, DecodeJpegDirect(jpeg, &jw, &jh)};
  std::vector<ArcPackMember> members = {
      {"padding.txt", std::string(5000, 'x')},
      {"r.rct", std::string(rct.begin(), rct.end())},
      {"b.bmp", EncodeBmp(32, 21, 13, px32, false)},
      {"p.png", EncodePng(png)},
      {"j.jpg", jpeg},
  };
  std::string game = FsJoin(dir_, "game");
  ASSERT_TRUE(FsMakeDirs(game));
  ASSERT_TRUE(ArcPackWriteFile(FsJoin(game, "data.arc"), 3, members));
  ArcReset();
  ArcSetBaseFolder(game.c_str());
  ASSERT_GE(ArcRegister("data", 0), 0);
  PicSetSource(nullptr, nullptr);  // the data sources

  for (const char* name : {"r", "b", "p"}) {
    std::string file;
    ASSERT_EQ(ImageLookup(name, &file), 0) << name;
    TPage* page = ImageLoadCopy(file.c_str());
    EXPECT_TRUE(SameBgr(page, img)) << name;
  }
  std::string file;
  ASSERT_EQ(ImageLookup("j", &file), 0);
  EXPECT_TRUE(SameBgr(ImageLoadCopy(file.c_str()), jref));
  EXPECT_EQ(pic_exist("b_"), 1);  // the 32-bit BMP's alpha channel
  EXPECT_EQ(pic_len_x("p"), 21);
  EXPECT_TRUE(Reports().empty());
}

}  // namespace
