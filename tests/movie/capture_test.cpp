// Screen capture to BMP (golden headers, row padding, bottom-up rows), the capture dialog with
// its folder rule, and the front-buffer commands with the dirty grids' reference counts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/capture.h"
#include "graphics/dirty_grid.h"
#include "graphics/grp_error.h"
#include "graphics/media_hooks.h"
#include "graphics/present.h"
#include "media_fixture.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/filedialog.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/window.h"

namespace {

class CaptureTest : public MediaTest {
 protected:
  // A front page of w x h whose pixel (x, y) is B = x, G = y, R = x ^ y (low bytes).
  TPage* Front(int32_t w, int32_t h) {
    TPage* p = PageCreate24(w, h);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        uint8_t* q = PageRow(p, y) + x * 3;
        q[0] = uint8_t(x), q[1] = uint8_t(y), q[2] = uint8_t(x ^ y);
      }
    PresentSetFrontPage(p);
    return p;
  }
  static std::string Read(const std::string& path) {
    std::string out;
    EXPECT_TRUE(FsReadFile(path, &out)) << path;
    return out;
  }
};

const uint8_t kHeader640x480[54] = {
    'B', 'M', 0x38, 0x10, 0x0E, 0x00, 0, 0, 0, 0, 54, 0, 0, 0,  // size 921,656; offset 54
    40, 0, 0, 0, 0x80, 0x02, 0, 0, 0xE0, 0x01, 0, 0,           // info 40; 640 x 480
    1, 0, 24, 0, 0, 0, 0, 0,                                   // 1 plane, 24 bits, none
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const uint8_t kHeader641x480[54] = {
    'B', 'M', 0xB8, 0x17, 0x0E, 0x00, 0, 0, 0, 0, 54, 0, 0, 0,  // size 923,576
    40, 0, 0, 0, 0x81, 0x02, 0, 0, 0xE0, 0x01, 0, 0,           // 641 x 480
    1, 0, 24, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

TEST_F(CaptureTest, BmpBytesForEvenAndOddWidths) {
  struct Case {
    int32_t w;
    const uint8_t* header;
    size_t size, row;
  };
  for (const Case& c : {Case{640, kHeader640x480, 921656, 1920}, Case{641, kHeader641x480, 923576, 1924}}) {
    Front(c.w, 480);
    std::string path = FsJoin(dir_, "cap" + std::to_string(c.w) + ".bmp");
    ASSERT_EQ(CaptureWriteBmp(path), 0);
    std::string f = Read(path);
    ASSERT_EQ(f.size(), c.size);
    EXPECT_EQ(std::memcmp(f.data(), c.header, 54), 0) << c.w;
    // The first stored row is the bottom row (y 479), then upwards; padding bytes are zero.
    for (size_t r : {size_t(0), size_t(1), size_t(479)}) {
      const uint8_t* row = reinterpret_cast<const uint8_t*>(f.data()) + 54 + r * c.row;
      int32_t y = int32_t(479 - r);
      for (int32_t x : {0, 1, 255, 256, c.w - 1}) {
        EXPECT_EQ(row[x * 3], uint8_t(x));
        EXPECT_EQ(row[x * 3 + 1], uint8_t(y));
        EXPECT_EQ(row[x * 3 + 2], uint8_t(x ^ y));
      }
      for (size_t p = size_t(c.w) * 3; p < c.row; ++p) EXPECT_EQ(row[p], 0) << "padding";
    }
    EXPECT_EQ(f[f.size() - 2], 0);
    EXPECT_EQ(f[f.size() - 1], 0);
  }
}

TEST_F(CaptureTest, WritesOnlyTheVisiblePartAndRefusesWhatCannotBeCaptured) {
  Front(64, 32);
  // A view moved 10 pixels right and 4 down shows the page from (10, 4).
  PresentSetView(10, 4, 64, 32, -1, -1);
  TRect r;
  PresentVisibleRect(&r);
  std::string path = FsJoin(dir_, "part.bmp");
  ASSERT_EQ(CaptureWriteBmp(path), 0);
  std::string f = Read(path);
  ASSERT_EQ(f.size(), 54 + size_t(r.h) * ((size_t(r.w) * 3 + 3) & ~size_t(3)) + 2);
  EXPECT_EQ(uint8_t(f[54]), uint8_t(r.x));                // bottom-left pixel's blue: its x
  EXPECT_EQ(uint8_t(f[55]), uint8_t(r.y + r.h - 1));      // green: the bottom row

  EXPECT_EQ(CaptureWriteBmp(FsJoin(dir_, "no/such/folder/x.bmp")), 1);
  PresentSetFrontPage(PageCreate8(8, 8));
  EXPECT_EQ(CaptureWriteBmp(FsJoin(dir_, "eight.bmp")), 1);
  EXPECT_FALSE(FsIsFile(FsJoin(dir_, "eight.bmp")));
  PresentSetFrontPage(nullptr);
  EXPECT_EQ(CaptureWriteBmp(FsJoin(dir_, "none.bmp")), 1);
}

TEST_F(CaptureTest, ProposedNameCarriesThePrefixAndTheTimeAndStaysOneName) {
  PlatformLocalTime t{2011, 4, 8, 3, 13, 0};
  PlatformLocalTimeFix(&t);
  EXPECT_EQ(Cp932ToUtf8(CaptureProposedName("Capture_")), "Capture_(11年04月08日 03時13分00秒).bmp");
  EXPECT_EQ(Cp932ToUtf8(CaptureProposedName("..\\a/b:c")), ".._a_b_c(11年04月08日 03時13分00秒).bmp");
  // A trail byte 0x5C is part of its character, not a separator.
  std::string so = Utf8ToCp932("ソ");
  EXPECT_EQ(CaptureProposedName(so).substr(0, 2), so);
}

TEST_F(CaptureTest, DialogWritesIntoTheCaptureFolderAndRemembersIt) {
  GrpSetRunModeSource([] { return 1; });
  PlatformLocalTime t{2026, 12, 19, 8, 5, 9};
  PlatformLocalTimeFix(&t);
  int ime = 0, input = 0;
  static int* s_ime = &ime;
  static int* s_input = &input;
  GraphicsMediaHooks().ime_enable = [] { ++*s_ime; };
  GraphicsMediaHooks().ime_disable = [] { ++*s_ime; };
  GraphicsMediaHooks().input_init = [] { ++*s_input; };
  Front(640, 480);
  std::string folder = FsJoin(dir_, "caps");
  FsMakeDirs(folder);
  SetRegValue("CapFolder", folder.c_str());

  ASSERT_EQ(CaptureScreenDialog(), 0);
  ASSERT_EQ(PlatformFileDialogRecords().size(), 1u);
  const PlatformDialogRecord& rec = PlatformFileDialogRecords()[0];
  EXPECT_EQ(rec.caption, "画面の保存(キャプチャ)");
  EXPECT_EQ(rec.proposed, FsJoin(folder, "Capture_(26年12月19日 08時05分09秒).bmp"));
  EXPECT_EQ(FsBaseName(rec.chosen), "Capture_(26年12月19日 08時05分09秒).bmp");
  FsEntry e;
  ASSERT_TRUE(FsStat(rec.chosen, &e));
  EXPECT_EQ(e.size, 921656u);
  EXPECT_EQ(ime, 2);
  EXPECT_EQ(input, 1);

  // The folder of the chosen file becomes the capture folder.
  std::string other = FsJoin(dir_, "other");
  FsMakeDirs(other);
  PlatformFileDialogQueueAnswer(PlatformDialogResult::Chosen, FsJoin(other, "mine"));
  ASSERT_EQ(CaptureScreenDialog(), 0);
  EXPECT_TRUE(FsIsFile(FsJoin(other, "mine.bmp")));
  EXPECT_EQ(RegValue("CapFolder"), other);
}

TEST_F(CaptureTest, CancelFailureAndLongNamesLeaveTheFolderAlone) {
  Front(16, 16);
  std::string folder = FsJoin(dir_, "keep");
  FsMakeDirs(folder);
  SetRegValue("CapFolder", folder.c_str());

  PlatformFileDialogQueueAnswer(PlatformDialogResult::Cancelled);
  EXPECT_EQ(CaptureScreenDialog(), -1);
  EXPECT_TRUE(PlatformBoxRecords().empty());

  PlatformFileDialogQueueAnswer(PlatformDialogResult::Failed);
  EXPECT_EQ(CaptureScreenDialog(), -1);
  ASSERT_EQ(PlatformBoxRecords().size(), 1u);
  EXPECT_EQ(PlatformBoxRecords()[0].text, "エラーです");

  std::string other = FsJoin(dir_, "o");
  FsMakeDirs(other);
  std::string longname = FsJoin(other, std::string(200, 'a') + ".bmp");
  PlatformFileDialogQueueAnswer(PlatformDialogResult::Chosen, longname);
  EXPECT_EQ(CaptureScreenDialog(), -1);
  ASSERT_EQ(PlatformBoxRecords().size(), 2u);
  EXPECT_EQ(PlatformBoxRecords()[1].text, "ファイル名が長すぎます");

  // A file that cannot be created reports nothing.
  PlatformFileDialogQueueAnswer(PlatformDialogResult::Chosen, FsJoin(dir_, "gone/x.bmp"));
  EXPECT_EQ(CaptureScreenDialog(), -1);
  EXPECT_EQ(PlatformBoxRecords().size(), 2u);
  EXPECT_EQ(RegValue("CapFolder"), folder);

  // No front page or an 8-bit one: no dialog at all.
  PresentSetFrontPage(PageCreate8(4, 4));
  EXPECT_EQ(CaptureScreenDialog(), -1);
  EXPECT_EQ(PlatformFileDialogRecords().size(), 4u);
}

TEST_F(CaptureTest, DefaultFolderAndTheDevelopmentPrefix) {
  Front(8, 8);
  PlatformWindowSetTitle("Dev title");
  // Without a savedata folder in the current folder the current folder is offered (the
  // answer keeps the file in the test's folder).
  ASSERT_FALSE(FsIsDir(FsJoin(FsCurrentDir(), "savedata")));
  PlatformFileDialogQueueAnswer(PlatformDialogResult::Chosen, FsJoin(dir_, "dev.bmp"));
  ASSERT_EQ(CaptureScreenDialog(), 0);
  const PlatformDialogRecord& rec = PlatformFileDialogRecords().back();
  EXPECT_EQ(FsDirName(rec.proposed), FsCurrentDir());
  EXPECT_EQ(FsBaseName(rec.proposed).rfind("Dev title(", 0), 0u) << rec.proposed;
}

TEST_F(CaptureTest, TheNameLimitCountsTheGamesCodePageBytes) {
  // "あ" is two bytes in CP932 and three in UTF-8: a path of 191 CP932 bytes is taken although
  // its UTF-8 form is far longer; one of 192 or more is refused.
  Front(8, 8);
  const size_t fixed = dir_.size() + 1 + 4;  // the folder, '/', ".bmp"
  std::string name;
  for (size_t i = 0; i < (191 - fixed) / 2; ++i) name += "あ";
  std::string chosen = FsJoin(dir_, name + ".bmp");
  ASSERT_GE(chosen.size(), 192u);
  PlatformFileDialogQueueAnswer(PlatformDialogResult::Chosen, chosen);
  EXPECT_EQ(CaptureScreenDialog(), 0);
  EXPECT_TRUE(FsIsFile(chosen));
  PlatformFileDialogQueueAnswer(PlatformDialogResult::Chosen, FsJoin(dir_, name + "ああ.bmp"));
  EXPECT_EQ(CaptureScreenDialog(), -1);
  ASSERT_EQ(PlatformBoxRecords().size(), 1u);
  EXPECT_EQ(PlatformBoxRecords()[0].text, "ファイル名が長すぎます");
}

class FrontBufferTest : public MediaTest {};

TEST_F(FrontBufferTest, SwitchingMovesOneGridReferenceAndMarksTheNewPage) {
  TPage* a = PageCreate24(640, 480);
  TPage* b = PageCreate24(640, 480);
  PresentSetFrontPage(a);
  TDirtyGrid* ga = DirtyGridCreate(a, 3, true);
  int reapplied = 0;
  static int* s_reapplied = &reapplied;
  GraphicsMediaHooks().full_screen_reapply = [] { ++*s_reapplied; };

  EXPECT_EQ(get_frontbuffer(), PageHandle(a));
  DirtyMarkLogClear();
  EXPECT_EQ(set_frontbuffer(PageHandle(b)), PageHandle(a));
  EXPECT_EQ(get_frontbuffer(), PageHandle(b));
  EXPECT_EQ(ga->sprite_count, 2);
  TDirtyGrid* gb = DirtyGridFind(b);
  ASSERT_NE(gb, nullptr);
  EXPECT_EQ(gb->sprite_count, 1);
  EXPECT_EQ(reapplied, 1);
  EXPECT_EQ(DirtyMarkLog().last_page, b);
  EXPECT_EQ(DirtyMarkLog().w, 640);

  // The same page again: counts unchanged, page marked.
  DirtyMarkLogClear();
  EXPECT_EQ(set_frontbuffer(PageHandle(b)), PageHandle(b));
  EXPECT_EQ(gb->sprite_count, 1);
  EXPECT_EQ(DirtyMarkLog().count, 1);

  // Back to a; a kept grid never changes.
  gb->keep = 1;
  set_frontbuffer(PageHandle(a));
  EXPECT_EQ(gb->sprite_count, 1);
  EXPECT_EQ(ga->sprite_count, 3);
}

TEST_F(FrontBufferTest, NotAPageChangesNothing) {
  TPage* a = PageCreate24(32, 32);
  PresentSetFrontPage(a);
  DirtyMarkLogClear();
  EXPECT_EQ(set_frontbuffer(123456), PageHandle(a));
  EXPECT_TRUE(Reported("set_frontbuffer : ページが存在しません"));
  EXPECT_EQ(FrontBufferGet(), a);
  EXPECT_EQ(DirtyMarkLog().count, 0);
  EXPECT_EQ(DirtyGridFind(a), nullptr);
}

}  // namespace
