// Script objects loaded by name from loose files, data folders and scenario archives: name
// rules, the object list, reload into the same record with the old code kept valid, damaged
// files, the function lookup and the object commands.
#include <fcntl.h>
#include <sys/stat.h>

#include "../script_core/vm_fixture.h"
#include "arcpack.h"
#include "base/archive.h"
#include "base/window.h"
#include "platform/cp932.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/winmsg.h"
#include "script/object_format.h"
#include "shell/user_settings.h"

namespace {

// Checks object loading and the script commands built on it with small sources that are assembled
// here and written to a fresh temp folder, which is also the archive base. RunObject loads such a
// file and runs one of its functions; the results are read from script globals, the RECORD log,
// the recorded message boxes and the last error text. File times are set by hand, because a
// changed time is what makes ObjectLoad read a file again. Scripts reach CmdReload through an
// extra command, so a file can be replaced while its code is running. Expander makes
// VmTest::Expand callable from the free function Asm.
struct Expander : VmTest {
  using VmTest::Expand;
};

// A source that does not assemble fails the test and still returns the empty image, since ASSERT
// cannot be used in a function that returns a value.
std::vector<uint8_t> Asm(const std::string& src, bool scrambled = false) {
  std::string error;
  std::vector<uint8_t> img = ZvoAssembleOrError(Expander::Expand(src), &error, scrambled);
  EXPECT_FALSE(img.empty()) << error;
  return img;
}

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// Whole seconds with zero nanoseconds, so that two files given the same value have exactly equal
// times.
void SetMtime(const std::string& path, time_t seconds) {
  struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

struct AttachCall {
  std::string name;
  int32_t lines;
};
// The list outlives a single test, which is why SetUp clears it.
std::vector<AttachCall>& Attaches() {
  static std::vector<AttachCall> calls;
  return calls;
}
// Gives the loader no read-mark record; the tests look only at which calls were made.
TReadMark* RecordAttach(const char* name, int32_t lines) {
  Attaches().push_back({name, lines});
  return nullptr;
}

class ObjectsTest : public VmTest {
 protected:
  // The base set-up comes first, and this fixture's hook and reload command are then put on top of
  // it. The command number is the one the script sources use in syscallv.
  void SetUp() override {
    VmTest::SetUp();
    ArcReset();
    dir_ = TestMakeTempDir("obj");
    ArcSetBaseFolder(dir_.c_str());
    Attaches().clear();
    VmHooks().read_mark_attach = RecordAttach;
    VmCommandRegisterExtra(0x7E570050, VmCommandKind::Call, CmdReload);
  }
  // The box hook is removed here too, because a test that stops at an ASSERT skips its own removal
  // and the hook would act on the boxes of the next test.
  void TearDown() override {
    SetBoxHook(nullptr);
    ArcReset();
    VmTest::TearDown();
  }
  std::string P(const std::string& rel) { return FsJoin(dir_, rel); }
  // Two writes with the default time look unchanged to ObjectLoad, so a rewrite that should be
  // noticed needs another mtime. A failed ASSERT leaves only this helper, not the calling test.
  void Write(const std::string& rel, const std::string& src, time_t mtime = 1000000000, bool scrambled = false) {
    ASSERT_TRUE(TestWriteFile(P(rel), Bytes(Asm(src, scrambled))));
    SetMtime(P(rel), mtime);
  }
  // Runs the function of the object (loaded by name) on thread 0 until VmRun ends.
  int RunObject(const char* name, const char* func = "main") {
    // The load goes through ObjectLoad, so a file whose time has changed is reloaded here as well.
    // The function is started by the hash of its name and need not be the object's entry.
    VmResetRun();
    TObject* obj = ObjectLoad(name);
    EXPECT_TRUE(VmStartMain(obj, Crc32String(func)));
    return VmRun();
  }
  // Counts boxes, not occurrences: a box that contains the text twice counts once.
  size_t Boxes(const std::string& needle) {
    size_t n = 0;
    for (const auto& b : PlatformBoxRecords())
      if (b.text.find(needle) != std::string::npos) n++;
    return n;
  }

  // reload(): the test's pending rewrite of LIB.zvo happens, then the object is loaded again.
  static std::function<void()>& Pending() {
    // Static because CmdReload is a plain command callback without access to the fixture. A test
    // that stores a lambda capturing its locals must clear it before it returns.
    static std::function<void()> f;
    return f;
  }
  // The rewrite has to happen before ObjectLoad, or the load would still see the old file time.
  // The argument count is tested before the stack top is looked at; without a string argument LIB
  // is loaded.
  static int CmdReload(int argc, int) {
    if (Pending()) Pending()();
    ObjectLoad(argc >= 1 && VmStackTop()->type == kTypeString ? StrText(VmStackTop()->str) : "LIB");
    VmPushInt(0);
    return 0;
  }

  std::string dir_;
};

}  // namespace

TEST_F(ObjectsTest, NameRules) {
  struct Case {
    std::string given, name;
  };
  // 0x5C is also the backslash, so a bytewise search for the last folder separator would split
  // this character and lose its first half.
  const std::string hyo = Utf8ToCp932("表");  // its trail byte is 0x5C
  const Case cases[] = {
      {"script\\Start.txt", "START.ZVO"},
      {"START", "START.ZVO"},
      {"start.zvo", "START.ZVO"},
      {"c:/game/sub\\lib.v2.zvs", "LIB.V2.ZVO"},
      {"C:lib", "LIB.ZVO"},
      {"dir\\" + hyo + "x", hyo + "X.ZVO"},
      {Utf8ToCp932("ａｂｃ"), Utf8ToCp932("ＡＢＣ") + ".ZVO"},
      {"", ".ZVO"},
  };
  // Only the last extension is replaced, so lib.v2.zvs keeps its inner dot and becomes LIB.V2.ZVO.
  for (const Case& c : cases) EXPECT_EQ(ObjectNameRules(c.given.c_str()), c.name) << c.given;

  // Too long: reported with the limit, cut on a character so that the name with ".ZVO" fits.
  std::string longname;
  // Each character takes two bytes, which gives a name of 200 bytes.
  for (int k = 0; k < 100; k++) longname += hyo;
  std::string cut = ObjectNameRules(longname.c_str());
  EXPECT_LE(cut.size(), kObjNameMax);
  EXPECT_EQ(cut.substr(cut.size() - 4), ".ZVO");
  // An odd count before the extension would mean that half of a two-byte character was left.
  EXPECT_EQ((cut.size() - 4) % 2, 0u);
  EXPECT_NE(std::string(VmLastErrorText()).find(Utf8ToCp932("文字以内にしてください")), std::string::npos);
  EXPECT_NE(std::string(VmLastErrorText()).find("127"), std::string::npos);
  // The report shows the name as the caller gave it, folder and extension included.
  std::string given = "scenario\\" + longname + ".txt";
  ObjectNameRules(given.c_str());
  EXPECT_NE(std::string(VmLastErrorText()).find("[" + given + "]"), std::string::npos) << VmLastErrorText();
}

TEST_F(ObjectsTest, LoadsOnceAndReloadsATouchedFileIntoTheSameRecord) {
  Write("start.zvo", ".lines 12\nfunc main\n  push 1\n  set @v:int\n  ret\n");
  Write("other.zvo", "func x\n  ret\n");
  TObject* obj = ObjectLoad("script\\Start.txt");
  ASSERT_NE(obj, nullptr);
  EXPECT_STREQ(obj->name, "START.ZVO");
  EXPECT_EQ(obj->name_hash, Crc32String("START.ZVO"));
  EXPECT_EQ(obj->line_count, 12);
  EXPECT_NE(obj->file_time, 0);
  TObject* other = ObjectLoad("other");
  EXPECT_EQ(ObjectListHead(), other);  // new objects go to the head

  // Same time: the file is not read again, even though its bytes changed.
  ASSERT_TRUE(TestWriteFile(P("start.zvo"), "garbage"));
  // The write above gave the file the current time; putting the old one back makes it look
  // untouched.
  SetMtime(P("start.zvo"), 1000000000);
  EXPECT_EQ(ObjectLoad("START"), obj);
  // RunObject calls ObjectLoad again, so this also shows that the garbage is still not read.
  EXPECT_EQ(RunObject("start"), 5);
  EXPECT_EQ(GlobalInt("@v"), 1);

  // A new time: reloaded into the same record, which keeps its place in the list.
  Write("start.zvo", ".lines 3\nfunc main\n  push 2\n  set @v:int\n  ret\n", 1000000100);
  EXPECT_EQ(ObjectLoad("start"), obj);
  EXPECT_EQ(ObjectListHead(), other);
  // START was loaded first and therefore sits at the tail; a reload that linked it in again would
  // have moved it to the head.
  EXPECT_EQ(obj->next, nullptr);
  EXPECT_EQ(obj->line_count, 3);
  EXPECT_EQ(RunObject("start"), 5);
  EXPECT_EQ(GlobalInt("@v"), 2);
  // The read-mark record is looked up at every load, with the object's name and lines.
  ASSERT_EQ(Attaches().size(), 3u);
  // Six ObjectLoad calls, two of them inside RunObject, gave three attaches: two first loads and
  // one reload. A call that finds the file unchanged attaches nothing.
  EXPECT_EQ(Attaches()[0].name, "START.ZVO");
  EXPECT_EQ(Attaches()[0].lines, 12);
  EXPECT_EQ(Attaches()[1].lines, 0);
  EXPECT_EQ(Attaches()[2].lines, 3);
}

TEST_F(ObjectsTest, ReloadKeepsRunningCodeValidAndDropsCallCaches) {
  Write("lib.zvo", "func f\n  push 1\n  ret\n");
  ObjectLoad("lib");
  // main calls f through the same call instruction three times; LIB is reloaded in between,
  // and finally main's own object is reloaded while main still runs in it.
  Write("main.zvo", R"(
func main
  locals int
loop:
  call f 0
  RECORD
  push "LIB"
  syscallv 0x7E570050 1
  push 1
  addset _0:int
  load _0:int
  push 3
  lt.i
  jt loop
  push "MAIN"
  syscallv 0x7E570050 1
  push "old code ran on"
  RECORD
  ret
)");
  // The file on disk is version 1. The first two reloads write lib as versions 2 and 3, so the
  // three calls of f record 1, 2 and 3. The third reload already writes main.zvo but loads LIB;
  // the one after the loop writes it again and loads MAIN, which replaces the code that is
  // running.
  int version = 1;
  Pending() = [&] {
    version++;
    if (version <= 3) {
      // Adding the version to the time gives every rewrite a new one, without which the load would
      // keep the old code.
      Write("lib.zvo", "func f\n  push " + std::to_string(version) + "\n  ret\n", 1000000000 + version);
    } else {
      Write("main.zvo", "func main\n  push \"new\"\n  RECORD\n  ret\n", 1000000000 + version);
    }
  };
  EXPECT_EQ(RunObject("main"), 5);
  // The lambda refers to the local version, so it must not outlive this test.
  Pending() = nullptr;
  EXPECT_EQ(Log(), (std::vector<std::string>{"1", "2", "3", "old code ran on"}));
  EXPECT_EQ(RunObject("main"), 5);
  EXPECT_EQ(Log().back(), "new");
}

TEST_F(ObjectsTest, ScenarioArchivesAreRegisteredWhenTheNameIsMissing) {
  const char* src = "func main\n  push 7\n  set @v:int\n  ret\n";
  for (int version : {1, 2, 3}) {
    for (const char* base : {"scenario", "scenario4"}) {
      SCOPED_TRACE(std::string(base) + " v" + std::to_string(version));
      ArcReset();
      // Without this the second round would find ARCED already in memory and never open its
      // archive.
      ObjectFreeAll();
      std::string d = TestMakeTempDir("scn");
      ArcSetBaseFolder(d.c_str());
      std::string error;
      ASSERT_TRUE(ArcPackWriteFile(FsJoin(d, std::string(base) + ".arc"), version,
                                   {{"arced.zvo", Bytes(Asm(src))}}, &error))
          << error;
      // The test registers no archive itself: the lookup of the missing name has to do it.
      TObject* obj = ObjectLoad("Arced");
      ASSERT_NE(obj, nullptr);
      EXPECT_EQ(obj->file_time, 0);  // archive members have no time and are never reloaded
      EXPECT_EQ(ObjectLoad("arced"), obj);
      EXPECT_EQ(RunObject("arced"), 5);
      EXPECT_EQ(GlobalInt("@v"), 7);
    }
  }
  // None of the six rounds may show a failure box on the way to the archive.
  EXPECT_EQ(PlatformBoxRecords().size(), 0u);
}

TEST_F(ObjectsTest, ObjectsInADataFolderAndScrambledObjects) {
  const char* src = ".entry main\nfunc main\n  push \"text\"\n  set @s:str\n  ret\nfunc g\n  ret\n";
  ASSERT_TRUE(TestWriteFile(P("scenario/sub/plain.zvo"), Bytes(Asm(src))));
  ASSERT_TRUE(TestWriteFile(P("scenario/mixed.zvo"), Bytes(Asm(src, true))));
  // Registering the folder makes its files reachable by bare name, the one in the subfolder
  // included.
  ASSERT_GE(ArcRegister("scenario", 0), 0);
  TObject* plain = ObjectLoad("plain");
  TObject* mixed = ObjectLoad("MIXED");
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(mixed, nullptr);
  // The sizes must match before memcmp, which would otherwise read past the shorter code. Equal
  // bytes show that loading undoes the scrambling.
  ASSERT_EQ(plain->code_size, mixed->code_size);
  EXPECT_EQ(memcmp(plain->code, mixed->code, plain->code_size), 0);
  EXPECT_EQ(plain->entry, mixed->entry);
  EXPECT_EQ(mixed->function_count, 2);
}

TEST_F(ObjectsTest, DamagedObjectsGetTheLoadFailureBox) {
  std::vector<uint8_t> good = Asm(".entry main\n.lines 4\nfunc main\n  push 1\n  ret\nfunc g\n  ret\n");
  // Returns a copy of the good image with one 32-bit field overwritten, lowest byte first.
  auto with = [&](size_t at, uint32_t value) {
    std::vector<uint8_t> v = good;
    for (int k = 0; k < 4; k++) v[at + k] = static_cast<uint8_t>(value >> (8 * k));
    return v;
  };
  // The source has two functions, so the code size field follows two function records; what
  // remains after its four bytes is the code.
  const size_t code_size_at = kObjOffsetFunctions + 2 * kObjFunctionRecordSize;
  const uint32_t code_size = static_cast<uint32_t>(good.size() - code_size_at - 4);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // An offset equal to code_size is the first one outside the code, so those cases test the exact
  // bound, while the huge values would wrap around in a careless 32-bit addition.
  std::vector<Case> cases = {
      {"empty", {}},
      {"bad magic", [&] { auto v = good; v[9] = 'Q'; return v; }()},
      {"magic without its NUL", [&] { auto v = good; v[15] = '!'; return v; }()},
      {"entry past the code", with(kObjOffsetEntry, code_size)},
      {"entry far away", with(kObjOffsetEntry, 0x7FFFFFF0u)},
      {"function past the code", with(kObjOffsetFunctions + 4, code_size)},
      {"function count beyond the file", with(kObjOffsetFunctionCount, 1000)},
      {"function count huge", with(kObjOffsetFunctionCount, 0xFFFFFFFFu)},
      {"code size beyond the file", with(code_size_at, code_size + 1)},
      {"code size huge", with(code_size_at, 0xFFFFFFFFu)},
  };
  // Each prefix is shorter than the full image, so all of them have to be refused, also those that
  // lose only part of the code.
  for (size_t n = 0; n < good.size(); n += 3) {
    cases.push_back({"cut short", std::vector<uint8_t>(good.begin(), good.begin() + n)});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(c.bytes.size()) + " bytes");
    // Both the object list and the box records start empty, so the checks below see the effect of
    // this one case.
    ObjectFreeAll();
    PlatformBoxClearRecords();
    ASSERT_TRUE(TestWriteFile(P("bad.zvo"), Bytes(c.bytes)));
    try {
      ObjectLoad("data\\Bad.txt");
      ADD_FAILURE() << "loaded";
    } catch (const PlatformExitException& e) {
      EXPECT_EQ(e.code, -1);  // Cancel
    }
    // The box shows the name as the caller passed it, not BAD.ZVO, and the failed load leaves no
    // record in the list.
    EXPECT_EQ(Boxes("ZolvakObj : ファイル [data\\Bad.txt] の読み込みで失敗しました"), 1u);
    EXPECT_EQ(ObjectListHead(), nullptr);
  }
  // The complete file loads.
  ASSERT_TRUE(TestWriteFile(P("bad.zvo"), Bytes(good)));
  EXPECT_NE(ObjectLoad("bad"), nullptr);
}

TEST_F(ObjectsTest, RetryLoadsAgainAndAFailedReloadKeepsTheOldCode) {
  // Missing at first; the box's Retry finds the file that appeared meanwhile.
  static std::string late_path;
  // Kept in a static because the hook lambda captures nothing.
  late_path = P("late.zvo");
  SetBoxHook([] {
    static const std::vector<uint8_t> img = Asm("func main\n  push 5\n  set @v:int\n  ret\n");
    TestWriteFile(late_path, Bytes(img));
  });
  PlatformBoxQueueAnswer(IDRETRY);
  TObject* obj = ObjectLoad("late");
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(Boxes("[late]"), 1u);
  // Left in place, the hook would write the good image over the damaged file as soon as the next
  // box appeared.
  SetBoxHook(nullptr);

  // A reload that fails: Retry twice shows the box again each time, Cancel ends the program;
  // until then the record still holds its old, working code.
  ASSERT_TRUE(TestWriteFile(P("late.zvo"), "ZolvakObjV1.000"));
  // The file now ends right after the text of its magic. Its time must differ from the one the
  // hook's write left, or no reload would be tried.
  SetMtime(P("late.zvo"), 2000000000);
  PlatformBoxQueueAnswer(IDRETRY);
  PlatformBoxQueueAnswer(IDRETRY);
  EXPECT_THROW(ObjectLoad("late"), PlatformExitException);
  // One box from the first load and three from the reload: two answered with Retry, the last with
  // Cancel.
  EXPECT_EQ(Boxes("[late]"), 4u);
  EXPECT_EQ(ObjectListHead(), obj);
  // A failed load leaves the run mode alone, unlike the missing function in the next test.
  EXPECT_EQ(RunModeGet(), 1);
  // The record is started directly, because RunObject would call ObjectLoad and meet the damaged
  // file again.
  VmResetRun();
  ASSERT_TRUE(VmStartMain(obj, Crc32String("main")));
  EXPECT_EQ(VmRun(), 5);
  EXPECT_EQ(GlobalInt("@v"), 5);
}

TEST_F(ObjectsTest, MissingFunctionForcesDevelopmentModeAndRepeatsUntilCancel) {
  Write("a.zvo", "func main\n  callv nowhere 0\n  ret\n");
  // Starts from mode 1 so that the forced change to 0 can be seen.
  RunModeForce(1);
  PlatformBoxQueueAnswer(IDRETRY);
  PlatformBoxQueueAnswer(IDRETRY);
  try {
    RunObject("a");
    ADD_FAILURE() << "returned";
  } catch (const PlatformExitException& e) {
    EXPECT_EQ(e.code, -1);
  }
  char hex[16];
  // The call instruction is looked up by hash, so the box can show only that, as eight hex digits.
  snprintf(hex, sizeof hex, "[%08X]", Crc32String("nowhere"));
  // Two answers of Retry repeat the lookup and the third box is cancelled, which makes three.
  EXPECT_EQ(Boxes(std::string("関数 ") + hex + " がメモリ上に発見できませんでした。"), 3u);
  EXPECT_EQ(RunModeGet(), 0);
  // The exception left VmRun in the middle of a call, so the machine's state is reset by hand.
  VmStateResetAll();
}

TEST_F(ObjectsTest, FunctionCallPrefersTheNamedObject) {
  Write("one.zvo", "func f\n  push \"one\"\n  ret\n");
  Write("two.zvo", "func f\n  push \"two\"\n  ret\n");
  // The object name is pushed last and the function before it, as a hash or, for
  // function_call_name, as text. The fourth call names no object.
  Write("main.zvo", R"(
func main
  push.hash f
  push "one"
  syscall function_call 2
  RECORD
  push.hash f
  push "two"
  syscall function_call 2
  RECORD
  push "f"
  push "one"
  syscall function_call_name 2
  RECORD
  call f 0
  RECORD
  ret
)");
  ObjectLoad("one");
  ObjectLoad("two");  // newest first: a plain call finds two's f
  EXPECT_EQ(RunObject("main"), 5);
  EXPECT_EQ(Log(), (std::vector<std::string>{"one", "two", "one", "two"}));
}

// When the named object lacks the function, every object is searched newest first: the caller's
// own object has no precedence.
TEST_F(ObjectsTest, FunctionCallFallsBackToTheNewestObjectNotTheCallers) {
  Write("two.zvo", "func g\n  push 0\n  ret\nfunc f\n  push \"two\"\n  ret\n");
  Write("empty.zvo", "func h\n  push 0\n  ret\n");
  // The call of g serves to load two after main, and its result is popped. Naming empty then loads
  // an object without f, so the list reads empty, two, main, and two's f is met before the
  // caller's own.
  Write("main.zvo", R"(
func f
  push "main"
  ret
func main
  push.hash g
  push "two"
  syscall function_call 2
  pop
  push.hash f
  push "empty"
  syscall function_call 2
  RECORD
  ret
)");
  EXPECT_EQ(RunObject("main"), 5);  // two is loaded after main, empty after two
  EXPECT_EQ(Log(), (std::vector<std::string>{"two"}));
}

TEST_F(ObjectsTest, ObjectCallRunsTheEntryAndKeepsOrDropsItsResult) {
  // The callee finds the argument count at _-1, without the object name, and the arguments from
  // the last pushed backwards: for 9, "x" this gives 2, "x", 9.
  Write("callee.zvo", R"(
.entry e
func e
  load _-1:int
  RECORD
  load _-2:str
  RECORD
  load _-3:int
  RECORD
  push "result"
  ret
)");
  Write("noentry.zvo", "func f\n  ret\n");
  // The stack depth is read before the push, so the value does not count itself.
  VmCommandRegisterExtra(0x7E570051, VmCommandKind::Call, [](int, int) {
    VmPushInt(VmCurrentFrame()->sp);
    return 0;
  });
  Write("main.zvo", R"(
func main
  push 9
  push "x"
  push "callee"
  syscall object_call 3
  RECORD
  syscall 0x7E570051 0
  set @depth0:int
  push 9
  push "x"
  push "CALLEE"
  syscallv object_call2 3
  syscall 0x7E570051 0
  set @depth1:int
  push "dropped"
  RECORD
  push 1
  push "noentry"
  syscall object_call 2
  RECORD
  ret
)");
  EXPECT_EQ(RunObject("main"), 5);
  // The kept call records "result" after its arguments and the dropped one records nothing there.
  // The final 0 is what the call of an object without an entry returns, after which the caller
  // goes on.
  EXPECT_EQ(Log(), (std::vector<std::string>{"2", "x", "9", "result", "2", "x", "9", "dropped", "0"}));
  EXPECT_EQ(GlobalInt("@depth1"), GlobalInt("@depth0"));  // the dropped call left nothing behind
  EXPECT_NE(std::string(VmLastErrorText()).find(Utf8ToCp932("[noentry]実行関数が設定されていません。")),
            std::string::npos)
      << VmLastErrorText();
}

TEST_F(ObjectsTest, JumpsResetTheThreadAndPassTheArgumentsInOrder) {
  Write("target.zvo", R"(
.entry e
func e
  load _-1:int
  RECORD
  load _-2:str
  RECORD
  load _-3:int
  RECORD
  push.hash g
  syscallv function_jump 1
func g
  load _-1:int
  RECORD
  THREADID
  RECORD
  ret
)");
  // The jump is made from a nested call, so frames of both deeper and main have to be discarded:
  // "never" must not be recorded, and the end of the target must not return here.
  Write("main.zvo", R"(
func main
  call deeper 0
  ret
func deeper
  push 3
  push "second"
  push "target"
  syscallv object_jump 3
  push "never"
  RECORD
  ret
)");
  EXPECT_EQ(RunObject("main"), 5);
  // The first three values are the count and arguments of the object jump. function_jump gets
  // nothing but the hash, so g sees a count of 0, and the last 0 is the thread's number.
  EXPECT_EQ(Log(), (std::vector<std::string>{"2", "second", "3", "0", "0"}));
}

TEST_F(ObjectsTest, RestartAndReadMarkCommands) {
  VmHooksReset();  // the default read-mark stand-in remembers objects loaded with lines
  // The reset took out this hook as well as RecordAttach, so it is set again.
  VmHooks().sleep = CountingSleep;
  Write("lined.zvo", ".lines 5\nfunc f\n  ret\n");
  Write("unlined.zvo", "func f\n  ret\n");
  Write("next.zvo", ".entry e\nfunc e\n  ret\n");
  // With no rewrite pending, the reload command simply loads the named object. The query for
  // dir\Lined.txt must go through the name rules to match LINED.ZVO; an object without lines and
  // one never loaded both give 0.
  Write("main.zvo", R"(
func main
  push "lined"
  syscallv 0x7E570050 1
  push "unlined"
  syscallv 0x7E570050 1
  push "dir\\Lined.txt"
  syscall readmark_exists 1
  RECORD
  push "unlined"
  syscall readmark_exists 1
  RECORD
  push "never_loaded"
  syscall readmark_exists 1
  RECORD
  push "next"
  syscall restart_from_object 1
  RECORD
  push "not reached"
  RECORD
  ret
)");
  // Has to follow VmHooksReset, which would otherwise remove it.
  VmHooks().set_start_object = SetStartObject;  // the user settings keep the restart object
  EXPECT_EQ(RunObject("main"), 5);
  EXPECT_EQ(Log(), (std::vector<std::string>{"1", "0", "0"}));  // the run ends at the restart
  // The name is kept as the script gave it, without upper case or extension.
  EXPECT_STREQ(GetStartObject(), "next");
  // The restart object is kept outside the fixture and would still be set in later tests.
  ClearStartObject();
}

TEST_F(ObjectsTest, RunEntryWithoutAnEntryReportsAndEndsTheThread) {
  Write("noentry.zvo", "func f\n  push \"ran\"\n  RECORD\n  ret\n");
  Write("main.zvo", "func main\n  push \"noentry\"\n  syscallv object_jump 1\n  push \"after\"\n  RECORD\n  ret\n");
  EXPECT_EQ(RunObject("main"), 5);
  // Neither text may appear: the object's function is not used in place of the entry, and the
  // jumping code does not continue, whereas object_call returns 0 to its caller in the same case.
  EXPECT_TRUE(Log().empty());
  EXPECT_NE(std::string(VmLastErrorText()).find(Utf8ToCp932("[noentry]実行関数が設定されていません。")),
            std::string::npos);
}
