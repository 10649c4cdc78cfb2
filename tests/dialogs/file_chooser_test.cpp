/*
 * Drives the file chooser with scripted player actions and checks the path it returns. A fixture
 * builds a fresh folder for the chooser to list, and a spec builder turns that folder into a save
 * or an open request. DialogCapture::Run installs a presenter and keeps the shown model, so the
 * listing test can read the rows; the other tests queue their answers and look only at the result,
 * the path and the message boxes.
 */
#include <gtest/gtest.h>

#include "dialogs/dialog_fixture.h"
#include "platform/cp932.h"
#include "platform/file_chooser.h"
#include "platform/filedialog.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/winmsg.h"

namespace {

struct FileChooserTest : DialogTest {
  std::string dir;
  void SetUp() override {
    DialogTest::SetUp();
    dir = TestMakeTempDir("chooser");
    // b.sav is written before a.SAV, so the expected row order is not that of creation. notes.txt
    // has to be filtered out, and sub/c.sav gives a folder to enter.
    ASSERT_TRUE(TestWriteFile(dir + "/b.sav", "x"));
    ASSERT_TRUE(TestWriteFile(dir + "/a.SAV", "x"));
    ASSERT_TRUE(TestWriteFile(dir + "/notes.txt", "x"));
    ASSERT_TRUE(TestWriteFile(dir + "/sub/c.sav", "x"));
  }
  PlatformSaveDialogSpec Spec(bool open) const {
    PlatformSaveDialogSpec s;
    s.caption = "cap";
    s.filter_name = "data (*.sav)";
    s.filter_glob = "*.sav";
    s.default_ext = "sav";
    s.folder = dir;
    s.open_mode = open;
    // An open request proposes no name, so one must be typed or picked; new.sav is not created by
    // SetUp, so a plain OK meets no existing file.
    s.proposed_path = open ? "" : dir + "/new.sav";
    return s;
  }
};

const DlgModel& Shown() { return DialogCapture::Last(); }

}  // namespace

TEST_F(FileChooserTest, ListsFoldersAndFilteredFiles) {
  std::string out;
  auto run = [&] { return PlatformSaveFileDialog(Spec(false), &out) == PlatformDialogResult::Chosen; };
  EXPECT_TRUE(DialogCapture::Run(run, {Press(1)}));
  ASSERT_EQ(Shown().list.rows.size(), 4u);
  EXPECT_EQ(Shown().list.rows[0][0], "..");
  EXPECT_EQ(Shown().list.rows[1][0], "[sub]");
  EXPECT_EQ(Shown().list.rows[2][0], "a.SAV") << "the filter ignores case";
  EXPECT_EQ(Shown().list.rows[3][0], "b.sav");
  EXPECT_EQ(out, dir + "/new.sav") << "OK takes the proposed name";
  // The fifth row is notes.txt.
  DialogCapture::Run(run, {Set(kChooserFilter, 1), Press(2)});
  EXPECT_EQ(Shown().list.rows.size(), 5u) << "all files";
}

TEST_F(FileChooserTest, TypedNamesStayInsideTheFolder) {
  std::string out;
  // The first OK must leave the dialog open, or the second name would never be used.
  PlatformDialogQueueAnswer({Text(kChooserName, "../../etc/x"), Press(1), Text(kChooserName, "mine"), Press(1)});
  EXPECT_EQ(PlatformSaveFileDialog(Spec(false), &out), PlatformDialogResult::Chosen);
  EXPECT_EQ(out, dir + "/mine.sav");
  // Folders change only by choosing them in the list.
  PlatformDialogQueueAnswer({Set(kChooserList, 1), Press(kChooserList), Set(kChooserList, 1), Press(1)});
  // Row 1 is [sub] at first; once the folder is entered, row 1 is c.sav, below "..".
  EXPECT_EQ(PlatformSaveFileDialog(Spec(true), &out), PlatformDialogResult::Chosen);
  EXPECT_EQ(out, dir + "/sub/c.sav");
}

TEST_F(FileChooserTest, OverwriteAsksAndOpenNeedsAnExistingFile) {
  std::string out;
  PlatformBoxQueueAnswer(IDNO);
  PlatformDialogQueueAnswer({Text(kChooserName, "b.sav"), Press(1), Press(2)});
  EXPECT_EQ(PlatformSaveFileDialog(Spec(false), &out), PlatformDialogResult::Cancelled) << "No keeps the dialog open";
  ASSERT_FALSE(PlatformBoxRecords().empty());
  EXPECT_NE(PlatformBoxRecords().back().text.find("上書き"), std::string::npos);
  PlatformBoxQueueAnswer(IDYES);
  PlatformDialogQueueAnswer({Text(kChooserName, "b"), Press(1)});
  EXPECT_EQ(PlatformSaveFileDialog(Spec(false), &out), PlatformDialogResult::Chosen);
  EXPECT_EQ(out, dir + "/b.sav");
  PlatformDialogQueueAnswer({Text(kChooserName, "missing.sav"), Press(1), Press(2)});
  EXPECT_EQ(PlatformSaveFileDialog(Spec(true), &out), PlatformDialogResult::Cancelled);
  EXPECT_TRUE(PlatformFileChooserMatch("X.Sav", "*.sav"));
  EXPECT_FALSE(PlatformFileChooserMatch("x.savx", "*.sav"));
}
