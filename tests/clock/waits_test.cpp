// Timed, input and frame waits run headless on the virtual clock, and the small mode commands.
#include <string>
#include <vector>

#include "clock_fixture.h"

namespace {

using Strings = std::vector<std::string>;
using WaitTest = ClockTest;

std::string WaitScript(int ms) {
  return "func main\n  push " + std::to_string(ms) + "\n  syscallv wait 1\n  PASSNO\n  RECORD\n  ret\n";
}

TEST_F(WaitTest, TimedWaitEndsAfterItsTimeOnTheVirtualClock) {
  struct Case {
    const char* env;
    int ms;
    int sleeps;     // passes that slept before the wait ended
    int frames;     // frames let through (the last pass, which frees the thread, draws too)
  };
  const Case cases[] = {
      {"", 0, 1, 2},
      {"", 1000, 1000, 1001},
      {"", 50000000, 1, 2},              // beyond twelve hours: ends on its second run
      {"", -2, 0, 1},                    // catch-up: the first pass neither draws nor sleeps
      {"NOUPDATEONWAIT0 1\n", 0, 0, 1},  // a zero wait catches up too
  };
  for (const Case& c : cases) {
    SetUp();
    LoadEnvText(std::string(c.env) + "[EOF]\n");
    ASSERT_EQ(RunSource(WaitScript(c.ms)), 5);
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0], std::to_string(c.sleeps)) << "wait " << c.ms << " " << c.env;
    EXPECT_EQ(Frames(), c.frames) << "wait " << c.ms << " " << c.env;
    EXPECT_FALSE(VmClockCatchUp());
    TearDown();
  }
}

TEST_F(WaitTest, HeadlessRunWithTheDefaultSleepEndsAWait) {
  // The machine's own sleep: on the virtual clock each sleeping pass moves time on.
  VmHooksReset();
  ClockInit();
  VmHooks().reset_run_services = [] { ForExec(); };
  VmHooks().frame_gate = [](int) {
    if (++Frames() > 5000) throw PassLimit();
    return true;
  };
  uint32_t start = PlatformTimeMs();
  ASSERT_EQ(RunSource("func main\n  push 1000\n  syscallv wait 1\n  ret\n"), 5);
  EXPECT_EQ(Frames(), 1001);
  EXPECT_EQ(PlatformTimeMs() - start, 1000u);
}

TEST_F(WaitTest, WaitUntilNeverLandsOnASentinel) {
  // From these clock positions the wait's end lands on 0xFFFFFFFF ("until asked to end") or on
  // 0 ("not waiting"); both must still end after their time.
  struct Case {
    uint32_t start;
    int ms;
    int sleeps;
  };
  const Case cases[] = {
      {0xFFFFFFFFu - 500, 500, 499},  // moved to 0xFFFFFFFE
      {0xFFFFFFFFu - 500, 501, 501},  // moved to 1; the clock itself skips 0
      {0xFFFFFFFFu - 100, 300, 300},  // across the wrap
  };
  for (const Case& c : cases) {
    SetUp();
    PassMax() = 2000;
    PlatformClockSet(c.start);
    ASSERT_EQ(RunSource(WaitScript(c.ms)), 5);
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0], std::to_string(c.sleeps)) << c.start << " + " << c.ms;
    TearDown();
  }
}

TEST_F(WaitTest, EndlessWaitEndsOnlyWhenTheThreadIsAskedToEnd) {
  ASSERT_EQ(RunSource(R"(
func main
  push.hash worker
  syscall thread_start 1
  set @wid:int
  push 300
  syscallv wait 1
  load @wid:int
  syscallv thread_end 1
  push 5
  syscallv wait 1
  push "main end"
  RECORD
  ret
func worker
  onend handler
  push -1
  syscallv wait 1
  push "woke"
  RECORD
  ret
handler:
  push 1000
  syscallv wait 1
  PASSNO
  RECORD
  ret
)"),
            5);
  // The handler's own wait ends at once: its thread is ending.
  ASSERT_EQ(Log().size(), 2u);
  EXPECT_LT(std::stoi(Log()[0]), 310);
  EXPECT_EQ(Log()[1], "main end");
}

TEST_F(WaitTest, CatchUpEndsWithAWaitThatWasGivenUp) {
  // Button 130 in the first pass takes the resume point away from the catching-up wait.
  Schedule() = {{0, InputEvent::Tap, 130}};
  VmStepBudgetSet(100000);  // catch-up passes neither sleep nor draw: bound them here
  ASSERT_EQ(RunSource(R"(
func main
  resume130 after
  push -2
  syscallv wait 1
  push "not resumed"
  RECORD
  ret
after:
  push 100
  syscallv wait 1
  PASSNO
  RECORD
  ret
)"),
            5);
  VmStepBudgetSet(0);
  EXPECT_EQ(Log(), (Strings{"100"}));
  EXPECT_FALSE(VmClockCatchUp());
}

TEST_F(WaitTest, SkipEndsTheMainThreadsWaitsOnly) {
  ASSERT_EQ(RunSource(R"(
func main
  push.hash worker
  syscallv thread_start 1
  syscallv skip_mode4 0
  push 1000
  syscallv wait 1
  PASSNO
  RECORD
  syscallv skip_mode0 0
  push 500
  syscallv wait 1
  ret
func worker
  push 100
  syscallv wait 1
  PASSNO
  RECORD
  ret
)"),
            5);
  // The main thread's wait ends at once; the worker's waits its time once skipping stopped.
  ASSERT_EQ(Log().size(), 2u);
  EXPECT_EQ(Log()[0], "1");
  EXPECT_GE(std::stoi(Log()[1]), 100);
  EXPECT_LE(std::stoi(Log()[1]), 103);
}

TEST_F(WaitTest, WaitFromKeepsItsCadence) {
  ASSERT_EQ(RunSource(R"(
func main
  locals int int
  push 4
  set _1:int
  push 100
  push 0
  syscall wait_from 2
  set.keep _0:int
  RECORD
loop:
  push 100
  load _0:int
  syscall wait_from 2
  set.keep _0:int
  RECORD
  push 7
  syscallv wait 1
  push 1
  subset _1:int
  load _1:int
  jt loop
  push 100
  load _0:int
  push 5000
  sub.i
  syscall wait_from 2
  RECORD
  ret
)"),
            5);
  ASSERT_EQ(Log().size(), 6u);
  std::vector<uint32_t> t;
  for (const std::string& s : Log()) t.push_back(static_cast<uint32_t>(std::stoll(s)));
  // A base far away starts from the frame time.
  EXPECT_EQ(t[0] - kPlatformClockStart, 100u);
  // Its own result as the base: exactly 100 ms apart, whatever else the loop waited.
  for (int k = 1; k <= 4; k++) EXPECT_EQ(t[k] - t[k - 1], 100u) << k;
  // 5000 ms back is ten durations or more away: restarts from the frame time (t4 + 7 ms).
  EXPECT_EQ(t[5] - t[4], 107u);
}

TEST_F(WaitTest, WaitInputEndsAtOnceOnAButtonAlreadyPending) {
  // Button 130 pressed in the first pass is pending on the thread when wait_input first runs in
  // the second pass: the wait ends in that pass.
  Schedule() = {{0, InputEvent::Tap, 130}};
  ASSERT_EQ(RunSource(R"(
func main
  push 1
  WAITPASSES
  syscall wait_input 0
  RECORD
  PASSNO
  RECORD
  ret
)"),
            5);
  EXPECT_EQ(Log(), (Strings{"1", "1"}));
}

TEST_F(WaitTest, WaitInputMaskAndStalePresses) {
  const char* src = R"(
func main
  syscall wait_input 0
  RECORD
  PASSNO
  RECORD
  syscall input_mask 0
  RECORD
  ret
)";
  struct Case {
    std::vector<InputEvent> events;
    int stale;  // a press of this code before the wait
    int mask;
    int min_pass;
  };
  const Case cases[] = {
      {{{3, InputEvent::Tap, 34}}, 33, 16, 3},
      {{{2, InputEvent::Tap, 130}, {2, InputEvent::Tap, 147}}, 147, 1 | 32, 2},
      {{{4, InputEvent::Tap, 131}, {4, InputEvent::Tap, 136}, {4, InputEvent::Tap, 33}}, 0, 2 | 4 | 8, 4},
  };
  for (const Case& c : cases) {
    SetUp();
    Schedule() = c.events;
    if (c.stale) In().taps[c.stale] = kPlatformClockStart;
    ASSERT_EQ(RunSource(src), 5);
    ASSERT_EQ(Log().size(), 3u);
    EXPECT_EQ(Log()[0], std::to_string(c.mask));
    EXPECT_GE(std::stoi(Log()[1]), c.min_pass);
    EXPECT_EQ(Log()[2], "0") << "pending presses are cleared";
    TearDown();
  }
}

TEST_F(WaitTest, WaitReleaseWaitsWhileAButtonIsHeld) {
  Schedule() = {{1, InputEvent::Tap, 130}, {6, InputEvent::Release, 147}};
  In().down = {147};
  ASSERT_EQ(RunSource(R"(
func main
  syscallv wait_release 0
  PASSNO
  RECORD
  syscall input_mask 0
  RECORD
  ret
)"),
            5);
  EXPECT_EQ(Log(), (Strings{"7", "0"}));  // released after 6 passes, seen on the next
}

// With AGGSKIP the frames are thinned only while VmSkipNow holds: plain auto mode (without the
// auto-skip flag) composes every frame.
TEST_F(WaitTest, AggSkipThinsFramesOnlyWhileTheSkipTestHolds) {
  struct Case {
    const char* setup;
    bool thinned;
  };
  const Case cases[] = {
      {"  syscallv skip_mode3 0\n", false},
      {"  syscallv skip_mode3 0\n  push 1\n  syscallv auto_skip_set 1\n", true},
      {"  syscallv skip_mode4 0\n", true},
  };
  static int composed;
  for (const Case& c : cases) {
    SetUp();
    LoadEnvText("AGGSKIP 2\n[EOF]\n");  // every third frame
    composed = 0;
    VmHooks().frame_compose = [] { composed++; };
    ASSERT_EQ(RunSource(std::string("func main\n") + c.setup + "  push 8\n  WAITPASSES\n  ret\n"), 5);
    ASSERT_EQ(Frames(), 9);
    EXPECT_EQ(composed, c.thinned ? 3 : 9) << c.setup;
    TearDown();
  }
}

TEST_F(WaitTest, WaitFrameWaitsForOneFrame) {
  const char* src = R"(
func main
  push 0
  syscallv wait_frame 1
  PASSNO
  RECORD
  push 1
  syscallv wait_frame 1
  PASSNO
  RECORD
  ret
)";
  std::vector<int> redraws;
  static std::vector<int>* seen;
  seen = &redraws;
  VmHooks().frame_gate = [](int redraw) {
    seen->push_back(redraw);
    return true;
  };
  ASSERT_EQ(RunSource(src), 5);
  EXPECT_EQ(Log(), (Strings{"1", "2"}));
  ASSERT_EQ(redraws.size(), 3u);  // the last is the frame of the pass that ends the run
  EXPECT_EQ(redraws[0], 1) << "a flag of 0 asks for a redraw";
  EXPECT_EQ(redraws[1], 0);

  // No frame gets through: it waits on; with the screen update lock it ends at once.
  SetUp();
  VmHooks().frame_gate = [](int) { return false; };
  PassMax() = 50;
  EXPECT_THROW(RunSource(src), PassLimit);
  TearDown();
  SetUp();
  VmHooks().frame_gate = [](int) { return false; };
  VmHooks().screen_update_lock_count = [] { return 1; };
  ASSERT_EQ(RunSource(src), 5);
  EXPECT_EQ(Log(), (Strings{"1", "2"}));
}

TEST_F(WaitTest, ModeCommands) {
  In().ctrl = 0;
  ASSERT_EQ(RunSource(R"(
func main
  push 5
  syscallv skip_flags_set 1
  syscall skip_flags 0
  RECORD
  syscall skip_now 0
  RECORD
  syscall noskip_begin 0
  RECORD
  syscall noskip_begin 0
  RECORD
  syscall skip_now 0
  RECORD
  syscallv noskip_end 0
  syscall skip_now 0
  RECORD
  syscallv skip_mode0 0
  syscall skip_to_next_choice 0
  RECORD
  syscall forced_skip 0
  RECORD
  syscallv next_choice_set 0
  syscallv skip_to_next_choice 0
  syscall forced_skip 0
  RECORD
  syscall next_choice_take 0
  RECORD
  syscall next_choice_take 0
  RECORD
  syscall forced_skip_end 0
  RECORD
  syscall forced_skip_end 0
  RECORD
  syscallv prev_choice_set 0
  syscall prev_choice_take 0
  RECORD
  syscallv skip_mode3 0
  syscall auto_mode 0
  RECORD
  syscall skip_now 0
  RECORD
  push 1
  syscallv auto_skip_set 1
  syscall skip_now 0
  RECORD
  push 1
  syscallv fast_mode_set 1
  syscallv skip_mode1 0
  syscall skip_flags 0
  RECORD
  push 2.0
  syscallv clock_scale 1
  ret
)"),
            5);
  EXPECT_EQ(Log(), (Strings{"5", "1", "1", "0", "0", "1", "0", "0", "1", "1", "0", "1", "0", "1", "1", "0", "1",
                            "2"}));
  EXPECT_EQ(In().simulated, 1);
  EXPECT_EQ(FastModeGet(), 1);
  EXPECT_EQ(VmClockScale(), 2.0);
}

TEST_F(WaitTest, SkipFlagsReadZeroWhileCtrlIsDown) {
  In().ctrl = 1;
  ASSERT_EQ(RunSource("func main\n  push 7\n  syscallv skip_flags_set 1\n  syscall skip_flags 0\n  RECORD\n  ret\n"), 5);
  EXPECT_EQ(Log(), (Strings{"0"}));
}

}  // namespace
