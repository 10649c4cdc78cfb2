/*
 * Checks the loaders for RCT pictures (24-bit) and RC8 pictures (8-bit with a palette). Helper
 * writers pack a known picture or wrap hand-made codes in a header, the result is stored under a
 * file name, and the loaded page is compared with what went in. Damaged packed data still gives a
 * page while a damaged header gives none, and both leave a report. Reports, the key table and the
 * remembered header outlive a single load, so the tests clear or reset them where an earlier step
 * would show through.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "base/hash.h"
#include "gfx_fixture.h"
#include "graphics/graphics_state.h"
#include "graphics/page.h"
#include "graphics/rct.h"
#include "graphics/rct_format.h"
#include "rctpack.h"
#include "script/dispatch.h"
#include "script/error.h"
#include "script/thread.h"
#include "script/vm_state.h"

namespace {

class RctTest : public GfxTest {};

// A file palette has three bytes for each entry, hence 768, while a loaded page keeps four; the
// tests therefore index one by 3 and the other by 4.
std::vector<uint8_t> GreyPalette() {
  std::vector<uint8_t> p(768);
  for (int i = 0; i < 256; i++) p[size_t(i) * 3] = p[size_t(i) * 3 + 1] = p[size_t(i) * 3 + 2] = uint8_t(i);
  return p;
}

TEST_F(RctTest, RoundTripsOfBothFormatsAndRowPlacement) {
  // Widths 4 (no row moving), 5 (every row but the first moves) and odd sizes.
  for (int32_t w : {1, 4, 5, 13, 64}) {
    for (int32_t h : {1, 3, 17}) {
      TRgbImage img = TestPattern(w, h, uint32_t(w * 31 + h));
      Write("p.rct", RctWriteFile(img.bgr.data(), w, h));
      TPage* page = RctLoad("p.rct");
      ASSERT_TRUE(SameBgr(page, img)) << w << "x" << h;
      EXPECT_FALSE(page->locked);
      PageFree(page, 0);

      std::vector<uint8_t> idx(size_t(w) * h);
      for (size_t i = 0; i < idx.size(); i++) idx[i] = img.bgr[i * 3] / 16;  // runs and noise
      std::vector<uint8_t> pal = GreyPalette();
      pal[3 * 5 + 2] = 200;  // entry 5 reddish
      Write("p.rc8", Rc8WriteFile(idx.data(), w, h, pal.data()));
      page = Rc8Load("p.rc8");
      ASSERT_NE(page, nullptr);
      ASSERT_TRUE(page->eight_bit);
      for (int32_t y = 0; y < h; y++)
        ASSERT_EQ(memcmp(PageRow(page, y), &idx[size_t(y) * w], size_t(w)), 0) << w << "x" << h;
      EXPECT_EQ(page->palette[5 * 4 + 2], 200);
      // The fourth byte of a page's palette entry has no source in the file and must be 0.
      EXPECT_EQ(page->palette[5 * 4 + 3], 0);
      PageFree(page, 0);
    }
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(RctTest, HandMadeCodes) {
  // RC8 1 x 1: just the first packed byte.
  std::vector<uint8_t> pal = GreyPalette();
  // The first pixel is stored raw, with no control byte before it; control bytes start after it.
  Write("one.rc8", Rc8WriteFileFromPacked({0x42}, 1, 1, pal.data()));
  TPage* p = Rc8Load("one.rc8");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->pixels[0], 0x42);
  // RC8: one literal byte, then copy index 0 count 9 (d & 7 = 6) repeats it 9 times.
  Write("rep.rc8", Rc8WriteFileFromPacked({7, 0x80 | (0 << 3) | 6}, 10, 1, pal.data()));
  p = Rc8Load("rep.rc8");
  // The copy's source lies one pixel back and overlaps its target, so it must run forward and read
  // the 7s it has just written.
  for (int x = 0; x < 10; x++) EXPECT_EQ(p->pixels[x], 7) << x;
  // RC8 long copy (uint16 n, n + 10): 1 + 19 bytes.
  Write("long.rc8", Rc8WriteFileFromPacked({5, 0x80 | (0 << 3) | 7, 9, 0}, 20, 1, pal.data()));
  p = Rc8Load("long.rc8");
  ASSERT_NE(p, nullptr);
  for (int x = 0; x < 20; x++) EXPECT_EQ(p->pixels[x], 5) << x;
  // RC8 row above (index 7: dx 0, dy -1) after a literal row 1 2 3 4.
  Write("up.rc8", Rc8WriteFileFromPacked({1, 2, 2, 3, 4, 0x80 | (7 << 3) | 1}, 4, 2, pal.data()));
  // After the raw 1, control byte 2 announces three literals (n + 1), which complete row 0. The
  // copy's low bits 1 then mean four pixels (n + 3), the whole of row 1.
  p = Rc8Load("up.rc8");
  ASSERT_NE(p, nullptr);
  for (int x = 0; x < 4; x++) EXPECT_EQ(PageRow(p, 1)[x], x + 1) << x;
  // RCT: a literal pixel, then copy index 0 (dx -1) of 1 + n + 4 pixels, then a long literal.
  std::vector<uint8_t> packed = {1, 2, 3, 0x80 | (0 << 2) | 3, 1, 0};  // 5 more pixels
  packed.push_back(0x7F);  // long literal: n = 0 -> 128 pixels
  packed.push_back(0);
  packed.push_back(0);
  for (int i = 0; i < 128; i++) {
    packed.push_back(uint8_t(i));
    packed.push_back(uint8_t(i + 1));
    packed.push_back(uint8_t(i + 2));
  }
  // The width of 134 is 1 raw pixel, 5 copied ones and 128 literals.
  Write("h.rct", RctWriteFileFromPacked(packed, 134, 1));
  p = RctLoad("h.rct");
  ASSERT_NE(p, nullptr);
  for (int x = 0; x < 6; x++) EXPECT_EQ(Pixel(p, x, 0), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(Pixel(p, 133, 0), (std::vector<uint8_t>{127, 128, 129}));
  EXPECT_TRUE(Reports().empty());
}

TEST_F(RctTest, DamagedDataIsBoundedAndReported) {
  std::vector<uint8_t> pal = GreyPalette();
  // Each case breaks one bound. Low bits 6 ask for 9 pixels where 3 are left, control byte 5
  // announces 6 literals for 2 places, and 0x7F needs a two-byte count of which one byte is there.
  struct Case {
    const char* what;
    std::vector<uint8_t> packed;
    int32_t w, h;
    bool rc8;
    TPackResult expect;
  } cases[] = {
      {"copy before the start", {9, 0x80 | (7 << 3) | 0}, 4, 2, true, TPackResult::BeforeStart},
      {"copy past the end", {9, 0x80 | 6}, 4, 1, true, TPackResult::PastEnd},
      {"literal past the end", {9, 5, 1, 1, 1, 1, 1, 1}, 3, 1, true, TPackResult::PastEnd},
      {"data end early", {9, 3, 1}, 8, 1, true, TPackResult::DataEnded},
      {"long count cut", {9, 0x7F, 1}, 300, 1, true, TPackResult::DataEnded},
      {"rct row above on row 0", {1, 2, 3, 0x80 | (9 << 2)}, 4, 2, false, TPackResult::BeforeStart},
      {"rct forward offset on a narrow picture", {1, 2, 3, 0x80 | (6 << 2)}, 2, 2, false,
       TPackResult::BeforeStart},
      {"rct copy past the end", {1, 2, 3, 0x80 | 2}, 2, 1, false, TPackResult::PastEnd},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out(size_t(c.w) * c.h * (c.rc8 ? 1 : 3), 0xEE);
    // The decoders take the output size in pixels, so the RCT buffer needs three times that number
    // of bytes.
    TPackResult r = c.rc8 ? Rc8Decode(c.packed.data(), c.packed.size(), out.data(), size_t(c.w) * c.h, c.w)
                          : RctDecode(c.packed.data(), c.packed.size(), out.data(), size_t(c.w) * c.h, c.w);
    EXPECT_EQ(int(r), int(c.expect)) << c.what;
    // The page loader reports and keeps a black remainder.
    ClearReports();
    if (c.rc8) Write("d.rc8", Rc8WriteFileFromPacked(c.packed, c.w, c.h, pal.data()));
    else Write("d.rct", RctWriteFileFromPacked(c.packed, c.w, c.h));
    // The cases reuse one file name for pictures of different sizes, so the remembered name is
    // cleared to have the new header read.
    g_gfx.rct_name.clear();
    TPage* p = c.rc8 ? Rc8Load("d.rc8") : RctLoad("d.rct");
    ASSERT_NE(p, nullptr) << c.what;
    EXPECT_TRUE(Reported("が壊れています")) << c.what;
    // A copy or literal that is too long is not cut to fit: with {9, 0x80 | 6} on 4 pixels, a
    // shortened copy would leave 9 here instead of 0.
    EXPECT_EQ(PageRow(p, c.h - 1)[(c.rc8 ? 1 : 3) * c.w - 1], 0) << c.what;
    PageFree(p, 0);
  }
}

TEST_F(RctTest, DamagedHeadersGiveNoPage) {
  TRgbImage img = TestPattern(24, 24);
  // The base name puts a length field and a name behind the first 20 bytes, which the cases at
  // offset 20 overwrite.
  std::vector<uint8_t> good = RctWriteFile(img.bgr.data(), 24, 24, {"base.rct", false});
  struct Case {
    const char* what;
    // Numbers in the header are little-endian: 0x40, 0x1F at offsets 8 and 12 make 8000 x 8000
    // pixels, and 0x09, 0x01 at 20 makes 265, one above the limit. "base.rct" has 8 letters, so a
    // length of 8 leaves out its zero byte.
    size_t at;
    std::vector<uint8_t> bytes;
    size_t cut;  // 0 = keep the whole file
  } cases[] = {
      {"bad magic", 4, {'X'}, 0},
      {"zero width", 8, {0, 0, 0, 0}, 0},
      {"negative height", 12, {0xFF, 0xFF, 0xFF, 0xFF}, 0},
      {"beyond the pixel limit", 8, {0xFF, 0x7F, 0, 0, 0xFF, 0x7F, 0, 0}, 0},
      {"giant picture in a tiny file", 8, {0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0}, 0},
      {"name length 0", 20, {0, 0}, 0},
      {"name length above 264", 20, {0x09, 0x01}, 0},
      {"name without its zero byte", 20, {8, 0}, 0},
      {"cut inside the header", 0, {}, 15},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> f = good;
    std::copy(c.bytes.begin(), c.bytes.end(), f.begin() + long(c.at));
    if (c.cut) f.resize(c.cut);
    Write("bad.rct", f);
    ClearReports();
    EXPECT_EQ(RctLoad("bad.rct"), nullptr) << c.what;
    EXPECT_TRUE(Reported("が壊れています")) << c.what;
  }
  EXPECT_EQ(RctLoad("missing.rct"), nullptr);
  // A file cut inside its packed data decodes what is there.
  std::vector<uint8_t> f = good;
  f.resize(f.size() - 5);
  Write("cut.rct", f);
  ClearReports();
  TPage* p = RctLoad("cut.rct");
  ASSERT_NE(p, nullptr) << (Reports().empty() ? "" : Reports().back());
  EXPECT_TRUE(Reported("が壊れています"));
}

TEST_F(RctTest, ScrambledFilesNeedTheKey) {
  TRgbImage img = TestPattern(16, 9);
  // The writer is passed no key and scrambles with the table set up here, so this must come before
  // the write, and the reset before the first load.
  KeyTableBuild("secret key");
  Write("s.rct", RctWriteFile(img.bgr.data(), 16, 9, {"", true}));
  KeyTablesReset();
  TPage* black = RctLoad("s.rct");
  // Without a key the load still gives a page of the right size, but black, and the check further
  // down shows that nothing is reported.
  ASSERT_NE(black, nullptr);
  EXPECT_EQ(black->width, 16);
  for (int32_t y = 0; y < 9; y++)
    for (int32_t i = 0; i < 48; i++) ASSERT_EQ(PageRow(black, y)[i], 0);
  EXPECT_EQ(pic_set_descramble_key(""), 0);  // empty: table unchanged
  EXPECT_FALSE(SameBgr(RctLoad("s.rct"), img));
  pic_set_descramble_key("secret key");
  EXPECT_TRUE(SameBgr(RctLoad("s.rct"), img));
  EXPECT_TRUE(Reports().empty());
  // Called by a script without its argument: the table stays and nothing is reported.
  VmStateResetAll();
  RunModeForce(1);
  VmErrorClear();
  // The typed command runs against the script state, which first has to be reset and given a run
  // mode and a current thread.
  ThreadSwitch(ThreadCreate(0));
  VmTypedCommand<pic_set_descramble_key>(0, 0);
  EXPECT_EQ(VmErrorCount(), 0);
  // Had the absent argument counted as a new key, this load would no longer match the picture.
  EXPECT_TRUE(SameBgr(RctLoad("s.rct"), img));
  VmStateResetAll();
  RunModeForce(0);
}

TEST_F(RctTest, HeaderCacheAndBaseName) {
  TRgbImage img = TestPattern(7, 3);
  std::vector<uint8_t> f = RctWriteFile(img.bgr.data(), 7, 3, {"bg_base.rct", false});
  Write("diff.rct", f);
  EXPECT_EQ(RctWidth("diff.rct"), 7);
  EXPECT_EQ(RctHeight("diff.rct"), 3);
  EXPECT_EQ(GfxOpenCount("diff.rct"), 1);  // the second query came from the header cache
  TPage* p = RctLoad("diff.rct");
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(RctBaseName(), "bg_base.rct");
  EXPECT_EQ(RctWidth("diff.rct"), 7);
  EXPECT_EQ(GfxOpenCount("diff.rct"), 2);  // the load stored its header
  // Only the header is read for the sizes: a file of just the 20-byte header answers.
  std::vector<uint8_t> head(f.begin(), f.begin() + 20);
  // Offset 8 holds the low byte of the width; 99 in place of 7 proves that the answer comes from
  // this file and not from a remembered header.
  head[8] = 99;
  Write("head.rct", head);
  EXPECT_EQ(RctWidth("head.rct"), 99);
  Write("junk.rct", std::string("not a picture at all"));
  // A size query answers 0 both for a file that is no picture and for a missing one.
  EXPECT_EQ(RctWidth("junk.rct"), 0);
  EXPECT_EQ(RctHeight("missing.rct"), 0);
}

}  // namespace
