// The debugger link end to end with the test client over the private socket: attach, the
// first line, breakpoints at the right object and line, step, step over a call, step in,
// variable queries of each kind, locals, a second client refused, garbage records; the
// breakpoint table; the record format.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include "base/window.h"
#include "platform/cp932.h"
#include "platform/local_socket.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/winmsg.h"
#include "script/debugger.h"
#include "script/debugger_format.h"
#include "script/core_commands.h"
#include "script/dispatch.h"
#include "script_core/vm_fixture.h"
#include "zdebug_client.h"

namespace {

using Strings = std::vector<std::string>;
// Runs small script programs on the test's own thread while a DebugClient on a second thread
// steers them over the debugger link. RunUnderClient pairs the two: the client appends what it
// sees to transcript_, and the test compares the whole list once the client is joined, so a wrong
// order fails as well as a wrong value. The expected stops follow the "line" numbers in the script
// sources. The tests of the unanswered wait, the breakpoint table and the record format use no
// client. Debugger state belongs to the process, so the fixture resets it around each test.
constexpr uint32_t kWait = 10000;

uint32_t H(const char* name) { return Crc32String(name); }

// A timeout becomes the text "no stop", so it shows in the transcript comparison instead of ending
// the client's part early.
std::string Stop(DebugClient& c) {
  DebugBreakBlock b;
  if (!c.WaitStop(&b, kWait)) return "no stop";
  return b.name + " " + std::to_string(b.line);
}

class DebuggerTest : public VmTest {
 protected:
  void SetUp() override {
    VmTest::SetUp();
    CoreCommandsRegister();
    // Static, so the tests run in one process share one directory.
    static std::string runtime = TestMakeTempDir("rt");
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    WindowCoreReset();
    MainWndSet(1);
    DebuggerReset();
  }
  void TearDown() override {
    DebuggerReset();
    WindowCoreReset();
    VmTest::TearDown();
  }

  // Runs the client beside the program: attach, then `source` runs under the debugger.
  int RunUnderClient(const std::string& name, const std::string& source,
                     const std::function<void(DebugClient&)>& client_body) {
    TObject* obj = Load(source);
    // Checked before the thread starts, so a failed load returns with no client left to join.
    if (!obj) return -99;
    // DebuggerConnect holds the calling thread until a debugger attaches, so the client has to be
    // running on another thread by then. Its own Connect gets a timeout because the socket may not
    // exist yet.
    std::thread client([&] {
      DebugClient c;
      if (!c.Connect(name, kWait)) {
        transcript_.push_back("connect failed");
        return;
      }
      client_body(c);
    });
    DebuggerConnect(("zolvak.exe /DEBUG:" + name + " /other").c_str());
    int r = Run(obj);
    // Detach comes before the join, so a client still waiting on the link is not joined while this
    // side keeps the link open.
    DebuggerDetach();
    client.join();
    return r;
  }

  // Written by the client thread and read by the test only after the join, which orders the
  // accesses without a lock.
  Strings transcript_;
};

constexpr const char* kProgram = R"(
func main
  line 10
  locals int
  push 7
  set @score:int
  push 1.5
  set @ratio:float
  push "hello"
  set @name:str
  push 3
  syscall array_int_new 1
  set @arr:int[]
  push 41
  set _0:int
  push 5
  set %turn:int
  line 11
  callv f 0
  line 12
  push 1
  RECORD
  line 13
  ret
func f
  line 20
  callv g 0
  line 21
  ret
func g
  line 30
  ret
)";

TEST_F(DebuggerTest, BreakpointStepsAndVariablesEndToEnd) {
  Strings& t = transcript_;
  int r = RunUnderClient("flow", kProgram, [&](DebugClient& c) {
    DebugRecord hello;
    t.push_back(c.WaitMessage(kDbgHello, &hello, kWait) ? "hello " + std::to_string(hello.wparam) : "no hello");
    t.push_back(c.WaitMessage(kDbgReady, nullptr, kWait) ? "ready" : "no ready");
    int32_t res = 99;
    // The reply tells a new entry from a known one: 0 for the first add, 1 for the same object and
    // line again.
    c.Send(kDbgBreakAdd, H("TEST.ZVO"), 20, &res);
    t.push_back("add " + std::to_string(res));
    c.Send(kDbgBreakAdd, H("TEST.ZVO"), 20, &res);
    t.push_back("again " + std::to_string(res));
    c.Send(kDbgBreakAdd, H("OTHER.ZVO"), 12, &res);  // another object's line 12 never stops here
    // A message outside the protocol is refused and never reaches the window.
    c.Send(0x0010, 0, 0, &res);
    t.push_back("close " + std::to_string(res));
    c.Post(kDbgStep, 0, 0);  // not stopped: ignored
    c.Post(kDbgGo, 0, 0);
    t.push_back(Stop(c));  // the first line executed
    c.Post(kDbgStep, 0, 0);
    t.push_back(Stop(c));
    DebugValueBlock v;
    t.push_back(c.QueryLocal(0, &v) ? "local " + std::to_string(v.type) + " " + std::to_string(v.payload) : "no local");
    c.Send(kDbgLocalWord, 0, 0, &res);
    t.push_back("local word " + std::to_string(res));
    c.Post(kDbgStepIn, 0, 0);
    t.push_back(Stop(c));
    // Variables of each kind while stopped in f.
    if (c.QueryVar(H("@score"), &v)) t.push_back("score " + std::to_string(v.type) + " " + std::to_string(v.scope) + " " + std::to_string(v.payload));
    if (c.QueryVar(H("@ratio"), &v)) {
      float f;
      // A float travels as its raw 32 bits in the payload, so the bits are copied back; a plain
      // conversion would turn them into a large number.
      std::memcpy(&f, &v.payload, 4);
      t.push_back("ratio " + std::to_string(v.type) + " " + std::to_string(f));
    }
    std::string text;
    // A string variable's payload is a reference, not text, so a second query fetches the
    // characters.
    if (c.QueryVar(H("@name"), &v) && c.QueryString(v.payload, &text)) t.push_back("name " + std::to_string(v.type) + " " + text);
    // Taken now because the next QueryVar writes over v; it is compared below with the reply of
    // the word query.
    uint32_t name_ref = v.payload;
    if (c.QueryVar(H("@arr"), &v)) t.push_back("arr " + std::to_string(v.type) + (c.QueryString(v.payload, &text) ? " text" : " no text"));
    c.Send(kDbgVarWord, H("@name"), 0, &res);
    t.push_back(static_cast<uint32_t>(res) == name_ref ? "same ref" : "other ref");
    // The scope field differs by kind of variable: 2 for %turn here, 1 for @score above.
    if (c.QueryVar(H("%turn"), &v)) t.push_back("turn " + std::to_string(v.scope) + " " + std::to_string(v.payload));
    c.Send(kDbgVarQuery, H("@nothing"), 0, &res);
    t.push_back("missing " + std::to_string(res));
    c.Send(kDbgVarWord, H("@score"), 0, &res);
    t.push_back("word " + std::to_string(res));
    t.push_back(c.QueryString(0x7FFFFFFF, &text) ? "bad ref answered" : "bad ref ignored");
    c.Post(kDbgStepOver, 0, 0);  // passes over g's line 30
    t.push_back(Stop(c));
    c.Post(kDbgStep, 0, 0);
    t.push_back(Stop(c));  // back in main
    c.Send(kDbgBreakDelete, H("TEST.ZVO"), 20, &res);
    t.push_back("delete " + std::to_string(res));
    c.Send(kDbgBreakDelete, H("TEST.ZVO"), 20, &res);
    t.push_back("delete again " + std::to_string(res));
    c.Post(kDbgResume, 0, 0);
    t.push_back(c.WaitMessage(kDbgProgramEnds, nullptr, kWait) ? "ends" : "no end");
  });
  EXPECT_EQ(r, 5);
  EXPECT_EQ(transcript_, (Strings{"hello 1", "ready", "add 0", "again 1", "close -1", "TEST.ZVO 10", "TEST.ZVO 11",
                                  "local 0 41", "local word 41", "TEST.ZVO 20", "score 0 1 7", "ratio 1 1.500000",
                                  "name 2 hello", "arr 3 no text", "same ref", "turn 2 5", "missing -1", "word 7", "bad ref ignored",
                                  "TEST.ZVO 21", "TEST.ZVO 12", "delete 0", "delete again 1", "ends"}));
  // RECORD ran exactly once, so the stops neither skipped nor repeated script code.
  EXPECT_EQ(Log(), (Strings{"1"}));
  EXPECT_EQ(DebuggerWindow(), 0u);
}

// String references stay answerable while their blocks live, however many came after them;
// once the program let a block go its reference is ignored.
TEST_F(DebuggerTest, StringReferencesAnswerWhileTheirBlocksLive) {
  constexpr int kCount = 300;
  std::string source = "func main\n  line 10\n";
  for (int i = 0; i < kCount; i++)
    source += "  push \"v" + std::to_string(i) + "\"\n  set @s" + std::to_string(i) + ":str\n";
  source += "  line 11\n  push \"other\"\n  set @s0:str\n  line 12\n  ret\n";
  Strings& t = transcript_;
  int r = RunUnderClient("strings", source, [&](DebugClient& c) {
    c.WaitMessage(kDbgReady, nullptr, kWait);
    c.Post(kDbgGo, 0, 0);
    t.push_back(Stop(c));
    c.Post(kDbgStep, 0, 0);
    t.push_back(Stop(c));
    std::vector<uint32_t> refs;
    for (int i = 0; i < kCount; i++) {
      int32_t res = 0;
      c.Send(kDbgVarWord, H(("@s" + std::to_string(i)).c_str()), 0, &res);
      refs.push_back(static_cast<uint32_t>(res));
    }
    int answered = 0;
    for (int i = 0; i < kCount; i++) {
      std::string text;
      // Adds 1 only when the reference is answered with its own text, so a mix-up between strings
      // lowers the count too.
      answered += c.QueryString(refs[i], &text) && text == std::string("v").append(std::to_string(i));
    }
    t.push_back("answered " + std::to_string(answered));
    c.Post(kDbgStep, 0, 0);
    t.push_back(Stop(c));
    std::string text;
    // refs[0] was read before the overwrite and now points at a block that is gone; refs[1] is
    // just as old but its variable is unchanged.
    t.push_back(c.QueryString(refs[0], &text) ? "dead answered" : "dead ignored");
    t.push_back(c.QueryString(refs[1], &text) ? text : "live ignored");
    c.Post(kDbgResume, 0, 0);
    c.WaitMessage(kDbgProgramEnds, nullptr, kWait);
  });
  EXPECT_EQ(r, 5);
  EXPECT_EQ(transcript_, (Strings{"TEST.ZVO 10", "TEST.ZVO 11", "answered 300", "TEST.ZVO 12", "dead ignored", "v1"}));
}

TEST_F(DebuggerTest, ASecondClientIsRefusedAndGarbageRecordsCloseTheLink) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  DebugRecord with_data;
  with_data.kind = kDbgRecMessage;
  with_data.msg = kDbgGo;
  with_data.data = {1, 2, 3};
  std::string oversized = DebugRecordEncode(DebugRecord{kDbgRecMessage, kDbgGo, 0, 0, {}});
  // Bytes 16 to 19 hold the little-endian data length. Setting the outer two gives 0x7F0000FF,
  // still positive as a signed number, with no data behind it.
  oversized[16] = '\xFF';
  oversized[19] = '\x7F';
  const Case cases[] = {
      {"unknown kind", std::string("\x07\0\0\0\x03\xA0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 20)},
      {"oversized", oversized},
      {"data to the program", DebugRecordEncode(with_data)},
  };
  for (const Case& k : cases) {
    transcript_.clear();
    // SetUp runs once for the whole test, so each case clears the debugger state itself before it
    // attaches under a new name.
    DebuggerReset();
    std::string name = "garbage-" + std::to_string(&k - cases);
    int r = RunUnderClient(name, kProgram, [&](DebugClient& c) {
      c.WaitMessage(kDbgReady, nullptr, kWait);
      c.Post(kDbgGo, 0, 0);
      transcript_.push_back(Stop(c));
      // The one debugger is attached: nobody else can connect.
      int second = LocalSocketConnect(name);
      transcript_.push_back(second < 0 ? "second refused" : "second connected");
      LocalSocketClose(second);
      c.SendRaw(k.bytes);
      transcript_.push_back(c.WaitClosed(kWait) ? "closed" : "open");
    });
    EXPECT_EQ(r, 5) << k.what;
    EXPECT_EQ(transcript_, (Strings{"TEST.ZVO 10", "second refused", "closed"})) << k.what;
    EXPECT_EQ(DebuggerWindow(), 0u) << k.what;
    EXPECT_FALSE(DebuggerStopped());
  }
  // The log is not cleared between cases: one entry from each of the three runs shows that every
  // program went on to its end.
  EXPECT_EQ(Log(), (Strings{"1", "1", "1"}));
}

// A process of the same user that did not start this program is not let in; the debugger
// that comes after it is.
TEST_F(DebuggerTest, APeerThatIsNotAnAncestorIsRefused) {
  TObject* obj = Load(kProgram);
  ASSERT_NE(obj, nullptr);
  int child_result = -1;
  std::thread client([&] {
    // The child process tries first and must finish before the real client connects, so the
    // refusal is seen to leave the listener usable.
    child_result = TestRunInChild([] {
      int fd = -1;
      // The socket appears only once the main thread reaches DebuggerConnect, so the child retries
      // about every millisecond. Its result codes are 3 for no connection, 2 for no answer in
      // time, 1 for a byte received and 0 for a close.
      for (int i = 0; i < 2000 && fd < 0; ++i) {
        fd = LocalSocketConnect("stranger");
        if (fd < 0) usleep(1000);
      }
      if (fd < 0) return 3;
      char byte;
      for (int i = 0; i < 5000; ++i) {
        LocalSocketWaitReadable(fd, 1);
        long n = LocalSocketRecv(fd, &byte, 1);
        if (n == 0) return 0;  // closed without a hello
        if (n > 0) return 1;
      }
      return 2;
    });
    DebugClient c;
    // Leaving early keeps the transcript empty, so the comparison at the end still fails.
    if (!c.Connect("stranger", kWait) || !c.WaitMessage(kDbgReady, nullptr, kWait)) return;
    c.Post(kDbgGo, 0, 0);
    transcript_.push_back(Stop(c));
    c.Post(kDbgResume, 0, 0);
  });
  DebuggerConnect("/DEBUG:stranger");
  EXPECT_EQ(Run(obj), 5);
  DebuggerDetach();
  client.join();
  EXPECT_EQ(child_result, 0);
  EXPECT_EQ(transcript_, (Strings{"TEST.ZVO 10"}));
}

// Two threads: a step follows the thread it was given in; other threads stop only at
// breakpoints.
TEST_F(DebuggerTest, AFollowedThreadStepsWhileOthersStopOnlyAtBreakpoints) {
  const char* src = R"(
func main
  line 1
  push.hash worker
  syscallv thread_start 1
  line 2
  WAITPASSES
  line 3
  WAITPASSES
  line 4
  ret
func worker
  line 50
  WAITPASSES
  line 51
  WAITPASSES
  line 52
  ret
)";
  std::string s = src;
  // The inserted text puts WAITPASSES at at + 9, so searching on from at + 12 passes it; a search
  // from at + 9 or less would find the same word for ever.
  for (size_t at = s.find("WAITPASSES"); at != std::string::npos; at = s.find("WAITPASSES", at + 12))
    s.replace(at, 10, "push 1\n  WAITPASSES");
  Strings& t = transcript_;
  int r = RunUnderClient("threads", s, [&](DebugClient& c) {
    c.WaitMessage(kDbgReady, nullptr, kWait);
    int32_t res;
    c.Send(kDbgBreakAdd, H("TEST.ZVO"), 52, &res);
    c.Post(kDbgGo, 0, 0);
    t.push_back(Stop(c));  // line 1 of thread 0
    for (int i = 0; i < 3; ++i) {
      c.Post(kDbgStep, 0, 0);
      t.push_back(Stop(c));
    }
    c.Post(kDbgResume, 0, 0);
    t.push_back(Stop(c));
    c.Post(kDbgResume, 0, 0);
  });
  EXPECT_EQ(r, 5);
  EXPECT_EQ(transcript_, (Strings{"TEST.ZVO 1", "TEST.ZVO 2", "TEST.ZVO 3", "TEST.ZVO 4", "TEST.ZVO 52"}));
}

TEST_F(DebuggerTest, ADebuggerThatNeverAttachesIsWaitedForAtThePlayersChoiceThenExitCodeOne) {
  DebuggerSetAttachTurns(20);
  // Yes buys one more wait and No ends the program, so two boxes are expected.
  PlatformBoxQueueAnswer(IDYES);
  PlatformBoxQueueAnswer(IDNO);
  int code = 0;
  try {
    DebuggerConnect("/DEBUG:nobody-there");
  } catch (const PlatformExitException& e) {
    code = e.code;
  }
  DebuggerSetAttachTurns(0);
  EXPECT_EQ(code, 1);
  ASSERT_EQ(PlatformBoxRecords().size(), 2u);
  EXPECT_EQ(PlatformBoxRecords()[1].text, "デバッガが応答していません。もう１０秒待ちますか？");
  EXPECT_EQ(PlatformBoxRecords()[1].style, MB_YESNO | MB_ICONHAND);
  EXPECT_LT(LocalSocketConnect("nobody-there"), 0);  // the socket went with the program
}

TEST_F(DebuggerTest, ARunNobodyAnswersTakesTheWaitQuestionAsNoAndEndsWithExitCodeOne) {
  DebuggerSetAttachTurns(20);
  int code = 0;
  try {
    DebuggerConnect("/DEBUG:nobody-there");  // headless, no answer queued
  } catch (const PlatformExitException& e) {
    code = e.code;
  }
  DebuggerSetAttachTurns(0);
  EXPECT_EQ(code, 1);
  ASSERT_EQ(PlatformBoxRecords().size(), 1u) << "asked once, not for ever";
  EXPECT_EQ(PlatformBoxRecords()[0].answer, IDNO);
}

TEST_F(DebuggerTest, BreakpointTableHoldsSixtyFourAndRefusesTheNextWithTheBox) {
  // No debugger is attached here, so the hook is added by hand to let the window procedure pass
  // the messages to the breakpoint table.
  HookAdd(DebuggerMsgHook);
  for (int i = 0; i < kDbgMaxBreakpoints; ++i) EXPECT_EQ(MainClassWndProc(1, kDbgBreakAdd, H("A.ZVO"), i), 0);
  EXPECT_EQ(MainClassWndProc(1, kDbgBreakAdd, H("A.ZVO"), 5), 1);
  EXPECT_TRUE(PlatformBoxRecords().empty());  // an existing one: no box
  EXPECT_EQ(MainClassWndProc(1, kDbgBreakAdd, H("A.ZVO"), 64), 1);
  ASSERT_EQ(PlatformBoxRecords().size(), 1u);
  EXPECT_EQ(PlatformBoxRecords()[0].text, "BreakPointが多すぎます。");
  EXPECT_EQ(MainClassWndProc(1, kDbgBreakDelete, H("A.ZVO"), 10), 0);
  EXPECT_EQ(MainClassWndProc(1, kDbgBreakDelete, H("A.ZVO"), 10), 1);
  EXPECT_EQ(DebuggerBreakpointCount(), 63);
  EXPECT_EQ(MainClassWndProc(1, kDbgBreakAdd, H("A.ZVO"), 64), 0);
  MainClassWndProc(1, kDbgBreakClear, 0, 0);
  EXPECT_EQ(DebuggerBreakpointCount(), 0);
}

TEST(DebuggerFormat, RecordsSplitAnywhereBlocksRoundTripAndLongNamesAreCut) {
  DebugRecord a{kDbgRecMessage, kDbgCopyData, 1, 0, DebugBreakBlockEncode(std::string(80, 'N').c_str(), -7)};
  DebugRecord b{kDbgRecResult, kDbgVarQuery, 0, -1, {}};
  std::string bytes = DebugRecordEncode(a) + DebugRecordEncode(b);
  // The header is 20 bytes long, so the steps cut inside it, one byte before its end and exactly
  // at its end.
  for (size_t step : {1u, 3u, 19u, 20u, 1000u}) {
    DebugRecordReader reader(kDbgMaxData);
    std::vector<DebugRecord> got;
    for (size_t at = 0; at < bytes.size(); at += step) {
      // The last piece may be shorter than the step, hence the min; complete records are drained
      // after each feed.
      reader.Feed(bytes.data() + at, std::min(step, bytes.size() - at));
      DebugRecord r;
      while (reader.Next(&r) == 1) got.push_back(r);
    }
    ASSERT_EQ(got.size(), 2u) << step;
    DebugBreakBlock stop;
    ASSERT_TRUE(DebugBreakBlockDecode(got[0].data, &stop));
    // The 80-character name comes back as its first 63 characters, and the line number after it is
    // still intact.
    EXPECT_EQ(stop.name, std::string(63, 'N'));
    EXPECT_EQ(stop.line, -7);
    EXPECT_EQ(got[1].lparam, -1);
    EXPECT_EQ(got[1].msg, kDbgVarQuery);
  }
  DebugValueBlock v{0x12345678, 2, 1, 0xCAFEBABE}, w;
  ASSERT_TRUE(DebugValueBlockDecode(DebugValueBlockEncode(v), &w));
  EXPECT_EQ(w.hash, v.hash);
  EXPECT_EQ(w.payload, v.payload);
  std::string text;
  EXPECT_FALSE(DebugStringBlockDecode({'a', 'b'}, &text));  // not terminated
  EXPECT_TRUE(DebugStringBlockDecode({'a', 'b', 0}, &text));
  EXPECT_EQ(text, "ab");
  EXPECT_EQ(DebuggerNameFromCommandLine("a /DEBUG:dbg-1 b"), "dbg-1");
  // A name of 0 counts as no debugger, the same as a missing switch.
  EXPECT_EQ(DebuggerNameFromCommandLine("a /DEBUG:0"), "");
  EXPECT_EQ(DebuggerNameFromCommandLine("a b"), "");
  EXPECT_FALSE(LocalSocketNameValid("../x"));
  EXPECT_FALSE(LocalSocketNameValid(".hidden"));
  EXPECT_FALSE(LocalSocketNameValid(std::string(65, 'a')));
  EXPECT_TRUE(LocalSocketNameValid("zdebug-123.a_b"));
}

}  // namespace
