/*
 * Tests the load and save slot dialog, its script command, and the saving and loading of files by
 * name. Fake hooks answer for titles, dates, thumbnails and existence from one map of slots, so a
 * test fills the map and then runs the dialog with scripted actions. The dialog returns the chosen
 * slot or -1, and it remembers its page in the registry, which later runs in the same test rely
 * on. One test puts the real hooks back to list damaged files on disk.
 */
#include <gtest/gtest.h>

#include <map>

#include "dialogs/dialog_fixture.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/filedialog.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "script/save_root.h"
#include "shell/dialogs/loadsave_dialog.h"

namespace {

constexpr int kList = 1051;

struct FakeSave {
  std::string title, date;
};
// Keyed by slot number; a slot without an entry counts as empty.
std::map<int, FakeSave>& Saves() {
  static std::map<int, FakeSave> s;
  return s;
}
// The count comes first because operator[] would insert an entry for an empty slot, and FakeExists
// would then report a save there.
std::string FakeTitle(int slot) { return Saves().count(slot) ? Saves()[slot].title : ""; }
std::string FakeDate(int slot) { return Saves().count(slot) ? Saves()[slot].date : ""; }
bool FakeThumb(int slot, std::vector<uint8_t>* bgr, int* w, int* h) {
  if (!Saves().count(slot)) return false;
  *w = 4, *h = 2;
  // Four by two pixels of three bytes make 24 bytes, all filled with the low byte of the slot
  // number.
  bgr->assign(4 * 3 * 2, static_cast<uint8_t>(slot));
  return true;
}
bool FakeExists(int slot) { return Saves().count(slot) != 0; }

struct LoadSaveTest : DialogTest {
  void SetUp() override {
    DialogTest::SetUp();
    Settings();
    Saves().clear();
    // The fakes are assigned by position, so their order must match the members of the hooks
    // struct.
    LoadSaveHooks() = {FakeTitle, FakeDate, FakeThumb, FakeExists};
    SaveByNameReset();
  }
  void TearDown() override {
    LoadSaveHooksReset();
    SaveRootSet("");
    DialogTest::TearDown();
  }
  // Moves the actions into a captured run; if they leave the dialog open, the presenter cancels it
  // and the result is -1.
  static int Run(int mode, std::vector<DlgAction> actions, int mark = 0) {
    return DialogCapture::Run([&] { return LoadSaveDialog(mode, mark); }, std::move(actions));
  }
};

const DlgModel& Shown() { return DialogCapture::Last(); }

}  // namespace

TEST_F(LoadSaveTest, SaveModeChoosesAnyRowLoadModeOnlyRowsWithADate) {
  Saves()[103] = {"title", "11/04/08 03:13:17"};
  // The first page starts at slot 101, so row 5 is slot 106 and row 2 is slot 103.
  EXPECT_EQ(Run(0, {Set(kList, 5), Press(1)}), 106) << "in save mode an empty slot can be chosen";
  // OK is disabled for the empty row, so the press ends nothing and the presenter's closing cancel
  // gives -1.
  EXPECT_EQ(Run(1, {Set(kList, 5), Press(1)}), -1) << "in load mode an empty slot cannot";
  EXPECT_FALSE(DlgFind(Shown(), 1)->enabled);
  EXPECT_EQ(Run(1, {Set(kList, 2), Press(1)}), 103);
  EXPECT_EQ(Shown().preview_w, 4) << "the chosen slot's thumbnail is the preview";
  EXPECT_EQ(Run(1, {Set(kList, 2), Press(kList)}), 103) << "activating a row presses OK";
  EXPECT_EQ(Run(1, {Set(kList, 2), RightClick()}), -1) << "a right click cancels";
}

TEST_F(LoadSaveTest, PagesNumbersMarksAndTitles) {
  // The two bytes 81 E6 are the mark between title and comment. The literal is split after them
  // because the "c" of "comment" is a hex digit and would be read as part of the escape.
  Saves()[305] = {"Chapter\x81\xe6" "comment", "11/04/08 03:13:17"};
  Saves()[306] = {"plain", "11/04/08 03:13:18"};
  // Page index 2 starts at slot 301, so row 4 is slot 305. The same number is passed as the mark,
  // which puts NEW on that row.
  EXPECT_EQ(Run(0, {Set(1048, 2), Set(kList, 4), Press(1)}, 305), 305);
  const DlgModel& d = Shown();
  ASSERT_EQ(d.list.rows.size(), 10u);
  // Rows are numbered on through the pages at ten a page, so the third page begins with 21.
  EXPECT_EQ(d.list.rows[0][0], " 21");
  EXPECT_EQ(d.list.rows[4][1], "Chapter");
  EXPECT_EQ(d.list.rows[4][2], "comment");
  EXPECT_EQ(d.list.rows[4][4], "NEW");
  EXPECT_EQ(d.list.rows[5][1], "");
  EXPECT_EQ(d.list.rows[5][2], "plain") << "a title without the mark is all comment";
  EXPECT_EQ(DlgFind(d, 1057)->label, "Chapter");
  EXPECT_EQ(DlgFind(d, 1049)->label, "11/04/08 03:13:17");
  EXPECT_EQ(UserRegReadInt("LOADSAVEDLG_NumBase", -1), 301);
  Run(1, {});
  EXPECT_EQ(DlgValue(Shown(), 1048), 2) << "reopening shows the page last used";
  EXPECT_EQ(Shown().list.rows[5][2], "plain");
}

TEST_F(LoadSaveTest, AutoQuickPage) {
  Saves()[10001] = {"auto", "11/01/01 00:00:00"};
  Saves()[10003] = {"q1", "11/01/01 00:00:01"};
  Saves()[10005] = {"q3", "11/01/01 00:00:02"};
  // Index 10 is the page after the ten numbered ones. Its rows run from slot 10001, so row 0 is
  // the automatic save, row 2 is slot 10003 and row 4 is slot 10005.
  EXPECT_EQ(Run(1, {Set(1048, 10), Set(kList, 0), Press(1)}), 10001);
  const DlgModel& d = Shown();
  ASSERT_EQ(d.list.rows.size(), 10u);
  EXPECT_EQ(d.list.rows[0][0], "Auto");
  EXPECT_EQ(d.list.rows[0][4], "NEW");
  EXPECT_EQ(d.list.rows[2][0], "Q 01");
  // NEW does not follow the dates here: row 4 has the latest one and still carries no mark.
  EXPECT_EQ(d.list.rows[2][4], "NEW");
  EXPECT_EQ(d.list.rows[4][4], "");
  EXPECT_EQ(Run(1, {Set(kList, 4), Press(1)}), 10005) << "the third quick row";
  EXPECT_EQ(Run(1, {Set(kList, 1), Press(1)}), -1) << "the separator is never chosen";
  EXPECT_EQ(UserRegReadInt("LOADSAVEDLG_NumBase", -1), 1101);
  Run(0, {});
  EXPECT_EQ(DlgValue(Shown(), 1048), 0) << "a remembered Auto / Quick page opens as Page 1 when saving";
  EXPECT_EQ(DlgFind(Shown(), 1048)->items.size(), 10u);
  // Pages begin at 101, 201 and so on, so 777 is not the first slot of any page.
  UserRegWriteInt("LOADSAVEDLG_NumBase", 777);
  Run(1, {});
  EXPECT_EQ(DlgValue(Shown(), 1048), 0) << "a damaged page number opens Page 1";
}

TEST_F(LoadSaveTest, DamagedSavesInAFolderAreListedAsUnreadable) {
  LoadSaveHooksReset();  // the real listing: stand-in readers, the slot files on disk
  std::string root = TestMakeTempDir("saves");
  SaveRootSet(root);
  // Slot 102 is row 1 of the page starting at 101, and the empty last-save file is row 0 of the
  // page starting at 1101, so both a broken and a zero-length file are covered.
  ASSERT_TRUE(TestWriteFile(root + "/savedata/zolvak_0102.sav", "garbage"));
  ASSERT_TRUE(TestWriteFile(root + "/savedata/zolvak_last.sav", ""));
  std::vector<TLoadSaveRow> rows = LoadSaveListFill(101, 0);
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_FALSE(rows[0].unreadable) << "an empty slot is just empty";
  EXPECT_TRUE(rows[1].unreadable);
  EXPECT_EQ(rows[1].comment, Cp932Lit("（読み込めないデータ）"));
  EXPECT_TRUE(LoadSaveListFill(1101, 0)[0].unreadable);
  EXPECT_EQ(Run(1, {Set(kList, 1), Press(1)}), -1) << "an unreadable save cannot be loaded";
}

TEST_F(LoadSaveTest, CommandPushesTheChosenSlot) {
  Saves()[104] = {"t", "11/01/01 00:00:00"};
  // Row 3 of the first page is slot 104, the only one with a date.
  PlatformDialogQueueAnswer({Set(kList, 3), Press(1)});
  RunSource("func main\n push 0\n push 1\n syscall loadsave_dialog 2\n set @slot:int\n ret\n");
  EXPECT_EQ(GlobalInt("@slot"), 104);
  // Headless without answers: OK is disabled, so the patient user cancels.
  RunSource("func main\n push 0\n push 1\n syscall loadsave_dialog 2\n set @slot:int\n ret\n");
  EXPECT_EQ(GlobalInt("@slot"), -1);
}

TEST_F(LoadSaveTest, ProposedFileName) {
  PlatformLocalTime t{2011, 4, 8, 3, 13, 17};
  // The name contains the local time, so the clock is fixed to make the expected text exact; the
  // year 2011 appears as 11.
  PlatformLocalTimeFix(&t);
  std::string name = SaveByNameProposal("a:b/c?\x87\x86" "cut");
  // The characters ":", "/" and "?" turn into their two-byte full-width forms, and the title ends
  // where the bytes 87 86 begin.
  EXPECT_EQ(name, std::string("a\x81\x46" "b\x81\x5e" "c\x81\x48") + Cp932Lit("（11年04月08日 03時13分）") + ".sav");
  // A two-byte character whose trail byte is '\' stays as it is.
  EXPECT_EQ(SaveByNameProposal("\x83\x5c").substr(0, 2), "\x83\x5c");
}

TEST_F(LoadSaveTest, SaveByNameDialog) {
  std::string root = TestMakeTempDir("byname");
  SaveRootSet(root);
  std::string out;
  PlatformFileDialogQueueAnswer(PlatformDialogResult::Chosen, "mine.sav");
  EXPECT_EQ(SaveByNameDialog(&out, 1, "T"), 0);
  EXPECT_EQ(out, FsJoin(SaveDataHostPath("savedata"), "mine.sav")) << "a typed name stays inside the folder";
  // A full path outside the save folder is accepted, and its folder becomes the starting one for
  // the dialog that gets "y" below.
  PlatformFileDialogQueueAnswer(PlatformDialogResult::Chosen, root + "/other/x.sav");
  EXPECT_EQ(SaveByNameDialog(&out, 0, nullptr), 0);
  EXPECT_EQ(PlatformFileDialogRecords().back().caption, "データの名前を指定してロード");
  PlatformFileDialogQueueAnswer(PlatformDialogResult::Chosen, "y");
  EXPECT_EQ(SaveByNameDialog(&out, 1, "T"), 0);
  EXPECT_EQ(out, root + "/other/y.sav") << "the next dialog starts in the folder last chosen";

  EXPECT_EQ(SaveByNameDialog(&out, 0, nullptr), 1) << "load mode proposes nothing: the patient user cancels";
  // A failed dialog returns 1 just as a cancelled one does; the difference is the error box.
  PlatformFileDialogQueueAnswer(PlatformDialogResult::Failed);
  EXPECT_EQ(SaveByNameDialog(&out, 1, "T"), 1);
  EXPECT_EQ(PlatformBoxRecords().back().text, "エラーです");
  // The platform dialog reports a choice here, yet the result is 1, because the length is checked
  // after the dialog has closed.
  PlatformFileDialogQueueAnswer(PlatformDialogResult::Chosen, root + "/" + std::string(200, 'n') + ".sav");
  EXPECT_EQ(SaveByNameDialog(&out, 1, "T"), 1);
  EXPECT_EQ(PlatformBoxRecords().back().text, "ファイル名が長すぎます");
}
