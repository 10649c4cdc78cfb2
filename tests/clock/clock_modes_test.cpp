// The VM clock (scale changes, sentinels, reset) and the skip and auto mode state machine.
#include <limits>
#include <vector>

#include "base/registry.h"
#include "clock_fixture.h"

namespace {

using ClockUnit = ClockTest;

// A pass takes its frame time from the clock, as VmRun does.
uint32_t Pass() { return g_vm.frame_time = VmClockRead(); }

TEST_F(ClockUnit, ScaleChangesNeverMakeTheClockJump) {
  struct Case {
    std::vector<double> scales;
  };
  const Case cases[] = {
      {{2.0, 1.0}},            // there and back
      {{2.0, 3.0, 1.0}},       // straight from one scale to another
      {{0.5, 4.0, 0.25, 1.0}},  // slower and faster
      {{3.0, 3.0, 1.0, 1.0}},  // the same scale again
  };
  for (const Case& c : cases) {
    ClockStateReset();
    PlatformClockSet(0x40000000u);
    uint32_t before = Pass();
    for (double s : c.scales) {
      PlatformClockAdvance(100);
      uint32_t at_switch = Pass();
      EXPECT_EQ(static_cast<int32_t>(at_switch - before), static_cast<int32_t>(100 * VmClockScale()))
          << "100 ms at scale " << VmClockScale();
      VmClockSetScale(s);
      uint32_t after = VmClockRead();
      EXPECT_EQ(after, at_switch) << "switch to " << s;
      before = after;
    }
    PlatformClockAdvance(100);
    EXPECT_EQ(Pass() - before, 100u);
  }
}

TEST_F(ClockUnit, ClockAvoidsTheSentinelsAndForExecResetsIt) {
  PlatformClockSet(0);
  EXPECT_EQ(VmClockRead(), 1u);
  PlatformClockSet(0xFFFFFFFFu);
  EXPECT_EQ(VmClockRead(), 0xFFFFFFFEu);
  EXPECT_EQ(ClockWaitTime(0), 1u);
  EXPECT_EQ(ClockWaitTime(0xFFFFFFFFu), 0xFFFFFFFEu);
  EXPECT_EQ(ClockWaitTime(5), 5u);

  PlatformClockSet(0x20000000u);
  Pass();
  VmClockSetScale(2.0);
  VmClockCatchUpSet(true);
  ClockFlags().noskip = 3;
  ClockSearchTextSet("abc");
  PlatformClockAdvance(1000);
  EXPECT_EQ(VmClockRead(), 0x20000000u + 2000);
  ForExec();
  EXPECT_EQ(VmClockRead(), 0x20000000u + 1000);
  EXPECT_FALSE(VmClockCatchUp());
  EXPECT_EQ(VmClockScale(), 1.0);
  EXPECT_EQ(VmNoSkipCount(), 0);
  EXPECT_STREQ(ClockSearchText(), "");
}

TEST_F(ClockUnit, AbsurdScalesStayDefined) {
  PlatformClockSet(0x30000000u);
  Pass();
  for (double s : {0.0, -1.0, 1e300, -1e300, std::numeric_limits<double>::quiet_NaN()}) {
    VmClockSetScale(s);
    PlatformClockAdvance(50);
    (void)VmClockRead();  // must not be undefined (UBSan) or a sentinel
    EXPECT_NE(VmClockRead(), 0u);
  }
  VmClockSetScale(0.0);
  uint32_t still = VmClockRead();
  PlatformClockAdvance(500);
  EXPECT_EQ(VmClockRead(), still);
}

TEST_F(ClockUnit, SkipModeTable) {
  struct Case {
    int mode, fast, piru;
    int s0, r0, a0, f0;  // flags before
    int s, r, a, f;      // flags after
  };
  const Case cases[] = {
      {0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0},  {7, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0},
      {1, 1, 0, 1, 0, 1, 1, 0, 1, 0, 0},  {1, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0},
      {4, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0},  {2, 0, 0, 1, 0, 1, 1, 1, 1, 0, 0},
      {2, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0},  {3, 0, 0, 1, 1, 0, 1, 0, 0, 1, 0},
      {5, 1, 1, 1, 0, 1, 0, 0, 1, 0, 0},  {5, 1, 0, 0, 1, 1, 0, 1, 0, 0, 0},
      {6, 0, 0, 0, 1, 1, 0, 1, 0, 0, 1},  {9, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0},
      {-1, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    LoadEnvText(c.piru ? "PIRUMENU 1\n[EOF]\n" : "[EOF]\n");
    ClockStateReset();
    TClockFlags& fl = ClockFlags();
    fl.fast_mode = c.fast;
    fl.skip = c.s0, fl.read_skip = c.r0, fl.auto_mode = c.a0, fl.forced = c.f0;
    VmSetSkipMode(c.mode);
    EXPECT_EQ(std::vector<int>({fl.skip, fl.read_skip, fl.auto_mode, fl.forced}),
              std::vector<int>({c.s, c.r, c.a, c.f}))
        << "mode " << c.mode << " fast " << c.fast << " piru " << c.piru;
  }
}

TEST_F(ClockUnit, SkipTest) {
  TClockFlags& fl = ClockFlags();
  // Nothing set: no skip; S or F: skip, unless the no-skip counter holds.
  EXPECT_EQ(VmSkipNow(), 0);
  fl.skip = 1;
  EXPECT_EQ(VmSkipNow(), 1);
  fl.noskip = 1;
  EXPECT_EQ(VmSkipNow(), 0);
  fl.noskip = 0, fl.skip = 0, fl.forced = 1;
  EXPECT_EQ(VmSkipNow(), 1);
  fl.forced = 0;

  // Read-skip: runs over read lines, stops (and ends) at an unread one.
  fl.read_skip = 1, fl.line_read = 1;
  EXPECT_EQ(VmSkipNow(), 1);
  fl.line_read = 0;
  EXPECT_EQ(VmSkipNow(), 0);
  EXPECT_EQ(fl.read_skip, 0);

  // Caps Lock read-skip: Cancel held ends it, uses up the presses and turns Caps Lock off.
  In().caps_read_skip = 1;
  fl.line_read = 1;
  EXPECT_EQ(VmSkipNow(), 1);
  In().down.insert(131);
  In().taps = {{130, 5}, {131, 6}, {136, 7}};
  fl.read_skip = 1;
  EXPECT_EQ(VmSkipNow(), 0);
  EXPECT_TRUE(In().taps.empty());
  EXPECT_EQ(In().caps_lock_sets, 1);
  EXPECT_EQ(In().caps_read_skip, 0);
  EXPECT_EQ(fl.read_skip, 0);
  In().down.clear();

  // Auto mode skips only with the auto-skip flag.
  fl.auto_mode = 1;
  EXPECT_EQ(VmSkipNow(), 0);
  fl.auto_skip = 1;
  EXPECT_EQ(VmSkipNow(), 1);
  fl.auto_mode = 0;
  In().caps_auto = 1;
  EXPECT_EQ(VmSkipNow(), 1);
  EXPECT_EQ(VmAutoModeOn(), 1);

  fl.skip = fl.read_skip = fl.line_read = fl.forced = 1;
  fl.next_choice = fl.prev_choice = 1;
  VmClearModeFlags();
  EXPECT_EQ(fl.skip + fl.read_skip + fl.line_read + fl.forced + fl.auto_mode + fl.next_choice + fl.prev_choice, 0);
  EXPECT_EQ(fl.auto_skip, 1);
}

TEST_F(ClockUnit, FastModeIsStoredInTheRegistry) {
  FastModeSet(1);
  EXPECT_EQ(FastModeGet(), 1);
  EXPECT_EQ(RegReadAppInt(EnvRegGlobal(), EnvRegLocal(), "FastModeFlg_AR", -5), 1);
  FastModeSet(0);
  EXPECT_EQ(RegReadAppInt(EnvRegGlobal(), EnvRegLocal(), "FastModeFlg_AR", -5), 0);
}

TEST_F(ClockUnit, SearchTextIsBoundedAndCutOnACharacterBoundary) {
  // 510 ASCII bytes and a two-byte character: the character would end at byte 512.
  std::string text(510, 'a');
  text += "\x95\x5C";  // a CP932 character whose trail byte is '\'
  text += std::string(3000, 'b');
  ClockSearchTextSet(text.c_str());
  std::string got = ClockSearchText();
  EXPECT_EQ(got, std::string(510, 'A'));
  ClockSearchTextSet("start.zvo\x95\x5C" "x");
  EXPECT_STREQ(ClockSearchText(), "START.ZVO\x95\x5CX");
}

}  // namespace
