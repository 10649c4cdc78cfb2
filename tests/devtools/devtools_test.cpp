// Development tools: the title trace and the remembered position, the error-line buffer and
// its bound, the watch line, the compiler launch with fake compilers (spaces and quotes in
// paths, failure, a compiler that never answers, one that is missing), the editor's argument
// vector, the source path of an object and the recompile check of LoadObject.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>

#include "base/archive.h"
#include "base/env.h"
#include "base/window.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/fs.h"
#include "platform/menubar.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/window.h"
#include "platform/winmsg.h"
#include "script/dev_hooks.h"
#include "script_core/vm_fixture.h"
#include "shell/command_confirm.h"
#include "shell/devtools.h"
#include "shell/startup.h"
#include "shell/user_settings.h"
#include "text/text_hooks.h"

namespace {

using Strings = std::vector<std::string>;

constexpr uint32_t kCmdShowLine = 0x7E570101;  // show_line(mark): TitleShowScriptLine

class DevToolsTest : public VmTest {
 protected:
  static int CmdShowLine(int argc, int) {
    // A non-zero argument gives the current frame a read-mark record for the call.
    TFrame* f = VmCurrentFrame();
    TReadMark* saved = f->read_mark;
    if (argc >= 1 && VmStackTop()->i) f->read_mark = reinterpret_cast<TReadMark*>(f);
    TitleShowScriptLine();
    f->read_mark = saved;
    Log().push_back(PlatformWindowTitle());
    VmPushInt(0);
    return 0;
  }

  void SetUp() override {
    VmTest::SetUp();
    WindowCoreReset();
    DevToolsReset();
    DevToolsInstall();
    StartupReset();
    ArcReset();
    dir_ = TestMakeTempDir("dev");
    ArcSetBaseFolder(dir_.c_str());
    RunModeForce(0);
    VmCommandRegisterExtra(kCmdShowLine, VmCommandKind::Call, CmdShowLine);
    CommandConfirmSetStore(FsJoin(dir_, "confirmed-commands"));
    CommandConfirmReset();
  }
  void TearDown() override {
    CommandConfirmSetStore("");
    CommandConfirmReset();
    DevToolsReset();
    DevHooksReset();
    TextHooksReset();
    ArcReset();
    StartupReset();
    DropClearFile();
    WindowCoreReset();
    VmTest::TearDown();
  }

  // The player's earlier Yes to the compiler of a folder.
  static void ConfirmCompilerOf(const std::string& folder) {
    PlatformBoxQueueAnswer(IDYES);
    EXPECT_TRUE(CommandConfirmed(CompilerConfirmLine(FsJoin(folder, "any.txt")), "first run"));
    PlatformBoxClearRecords();
  }
  // A fake compiler: a shell script that records its arguments (one a line) and its folder,
  // then runs `tail` (more shell lines). Confirmed by the player unless told otherwise.
  std::string FakeCompiler(const std::string& folder, const std::string& tail, bool confirmed = true) {
    if (confirmed) ConfirmCompilerOf(folder);
    std::string path = FsJoin(folder, kCompilerProgram);
    std::string record = FsJoin(dir_, "compiler-args");
    std::string script = "#!/bin/sh\nout='" + record + "'\n: > \"$out\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out\"; done\npwd >> \"$out\"\n" + tail + "\n";
    EXPECT_TRUE(TestWriteFile(path, script));
    ::chmod(path.c_str(), 0755);
    return path;
  }
  // The recorded arguments once at least n lines are there (at most about 5 s).
  Strings CompilerArgsOnce(size_t n) {
    for (int i = 0; i < 5000 && CompilerArgs().size() < n; ++i) {
      struct timespec ts = {0, 1000000};
      nanosleep(&ts, nullptr);
    }
    return CompilerArgs();
  }
  Strings CompilerArgs() {
    std::string text;
    FsReadFile(FsJoin(dir_, "compiler-args"), &text);
    Strings lines;
    size_t at = 0;
    while (at < text.size()) {
      size_t nl = text.find('\n', at);
      lines.push_back(text.substr(at, nl - at));
      at = nl == std::string::npos ? text.size() : nl + 1;
    }
    return lines;
  }
  static void SetTime(const std::string& path, int64_t sec, int64_t nsec) {
    struct timespec ts[2] = {{static_cast<time_t>(sec), nsec}, {static_cast<time_t>(sec), nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), ts, 0), 0) << path;
  }

  std::string dir_;
};

constexpr const char* kLines = R"(
func main
  line 5
  push 0
  syscallv 0x7E570101 1
  callv f 0
  ret
func f
  line 12
  push 0
  syscallv 0x7E570101 1
  line 13
  push 1
  syscallv 0x7E570101 1
  ret
)";

TEST_F(DevToolsTest, TitleShowsTheNearestFrameWithReadMarksAndRemembersIt) {
  ASSERT_EQ(RunSource(kLines), 5);
  // Frames without read marks are passed down to depth 0; a frame with one is taken.
  EXPECT_EQ(Log(), (Strings{"TEST(5)", "TEST(5)", "TEST(13)"}));
  EXPECT_STREQ(DevRememberedFile(), "TEST");
  EXPECT_EQ(DevRememberedLine(), 13);
  TitleTrace("ExecOut - END");
  EXPECT_EQ(PlatformWindowTitle(), "ExecOut - END");

  // Release mode: nothing changes.
  RunModeForce(1);
  Log().clear();
  PlatformWindowSetTitle("game");
  ASSERT_EQ(RunSource(kLines), 5);
  TitleTrace("ReleaseSpriteAll");
  EXPECT_EQ(Log(), (Strings{"game", "game", "game"}));
}

TEST_F(DevToolsTest, ErrorLineBufferStartsWithThePositionKeepsItsBoundAndGoesToTheClipboard) {
  DevRememberPosition("SCENE01", 42);
  ErrorLineBegin();
  ErrorLineAppend("hel");
  TextHooks().error_line_append("lo");  // the message output's way in
  EXPECT_EQ(ErrorLineText(), "SCENE01.zvs(42)\nhello");
  ErrorLineCopyToClipboard();
  std::string clip;
  ASSERT_TRUE(PlatformClipboardGet(&clip));
  EXPECT_EQ(clip, "SCENE01.zvs(42)\nhello\r\n\r\n");

  // 8,191 bytes at most; a two-byte character at the bound is not split.
  ErrorLineBegin();
  std::string head = ErrorLineText();
  ErrorLineAppend(std::string(8191 - head.size() - 1, 'a').c_str());
  ErrorLineAppend(Cp932Lit("あ"));
  EXPECT_EQ(ErrorLineText().size(), 8190u);
  ErrorLineAppend("bc");
  EXPECT_EQ(ErrorLineText().size(), 8191u);
  EXPECT_EQ(ErrorLineText().back(), 'b');

  // A new line starts the buffer again.
  ErrorLineBegin();
  EXPECT_EQ(ErrorLineText(), "SCENE01.zvs(42)\n");
  RunModeForce(1);
  ErrorLineAppend("x");
  EXPECT_EQ(ErrorLineText(), "SCENE01.zvs(42)\n");
}

TEST_F(DevToolsTest, WatchLineShowsEachKindAndSkipsOtherTokens) {
  const char* src = R"(
func main
  push 3
  set @flag_a@GLOBAL:int
  push 2.5
  set #count@GLOBAL:float
  push "pic"
  set @pic$@PIC:str
  ret
)";
  ASSERT_EQ(RunSource(src), 5);
  EXPECT_EQ(WatchListLine("@flag_a #count @pic$@PIC abc"), "3 2.500000e+00 \"pic\" ");
  EXPECT_EQ(WatchListLine("  @missing   @flag_a  "), "??? 3 ");
  EXPECT_EQ(WatchListLine(""), "");

  // The status line: only with the bar, a list, and 10 ms after the last update.
  Startup().watch_list = "@flag_a";
  WatchListUpdate();
  EXPECT_EQ(WatchStatusText(), "");
  EXPECT_EQ(DevStatusBarHeight(), 0);
  WatchStatusBarCreate();
  EXPECT_EQ(DevStatusBarHeight(), PlatformMenuBarHeight() + 10);
  EXPECT_NE(WatchStatusText().find(Cp932Lit("ウオッチ")), std::string::npos);
  EXPECT_EQ(PlatformWindowStatusText(), WatchStatusText()) << "the hint shows in the window's strip";
  WatchListUpdate();
  EXPECT_EQ(WatchStatusText(), "3 ");
  Startup().watch_list = "@pic$@PIC";
  PlatformClockAdvance(9);
  WatchListUpdate();
  EXPECT_EQ(WatchStatusText(), "3 ");
  PlatformClockAdvance(1);
  WatchListUpdate();
  EXPECT_EQ(WatchStatusText(), "\"pic\" ");
  EXPECT_EQ(PlatformWindowStatusText(), "\"pic\" ");
}

TEST_F(DevToolsTest, CompilerGetsItsArgumentsWholePathsWithSpacesAndQuotesAndItsFolder) {
  std::string folder = FsJoin(dir_, "src dir/it's \"q\"");
  FakeCompiler(folder, "exit 0");
  std::string source = FsJoin(folder, "a b.txt");
  ASSERT_TRUE(TestWriteFile(source, "x"));
  EXPECT_EQ(CompileScriptAndWait(source.c_str()), 1);
  EXPECT_EQ(CompileDoneFlag(), 1);
  EXPECT_EQ(CompilerArgs(), (Strings{"/f", "/t", "/d", "/txt", "/s" + source, folder}));
  EXPECT_TRUE(PlatformBoxRecords().empty());
}

TEST_F(DevToolsTest, CompilerFailureHangAndAbsenceEndTheWait) {
  std::string folder = FsJoin(dir_, "fails");
  FakeCompiler(folder, "exit 3");
  std::string source = FsJoin(folder, "s.txt");
  ASSERT_TRUE(TestWriteFile(source, "x"));
  EXPECT_EQ(CompileScriptAndWait(source.c_str()), 0);
  EXPECT_EQ(CompileDoneFlag(), 1);
  EXPECT_TRUE(PlatformBoxRecords().empty());

  // A compiler that never answers: the wait ends at the timeout of the platform clock with a
  // report, and the compiler is ended.
  std::string hang = FsJoin(dir_, "hangs");
  FakeCompiler(hang, "exec sleep 30");
  std::string source2 = FsJoin(hang, "s.txt");
  ASSERT_TRUE(TestWriteFile(source2, "x"));
  CompileSetTimeout(200);
  uint32_t start = PlatformTimeMs();
  EXPECT_EQ(CompileScriptAndWait(source2.c_str()), 0);
  EXPECT_GE(PlatformTimeMs() - start, 200u);
  EXPECT_EQ(CompileDoneFlag(), 0);
  ASSERT_EQ(PlatformBoxRecords().size(), 1u);
  EXPECT_NE(PlatformBoxRecords()[0].text.find("did not answer"), std::string::npos);

  // No compiler at all: nothing to wait for.
  std::string none = FsJoin(dir_, "none");
  std::string source3 = FsJoin(none, "s.txt");
  ASSERT_TRUE(TestWriteFile(source3, "x"));
  start = PlatformTimeMs();
  EXPECT_EQ(CompileScriptAndWait(source3.c_str()), 0);
  EXPECT_EQ(PlatformTimeMs(), start);

  // Release mode starts nothing.
  RunModeForce(1);
  EXPECT_EQ(CompileScriptAndWait(source.c_str()), 0);
}

TEST_F(DevToolsTest, DroppedSourceStartsTheCompilerWithoutWaitingAndItsEndIsTheAnswer) {
  std::string folder = FsJoin(dir_, "drop");
  FakeCompiler(folder, "exit 0");
  std::string source = FsJoin(folder, "dropped.zvs");
  ASSERT_TRUE(TestWriteFile(source, "x"));
  EXPECT_EQ(CompileDroppedScript(), 0);  // nothing dropped
  DropSetFile(source.c_str());
  EXPECT_EQ(CompileDroppedScript(), 1);
  EXPECT_EQ(CompileDoneFlag(), 0);
  for (int i = 0; i < 5000 && !CompileDoneFlag(); ++i) {
    PumpMessages();
    PlatformProcessWait(-1, 0, nullptr);
    struct timespec ts = {0, 1000000};
    nanosleep(&ts, nullptr);
  }
  EXPECT_EQ(CompileDoneFlag(), 1);
  EXPECT_EQ(CompilerArgs().back(), folder);
  DropSetFile(FsJoin(dir_, "nowhere/x.txt").c_str());
  EXPECT_EQ(CompileDroppedScript(), 0);
}

TEST_F(DevToolsTest, EditorArgumentsFillPlaceholdersInsideTheirOwnWord) {
  struct Case {
    const char* command;
    const char* source;
    Strings argv;
  };
  const Case cases[] = {
      {"/usr/bin/ed -Y=%line% \"%fn%\"", "/g/a b/s.txt", {"/usr/bin/ed", "-Y=12", "/g/a b/s.txt"}},
      {"\"/opt/my ed/ed\" %fn%", "/g/it's \"x\".txt", {"/opt/my ed/ed", "/g/it's \"x\".txt"}},
      {"ed +%line%", "/g/s.txt", {"ed", "+12"}},  // no %fn%: only the line
      {"ed %fn% %fn%", "/g/s.txt", {"ed", "/g/s.txt", "%fn%"}},  // the first one only
      {"ed %fn% %line%", "/g/%line%.txt", {"ed", "/g/%line%.txt", "12"}},  // a path is text
      {"", "/g/s.txt", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(EditorArgv(c.command, c.source, 12), c.argv) << c.command;
}

TEST_F(DevToolsTest, SourcePathLiesAboveTheObjectsFolderTxtBeforeZvs) {
  std::string scen = FsJoin(dir_, "scenario");
  ASSERT_TRUE(TestWriteFile(FsJoin(scen, "obj/Sub.zvo"), "o"));
  ASSERT_TRUE(TestWriteFile(FsJoin(scen, "sub.zvs"), "s"));
  ASSERT_EQ(ArcRegister("scenario", 0), 0);
  EXPECT_EQ(DevSourcePathOf("SUB.ZVO"), FsJoin(scen, "sub.zvs"));
  ASSERT_TRUE(TestWriteFile(FsJoin(scen, "SUB.txt"), "t"));
  EXPECT_EQ(DevSourcePathOf("folder\\sub"), FsJoin(scen, "SUB.txt"));
  EXPECT_EQ(DevSourcePathOf("other"), "");
}

TEST_F(DevToolsTest, EditorOpensTheObjectsSourceAtTheLineWithoutAShell) {
  std::string scen = FsJoin(dir_, "scenario");
  ASSERT_TRUE(TestWriteFile(FsJoin(scen, "obj/sub.zvo"), "o"));
  ASSERT_TRUE(TestWriteFile(FsJoin(scen, "sub.txt"), "t"));
  ASSERT_EQ(ArcRegister("scenario", 0), 0);
  std::string editor = FakeCompiler(FsJoin(dir_, "my editor"), "exit 0");
  Startup().editor = "\"" + editor + "\" -j%line% \"%fn%\"; echo pwned";
  OpenScriptInEditor("SUB.ZVO", 7);
  for (int i = 0; i < 5000 && CompilerArgs().size() < 5; ++i) {
    struct timespec ts = {0, 1000000};
    nanosleep(&ts, nullptr);
  }
  EXPECT_EQ(CompilerArgs(), (Strings{"-j7", FsJoin(scen, "sub.txt") + ";", "echo", "pwned", FsCurrentDir()}));
}

TEST_F(DevToolsTest, AnEditorLineFromGameDataRunsOnlyOnceThePlayerConfirmedIt) {
  std::string scen = FsJoin(dir_, "scenario");
  ASSERT_TRUE(TestWriteFile(FsJoin(scen, "obj/sub.zvo"), "o"));
  ASSERT_TRUE(TestWriteFile(FsJoin(scen, "sub.txt"), "t"));
  ASSERT_EQ(ArcRegister("scenario", 0), 0);
  std::string editor = FakeCompiler(FsJoin(dir_, "ed"), "exit 0", false);
  Startup().editor = editor + " -j%line% %fn%";
  Startup().editor_from_data = true;
  std::string shown = editor + " -j7 " + FsJoin(scen, "sub.txt");
  auto wait_args = [&] { return CompilerArgsOnce(3); };
  struct Step {
    const char* what;
    int answer;         // queued box answer, 0: none (the patient user of a headless run)
    bool new_run;       // the refusals of an earlier run are forgotten
    bool box;           // a box asks
    bool starts;
  } steps[] = {
      {"unattended: No", 0, false, true, false},
      {"refused this run: not asked again", 0, false, false, false},
      {"next run, No", IDNO, true, true, false},
      {"next run, Yes", IDYES, true, true, true},
      {"kept for this folder", 0, true, false, true},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    if (st.new_run) CommandConfirmReset();
    if (st.answer) PlatformBoxQueueAnswer(st.answer);
    PlatformBoxClearRecords();
    FsRemove(FsJoin(dir_, "compiler-args"));
    OpenScriptInEditor("SUB.ZVO", 7);
    ASSERT_EQ(PlatformBoxRecords().size(), st.box ? 1u : 0u);
    if (st.box) {
      EXPECT_NE(PlatformBoxRecords()[0].text.find(shown), std::string::npos) << PlatformBoxRecords()[0].text;
      EXPECT_EQ(PlatformBoxRecords()[0].style & MB_DEFMASK, MB_DEFBUTTON2);
    }
    EXPECT_EQ(DevChildCount(), st.starts ? 1u : 0u);
    if (st.starts) {
      EXPECT_EQ(wait_args(), (Strings{"-j7", FsJoin(scen, "sub.txt"), FsCurrentDir()}));
    }
    DevToolsReset();
    DevToolsInstall();
  }
  // Another game folder is asked again; the line the player typed (the registry value) is not.
  std::string here = FsCurrentDir();
  ASSERT_TRUE(FsSetCurrentDir(FsJoin(dir_, "ed")));
  PlatformBoxClearRecords();
  OpenScriptInEditor("SUB.ZVO", 7);
  EXPECT_EQ(PlatformBoxRecords().size(), 1u);
  EXPECT_EQ(DevChildCount(), 0u);
  Startup().editor_from_data = false;
  OpenScriptInEditor("SUB.ZVO", 7);
  EXPECT_EQ(PlatformBoxRecords().size(), 1u);
  EXPECT_EQ(DevChildCount(), 1u);
  ASSERT_TRUE(FsSetCurrentDir(here));
}

TEST_F(DevToolsTest, ASourceNameAShellWouldReadIsConfirmedAsTheWholeLine) {
  // The editor line may hand the name to a shell ("sh -c ..."): a name the game chose that holds
  // a shell's special characters or a blank is spliced in only once that very line is confirmed,
  // whoever wrote the editor line; a plain name is not asked about.
  std::string scen = FsJoin(dir_, "scenario");
  std::string editor = FakeCompiler(FsJoin(dir_, "ed"), "exit 0", false);
  auto wait_args = [&] { return CompilerArgsOnce(2); };
  struct Case {
    const char* object;  // the object's name; its source is NAME.txt beside its folder
    bool from_data;      // the editor line came from the fast-read file (its line confirmed)
    int answer;          // queued box answer, 0: none
    bool box, starts;
  } cases[] = {
      {"plain", false, 0, false, true},
      {"x$(touch pwned)", false, 0, true, false},
      {"x`id`", false, 0, true, false},
      {"a;b", false, 0, true, false},
      {"a b", false, 0, true, false},
      {"quote'", false, IDYES, true, true},
      {"x$(touch pwned)", true, 0, true, false},
      {"plain", true, 0, false, true},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(TestWriteFile(FsJoin(scen, std::string("obj/") + c.object + ".zvo"), "o"));
    ASSERT_TRUE(TestWriteFile(FsJoin(scen, std::string(c.object) + ".txt"), "t"));
  }
  ASSERT_EQ(ArcRegister("scenario", 0), 0);
  std::string line = editor + " -c \"edit %fn%\"";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    std::string name = c.object;
    CommandConfirmReset();
    Startup().editor = line;
    Startup().editor_from_data = c.from_data;
    if (c.from_data && !CommandConfirmStored(line)) {
      PlatformBoxQueueAnswer(IDYES);
      ASSERT_TRUE(CommandConfirmed(line, line));
    }
    if (c.answer) PlatformBoxQueueAnswer(c.answer);
    PlatformBoxClearRecords();
    FsRemove(FsJoin(dir_, "compiler-args"));
    OpenScriptInEditor(name.c_str(), 3);
    ASSERT_EQ(PlatformBoxRecords().size(), c.box ? 1u : 0u);
    if (c.box) {
      EXPECT_NE(PlatformBoxRecords()[0].text.find(Utf8ToCp932(name)), std::string::npos);
    }
    EXPECT_EQ(DevChildCount(), c.starts ? 1u : 0u);
    if (c.starts) {
      EXPECT_EQ(wait_args(), (Strings{"-c", "edit " + FsJoin(scen, name + ".txt"), FsCurrentDir()}));
    }
    DevToolsReset();
    DevToolsInstall();
  }
}

TEST_F(DevToolsTest, TheConfirmationBoxShowsEveryWordAndByteOfTheLine) {
  struct Case {
    Strings argv;
    const char* text;
  } cases[] = {
      {{"ed", "+3", "/g/s.txt"}, "ed +3 /g/s.txt"},
      {{"ed", "a b", "x\"y", "c:\\d", ""}, "ed \"a b\" \"x\\\"y\" \"c:\\\\d\" \"\""},
      {{"/bin/sh", "-c", "touch x; rm y"}, "/bin/sh -c \"touch x; rm y\""},
      {{"sh", "it's"}, "sh \"it's\""},
  };
  for (const Case& c : cases) EXPECT_EQ(CommandLineText(c.argv), c.text);
  // A line break cannot push part of the line out of sight: control bytes show as \xNN.
  PlatformBoxClearRecords();
  EXPECT_FALSE(CommandConfirmed("ed %fn%", "ed\n\n\n\n\n\n\n\n\n\n; evil"));
  ASSERT_EQ(PlatformBoxRecords().size(), 1u);
  EXPECT_NE(PlatformBoxRecords()[0].text.find("ed\\x0A\\x0A"), std::string::npos) << PlatformBoxRecords()[0].text;
  EXPECT_NE(PlatformBoxRecords()[0].text.find("; evil"), std::string::npos);
  EXPECT_FALSE(CommandConfirmStored("ed %fn%"));
}

TEST_F(DevToolsTest, AnUnconfirmedCompilerStartsNothingKeepsTheObjectAndTheDroppedName) {
  std::string scen = FsJoin(dir_, "scenario");
  std::string obj = FsJoin(scen, "obj/sub.zvo");
  std::string src = FsJoin(scen, "sub.txt");
  ASSERT_TRUE(TestWriteFile(obj, "o"));
  ASSERT_TRUE(TestWriteFile(src, "t"));
  FakeCompiler(scen, "printf new > obj/sub.zvo", false);
  ASSERT_EQ(ArcRegister("scenario", 0), 0);
  SetTime(obj, 1000000, 0);
  SetTime(src, 2000000, 0);
  EXPECT_EQ(LoadObject("sub"), 0);
  std::string text;
  ASSERT_TRUE(FsReadFile(obj, &text));
  EXPECT_EQ(text, "o") << "the object is not deleted for a compile that does not run";
  ASSERT_EQ(PlatformBoxRecords().size(), 1u);
  EXPECT_NE(PlatformBoxRecords()[0].text.find(CommandLineText(CompilerArgv(src, nullptr))), std::string::npos);
  EXPECT_EQ(PlatformBoxRecords()[0].answer, IDNO);
  EXPECT_EQ(CompileScriptAndWait(src.c_str()), 0);
  DropSetFile(src.c_str());
  EXPECT_EQ(CompileDroppedScript(), 0);
  PumpMessages();
  EXPECT_EQ(CompileDoneFlag(), 0) << "no answer is posted";
  EXPECT_STREQ(DropGetFile(), src.c_str()) << "no answer came, so the name stays";
  EXPECT_EQ(DevChildCount(), 0u);
  EXPECT_EQ(PlatformBoxRecords().size(), 1u) << "refused once per run";
  EXPECT_TRUE(CompilerArgs().empty());
  // The settings file's COMPILER names a program: the same rule.
  std::string env = "COMPILER /bin/true\n[EOF]\n";
  FILE* f = fmemopen(env.data(), env.size(), "rb");
  ASSERT_NE(f, nullptr);
  EnvReset();
  EnvLoadStream(f);
  std::fclose(f);
  EXPECT_EQ(CompilerArgv(src, nullptr)[0], "/bin/true");
  EXPECT_EQ(CompileScriptAndWait(src.c_str()), 0);
  ASSERT_EQ(PlatformBoxRecords().size(), 2u);
  EXPECT_NE(PlatformBoxRecords()[1].text.find("/bin/true /f /t /d /txt /s" + src), std::string::npos);
  EnvReset();
}

TEST_F(DevToolsTest, ADroppedSourceReachesTheCompilerByItsHostPath) {
  std::string folder = FsJoin(dir_, "ゲーム");
  FakeCompiler(folder, "exit 0");
  std::string source = FsJoin(folder, "シナリオ.zvs");
  ASSERT_TRUE(TestWriteFile(source, "x"));
  std::string cp932 = Utf8ToCp932(source);
  ASSERT_NE(cp932, source);
  DropSetFile(cp932.c_str());
  DevDropRemember(source, cp932);
  EXPECT_EQ(DevDroppedHostPath(), source);
  EXPECT_EQ(CompileDroppedScript(), 1);
  for (int i = 0; i < 5000 && !CompileDoneFlag(); ++i) {
    PumpMessages();
    struct timespec ts = {0, 1000000};
    nanosleep(&ts, nullptr);
  }
  EXPECT_EQ(CompileDoneFlag(), 1);
  Strings args = CompilerArgs();
  ASSERT_EQ(args.size(), 6u);
  EXPECT_EQ(args[4], "/s" + source);
  EXPECT_EQ(args[5], folder);
  EXPECT_STREQ(DropGetFile(), cp932.c_str()) << "the script keeps its CP932 name";
  // A name the script set later (no drop noted for it) is taken from its CP932 form.
  DropSetFile("other.zvs");
  EXPECT_EQ(DevDroppedHostPath(), "other.zvs");
}

TEST_F(DevToolsTest, LoadObjectCompilesWhenTheSourceIsNewerByMoreThanFourMicroseconds) {
  std::string scen = FsJoin(dir_, "scenario");
  std::string obj = FsJoin(scen, "obj/sub.zvo");
  std::string src = FsJoin(scen, "sub.txt");
  ASSERT_TRUE(TestWriteFile(obj, "o"));
  ASSERT_TRUE(TestWriteFile(src, "t"));
  FakeCompiler(scen, "printf new > obj/sub.zvo");
  ASSERT_EQ(ArcRegister("scenario", 0), 0);

  SetTime(obj, 1000000, 500000000);
  SetTime(src, 1000000, 500003000);  // 3 us later: not newer
  EXPECT_EQ(LoadObject("sub"), 0);
  EXPECT_TRUE(FsIsFile(obj));
  EXPECT_TRUE(CompilerArgs().empty());

  SetTime(src, 1000000, 500005000);  // 5 us later: newer
  EXPECT_EQ(LoadObject("SUB.ZVO"), 1);
  std::string text;
  ASSERT_TRUE(FsReadFile(obj, &text));
  EXPECT_EQ(text, "new");
  EXPECT_EQ(CompilerArgs()[4], "/s" + src);

  // An object without its source is kept and loads as it is.
  ASSERT_TRUE(FsRemove(src));
  EXPECT_EQ(LoadObject("sub"), 0);
  EXPECT_TRUE(FsIsFile(obj));

  RunModeForce(1);
  SetTime(obj, 1, 0);
  ASSERT_TRUE(TestWriteFile(src, "t"));
  EXPECT_EQ(LoadObject("sub"), 0);
}

TEST_F(DevToolsTest, LoadObjectCompilesASourceWithoutObjectAndFindsItInScenario11) {
  std::string scen = FsJoin(dir_, "scenario11");
  ASSERT_TRUE(TestWriteFile(FsJoin(scen, "fresh.txt"), "t"));
  FakeCompiler(scen, "printf obj > fresh.zvo");
  ASSERT_EQ(ArcRegister("scenario11", 0), 0);
  std::string found;
  EXPECT_FALSE(ArcContainerPathFind("fresh.zvo", &found));
  EXPECT_EQ(LoadObject("fresh"), 1);
  ASSERT_TRUE(ArcContainerPathFind("fresh.zvo", &found));
  EXPECT_EQ(found, FsJoin(scen, "fresh.zvo"));
}

TEST_F(DevToolsTest, LoadObjectReportsAMissingObjectUntilTheUserEndsTheProgram) {
  PlatformBoxQueueAnswer(IDRETRY);
  PlatformBoxQueueAnswer(IDCANCEL);
  try {
    LoadObject("nope");
    ADD_FAILURE() << "LoadObject returned";
  } catch (const PlatformExitException& e) {
    EXPECT_EQ(e.code, -1);
  }
  ASSERT_EQ(PlatformBoxRecords().size(), 2u);
  EXPECT_EQ(PlatformBoxRecords()[1].text, "LoadObject : ファイル[nope.zvo]が存在しません。");
}

// The error report opens the failing line, and the story's outermost line when the failing
// function has no read marks but a caller has.
struct Opened {
  std::string file;
  int line;
  bool operator==(const Opened& o) const { return file == o.file && line == o.line; }
};
std::vector<Opened>& OpenedLog() {
  static std::vector<Opened> log;
  return log;
}
void RecordOpen(const char* file, int line) { OpenedLog().push_back({file, line}); }
int On() { return 1; }

constexpr uint32_t kCmdMarkCaller = 0x7E570102;  // gives frame 0 a read-mark record
int CmdMarkCaller(int, int) {
  VmCurrentThread()->frames[0].read_mark = reinterpret_cast<TReadMark*>(VmCurrentThread());
  VmPushInt(0);
  return 0;
}

TEST_F(DevToolsTest, ErrorReportOpensTheFailingLineAndTheOutermostOne) {
  VmCommandRegisterExtra(kCmdMarkCaller, VmCommandKind::Call, CmdMarkCaller);
  DevHooks().open_in_editor = RecordOpen;
  DevHooks().auto_open_error_line = On;
  OpenedLog().clear();
  const char* src = R"(
func main
  line 3
  callv f 0
  ret
func f
  line 8
  syscallv 0x7E570102 0
  syscallv 0x12345678 0
  ret
)";
  PlatformBoxQueueAnswer(IDRETRY);
  ASSERT_EQ(RunSource(src), 5);
  EXPECT_EQ(OpenedLog(), (std::vector<Opened>{{"TEST.ZVO", 8}, {"TEST.ZVO", 3}}));
}

}  // namespace
