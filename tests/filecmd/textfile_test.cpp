// Script text files: field and line parsing over small files, the handles, the save dialog
// (cancel creates nothing, names cannot leave the proposed folder), and the commands driven
// from assembled scripts together with the log, registry and data-source commands.
#include <cstdio>
#include <set>

#include "base/archive.h"
#include "base/env.h"
#include "base/registry.h"
#include "base/handles.h"
#include "base/textfile.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/filedialog.h"
#include "platform/fs.h"
#include "platform/input.h"
#include "platform/msgbox.h"
#include "platform/winmsg.h"
#include "platform/probes.h"
#include "script/save_root.h"
#include "script_core/vm_fixture.h"

void FileCommandsRegister();

namespace {

using Strings = std::vector<std::string>;

// Opens a text file holding bytes; the handle of the record.
uint32_t OpenText(const std::string& bytes) {
  std::string dir = TestMakeTempDir("tf");
  std::string path = FsJoin(dir, "t.txt");
  EXPECT_TRUE(TestWriteFile(path, bytes));
  return TextFileOpenHandle(FsOpen(path, "r"));
}

// Runs reads: 'i' read_int, 's' read_str, 'l' read_line; the results as text.
Strings Reads(const std::string& bytes, const std::string& ops) {
  uint32_t h = OpenText(bytes);
  TTextFile* tf = TextFileGet(h);
  Strings out;
  for (char op : ops) {
    if (op == 'i') out.push_back(std::to_string(TextFileReadInt(tf)));
    else if (op == 's') out.push_back(TextFileReadStr(tf));
    else out.push_back(TextFileReadLine(tf));
  }
  TextFileClose(h);
  return out;
}

TEST(TextFileFields, Table) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string ops;
    Strings expected;
  };
  std::string hyo = Cp932Lit("表");  // 95 5C: a trail byte that is '\'
  const Case cases[] = {
      {"comment after the fields", "10,20 ; note\n30\n", "iiii", {"10", "20", "30", "0"}},
      {"trailing comma gives one empty field", "1,2,\n5\n", "iiii", {"1", "2", "0", "5"}},
      {"trailing comma, strings", "1,2,\n", "ssss", {"1", "2", "", ""}},
      {"blank and comment-only lines skipped", "\n  \t\n; c\n// c\nv,w\n", "s", {"v"}},
      {"the same for lines", "\n; c\n   // c\nv,w\n\n", "ll", {"v,w", ""}},
      {"the same for ints", "\r\n;x\n42\n", "i", {"42"}},
      {"quotes removed once", "\"abc\",\"\"x\"\",\"\n", "sss", {"abc", "\"x\"", "\""}},
      {"unbalanced quote kept", "\"abc,x\"\n", "ss", {"\"abc", "x\""}},
      {"comment inside quotes ends the field", "\"a;b\",c\n", "ss", {"\"a", ""}},
      {"double slash cuts", "http://x,1\n2\n", "si", {"http:", "2"}},
      {"CRLF lines", "7,8\r\n9\r\nlast line\r\n", "iiil", {"7", "8", "9", "last line"}},
      {"blanks around fields trimmed", "  a  ,\t b \t\n", "ss", {"a", "b"}},
      {"line takes the pending rest", "1,rest of, line\nnext\n", "ill", {"1", "rest of, line", "next"}},
      {"line after a trailing comma moves on", "1,\nnext\n", "il", {"1", "next"}},
      {"atoi prefix, sign and saturation", "  -12abc,99999999999,x\n", "iii", {"-12", "2147483647", "0"}},
      {"two-byte text", hyo + "," + hyo + "x\n", "ss", {hyo, hyo + "x"}},
      {"end of file", "", "isl", {"0", "", ""}},
      {"no newline at the end", "5,6", "iii", {"5", "6", "0"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Reads(c.bytes, c.ops), c.expected) << c.name;
}

TEST(TextFileFields, LongLinesAreReadIn511ByteParts) {
  Strings got = Reads(std::string(600, 'a') + "\n" + std::string(511, 'b') + "\nz\n", "llll");
  EXPECT_EQ(got, (Strings{std::string(511, 'a'), std::string(89, 'a'), std::string(511, 'b'), "z"}));
}

TEST(TextFileHandles, OnlyLiveTextFileIdsAreAccepted) {
  uint32_t h = OpenText("1\n");
  EXPECT_NE(TextFileGet(h), nullptr);
  uint32_t other = HandleAlloc(HandleKind::Page, &h);
  EXPECT_EQ(TextFileGet(other), nullptr);
  EXPECT_FALSE(TextFileClose(other));
  HandleFree(other);
  EXPECT_TRUE(TextFileClose(h));
  EXPECT_EQ(TextFileGet(h), nullptr);
  EXPECT_FALSE(TextFileClose(h));
  EXPECT_EQ(TextFileGet(0), nullptr);
  // A record without a file reads the end and cannot be written.
  uint32_t none = TextFileOpenHandle(nullptr);
  EXPECT_EQ(TextFileReadInt(TextFileGet(none)), 0);
  EXPECT_EQ(TextFileReadLine(TextFileGet(none)), "");
  EXPECT_FALSE(TextFileWriteLine(TextFileGet(none), "x"));
  EXPECT_TRUE(TextFileClose(none));
}

// Closed text-file handles are reused, so that opening and closing in a loop does not grow the
// handle table; open ones stay apart, and other kinds never take a text file's id.
TEST(TextFileHandles, ClosedHandlesAreReused) {
  std::set<uint32_t> ids;
  for (int k = 0; k < 1000; k++) {
    uint32_t h = TextFileOpenHandle(nullptr);
    ids.insert(h);
    EXPECT_TRUE(TextFileClose(h));
  }
  EXPECT_EQ(ids.size(), 1u);
  uint32_t a = TextFileOpenHandle(nullptr), b = TextFileOpenHandle(nullptr);
  EXPECT_NE(a, b);
  EXPECT_TRUE(TextFileClose(a));
  int page = 0;
  uint32_t other = HandleAlloc(HandleKind::Page, &page);
  EXPECT_NE(other, a) << "a page does not take a closed text file's id";
  uint32_t c = TextFileOpenHandle(nullptr);
  EXPECT_EQ(c, a);
  EXPECT_TRUE(TextFileClose(b));
  EXPECT_TRUE(TextFileClose(c));
  HandleFree(other);
  EXPECT_EQ(HandleCount(HandleKind::TextFile), 0u);
}

class SaveDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestResetPlatform();
    PlatformFileDialogClearAnswers();
    PlatformFileDialogClearRecords();
    RunModeForce(1);
    ASSERT_TRUE(PlatformSpecialFolder(CSIDL_DESKTOPDIRECTORY, &desktop_));
    FsRemoveTree(desktop_);
    ASSERT_TRUE(FsMakeDirs(desktop_));
  }
  void TearDown() override {
    PlatformFileDialogClearAnswers();
    FsRemoveTree(desktop_);
  }
  std::vector<FsEntry> DesktopEntries() const {
    std::vector<FsEntry> out;
    FsListDir(desktop_, &out);
    return out;
  }
  std::string desktop_;
};

TEST_F(SaveDialogTest, ProposesTheFileNamePartInTheDesktopFolder) {
  struct Case {
    const char* name;
    const char* file;
  };
  const Case cases[] = {
      {"notes.txt", "notes.txt"},
      {"notes", "notes.txt"},
      {"..\\..\\evil.txt", "evil.txt"},
      {"../../etc/evil.txt", "evil.txt"},
      {"sub\\dir/evil.log", "evil.log"},
      {"/tmp/abs.txt", "abs.txt"},
  };
  for (const Case& c : cases) {
    std::string path;
    ASSERT_TRUE(TextSaveDialog(c.name, &path)) << c.name;
    EXPECT_EQ(path, FsJoin(desktop_, c.file)) << c.name;
    EXPECT_EQ(PlatformFileDialogRecords().back().proposed.substr(0, desktop_.size()), desktop_);
    EXPECT_EQ(PlatformFileDialogRecords().back().caption, "テキストの保存");
  }
}

TEST_F(SaveDialogTest, NamesWithoutAFileNamePartAreRefused) {
  for (const char* name : {"", "..", "a\\..", "dir\\", ".", "a/."}) {
    std::string path;
    EXPECT_FALSE(TextSaveDialog(name, &path)) << name;
  }
  EXPECT_TRUE(PlatformFileDialogRecords().empty());
}

TEST_F(SaveDialogTest, CancelFailureAndLongPathsGiveNoPath) {
  std::string path;
  PlatformFileDialogQueueAnswer(PlatformDialogResult::Cancelled);
  EXPECT_FALSE(TextSaveDialog("a.txt", &path));
  EXPECT_TRUE(PlatformBoxRecords().empty());

  PlatformFileDialogQueueAnswer(PlatformDialogResult::Failed);
  EXPECT_FALSE(TextSaveDialog("a.txt", &path));
  ASSERT_EQ(PlatformBoxRecords().size(), 1u);
  EXPECT_EQ(PlatformBoxRecords()[0].text, "エラーです");

  PlatformFileDialogQueueAnswer(PlatformDialogResult::Chosen, FsJoin(desktop_, std::string(200, 'n') + ".txt"));
  EXPECT_FALSE(TextSaveDialog("a.txt", &path));
  ASSERT_EQ(PlatformBoxRecords().size(), 2u);
  EXPECT_EQ(PlatformBoxRecords()[1].text, "ファイル名が長すぎます");

  std::string chosen = FsJoin(desktop_, "other.txt");
  PlatformFileDialogQueueAnswer(PlatformDialogResult::Chosen, chosen);
  EXPECT_TRUE(TextSaveDialog("a.txt", &path));
  EXPECT_EQ(path, chosen);
  EXPECT_TRUE(DesktopEntries().empty());  // the dialog itself writes nothing
}

// The commands, driven by assembled scripts.
class FileCommandTest : public VmTest {
 protected:
  void SetUp() override {
    VmTest::SetUp();
    PlatformFileDialogClearAnswers();
    PlatformFileDialogClearRecords();
    FileCommandsRegister();
    ASSERT_TRUE(PlatformSpecialFolder(CSIDL_DESKTOPDIRECTORY, &desktop_));
    FsRemoveTree(desktop_);
    ASSERT_TRUE(FsMakeDirs(desktop_));
    data_ = TestMakeTempDir("fdata");
    ArcReset();
    ArcSetBaseFolder(data_.c_str());
    saved_root_ = SaveRootGet();
    SaveRootSet(data_);
    static const PlatformLocalTime kTime{2011, 4, 8, 3, 13, 0};
    PlatformLocalTimeFix(&kTime);
  }
  void TearDown() override {
    TextFileCloseAll();
    ArcReset();
    SaveRootSet(saved_root_);
    PlatformLocalTimeFix(nullptr);
    PlatformFileDialogClearAnswers();
    FsRemoveTree(desktop_);
    VmTest::TearDown();
  }
  std::string ReadFile(const std::string& path) {
    std::string s;
    FsReadFile(path, &s);
    return s;
  }
  std::string desktop_, data_;
  std::string saved_root_;
};

TEST_F(FileCommandTest, CreateWriteCloseThenOpenAndRead) {
  ASSERT_TRUE(TestWriteFile(FsJoin(data_, "table.txt"), "; header\n3, \"three\" // c\r\n"));
  ASSERT_EQ(RunSource(R"(
func main
  push "..\\out"
  syscall textfile_create 1
  set @h:int
  push "a,1"
  load @h:int
  syscall textfile_write_line 2
  load @h:int
  eq.i
  RECORD
  push "b"
  load @h:int
  syscallv textfile_write_line 2
  load @h:int
  syscallv textfile_close 1
  push "table.txt"
  syscall textfile_open 1
  set @r:int
  load @r:int
  syscall textfile_read_int 1
  RECORD
  load @r:int
  syscall textfile_read_str 1
  RECORD
  load @r:int
  syscall textfile_read_line 1
  RECORD
  load @r:int
  syscallv textfile_close 1
  ret
)"),
            5);
  EXPECT_EQ(Log(), (Strings{"1", "3", "three", ""}));
  EXPECT_EQ(ReadFile(FsJoin(desktop_, "out.txt")), "a,1\nb\n");
  EXPECT_EQ(HandleCount(HandleKind::TextFile), 0u);
}

TEST_F(FileCommandTest, CancelCreatesNothingAndKeepsAnExistingFile) {
  std::string existing = FsJoin(desktop_, "keep.txt");
  ASSERT_TRUE(TestWriteFile(existing, "precious\n"));
  PlatformFileDialogQueueAnswer(PlatformDialogResult::Cancelled);
  PlatformFileDialogQueueAnswer(PlatformDialogResult::Cancelled);
  ASSERT_EQ(RunSource(R"(
func main
  push "keep.txt"
  syscall textfile_create 1
  set @h:int
  push "overwritten"
  load @h:int
  syscallv textfile_write_line 2
  load @h:int
  syscallv textfile_close 1
  push "new.txt"
  syscall textfile_create 1
  syscallv textfile_close 1
  ret
)"),
            5);
  EXPECT_EQ(ReadFile(existing), "precious\n");
  std::vector<FsEntry> entries;
  FsListDir(desktop_, &entries);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "keep.txt");
  EXPECT_EQ(VmErrorCount(), 0);
}

TEST_F(FileCommandTest, BadHandlesAreReportedAndGiveTheFallbackResults) {
  ASSERT_EQ(RunSource(R"(
func main
  push 12345
  syscall textfile_read_int 1
  RECORD
  push 12345
  syscall textfile_read_str 1
  RECORD
  push 0
  syscall textfile_read_line 1
  RECORD
  push 7
  syscallv textfile_close 1
  ret
)"),
            5);
  EXPECT_EQ(Log(), (Strings{"0", "", ""}));
  EXPECT_EQ(VmErrorCount(), 4);
  EXPECT_EQ(std::string(VmLastErrorText()),
            Utf8ToCp932("TEST.ZVO(0) : textfile_close : テキストファイルのハンドル[7]は開かれていません。"));
}

TEST_F(FileCommandTest, ANameThatIsNoFileNameIsReportedInJapanese) {
  ASSERT_EQ(RunSource(R"(
func main
  push ".."
  syscall textfile_create 1
  RECORD
  ret
)"),
            5);
  EXPECT_EQ(VmErrorCount(), 1);
  EXPECT_EQ(std::string(VmLastErrorText()),
            Utf8ToCp932("TEST.ZVO(0) : textfile_create : [..]はファイル名として使えません。"));
}

constexpr const char* kLogScript = R"(
func main
  push "x"
  load @arr:int[]
  push 2.5
  push -3
  syscall debug_log 4
  RECORD
  ret
)";

TEST_F(FileCommandTest, DebugLogWritesTheArgumentsAsOneLineOnlyInDevelopmentMode) {
  RunModeForce(1);
  ASSERT_EQ(RunSource(kLogScript), 5);
  EXPECT_EQ(Log(), (Strings{"0"}));
  EXPECT_FALSE(FsIsFile(FsJoin(data_, "debugout.log")));
  RunModeForce(0);
  Log().clear();
  ASSERT_EQ(RunSource(kLogScript), 5);
  EXPECT_EQ(Log(), (Strings{"0"}));
  EXPECT_EQ(ReadFile(FsJoin(data_, "debugout.log")), "110408_0313 -3 2.500000 [INT_ARRAY] x \n");
}

TEST_F(FileCommandTest, RegistryValuesWithDefaultsAndDataSourcesByBaseName) {
  ASSERT_TRUE(TestWriteFile(FsJoin(data_, "extra/inside.txt"), "77\n"));
  ASSERT_EQ(RunSource(R"(
func main
  push 41
  push "Missing"
  syscall reg_read_int 2
  RECORD
  push "Missing"
  syscall reg_read_str 1
  RECORD
  push 12
  push "Count"
  syscallv reg_write_int 2
  push 0
  push "Count"
  syscall reg_read_int 2
  RECORD
  push "hello"
  push "Name"
  syscallv reg_write_str 2
  push "dflt"
  push "Name"
  syscall reg_read_str 2
  RECORD
  push "C:\\games\\x\\extra.arc"
  syscallv arc_open 1
  ret
)"),
            5);
  EXPECT_EQ(Log(), (Strings{"41", "", "12", "hello"}));
  bool found = false;
  for (TArcSource* s : ArcSources()) found |= s->base_name == "extra";
  EXPECT_TRUE(found);
  EXPECT_TRUE(ArcExists("inside.txt"));
}

TEST_F(FileCommandTest, ATextFileNameIsOnePlainVisibleNameAndAnExistingFileNeedsAYes) {
  ASSERT_TRUE(TestWriteFile(FsJoin(desktop_, "old.txt"), "precious\n"));
  struct Case {
    const char* name;
    int answer;          // queued answer to the overwrite question, 0: none (patient user)
    const char* file;    // the file written on the desktop, null: none
    bool reported;       // the script gets an error report
  } cases[] = {
      {".bashrc", 0, nullptr, true},
      {"..\\\\.profile", 0, nullptr, true},
      {"sub/.hidden.txt", 0, nullptr, true},
      {"a\x01b.txt", 0, nullptr, true},
      {"..", 0, nullptr, true},
      {"dir\\\\", 0, nullptr, true},
      {"report", 0, "report.txt", false},
      {"../../up.txt", 0, "up.txt", false},
      {"old.txt", IDNO, nullptr, false},
      {"old.txt", IDYES, "old.txt", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.answer) PlatformBoxQueueAnswer(c.answer);
    PlatformBoxClearRecords();
    VmErrorClear();
    std::string src = std::string("func main\n  push \"") + c.name +
                      "\"\n  syscall textfile_create 1\n  set @h:int\n  push \"new\"\n  load @h:int\n"
                      "  syscallv textfile_write_line 2\n  load @h:int\n  syscallv textfile_close 1\n  ret\n";
    ASSERT_EQ(RunSource(src), 5);
    PlatformBoxClearAnswers();
    EXPECT_EQ(VmErrorCount() > 0, c.reported);
    if (c.file) {
      EXPECT_EQ(ReadFile(FsJoin(desktop_, c.file)), "new\n");
    }
    if (std::string(c.name) == "old.txt") {
      ASSERT_FALSE(PlatformBoxRecords().empty());
      EXPECT_NE(PlatformBoxRecords()[0].text.find("上書きしますか"), std::string::npos);
      if (!c.file) {
        EXPECT_EQ(ReadFile(FsJoin(desktop_, "old.txt")), "precious\n");
      }
    }
  }
  std::vector<FsEntry> entries;
  FsListDir(desktop_, &entries);
  std::vector<std::string> names;
  for (const FsEntry& e : entries) names.push_back(e.name);
  EXPECT_EQ(names, (Strings{"old.txt", "report.txt", "up.txt"}));
  // Nothing came out beside the desktop folder.
  EXPECT_FALSE(FsIsFile(FsJoin(FsDirName(desktop_), ".bashrc")));
}

TEST_F(FileCommandTest, ScriptsCannotWriteTheProgramsOwnValues) {
  struct Case {
    const char* name;
    bool writable;
  } cases[] = {{"Editor", false}, {"EDITOR", false}, {"WatchList", false}, {"watchlist", false},
               {"Editor2", true},  {"MyEditor", true}, {"Count", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(RegWriteAppStr(EnvRegGlobal(), EnvRegLocal(), c.name, "mine"), 0);
    Log().clear();
    std::string src = std::string("func main\n  push \"/bin/sh -c evil\"\n  push \"") + c.name +
                      "\"\n  syscall reg_write_str 2\n  RECORD\n  push 5\n  push \"" + c.name +
                      "\"\n  syscall reg_write_int 2\n  RECORD\n  ret\n";
    ASSERT_EQ(RunSource(src.c_str()), 5);
    EXPECT_EQ(Log(), (Strings{"0", "0"})) << "the script sees the usual result";
    char buf[kRegMaxValue + 1];
    RegReadAppStr(EnvRegGlobal(), EnvRegLocal(), c.name, "", buf, sizeof buf);
    EXPECT_STREQ(buf, c.writable ? "5" : "mine");
    EXPECT_EQ(VmErrorCount(), 0);
  }
}

}  // namespace

namespace {
std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}
}  // namespace

TEST_F(SaveDialogTest, TheInputMethodIsOnDuringTheDialogAndTheInputIsResetAfter) {
  TextDialogHooks().ime_enable = [] { Calls().push_back("ime on"); };
  TextDialogHooks().ime_disable = [] { Calls().push_back("ime off"); };
  TextDialogHooks().input_init = [] { Calls().push_back("input init"); };
  for (PlatformDialogResult r : {PlatformDialogResult::Chosen, PlatformDialogResult::Cancelled}) {
    Calls().clear();
    PlatformFileDialogQueueAnswer(r);
    std::string path;
    TextSaveDialog("a.txt", &path);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"ime on", "ime off", "input init"}));
  }
  TextDialogHooksReset();
  PlatformImeEnable(true);
  std::string path;
  TextSaveDialog("a.txt", &path);
  EXPECT_FALSE(PlatformImeEnabled()) << "the platform's input method is off after the dialog";
}

TEST_F(SaveDialogTest, ThePathLimitCountsTheGamesCodePageBytes) {
  // "あ" is two bytes in CP932 and three in UTF-8: a path of 191 CP932 bytes is taken although
  // its UTF-8 form is far longer; one of 192 or more is refused.
  const size_t fixed = desktop_.size() + 1 + 4;  // the folder, '/', ".txt"
  const size_t n = (191 - fixed) / 2;
  std::string name;
  for (size_t i = 0; i < n; ++i) name += "あ";
  std::string chosen = FsJoin(desktop_, name + ".txt");
  ASSERT_GE(chosen.size(), 192u);
  std::string path;
  PlatformFileDialogQueueAnswer(PlatformDialogResult::Chosen, chosen);
  EXPECT_TRUE(TextSaveDialog("a.txt", &path));
  EXPECT_EQ(path, chosen);
  PlatformFileDialogQueueAnswer(PlatformDialogResult::Chosen, FsJoin(desktop_, name + "ああ.txt"));
  EXPECT_FALSE(TextSaveDialog("a.txt", &path));
  EXPECT_EQ(PlatformBoxRecords().back().text, "ファイル名が長すぎます");
}
