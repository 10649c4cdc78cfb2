// Nothing lost, nothing trusted: a save killed at each step of its write leaves the old or
// the new file complete; damaged saves are refused with the live state unchanged.
#include <signal.h>
#include <unistd.h>

#include "base/archive.h"
#include "save/save_fixture.h"
#include "script/bytecode.h"
#include "zvoasm.h"

namespace {

// The step hook receives nothing but the step, so the step to die at is kept in a global. The
// parent sets it before the child starts, and the child sees that value.
FsAtomicStep g_kill_at = FsAtomicStep::Begin;
// SIGKILL cannot be caught, so no destructor, exit handler or buffer flush runs and the files stay
// as they were at that step.
void KillAtStep(FsAtomicStep step) {
  if (step == g_kill_at) ::kill(::getpid(), SIGKILL);
}

// These instructions are not executed by the tests. They supply code positions for two frames, and
// the same source is assembled again as DISK.ZVO so that the label offsets fit both objects.
const char* kStateSource = R"(
func main
  call inner 0
  ret
func inner
  push 1
  push 2
  ret
)";

// Tests call MakeState first: it fills obj_, on which the code offsets and the expected frame
// pointers are based.
class SaveSafety : public SaveTest {
 protected:
  // A game state with every value kind, nested frames and a snapshot of it.
  void MakeState(const char* title) {
    obj_ = Load(kStateSource);
    ASSERT_NE(obj_, nullptr);
    VmResetRun();
    TThread* t0 = ThreadFindById(0);
    // Labels are offsets into the object's code, so the code base is added. The load checks
    // compare such positions with code_size.
    t0->frames[0].code = obj_->code + labels_["main"] + 2;
    FramePush(t0);
    t0->frames[1].code = obj_->code + labels_["inner"];
    t0->frames[1].resume[1] = obj_->code + labels_["inner"] + 2;
    // The damage table relies on this order: record 0 is the int @n, whose type word it changes,
    // and record 1 is the string @s, whose pool offset it changes.
    AddGlobal("@n", kTypeInt)->i = 5;
    AddGlobal("@s", kTypeString)->str = StringBlockFromText("text");
    TValue* a = AddGlobal("@a", kTypeStringArray);
    a->arr = ArrayBlockNew(kTypeStringArray, 1, 1, 3);
    AddThreadVar("%f", kTypeFloat)->f = 0.5f;
    VmPushInt(11);
    VmPushString("on the stack");
    SaveSetAllowed(true);
    SavePointsSetEnabled(true);
    // Cmd pushes the title as an argument before the command runs, so the snapshot's stack has it
    // above the two values pushed here.
    Cmd("save_point", {title});
  }
  TObject* obj_ = nullptr;
};

TEST_F(SaveSafety, AKilledSaveLeavesTheOldOrTheNewFileComplete) {
  MakeState("old");
  ASSERT_EQ(Cmd("save_slot", {1}), "0");
  const std::string old = Bytes(SlotPath(1));
  Cmd("save_point", {"new"});
  // The bytes a complete new file must have, made from the same snapshot that the child will
  // write.
  std::string fresh;
  ASSERT_TRUE(SaveImageBytes(&fresh));
  // If both saves were equal, the comparison below could not tell which file was left.
  ASSERT_FALSE(fresh == old);
  struct {
    FsAtomicStep step;
    bool new_file;
  } const steps[] = {{FsAtomicStep::Begin, false},
                     {FsAtomicStep::Writing, false},
                     {FsAtomicStep::Synced, false},
                     {FsAtomicStep::Renamed, true},
                     {FsAtomicStep::Done, true}};
  // The rename is the dividing line: a kill before it must leave the old bytes, a kill from
  // Renamed on the new ones.
  for (const auto& s : steps) {
    // Put back for each round, because a round killed after the rename leaves the new file in the
    // slot.
    ASSERT_TRUE(TestWriteFile(SlotPath(1), old));
    g_kill_at = s.step;
    int r = TestRunInChild([] {
      // Installed inside the child, so the writes of the test process itself are not interrupted.
      FsSetAtomicWriteStepHook(KillAtStep);
      Cmd("save_slot", {1});
      return 0;
    });
    // Shows that the step was really reached. Had the hook not fired, the child would have
    // returned 0 and an untouched old file would prove nothing.
    EXPECT_EQ(r, 128 + SIGKILL) << "step " << static_cast<int>(s.step);
    std::string now = Bytes(SlotPath(1));
    EXPECT_TRUE(now == (s.new_file ? fresh : old))
        << "step " << static_cast<int>(s.step) << ": " << now.size() << " bytes";
    TSaveImage img;
    std::string why;
    EXPECT_TRUE(SaveImageParse(reinterpret_cast<const uint8_t*>(now.data()), now.size(), &img, &why)) << why;
  }
}

TEST_F(SaveSafety, DamagedSavesAreRefusedWithTheLiveStateUnchanged) {
  MakeState("good");
  ASSERT_EQ(Cmd("save_slot", {1}), "0");
  const std::string good = Bytes(SlotPath(1));
  ASSERT_EQ(SaveLoadCheck(SlotPath(1), nullptr), SaveLoadResult::Started);
  // The live state moves on from the snapshot.
  g_vm.global.recs[0].i = 6;
  uint8_t sound[kSaveSoundSize];
  std::memset(sound, 0x5A, sizeof sound);
  // Sound, history and @n now differ from the good save, so even a partly applied load would show
  // up in LiveState.
  SaveHooks().sound_restore(sound);
  SaveHooks().history_area()[0] = 'L';
  const std::string live = LiveState();

  // This save has no thumbnail, so the frames start directly after the fixed part. With one, the
  // offsets below would be off by its pixel bytes.
  const size_t frame0 = kSaveImageSize;
  const size_t frame1 = frame0 + kSaveFrameSize;
  const size_t records = frame1 + kSaveFrameSize;
  const uint32_t code_size = static_cast<uint32_t>(obj_->code_size);
  // The counts are read from the file itself, so the pool offset stays right if MakeState gains
  // values. Each record takes 16 bytes.
  const uint32_t g = SaveRd32(good, kSaveOffGlobals), t = SaveRd32(good, kSaveOffThreadVars),
                 s = SaveRd32(good, kSaveOffStack);
  const size_t pool = records + (g + t + s) * 16;
  struct Case {
    const char* what;
    size_t at;     // a word to change, or SIZE_MAX
    uint32_t value;
    size_t cut;    // file cut to this size, or SIZE_MAX
  };
  // Each row spoils one thing and leaves the rest valid, so that its own check has to refuse the
  // file. Some values sit on an edge: 0x10000000 globals times 16 bytes is 2^32, which would wrap
  // to 0 in 32-bit arithmetic, and a code offset equal to code_size is one past the last byte.
  const Case cases[] = {
      {"magic", 3, 0x41414141, SIZE_MAX},
      {"depth 256", kSaveOffDepth, 256, SIZE_MAX},
      {"depth -1", kSaveOffDepth, 0xFFFFFFFF, SIZE_MAX},
      {"depth beyond the frames", kSaveOffDepth, 200, SIZE_MAX},
      {"thumbnail width -1", kSaveOffThumbW, 0xFFFFFFFF, SIZE_MAX},
      {"thumbnail width without height", kSaveOffThumbW, 4, SIZE_MAX},
      {"thumbnail beyond the file", kSaveOffThumbH, 100, SIZE_MAX},
      {"globals -1", kSaveOffGlobals, 0xFFFFFFFF, SIZE_MAX},
      {"globals beyond the file", kSaveOffGlobals, 0x10000000, SIZE_MAX},
      {"thread variables -1", kSaveOffThreadVars, 0xFFFFFFFF, SIZE_MAX},
      {"stack -1", kSaveOffStack, 0xFFFFFFFF, SIZE_MAX},
      {"stack differs from the top frame", kSaveOffStack, s - 1, SIZE_MAX},
      {"pool -1", kSaveOffPool, 0xFFFFFFFF, SIZE_MAX},
      {"pool beyond the file", kSaveOffPool, 0x7FFFFFF0, SIZE_MAX},
      {"object name not terminated", frame0, 0x41414141, SIZE_MAX},
      {"object not loadable", frame1, 0x45504F4E, SIZE_MAX},  // "NOPE.ZVO"
      {"empty object name", frame1, 0, SIZE_MAX},
      {"code offset at the code end", frame1 + kSaveFrameCode, code_size, SIZE_MAX},
      {"code offset negative", frame0 + kSaveFrameCode, 0xFFFFFFF0, SIZE_MAX},
      {"local base 0", frame0 + kSaveFrameLocalBase, 0, SIZE_MAX},
      {"stack pointer above the stack", frame0 + kSaveFrameSp, 1000, SIZE_MAX},
      {"resume point outside", frame1 + kSaveFrameResume + 4, code_size + 4, SIZE_MAX},
      {"skip point negative", frame1 + kSaveFrameSkip, 0xFFFFFFFB, SIZE_MAX},
      {"return override outside", frame0 + kSaveFrameEnd, 0x100000, SIZE_MAX},
      {"value type 9", records + 4, 9, SIZE_MAX},
      {"pool offset outside the pool", records + 16 + 8, 0x1000, SIZE_MAX},
      {"string length beyond the pool", pool + 8, 0x1000, SIZE_MAX},
      {"short image", SIZE_MAX, 0, kSaveImageSize - 1},
      {"cut in the frames", SIZE_MAX, 0, frame1 + 10},
      {"cut in the records", SIZE_MAX, 0, records + 20},
      {"cut in the pool", SIZE_MAX, 0, good.size() - 1},
  };
  int64_t strings = ValueLiveStrings(), arrays = ValueLiveArrays();
  for (const Case& c : cases) {
    std::string bad = good;
    if (c.at != SIZE_MAX) {
      ASSERT_LT(c.at + 4, bad.size()) << c.what;
      SaveWr32(&bad, c.at, c.value);
      // Three rows need more than one word. This one replaces the whole name with its NUL, the
      // next makes the thumbnail 100 * 100 * 3 = 30000 bytes, and the last fills the name field so
      // that no NUL is left in it.
      if (std::string(c.what) == "object not loadable") std::memcpy(&bad[frame1], "NOPE.ZVO", 9);
      if (std::string(c.what) == "thumbnail beyond the file") SaveWr32(&bad, kSaveOffThumbW, 100);
      if (std::string(c.what) == "object name not terminated") std::memset(&bad[frame0], 'A', kSaveFrameNameSize);
    }
    if (c.cut != SIZE_MAX) bad.resize(c.cut);
    ASSERT_TRUE(TestWriteFile(SlotPath(2), bad));
    EXPECT_EQ(Cmd("load_slot", {2}), "-1") << c.what;
    EXPECT_EQ(g_vm.state, kVmRun) << c.what;
    EXPECT_TRUE(LiveState() == live) << c.what << ": the live state changed";
    // A refused file may already have created strings and arrays while being parsed; equal counts
    // show that they were released.
    EXPECT_EQ(ValueLiveStrings(), strings) << c.what;
    EXPECT_EQ(ValueLiveArrays(), arrays) << c.what;
  }
  // The good file still loads, and SaveFileLoad after a reset puts its state in place.
  EXPECT_EQ(Cmd("load_slot", {1}), "0");
  // The command only requests the load. The state is put in place by SaveFileLoad after the reset,
  // in the order the run loop uses.
  EXPECT_EQ(g_vm.state, kVmLoad);
  VmResetRun();
  ASSERT_EQ(SaveFileLoad(), 1);
  // The saved 5, not the 6 set after the snapshot.
  EXPECT_EQ(GlobalInt("@n"), 5);
  TThread* t0 = ThreadFindById(0);
  EXPECT_EQ(t0->depth, 1);
  // The file holds an offset, so this pointer was rebuilt from the object's code address.
  EXPECT_EQ(t0->frames[1].resume[1], obj_->code + labels_["inner"] + 2);
  EXPECT_EQ(VmCurrentThread(), t0);
  EXPECT_EQ(VmCurrentFrame(), &t0->frames[1]);
  // The save point's own argument lies on top.
  EXPECT_STREQ(StrText(t0->stack[t0->frames[1].sp - 2].str), "on the stack");
}

// The check before a load request loads no script object (the run goes on when the load is
// refused); the objects a save names are loaded after the run's reset.
TEST_F(SaveSafety, ObjectsNamedInASaveAreLoadedAfterTheResetNotWhileItIsChecked) {
  MakeState("disk");
  ASSERT_EQ(Cmd("save_slot", {1}), "0");
  std::string file = Bytes(SlotPath(1));
  // Frame 0 names DISK.ZVO (the same code), a data file that is not loaded yet.
  ZvoAsmOutput out;
  ASSERT_TRUE(ZvoAssemble(kStateSource, &out)) << out.error;
  const std::string data = TestMakeTempDir("data");
  ASSERT_TRUE(TestWriteFile(FsJoin(data, "DISK.ZVO"), std::string(out.image.begin(), out.image.end())));
  ArcReset();
  ArcSetBaseFolder(data.c_str());
  // Both names have 8 letters, so the NUL already in the field still ends the new name.
  std::memcpy(&file[kSaveImageSize], "DISK.ZVO", 8);
  ASSERT_EQ(ObjectFind("DISK.ZVO"), nullptr);

  std::string bad = file;  // frame 1's code position lies outside TEST.ZVO
  // Frame 0 is valid and its object could be loaded from disk, so this shows that the refusal for
  // frame 1 comes without loading it.
  SaveWr32(&bad, kSaveImageSize + kSaveFrameSize + kSaveFrameCode, static_cast<uint32_t>(obj_->code_size));
  ASSERT_TRUE(TestWriteFile(SlotPath(2), bad));
  EXPECT_EQ(Cmd("load_slot", {2}), "-1");
  EXPECT_EQ(ObjectFind("DISK.ZVO"), nullptr) << "a refused load loaded an object";
  std::string missing = file;
  std::memcpy(&missing[kSaveImageSize], "GONE.ZVO", 8);
  ASSERT_TRUE(TestWriteFile(SlotPath(4), missing));
  EXPECT_EQ(Cmd("load_slot", {4}), "-1") << "an object that is nowhere is refused at once";

  ASSERT_TRUE(TestWriteFile(SlotPath(3), file));
  EXPECT_EQ(Cmd("load_slot", {3}), "0");
  EXPECT_EQ(ObjectFind("DISK.ZVO"), nullptr) << "loaded before the reset";
  VmResetRun();
  ASSERT_EQ(SaveFileLoad(), 1);
  TObject* disk = ObjectFind("DISK.ZVO");
  ASSERT_NE(disk, nullptr);
  TThread* t0 = ThreadFindById(0);
  // The offset was saved from TEST.ZVO and is now applied to the code of DISK.ZVO, the object the
  // frame names.
  EXPECT_EQ(t0->frames[0].code, disk->code + labels_["main"] + 2);
  // The top frame was saved kCommandRewind bytes back, so that the save point command runs again
  // after a load. The caller's frame above keeps its position.
  EXPECT_EQ(t0->frames[1].code, obj_->code + labels_["inner"] - kCommandRewind + 0);
  // Drops the temporary data folder so that later tests do not find objects in it.
  ArcReset();
}

}  // namespace
