// Save points, slots and loading: a game saved at a save point resumes there after a load,
// the gates, the just-loaded rule, quick saves, titles, dates and deletion.
#include "platform/clock.h"
#include "platform/filedialog.h"
#include "save/save_fixture.h"

namespace {

using SavePoints = SaveTest;

// main passes a save point, saves to slot 1, changes its state and loads slot 1 back; the
// loaded game runs the save point again with the saved locals, globals and thread variables.
const char* kGame = R"(
.entry main
func main
  locals int str
  syscallv save_enable 0
  syscallv save_point_enable 0
  push 7
  set @g:int
  push 3
  set _0:int
  push "kept"
  set %t:str
  push "title one"
  syscallv save_point 1
  load _0:int
  RECORD
  load @g:int
  RECORD
  load %t:str
  RECORD
  load #loaded:int
  jt done
  push 1
  set #loaded:int
  push 1
  syscallv save_slot 1
  push 99
  set @g:int
  push 8
  set _0:int
  push 1
  syscallv load_slot 1
  push "after load_slot"
  RECORD
done:
  ret
)";

TEST_F(SavePoints, ALoadedGameResumesAtItsSavePoint) {
  TObject* obj = Load(kGame);
  ASSERT_NE(obj, nullptr);
  // The history, the sound block and the message-state word go with the save.
  SaveHooks().history_area()[5] = 'H';
  uint8_t sound[kSaveSoundSize];
  std::memset(sound, 0x31, sizeof sound);
  SaveHooks().sound_restore(sound);
  SaveHooks().message_flag_get = [] { return int32_t{42}; };
  EXPECT_EQ(Run(obj), kVmLoad);
  SaveHooks().history_area()[5] = 'x';
  std::memset(sound, 0, sizeof sound);
  SaveHooks().sound_restore(sound);
  EXPECT_EQ(Log(), (std::vector<std::string>{"3", "7", "kept"}));
  EXPECT_EQ(SaveReadTitle(1), "title one");
  EXPECT_TRUE(SaveJustLoaded());
  EXPECT_EQ(ResumeAfterLoad(), kVmRestart);
  EXPECT_EQ(Log(), (std::vector<std::string>{"3", "7", "kept", "3", "7", "kept"}));
  EXPECT_EQ(GlobalInt("@g"), 7);
  EXPECT_EQ(SaveHooks().history_area()[5], 'H');
  SaveHooks().sound_save(sound);
  EXPECT_EQ(sound[kSaveSoundSize - 1], 0x31);
  EXPECT_EQ(SaveMessageFlag(), 42);
  // The save point ran again and took a new snapshot with the same frames.
  EXPECT_EQ(SaveImageCurrent().frames.size(), 1u);
  EXPECT_STREQ(SaveImageCurrent().header.title, "title one");
  EXPECT_TRUE(SaveIsAllowed());
}

TEST_F(SavePoints, ALoadRestoresNestedFramesAndTheirStack) {
  TObject* obj = Load(R"(
.entry main
func main
  locals int
  push 41
  set _0:int
  push 5
  push 6
  call inner 2
  RECORD
  load _0:int
  RECORD
  ret
func inner
  locals int
  syscallv save_enable 0
  syscallv save_point_enable 0
  push 100
  set _0:int
  syscallv save_point 0
  load #n:int
  jt second
  push 1
  set #n:int
  push 2
  syscallv save_slot 1
  push 2
  syscallv load_slot 1
  ret
second:
  load _-2:int
  load _-3:int
  add.i
  load _0:int
  add.i
  ret
)");
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(Run(obj), kVmLoad);
  EXPECT_EQ(SaveImageCurrent().frames.size(), 2u);
  EXPECT_EQ(ResumeAfterLoad(), kVmRestart);
  EXPECT_EQ(Log(), (std::vector<std::string>{"111", "41"}));
}

TEST_F(SavePoints, TheLastSaveIsSkippedOnceRightAfterALoad) {
  TObject* obj = Load(R"(
func main
  syscallv save_enable 0
  syscallv save_point_enable 0
  syscallv save_point 0
  push -1
  syscallv save_slot 1
  ret
)");
  ASSERT_NE(obj, nullptr);
  SaveJustLoadedSet(true);
  Run(obj);
  EXPECT_FALSE(FsIsFile(SlotPath(-1)));
  EXPECT_FALSE(SaveJustLoaded());
  Run(obj);
  EXPECT_TRUE(FsIsFile(SlotPath(10001)));
}

TEST_F(SavePoints, GatesDecideWhetherSnapshotsAndWritesHappen) {
  ASSERT_TRUE(ReadyToSave(false));
  EXPECT_FALSE(SaveIsAllowed()) << "a reset of the run forbids saving";
  EXPECT_EQ(Cmd("save_disabled"), "1");
  EXPECT_EQ(Cmd("save_enable"), "0");
  EXPECT_EQ(Cmd("save_disabled"), "0");
  EXPECT_EQ(Cmd("save_disable"), "1");
  EXPECT_EQ(Cmd("save_disabled"), "1");
  EXPECT_EQ(Cmd("save_disable"), "0");
  // Not allowed: no snapshot, no file.
  Cmd("save_point_enable");
  Cmd("save_point", {"t"});
  EXPECT_TRUE(SaveImageCurrent().frames.empty());
  Cmd("save_enable");
  EXPECT_EQ(Cmd("save_point_disable"), "1");
  EXPECT_EQ(Cmd("save_point_disable"), "0");
  Cmd("save_point", {"t"});
  EXPECT_TRUE(SaveImageCurrent().frames.empty()) << "save points disabled";
  EXPECT_EQ(Cmd("save_slot", {3}), "-1") << "nothing to save before the first save point";
  EXPECT_FALSE(FsIsFile(SlotPath(3)));
  Cmd("save_point_enable");
  Cmd("save_point", {"t"});
  EXPECT_EQ(SaveImageCurrent().frames.size(), 1u);
  Cmd("save_disable");
  EXPECT_EQ(Cmd("save_slot", {3}), "0");
  EXPECT_FALSE(FsIsFile(SlotPath(3))) << "saving is not allowed";
  Cmd("save_enable");
  EXPECT_EQ(Cmd("save_slot", {3}), "0");
  EXPECT_TRUE(FsIsFile(SlotPath(3)));
  // A reset of the run closes both gates again.
  VmResetRun();
  EXPECT_FALSE(SaveIsAllowed());
  EXPECT_FALSE(SavePointsEnabled());
}

TEST_F(SavePoints, TitlesDatesDeletionAndDisabledWrites) {
  ASSERT_TRUE(ReadyToSave());
  std::string long_title(200, 'x');
  Cmd("save_point", {long_title});
  EXPECT_EQ(Cmd("message_text_get"), std::string(127, 'x'));
  EXPECT_EQ(Cmd("save_title", {12}), "");
  EXPECT_EQ(Cmd("save_date", {12}), "");
  Cmd("save_slot", {12});
  ASSERT_TRUE(FsIsFile(SaveDataHostPath("savedata\\zolvak_0012.sav")));
  EXPECT_EQ(Cmd("save_title", {12}), std::string(127, 'x'));
  std::string date = Cmd("save_date", {12});
  ASSERT_EQ(date.size(), 17u) << date;
  EXPECT_EQ(date[2], '/');
  EXPECT_EQ(date[8], ' ');
  EXPECT_EQ(date[11], ':');
  // Another magic: no title, no date.
  ASSERT_TRUE(TestWriteFile(SlotPath(13), std::string(200, 'A')));
  EXPECT_EQ(Cmd("save_title", {13}), "");
  EXPECT_EQ(Cmd("save_date", {13}), "");
  EXPECT_EQ(Cmd("load_slot", {13}), "-1");
  EXPECT_EQ(g_vm.state, kVmRun);
  EXPECT_EQ(Cmd("load_slot", {14}), "-1") << "missing";
  // Deletion knows only the numbered files and always answers -1.
  Cmd("save_slot", {-1});
  EXPECT_EQ(Cmd("save_delete", {12}), "-1");
  EXPECT_FALSE(FsIsFile(SlotPath(12)));
  EXPECT_EQ(Cmd("save_delete", {-1}), "-1");
  EXPECT_TRUE(FsIsFile(SlotPath(-1)));
  // With load/save disabled nothing is written, but files are still read.
  FILE* f = fmemopen(const_cast<char*>("LOADSAVEDISABLE 1\n[EOF]\n"), 24, "rb");
  ASSERT_NE(f, nullptr);
  EnvReset();
  EnvLoadStream(f);
  std::fclose(f);
  Cmd("save_slot", {20});
  EXPECT_FALSE(FsIsFile(SlotPath(20)));
  EXPECT_EQ(Cmd("save_title", {-1}), std::string(127, 'x'));
}

TEST_F(SavePoints, DateTimeStringUsesTheLocalDateAndTimeTexts) {
  VmResetRun();
  PlatformLocalTime t{2026, 3, 9, 7, 5, 4};
  PlatformLocalTimeFix(&t);
  EXPECT_EQ(Cmd("date_time_string"), "03/09/26 07:05:04");
}

TEST_F(SavePoints, QuickSavesRotateOverEightFilesAndQuickLoadTakesTheNewest) {
  ASSERT_TRUE(ReadyToSave());
  Cmd("save_point", {"quick"});
  std::string why;
  EXPECT_EQ(SaveQuickLoad(&why), SaveLoadResult::Missing) << "no QuickNum stored: quick file 0";
  EXPECT_TRUE(SaveQuickSave());
  EXPECT_EQ(SaveQuickNum(), 1) << "no QuickNum stored: the first quick save is file 1";
  EXPECT_TRUE(FsIsFile(SaveDataHostPath("savedata\\zolvak_quick1.sav")));
  SaveQuickNumSet(7);
  EXPECT_TRUE(SaveQuickSave());
  EXPECT_EQ(SaveQuickNum(), 0);
  EXPECT_TRUE(FsIsFile(SaveDataHostPath("savedata\\zolvak_quick0.sav")));
  // Slot 10003 names the newest quick save.
  EXPECT_EQ(Cmd("save_title", {10003}), "quick");
  EXPECT_EQ(SaveQuickLoad(&why), SaveLoadResult::Started) << why;
  EXPECT_EQ(g_vm.state, kVmLoad);
  EXPECT_TRUE(SaveJustLoaded());
}

TEST_F(SavePoints, AFailedWriteShowsTheBoxAndKeepsTheOldSave) {
  ASSERT_TRUE(ReadyToSave());
  Cmd("save_point", {"old"});
  ASSERT_EQ(Cmd("save_slot", {5}), "0");
  const std::string old = Bytes(SlotPath(5));
  Cmd("save_point", {"new"});
  PlatformBoxClearRecords();
  // A child process may write files of no more than 4 KB: the disk is full for the save.
  int r = TestRunInChild([] { return Cmd("save_slot", {5}) == "-1" && !PlatformBoxRecords().empty() ? 0 : 1; }, 4096);
  EXPECT_EQ(r, 0) << "the failed write is reported with a box and -1";
  EXPECT_TRUE(Bytes(SlotPath(5)) == old) << "the old save is kept";
  // The save folder is a file: nothing can be created there.
  std::string root2 = TestMakeTempDir("save-blocked");
  ASSERT_TRUE(TestWriteFile(FsJoin(root2, "savedata"), "not a folder"));
  SaveRootSet(root2);
  EXPECT_EQ(Cmd("save_slot", {5}), "-1");
  EXPECT_EQ(PlatformBoxRecords().size(), 1u);
  EXPECT_EQ(Bytes(FsJoin(root2, "savedata")), "not a folder");
  SaveRootSet(dir_);
  EXPECT_EQ(SaveReadTitle(5), "old");
}

TEST_F(SavePoints, FileDialogsSaveAndLoadByName) {
  ASSERT_TRUE(ReadyToSave());
  Cmd("save_point", {"named"});
  std::string path = FsJoin(dir_, "my game.sav");
  PlatformFileDialogQueueAnswer(PlatformDialogResult::Cancelled);
  EXPECT_EQ(Cmd("save_dialog"), "-1");
  SaveJustLoadedSet(true);
  PlatformFileDialogQueueAnswer(PlatformDialogResult::Chosen, path);
  EXPECT_EQ(Cmd("save_dialog"), "0");
  EXPECT_FALSE(SaveJustLoaded());
  ASSERT_TRUE(FsIsFile(path));
  std::string other = FsJoin(dir_, "other.txt");
  ASSERT_TRUE(TestWriteFile(other, "not a save"));
  PlatformFileDialogQueueAnswer(PlatformDialogResult::Chosen, other);
  EXPECT_EQ(Cmd("load_dialog"), "-1");
  EXPECT_EQ(g_vm.state, kVmRun);
  PlatformFileDialogQueueAnswer(PlatformDialogResult::Chosen, path);
  EXPECT_EQ(Cmd("load_dialog"), "0");
  EXPECT_EQ(g_vm.state, kVmLoad);
  EXPECT_TRUE(SaveJustLoaded());
}

TEST_F(SavePoints, ASavePointOfAnotherThreadKeepsThreadZerosPosition) {
  TObject* obj = Load(R"(
func main
  syscallv save_enable 0
  syscallv save_point_enable 0
  push.hash other
  syscallv thread_start 1
  push 3
  WAITPASSES
  ret
func other
  syscallv save_point 0
  ret
)");
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(Run(obj), kVmRestart);
  ASSERT_EQ(SaveImageCurrent().frames.size(), 1u);
  // thread(0) waits in its wait command (rewound onto it); the snapshot keeps that position
  // instead of moving it 8 bytes back into the instruction before.
  int32_t wait_at = static_cast<int32_t>(labels_["other"]) - 2 - 8;  // the wait command, before ret
  EXPECT_EQ(SaveImageCurrent().frames[0].code, wait_at);
}

}  // namespace

namespace {

// Slots above QuickNum + 10011 name files of their own; save_delete takes every number in the
// numbered form; a failed save write still writes the system file.
TEST_F(SavePoints, SlotNamesDeletionAndTheSystemFileAfterAFailedWrite) {
  ASSERT_TRUE(ReadyToSave());
  Cmd("save_point", {"player's quick save"});
  SaveQuickNumSet(0);
  ASSERT_EQ(Cmd("save_slot", {10004}), "0");  // quick file 7
  const std::string quick7 = SaveDataHostPath("savedata\\zolvak_quick7.sav");
  ASSERT_TRUE(FsIsFile(quick7));
  Cmd("save_point", {"slot 10012"});
  ASSERT_EQ(Cmd("save_slot", {10012}), "0");
  EXPECT_TRUE(FsIsFile(SaveDataHostPath("savedata\\zolvak_quick-1.sav")));
  EXPECT_EQ(Cmd("save_title", {10004}), "player's quick save") << "the quick save was overwritten";

  // Deletion: any number, four digits at least, the sign kept; other names stay.
  struct {
    int32_t slot;
    const char* file;
  } const numbered[] = {{12345, "zolvak_12345.sav"}, {-5, "zolvak_-005.sav"}, {10004, "zolvak_10004.sav"}};
  for (const auto& c : numbered) {
    const std::string path = FsJoin(SaveDataHostPath("savedata"), c.file);
    ASSERT_TRUE(TestWriteFile(path, "x"));
    EXPECT_EQ(Cmd("save_delete", {c.slot}), "-1");
    EXPECT_FALSE(FsIsFile(path)) << c.file;
  }
  EXPECT_TRUE(FsIsFile(quick7)) << "save_delete knows only the numbered form";

  // The save cannot be written (a folder stands where the file goes): the box is shown, the
  // eternal variables are written all the same.
  VarEternalEnsure();
  VarTableAppend(&g_vm.eternal, Crc32String("#seen_ending"), kScopeEternal)->i = 1;
  ASSERT_TRUE(FsMakeDirs(SlotPath(30)));
  PlatformBoxClearRecords();
  EXPECT_EQ(Cmd("save_slot", {30}), "-1");
  EXPECT_EQ(PlatformBoxRecords().size(), 1u);
  EXPECT_TRUE(FsIsFile(SaveDataHostPath(kSysFileName))) << "the system file was not written";
}

}  // namespace
