// The command dispatcher: its table against the command file, registration checks, the
// epilogue, waiting commands, unknown and not-yet-built commands, the dispatcher's own inline
// commands and the typed binding.
#include <cmath>
#include <climits>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "../script_core/vm_fixture.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/winmsg.h"
#include "script/command_groups.h"
#include "script/dispatch.h"
#include "script/vm_clock.h"
#include "graphics/page.h"
#include "mahjong/mahjong.h"
#include "shell/input_keyboard.h"
#include "shell/input_mouse.h"
#include "script/vm_hooks.h"
#include "shell/screen_modes.h"
#include "shell/shutdown.h"

namespace {

struct TsvRow {
  uint32_t key;
  std::string name, kind, group;
};

// A file that cannot be opened gives an empty list, which the row count check in the first test
// then reports.
std::vector<TsvRow> ReadTsv() {
  std::ifstream in(ZOLVAK_SOURCE_DIR "/src/script/commands.tsv");
  std::vector<TsvRow> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    std::string key;
    TsvRow r;
    // Columns are read in file order: key, name, kind, group. Any further columns are ignored, and
    // a missing one leaves its text empty.
    std::getline(f, key, '\t');
    std::getline(f, r.name, '\t');
    std::getline(f, r.kind, '\t');
    std::getline(f, r.group, '\t');
    // The key is read as hexadecimal. std::stoul throws when the column holds no number, so a
    // heading row would have to start with # to be skipped.
    r.key = static_cast<uint32_t>(std::stoul(key, nullptr, 16));
    rows.push_back(r);
  }
  return rows;
}

// Wait shares the default branch, so a kind added later would also read as "wait" until it gets
// its own case.
const char* KindText(VmCommandKind k) {
  switch (k) {
    case VmCommandKind::Call: return "call";
    case VmCommandKind::Inline: return "inline";
    case VmCommandKind::Direct: return "direct";
    default: return "wait";
  }
}

// Uses EXPECT because the ASSERT macros cannot be used in a function that returns a value. An
// unknown name marks the test as failed and the test goes on, with key starting from a defined 0.
uint32_t Key(const char* name) {
  uint32_t key = 0;
  EXPECT_TRUE(ZvoCommandKey(name, &key)) << name;
  return key;
}

// Adds the input, mouse and screen state to the script machine's fixture. That state is global, so
// it is reset both before and after each test to keep one test's cursor or screen mode out of the
// next.
class DispatchTest : public VmTest {
 protected:
  void SetUp() override {
    VmTest::SetUp();
    ClockInputReset();
    InputStateReset();
    MouseStateReset();
    InputInstallHooks();
    // The screen commands and the system end reach the shell through the machine's hooks.
    ScreenModesReset();
    VmHooks().full_screen_set = FullScreenSet;
    VmHooks().is_full_screen = IsFullScreen;
    VmHooks().system_end = [] { ShellSystemEnd(); };
  }
  // The shell side is reset while the machine still exists, and the base fixture is taken down
  // last.
  void TearDown() override {
    ScreenModesReset();
    InputStateReset();
    MouseStateReset();
    ClockInputReset();
    VmTest::TearDown();
  }
};

}  // namespace

TEST_F(DispatchTest, TableEqualsTheCommandFileAndRegistrationsKeepItsKinds) {
  std::vector<TsvRow> want = ReadTsv();
  size_t n = 0;
  const VmCommandInfo* rows = VmCommandTable(&n);
  // The loop below indexes both lists with the same i, so a difference in length has to end the
  // test here.
  ASSERT_EQ(n, want.size());
  ASSERT_EQ(n, 479u);
  std::map<std::string, int> by_kind;
  std::set<uint32_t> keys;
  for (size_t i = 0; i < n; i++) {
    // Rows are compared by position, so the table must keep the order of the file and not just the
    // same set of commands.
    EXPECT_EQ(rows[i].key, want[i].key) << i;
    EXPECT_EQ(rows[i].name, want[i].name) << i;
    EXPECT_EQ(KindText(rows[i].kind), want[i].kind) << want[i].name;
    EXPECT_EQ(rows[i].group, want[i].group) << want[i].name;
    // The address is compared, so the lookup must return the table's own row and not a copy.
    EXPECT_EQ(VmCommandFind(rows[i].key), &rows[i]);
    keys.insert(rows[i].key);
    by_kind[want[i].kind]++;
  }
  // The set drops repeated keys, so equal sizes prove that each key occurs once. The four kind
  // counts add up to the whole table: 405 + 43 + 16 + 15 = 479.
  EXPECT_EQ(keys.size(), n);
  EXPECT_EQ(by_kind["call"], 405);
  EXPECT_EQ(by_kind["inline"], 43);
  EXPECT_EQ(by_kind["direct"], 16);
  EXPECT_EQ(by_kind["wait"], 15);

  // A fresh table registers every built area: nothing refused, and the object, dispatcher and
  // thread groups are complete.
  VmCommandsReset();
  EXPECT_EQ(VmCommandRefusedCount(), 0);
  std::map<std::string, int> defined;
  // Reads through the pointer taken before the reset, so VmCommandsReset must refill the same
  // table in place. Rows without a function are not counted.
  for (size_t i = 0; i < n; i++) {
    if (rows[i].fn) defined[rows[i].group]++;
  }
  EXPECT_EQ(defined["object"], 8);
  EXPECT_EQ(defined["dispatch"], 8);
  EXPECT_EQ(defined["thread"], 6);
}

TEST_F(DispatchTest, RegistrationRefusesKeysOutsideTheTableAndWrongKinds) {
  auto fn = [](int, int) {
    VmPushInt(0);
    return 0;
  };
  // The built function is kept so that the test can show two things: refused registrations leave
  // it in place, and a reset brings it back after a successful one.
  const VmCommandFn built = VmCommandFind(Key("voice_setup_labels"))->fn;
  ASSERT_NE(built, nullptr);
  // The refusals are counted from here, so the check does not depend on the counter starting at 0.
  int before = VmCommandRefusedCount();
  EXPECT_FALSE(VmCommandRegister(0x12345678u, VmCommandKind::Call, fn));         // not listed
  EXPECT_FALSE(VmCommandRegister(Key("voice_setup_labels"), VmCommandKind::Wait, fn));  // listed as call
  EXPECT_FALSE(VmCommandRegister(Key("voice_setup_labels"), VmCommandKind::Call, nullptr));
  EXPECT_FALSE(VmCommandRegisterExtra(Key("voice_setup_labels"), VmCommandKind::Call, fn));  // a table key
  EXPECT_EQ(VmCommandRefusedCount(), before + 4);
  EXPECT_EQ(VmCommandFind(Key("voice_setup_labels"))->fn, built) << "a refused registration changes nothing";
  // The right key with the right kind is accepted even though the command already has a function,
  // and the new one replaces it.
  EXPECT_TRUE(VmCommandRegister(Key("voice_setup_labels"), VmCommandKind::Call, fn));
  EXPECT_EQ(VmCommandFind(Key("voice_setup_labels"))->fn, fn);
  VmCommandsReset();
  EXPECT_EQ(VmCommandFind(Key("voice_setup_labels"))->fn, built);
}

namespace {
// Pushes "r" + first argument text; reads all arguments.
int CmdJoin(int argc, int) {
  std::string s = "r";
  for (int i = 0; i < argc; i++) {
    // Argument 0 is the one pushed last, so the loop walks from the top of the stack downwards.
    const TValue* v = VmStackArg(i);
    s += v->type == kTypeString ? StrText(v->str) : std::to_string(v->i);
  }
  VmPushString(s.c_str());
  return 0;
}
int g_depth_seen = 0;
int CmdDepth(int, int) {
  // The depth is read before the result is pushed, so the number does not include the result
  // itself.
  VmPushInt(VmCurrentFrame()->sp);
  return 0;
}
}  // namespace

TEST_F(DispatchTest, EpilogueKeepsTheResultAtTheBaseOrDropsIt) {
  // These keys are not in the command table, so they go in through VmCommandRegisterExtra, which
  // takes only such keys.
  VmCommandRegisterExtra(0x7E570020, VmCommandKind::Call, CmdJoin);
  VmCommandRegisterExtra(0x7E570021, VmCommandKind::Call, CmdDepth);
  (void)g_depth_seen;
  // The stack depth before and after each form: keep leaves one value, drop leaves none.
  ASSERT_EQ(RunSource(R"(
func main
  syscall 0x7E570021 0
  set @before:int
  push "c"
  push "b"
  push "a"
  syscall 0x7E570020 3
  set @kept:str
  syscall 0x7E570021 0
  set @after_keep:int
  push "c"
  push 7
  push "a"
  syscallv 0x7E570020 3
  syscall 0x7E570021 0
  set @after_drop:int
  push 1
  syscall 0x7E570020 1
  syscall 0x7E570021 0
  set @with_result:int
  pop
  ret
)"),
            5);
  // The script pushes c, b, a, which the command reads as a, b, c.
  EXPECT_EQ(GlobalText("@kept"), "rabc");
  EXPECT_EQ(GlobalInt("@after_keep"), GlobalInt("@before"));
  // The dropping form must remove all three arguments and the result, or the depth would have
  // grown since the start.
  EXPECT_EQ(GlobalInt("@after_drop"), GlobalInt("@before"));
  // One argument went in and one result stays, so the depth grows by one and not by two. The
  // script pops it before returning.
  EXPECT_EQ(GlobalInt("@with_result"), GlobalInt("@before") + 1);
}

namespace {
// One entry for each run of the waiting command, so its size tells how often the dispatcher called
// it.
std::vector<std::string> g_runs;
int g_wait_left = 0;
// Waits g_wait_left passes; records its arguments at every run.
int CmdWaitRecord(int argc, int) {
  std::string s;
  for (int i = 0; i < argc; i++) s += std::to_string(VmStackArg(i)->i) + ",";
  // The stack position is recorded along with the arguments, so anything left over from an earlier
  // pass would make the entries differ.
  s += "top=" + std::to_string(VmCurrentFrame()->sp);
  g_runs.push_back(s);
  // A nonzero answer asks to be run again on a later pass. Nothing is pushed on this path, since a
  // result left on each wait would pile up over the arguments.
  if (g_wait_left > 0) {
    g_wait_left--;
    return 1;
  }
  VmPushInt(42);
  return 0;
}
}  // namespace

TEST_F(DispatchTest, WaitingCommandRunsAgainWithTheSameArgumentsUntilDone) {
  struct Case {
    VmCommandKind kind;
    size_t runs;  // a call-kind command never runs again
  };
  // With three waits, a kind that may wait runs 3 + 1 = 4 times. Inline commands wait just as wait
  // commands do.
  for (Case c : {Case{VmCommandKind::Wait, 4}, Case{VmCommandKind::Inline, 4}, Case{VmCommandKind::Call, 1}}) {
    // The reset comes first, because the test key is registered again in each round with another
    // kind and the other two must go into the same fresh table.
    VmCommandsReset();
    VmCommandRegisterExtra(kCmdRecord, VmCommandKind::Call, CmdRecord);
    VmCommandRegisterExtra(kCmdPass, VmCommandKind::Call, CmdPass);
    VmCommandRegisterExtra(0x7E570030, c.kind, CmdWaitRecord);
    g_runs.clear();
    g_wait_left = 3;
    // The script runs three times within one test, so the log, the pass count and the machine are
    // put back to their starting state by hand.
    Log().clear();
    Passes() = 0;
    VmStateResetAll();
    ObjectFreeAll();
    ASSERT_EQ(RunSource(R"(
func main
  push 2
  push 1
  syscall 0x7E570030 2
  RECORD
  PASSNO
  RECORD
  ret
)"),
              5);
    ASSERT_EQ(g_runs.size(), c.runs);
    for (const std::string& r : g_runs) EXPECT_EQ(r, g_runs[0]);  // same arguments, same stack
    EXPECT_EQ(g_runs[0].substr(0, 4), "1,2,");
    // The second log entry is the pass number, and 0 shows that the script went on without
    // waiting.
    if (c.kind == VmCommandKind::Call) {
      // Its nonzero answer is no request to wait; it pushed nothing, so the epilogue keeps the top
      // argument (moved, not copied).
      EXPECT_EQ(Log(), (std::vector<std::string>{"1", "0"}));
    } else {
      // Each of the three waits lets one pass go by, so the script resumes on pass 3.
      EXPECT_EQ(Log(), (std::vector<std::string>{"42", "3"}));  // the result only on the last run
    }
  }
}

TEST_F(DispatchTest, UnknownKeysReportAndGiveAFreshZero) {
  RunModeForce(0);
  struct Case {
    const char* call;
    const char* key_text;
  };
  const Case cases[] = {
      {"syscall 0x01020304 2", "01020304"},  // not in the table
      // Every command of the table is built now, so no listed key is left to try here.
  };
  for (const Case& c : cases) {
    PlatformBoxClearRecords();
    VmStateResetAll();
    ObjectFreeAll();
    // The command is called twice, once with its result stored and once with it popped. Both calls
    // get two strings, which the dispatcher must release although no function ran.
    std::string src = std::string("func main\n  push \"two\"\n  push \"one\"\n  ") + c.call +
                      "\n  set @r:int\n  push \"y\"\n  push \"x\"\n  " + c.call + "\n  pop\n  ret\n";
    // Each unknown call opens a message box, so two answers are queued before the script starts.
    PlatformBoxQueueAnswer(IDRETRY);
    PlatformBoxQueueAnswer(IDRETRY);
    ASSERT_EQ(RunSource(src), 5) << c.call;
    EXPECT_EQ(GlobalInt("@r"), 0);
    const TValue* r = Global("@r");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->type, kTypeInt) << "the result must not be one of the arguments";
    ASSERT_EQ(PlatformBoxRecords().size(), 2u) << c.call;
    std::string want = std::string("組み込み関数[") + c.key_text + "]は定義されていません";
    // Searches within the text, because the box may show more than this sentence.
    EXPECT_NE(PlatformBoxRecords()[0].text.find(want), std::string::npos) << PlatformBoxRecords()[0].text;
  }
  // The fixture checks that no argument string was leaked or released twice.
}

TEST_F(DispatchTest, InlineInputAndScreenCommands) {
  int refreshed = 0;
  (void)refreshed;
  ASSERT_EQ(RunSource(R"(
func main
  syscall input_lock 0
  set @lock1:int
  syscall input_lock 0
  set @lock2:int
  syscallv input_unlock 0
  syscall input_lock 0
  set @lock3:int
  push 0
  syscall cursor_show 1
  set @shown1:int
  push 1
  syscall cursor_show 1
  set @shown2:int
  syscall full_screen 0
  set @fs0:int
  push 5
  syscall full_screen 1
  set @fs1:int
  syscall full_screen 0
  set @fs2:int
  push 0
  syscall full_screen 1
  set @fs3:int
  push 20
  push 10
  syscallv mouse_pos_set 2
  syscall cursor_in_client 0
  set @inside:int
  ret
)"),
            5);
  // Taking the lock gives -1, and trying again while it is held gives 0. After the unlock it can
  // be taken once more.
  EXPECT_EQ(GlobalInt("@lock1"), -1);
  EXPECT_EQ(GlobalInt("@lock2"), 0);
  EXPECT_EQ(GlobalInt("@lock3"), -1);
  // cursor_show gives the state before the change: 1 when hiding a shown cursor, 0 when showing it
  // again.
  EXPECT_EQ(GlobalInt("@shown1"), 1);
  EXPECT_EQ(GlobalInt("@shown2"), 0);
  EXPECT_EQ(CursorIsShown(), 1);
  // Without an argument full_screen only asks. With one it sets the mode and gives the new state,
  // so 5 comes back as 1.
  EXPECT_EQ(GlobalInt("@fs0"), 0);
  EXPECT_EQ(GlobalInt("@fs1"), 1);
  EXPECT_EQ(GlobalInt("@fs2"), 1);
  EXPECT_EQ(GlobalInt("@fs3"), 0);
  // The script pushes 20 and then 10, so 10 is the first argument and becomes x.
  EXPECT_EQ(InputMouseX(), 10);
  EXPECT_EQ(InputMouseY(), 20);
  EXPECT_EQ(GlobalInt("@inside"), 0);
}

TEST_F(DispatchTest, SystemEndExitsWithCodeZero) {
  // In the tests the process exit arrives as an exception. The failure line is reached only if the
  // command comes back to the script.
  try {
    RunSource("func main\n  syscallv system_end 0\n  push \"after\"\n  RECORD\n  ret\n");
    ADD_FAILURE() << "system_end returned";
  } catch (const PlatformExitException& e) {
    EXPECT_EQ(e.code, 0);
  }
  // An empty log shows that the RECORD after system_end did not run.
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(ObjectListHead(), nullptr);  // the objects were freed on the way out
  // The exception left the script in the middle of a run, so the machine is reset before the
  // fixture is taken down.
  VmStateResetAll();
}

// ---- typed binding ----

namespace {
std::vector<std::string> g_calls;

// Writes down the arguments as converted and returns a + 1, so the test can tell a wrong argument
// from a wrong result.
int32_t TypedInts(int32_t a, uint8_t b, bool c) {
  g_calls.push_back(std::to_string(a) + "/" + std::to_string(b) + "/" + (c ? "t" : "f"));
  return a + 1;
}
float TypedFloat(float a, double b) {
  g_calls.push_back(std::to_string(a) + "/" + std::to_string(b));
  return a * 2.0f;
}
const char* TypedText(const char* s, std::optional<int32_t> n) {
  // The text is static because the returned pointer must stay valid after the function ends. The
  // next call overwrites it.
  static std::string out;
  out = std::string(s) + (n ? ":" + std::to_string(*n) : ":none");
  g_calls.push_back(out);
  return out.c_str();
}
void TypedVoid() { g_calls.push_back("void"); }
// Does not record its call, so the test has to treat its key separately.
std::string TypedString(std::optional<const char*> s) { return s ? std::string("got ") + *s : "none"; }
}  // namespace

TEST_F(DispatchTest, TypedBindingReadsArgumentsByTypeAndPushesTheResult) {
  VmCommandRegisterExtra(0x7E570040, VmCommandKind::Call, VmTypedCommand<TypedInts>);
  VmCommandRegisterExtra(0x7E570041, VmCommandKind::Call, VmTypedCommand<TypedFloat>);
  VmCommandRegisterExtra(0x7E570042, VmCommandKind::Call, VmTypedCommand<TypedText>);
  VmCommandRegisterExtra(0x7E570043, VmCommandKind::Call, VmTypedCommand<TypedVoid>);
  VmCommandRegisterExtra(0x7E570044, VmCommandKind::Call, VmTypedCommand<TypedString>);
  struct Case {
    const char* pushes;  // argument pushes, last argument first
    const char* call;
    const char* result_type;  // int, float, str
    std::string result;
    std::string called;  // what the function saw, "" = not called
    bool reported;
  };
  // Pushes are listed last argument first. In the first row 300 does not fit in a byte and becomes
  // 300 - 256 = 44. A missing required argument is reported, the function is not called, and the
  // result is the zero of its type: 0 or an empty text. An argument of the wrong type is also
  // reported, but the function still runs with 0 or an empty text in its place.
  const Case cases[] = {
      {"push 1\n push 300\n push 5", "0x7E570040 3", "int", "6", "5/44/t", false},
      {"push 0.0\n push 2.9\n push -2.7", "0x7E570040 3", "int", "-1", "-2/2/f", false},  // floats truncate
      {"push 1\n push 1\n push nan", "0x7E570040 3", "int", std::to_string(INT_MIN + 1), "-2147483648/1/t", false},
      {"push 9\n push 1\n push 1\n push 1", "0x7E570040 4", "int", "2", "1/1/t", false},  // extra argument ignored
      {"push 1\n push 2", "0x7E570040 2", "int", "0", "", true},  // third argument missing
      {"push 1\n push 1\n push \"x\"", "0x7E570040 3", "int", "1", "0/1/t", true},  // a text for an int
      {"push 4\n push 3", "0x7E570041 2", "float", "6.000000", "3.000000/4.000000", false},  // ints convert
      {"push 0.5\n push 1.25", "0x7E570041 2", "float", "2.500000", "1.250000/0.500000", false},
      {"push 7\n push \"ab\"", "0x7E570042 2", "str", "ab:7", "ab:7", false},
      {"push \"ab\"", "0x7E570042 1", "str", "ab:none", "ab:none", false},  // optional absent
      {"push 5", "0x7E570042 1", "str", ":none", ":none", true},            // an int for a text
      {"", "0x7E570042 0", "str", "", "", true},
      {"", "0x7E570043 0", "int", "0", "void", false},
      {"push \"q\"", "0x7E570044 1", "str", "got q", "", false},
      {"", "0x7E570044 0", "str", "none", "", false},
  };
  for (const Case& c : cases) {
    g_calls.clear();
    // The error count would carry over from the previous row, and the last check of the loop
    // depends on it starting from none.
    VmErrorClear();
    VmStateResetAll();
    ObjectFreeAll();
    std::string src = std::string("func main\n ") + c.pushes + "\n syscall " + c.call + "\n set @r:" +
                      c.result_type + "\n ret\n";
    ASSERT_EQ(RunSource(src), 5) << src;
    std::string got;
    // The result is read by its declared type. std::to_string writes a float with six decimals,
    // which is why the table has 6.000000.
    if (std::string(c.result_type) == "int") got = std::to_string(GlobalInt("@r"));
    else if (std::string(c.result_type) == "float") got = std::to_string(GlobalFloat("@r"));
    else got = GlobalText("@r");
    EXPECT_EQ(got, c.result) << src;
    if (!c.called.empty()) {
      EXPECT_EQ(g_calls, std::vector<std::string>{c.called}) << src;
    } else if (std::string(c.call).find("44") == std::string::npos) {
      EXPECT_TRUE(g_calls.empty()) << src;
    }
    // Compares both ways: a report that is missing fails, and so does one that was not expected.
    EXPECT_EQ(VmErrorCount() > 0, c.reported) << src << " " << VmLastErrorText();
  }
}

TEST_F(DispatchTest, TypedBindingNamesTheCommandInItsReport) {
  // Puts a three-argument test function on a listed key, so the report can use the table's name
  // for it. The script then passes no arguments, which makes the first one missing. Reports count
  // arguments from 1.
  ASSERT_TRUE(VmCommandRegisterTyped<TypedInts>(Key("string_len")));
  ASSERT_EQ(RunSource("func main\n syscall string_len 0\n set @r:int\n ret\n"), 5);
  EXPECT_EQ(GlobalInt("@r"), 0);
  EXPECT_NE(std::string(VmLastErrorText()).find("string_len"), std::string::npos) << VmLastErrorText();
  EXPECT_NE(std::string(VmLastErrorText()).find("argument 1"), std::string::npos) << VmLastErrorText();
  // A typed function is a call-kind command: a waiting key refuses it.
  EXPECT_FALSE(VmCommandRegisterTyped<TypedInts>(Key("sprite_move_wait")));
}

TEST_F(DispatchTest, TypedBindingTakesTheAreasPlainFunctions) {
  // The command functions other areas wrote as typed functions register in one line each.
  EXPECT_TRUE(VmCommandRegisterTyped<page_create>(Key("page_create")));
  EXPECT_TRUE(VmCommandRegisterTyped<MahjongCmdTumoKind>(Key("mahjong_tumo_kind")));
  // The table holds the wrapper made for this function, so the same template instance must have
  // the same address.
  EXPECT_EQ(VmCommandFind(Key("page_create"))->fn, &VmTypedCommand<page_create>);
}
