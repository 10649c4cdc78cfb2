// Replays the picture fuzz targets over a small generated seed corpus: valid files of each
// format, every truncation of their headers and a spread of byte changes. The seeds are also
// written to <build>/fuzz-seeds/<target>/ as the starting corpus of the fuzz runs.
#include <gtest/gtest.h>

#include <functional>

#include "../../fuzz/picture_harness.h"
#include "gfx_fixture.h"
#include "platform/fs.h"
#include "rctpack.h"
#include "support/fuzz_mutations.h"

namespace {

class FuzzReplayTest : public GfxTest {
 protected:
  void Replay(const char* target, const std::vector<std::string>& goods, size_t header,
              int (*run)(const uint8_t*, size_t)) {
    TestReplayMutations(FsJoin(FsJoin(ZOLVAK_BINARY_DIR, "fuzz-seeds"), target), goods, header,
                        {.seed = 12345, .patched_past = 32, .values = {0x00, 0xFF, 0x7F, 0x80},
                         .random_copies = 64, .drop_last = true},
                        run);
    PicSetSource(nullptr, nullptr);
  }
};

std::string Str(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

TEST_F(FuzzReplayTest, Rct) {
  TRgbImage img = TestPattern(13, 9);
  Replay("fuzz_rct",
         {Str(RctWriteFile(img.bgr.data(), 13, 9)), Str(RctWriteFile(img.bgr.data(), 13, 9, {"b.rct", false})),
          Str(RctWriteFile(img.bgr.data(), 13, 9, {"", true}))},
         30, fuzz_picture::Rct);
}

TEST_F(FuzzReplayTest, Rc8) {
  TRgbImage img = TestPattern(11, 7);
  std::vector<uint8_t> idx(77), pal(768, 3);
  for (size_t i = 0; i < idx.size(); i++) idx[i] = img.bgr[i * 3] / 32;
  Replay("fuzz_rc8", {Str(Rc8WriteFile(idx.data(), 11, 7, pal.data()))}, 790, fuzz_picture::Rc8);
}

TEST_F(FuzzReplayTest, Bmp) {
  std::vector<uint8_t> px(5 * 3 * 4, 0x41);
  Replay("fuzz_bmp",
         {EncodeBmp(8, 5, 3, px, false), EncodeBmp(24, 5, 3, px, true), EncodeBmp(32, 5, 3, px, false)},
         60, fuzz_picture::Bmp);
}

TEST_F(FuzzReplayTest, Png) {
  std::vector<std::string> goods;
  for (int type : {0, 2, 3, 4, 6}) {
    TPngSpec s;
    s.colour_type = type;
    s.interlace = type == 2;
    const int bpp[] = {1, 0, 3, 1, 2, 0, 4};
    s.samples.assign(size_t(16 * bpp[type]), 1);
    if (type == 3) s.palette.assign(6, 9), s.trns = {0};
    goods.push_back(EncodePng(s));
  }
  Replay("fuzz_png", goods, 40, fuzz_picture::Png);
}

TEST_F(FuzzReplayTest, Jpeg) {
  TRgbImage img = TestPattern(19, 10);
  Replay("fuzz_jpeg", {EncodeJpeg(img), EncodeJpeg(img, true), EncodeJpeg(img, false, true)}, 200,
         fuzz_picture::Jpeg);
}

}  // namespace
