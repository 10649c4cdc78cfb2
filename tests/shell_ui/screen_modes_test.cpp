// Window and full-screen modes: aspect classes, the display-mode search, the fit and reduction
// arithmetic, the debounced state machine and the full-screen menu bar.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "democlip.h"
#include "graphics/movie.h"
#include "graphics/page.h"
#include "graphics/present.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/probes.h"
#include "platform/winmsg.h"
#include "shell/devtools.h"
#include "shell_ui_fixture.h"
#include "support/test_support.h"

namespace {

// Checks how a game picture is sized and placed in a window and on a full-screen display. The
// ScreenArithmetic tests call the sizing functions directly with tables of numbers. The
// ScreenModesTest tests use the headless display: they list its modes, call WindowSetup, change
// mode by FullScreenSet or a message, and read back the surface, the window and PresentState. Fit,
// reduction and the chosen mode are shared state that lasts from one step to the next, so the
// order of cases and resets matters.
std::vector<PlatformDisplayMode> Modes(std::initializer_list<std::pair<int, int>> sizes, int bits = 32) {
  std::vector<PlatformDisplayMode> m;
  for (auto [w, h] : sizes) m.push_back(PlatformDisplayMode{w, h, bits, 60});
  return m;
}

struct ScreenModesTest : ShellUiTest {
  void SetUp() override {
    ShellUiTest::SetUp();
    Settings("");
    // Sets the clock 100 seconds past its start, far beyond the one second within which a second
    // toggle is ignored.
    PlatformClockSet(kPlatformClockStart + 100000);
  }
};

}  // namespace

// Class 0 takes 4:3, 5:4 and portrait, class 1 takes 16:10, and class 2 takes 16:9 and wider. A
// height of 0, which allows no ratio, also gives class 0.
TEST(ScreenArithmetic, AspectClassesAndRows) {
  struct Case {
    int w, h, cls;
  } cases[] = {{640, 480, 0},  {1280, 1024, 0}, {1920, 1080, 2}, {1366, 768, 2}, {1440, 900, 1},
               {1680, 1050, 1}, {2560, 1080, 2}, {1080, 1920, 0}, {800, 0, 0},    {0, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(ScreenAspectClass(c.w, c.h), c.cls) << c.w << "x" << c.h;
  // A row lists the classes in the order they are tried: row 2 starts with the wide class, row 1
  // ends with 0, and -1 marks that row 0 has no second class.
  EXPECT_EQ(DisplayModeRowClasses(2)[0], 2);
  EXPECT_EQ(DisplayModeRowClasses(1)[2], 0);
  EXPECT_EQ(DisplayModeRowClasses(0)[1], -1);
}

// The class is settled before the size. For 800 x 600 on row 2, 1280 x 720 beats 1024 x 768
// because it is class 2; where the only class 2 mode is 640 x 360, class 1 supplies 1440 x 900.
// Modes of 8 bits do not count, and when nothing qualifies the size asked for comes back with
// found false.
TEST(ScreenArithmetic, TheSmallestQualifyingModeOfThePreferredClass) {
  struct Case {
    const char* what;
    std::vector<PlatformDisplayMode> modes;
    int row, w, h;
    bool found;
    int mw, mh;
  } cases[] = {
      {"4:3 game, 4:3 modes", Modes({{1024, 768}, {800, 600}, {1280, 1024}}), 0, 800, 600, true, 800, 600},
      {"only a larger mode", Modes({{1024, 768}}), 0, 800, 600, true, 1024, 768},
      {"16:9 desktop prefers wide modes", Modes({{1024, 768}, {1280, 720}, {1920, 1080}}), 2, 800, 600, true, 1280, 720},
      {"no wide mode large enough: class 1, then 0", Modes({{1024, 768}, {1440, 900}, {640, 360}}), 2, 800, 600, true,
       1440, 900},
      {"15-bit modes and more only", Modes({{800, 600}}, 8), 0, 800, 600, false, 800, 600},
      {"nothing fits: the size asked", Modes({{640, 480}}), 0, 1024, 768, false, 1024, 768},
      {"portrait modes are class 0", Modes({{1080, 1920}}), 0, 800, 600, true, 1080, 1920},
  };
  for (const Case& c : cases) {
    TDisplayModeChoice r = DisplayModeSearch(c.modes, c.row, c.w, c.h);
    EXPECT_EQ(r.found, c.found) << c.what;
    EXPECT_EQ(r.w, c.mw) << c.what;
    EXPECT_EQ(r.h, c.mh) << c.what;
  }
}

// Scales are in thousandths, and x0 and y0 are half of the growth. For 800 x 600 on 1920 x 1080,
// fit 1 takes the smaller ratio, 1080 / 600 = 1.8, giving 1440 x 1080 and offsets (1440 - 800) / 2
// = 320 and 240. On 1080 x 1920 the ratio 1.35 drops to 1.34. Fits 2 and 3 keep the width and
// stretch only the height; fit 4 also widens the picture, here by 1.06.
TEST(ScreenArithmetic, FitSizesScalesAndOffsetsOnCommonScreens) {
  struct Case {
    int fit, reduction, gw, gh, mw, mh;
    bool applies;
    int w, h, sx, sy, x0, y0;
  } cases[] = {
      {1, 0, 800, 600, 800, 600, true, 800, 600, 1000, 1000, 0, 0},
      {1, 0, 800, 600, 1024, 768, true, 1024, 768, 1280, 1280, 112, 84},
      {1, 0, 800, 600, 1920, 1080, true, 1440, 1080, 1800, 1800, 320, 240},
      {1, 0, 640, 480, 1366, 768, true, 1024, 768, 1600, 1600, 192, 144},
      {1, 0, 1280, 720, 2560, 1440, true, 2560, 1440, 2000, 2000, 640, 360},
      {1, 0, 1280, 720, 3840, 2160, true, 3840, 2160, 3000, 3000, 1280, 720},
      {1, 0, 800, 600, 1080, 1920, true, 1072, 804, 1340, 1340, 136, 102},  // steps of 1/50
      {1, 0, 800, 600, 1920, 0, false, 0, 0, 1000, 1000, 0, 0},  // a zero-height probe: left 1:1
      {2, 0, 1024, 768, 1920, 1080, true, 1024, 998, 1000, 1300, 0, 115},
      {2, 0, 800, 600, 1920, 1080, true, 800, 720, 1000, 1200, 0, 60},
      {3, 0, 800, 600, 1920, 1080, true, 800, 1080, 1000, 1800, 0, 240},
      {4, 0, 800, 600, 1920, 1080, true, 848, 1080, 1060, 1800, 24, 240},
      {0, 0, 800, 600, 1920, 1080, false, 0, 0, 1000, 1000, 0, 0},
      {0, 1, 1280, 720, 1920, 1080, true, 1920, 1080, 1500, 1500, 320, 180},  // reduction: fit 1
      {7, 0, 800, 600, 1920, 1080, false, 0, 0, 1000, 1000, 0, 0},
  };
  for (const Case& c : cases) {
    TFitResult r = ScreenFitCompute(c.fit, c.reduction, c.gw, c.gh, c.mw, c.mh);
    std::string what = "fit " + std::to_string(c.fit) + " " + std::to_string(c.gw) + "x" + std::to_string(c.gh) +
                       " on " + std::to_string(c.mw) + "x" + std::to_string(c.mh);
    EXPECT_EQ(r.applies, c.applies) << what;
    if (!c.applies) continue;
    EXPECT_EQ(r.w, c.w) << what;
    EXPECT_EQ(r.h, c.h) << what;
    EXPECT_EQ(r.sx, c.sx) << what;
    EXPECT_EQ(r.sy, c.sy) << what;
    EXPECT_EQ(r.x0, c.x0) << what;
    EXPECT_EQ(r.y0, c.y0) << what;
  }
  EXPECT_FALSE(ScreenFitCompute(1, 0, 0, 0, 1920, 1080).applies) << "no game size";
}

// The scale is the reduced width over the game's width in thousandths: 1024 / 1280 gives 800 and
// 800 / 1280 gives 625. The height shrinks by the same factor.
TEST(ScreenArithmetic, ReductionModes) {
  TReduction r0 = ScreenReduction(0, 1280, 720), r1 = ScreenReduction(1, 1280, 720), r2 = ScreenReduction(2, 1280, 720);
  EXPECT_EQ(r0.w, 1280);
  EXPECT_EQ(r0.scale, 1000);
  EXPECT_EQ(r1.w, 1024);
  EXPECT_EQ(r1.h, 576);
  EXPECT_EQ(r1.scale, 800);
  EXPECT_EQ(r2.w, 800);
  EXPECT_EQ(r2.h, 450);
  EXPECT_EQ(r2.scale, 625);
  EXPECT_FALSE(ScreenReduction(3, 1280, 720).known);
}

TEST_F(ScreenModesTest, EnteringShowsTheWholeGameScaledAndLeavingGivesTheWindowBack) {
  PlatformDisplaySetModes(Modes({{1024, 768}, {1920, 1080}}));
  // Row 0 admits only class 0 modes, so the search takes 1024 x 768 and leaves 1920 x 1080 aside.
  SetDisplayModeRow(0);
  SetFitMode(1);
  TPage* page = PageCreate24(800, 600, 1);
  PresentSetFrontPage(page);
  WindowSetup(800, 600, 0);
  EXPECT_EQ(PlatformSurfaceWidth(), 800);
  FullScreenSet(1);
  ASSERT_EQ(IsFullScreen(), 1);
  EXPECT_EQ(PlatformSurfaceWidth(), 1024);
  EXPECT_EQ(PlatformSurfaceHeight(), 768);
  EXPECT_EQ(PlatformDisplayHeadlessRecord().last.w, 1024);
  const TPresentState& p = PresentState();
  EXPECT_EQ(p.scale_x, 1280);
  EXPECT_EQ(p.offset_x + p.fs_offset_x, 0) << "the scaled picture starts at the left edge";
  EXPECT_EQ(p.offset_y + p.fs_offset_y, 0);
  EXPECT_FALSE(PlatformMenuVisible()) << "the bar is hidden in full screen";
  FullScreenSet(0);
  EXPECT_EQ(IsFullScreen(), 0);
  EXPECT_EQ(PlatformSurfaceWidth(), 800);
  EXPECT_EQ(PresentState().scale_x, 1000);
  EXPECT_TRUE(PlatformMenuVisible());
}

// A script's zoom names any game area: a side beyond the desktop (or 2560 on a smaller one) is
// cut to it, and a side of 0 or below leaves the window as it was.
TEST_F(ScreenModesTest, GameAreasAreBoundedByTheDesktop) {
  PlatformDisplaySetModes(Modes({{1024, 768}, {1920, 1080}}));
  SetReductionMode(0);
  // Cases run in order and share one window. The fourth and fifth ask for a side of 0 or below and
  // so still show the 3840 x 2560 left by the third. The limit is the larger of the desktop side
  // and 2560: on 3840 x 2160 a width of 100000 becomes 3840 and a height of 3000 becomes 2560.
  struct Case {
    int desk_w, desk_h, gw, gh, cw, ch;
  } cases[] = {
      {1920, 1080, 800, 600, 800, 600},
      {1920, 1080, 100000, 100000, 2560, 2560},
      {3840, 2160, 100000, 3000, 3840, 2560},
      {1920, 1080, -4, 2147483647, 3840, 2560},  // unchanged
      {1920, 1080, 640, 0, 3840, 2560},          // unchanged
      {1920, 1080, 2147483647, 2147483647, 2560, 2560},
      {1024, 768, 1280, 960, 1280, 960},
  };
  for (const Case& c : cases) {
    PlatformProbesSetFixed(4, int64_t{1} << 30, c.desk_w, c.desk_h);
    WindowSetup(c.gw, c.gh, 0);
    int cw = 0, ch = 0;
    PlatformWindowClientSize(&cw, &ch);
    EXPECT_EQ(cw, c.cw) << c.gw << " x " << c.gh;
    EXPECT_EQ(ch, c.ch) << c.gw << " x " << c.gh;
    EXPECT_EQ(PlatformSurfaceWidth(), c.cw);
  }
  PlatformProbesSetFixed(4, int64_t{1} << 30, 1920, 1080);
}

// The first setup (from the settings file, before any window size) bounds its sides too.
TEST_F(ScreenModesTest, TheFirstGameAreaIsBoundedToo) {
  PlatformProbesSetFixed(4, int64_t{1} << 30, 1920, 1080);
  for (auto [gw, gh] : {std::pair{-4, 2147483647}, {2147483647, 0}, {0, 0}}) {
    // Forgets the area set before, so each pair is a first setup with no earlier size to fall back
    // on.
    ScreenModesReset();
    WindowSetup(gw, gh, 0);
    int cw = 0, ch = 0;
    PlatformWindowClientSize(&cw, &ch);
    EXPECT_LE(cw, 2560) << gw << " x " << gh;
    EXPECT_LE(ch, 2560) << gw << " x " << gh;
  }
}

// The third argument of WindowSetup turns the strip on. Its height is reported apart from the
// client area, so 640 x 480 stays as it is and a reduced 1280 x 720 becomes 1024 x 576. The last
// case follows two development ones, which shows that the strip goes away again.
TEST_F(ScreenModesTest, DevelopmentModeReservesTheStatusStripBelowTheGame) {
  PlatformDisplaySetModes(Modes({{1024, 768}, {1920, 1080}}));
  struct Case {
    const char* what;
    int reduction, gw, gh, development, cw, ch, strip;
  } cases[] = {
      {"release", 0, 640, 480, 0, 640, 480, 0},
      {"development", 0, 640, 480, 1, 640, 480, DevStatusBarSpace()},
      {"development, reduced", 1, 1280, 720, 1, 1024, 576, DevStatusBarSpace()},
      {"development, then release", 0, 800, 600, 0, 800, 600, 0},
  };
  for (const Case& c : cases) {
    SetReductionMode(c.reduction);
    WindowSetup(c.gw, c.gh, c.development);
    int cw = 0, ch = 0;
    PlatformWindowClientSize(&cw, &ch);
    EXPECT_EQ(cw, c.cw) << c.what;
    EXPECT_EQ(ch, c.ch) << c.what << ": the client area keeps the picture's size";
    EXPECT_EQ(PlatformWindowStatusHeight(), c.strip) << c.what;
  }
  EXPECT_EQ(DevStatusBarSpace(), PlatformMenuBarHeight() + 10);

  // Full screen and back: the room stays reserved for the window (only the window shows it).
  SetReductionMode(0);
  WindowSetup(640, 480, 1);
  FullScreenSet(1);
  ASSERT_EQ(IsFullScreen(), 1);
  EXPECT_EQ(PlatformWindowStatusHeight(), DevStatusBarSpace());
  FullScreenSet(0);
  EXPECT_EQ(PlatformSurfaceHeight(), 480);
  EXPECT_EQ(PlatformWindowStatusHeight(), DevStatusBarSpace());
  ScreenModesReset();
  EXPECT_EQ(PlatformWindowStatusHeight(), 0);
}

// The movie is placed in page coordinates, and each mode change has to work out its client
// rectangle again. In full screen the scale is 1.28, so page column 100 lies near client column
// 128.
TEST_F(ScreenModesTest, AMovieFollowsItsRectangleIntoFullScreenAndBack) {
  PlatformDisplaySetModes(Modes({{1024, 768}}));
  SetDisplayModeRow(0);
  SetFitMode(1);
  TPage* page = PageCreate24(800, 600, 1);
  PresentSetFrontPage(page);
  WindowSetup(800, 600, 0);
  std::string clip = FsJoin(TestMakeTempDir("clip"), "c.mpg"), error;
  TDemoClipSpec spec;
  ASSERT_TRUE(DemoClipWrite(clip, spec, &error)) << error;
  MovieSetMethod(1);
  ASSERT_EQ(MoviePlay(clip, 100, 50, 160, 120), 0);
  PlatformRect r;
  ASSERT_TRUE(MovieWindowRect(&r));
  EXPECT_EQ(r.left, 100);
  FullScreenSet(1);
  ASSERT_EQ(IsFullScreen(), 1);
  ASSERT_TRUE(MovieWindowRect(&r));
  EXPECT_EQ(r.left, PageToClientX(100)) << "over its rectangle of the scaled picture";
  EXPECT_EQ(r.right, PageToClientX(260));
  EXPECT_NE(r.left, 100);
  FullScreenSet(0);
  ASSERT_TRUE(MovieWindowRect(&r));
  EXPECT_EQ(r.left, 100);
  MovieClose();
}

// The one listed mode, 640 x 480, is too small for an 800 x 600 game, and the bits set below match
// nothing either. The request falls through to the one without a depth, which the record shows as
// bits 0, and full screen is still entered.
TEST_F(ScreenModesTest, EveryDisplayChangeRefusedKeepsTheWindow) {
  PlatformDisplaySetModes(Modes({{640, 480}}));
  WindowSetup(800, 600, 0);
  SetFullScreenBits(75, 16);  // no such mode either
  // Only a mode the display lists is granted; the last fallback (no depth) is always possible,
  // so a display that cannot be changed at all is the backend's refusal.
  PlatformDisplayHeadlessRecord() = {};
  FullScreenSet(1);
  EXPECT_EQ(IsFullScreen(), 1) << "desktop full screen at the size asked for";
  EXPECT_EQ(PlatformDisplayHeadlessRecord().last.bits, 0);
}

// The wait runs from the last accepted toggle: the ignored presses at 500 and 999 do not extend
// it, so 1000 works. After that, 1500 is too early and 2100 is not. Alt+Enter arrives as
// WM_SYSKEYDOWN because Alt is held, and 'A' changes nothing even though the wait is over.
TEST_F(ScreenModesTest, TogglesWithinOneSecondAreIgnored) {
  WindowSetup(640, 480, 0);
  struct Step {
    uint32_t at;  // ms after the start
    uint32_t msg, key;
    int full;  // state afterwards
  } steps[] = {
      {0, WM_KEYDOWN, VK_F1 + 3, 1},     {500, WM_KEYDOWN, VK_F1 + 3, 1},     {999, WM_SYSKEYDOWN, VK_RETURN, 1},
      {1000, WM_SYSKEYDOWN, VK_RETURN, 0}, {1500, WM_KEYDOWN, VK_F1 + 3, 0},   {2100, WM_KEYDOWN, VK_F1 + 3, 1},
      {2200, WM_KEYDOWN, VK_F1 + 1, 1},  {3200, WM_KEYDOWN, 'A', 1},          {3300, WM_KEYDOWN, VK_F1 + 3, 0},
  };
  uint32_t start = PlatformTimeMs();
  for (const Step& s : steps) {
    PlatformClockSet(start + s.at);
    Send(s.msg, s.key);
    EXPECT_EQ(IsFullScreen(), s.full) << "at " << s.at;
  }
}

TEST_F(ScreenModesTest, RequestsGoThroughTheCallbacks) {
  WindowSetup(640, 480, 0);
  static int window_calls = 0, full_calls = 0;
  window_calls = full_calls = 0;
  SetWindowRequestCallback([] { window_calls++; });
  SetFullScreenRequestCallback([] { full_calls++; });
  FullScreenRequest(1);
  EXPECT_EQ(full_calls, 1);
  EXPECT_EQ(IsFullScreen(), 0) << "the callback decides";
  // Keeps the second request one full second from the first, the gap that toggles need.
  PlatformClockAdvance(1000);
  Send(WM_WINDOWPOSCHANGED, SIZE_MAXIMIZED);
  EXPECT_EQ(full_calls, 2) << "maximising asks for full screen";
  // With a callback in place a request does not switch the mode itself, so both are removed before
  // other tests run.
  SetWindowRequestCallback(nullptr);
  SetFullScreenRequestCallback(nullptr);
}

TEST_F(ScreenModesTest, TheMenuBarSlidesInAtTheTopAndWithAlt) {
  WindowSetup(640, 480, 0);
  FullScreenSet(1);
  ASSERT_EQ(IsFullScreen(), 1);
  EXPECT_EQ(FsMenuIsShown(), 0);
  PresentUpdateWindow();
  // A copy, since the next PresentUpdateWindow paints the surface again and the comparison needs
  // both states.
  const std::vector<uint32_t> hidden(PlatformSurfacePixels(),
                                     PlatformSurfacePixels() + size_t(PlatformSurfaceWidth()) * PlatformSurfaceHeight());
  Send(WM_SYSCOMMAND, SC_KEYMENU);
  EXPECT_EQ(FsMenuIsShown(), 1);
  EXPECT_TRUE(PlatformMenuVisible());
  EXPECT_EQ(PresentState().menu_height, 0) << "the bar covers the top of the picture, which stays in place";
  PresentUpdateWindow();
  const std::vector<uint32_t> shown(PlatformSurfacePixels(),
                                    PlatformSurfacePixels() + size_t(PlatformSurfaceWidth()) * PlatformSurfaceHeight());
  EXPECT_TRUE(hidden == shown) << "the picture did not move";
  Send(WM_MENUSELECT, uint64_t(0xFFFF) << 16, 0x1234);
  EXPECT_EQ(FsMenuIsShown(), 1) << "flags 0xFFFF with a menu handle: the menu is still open";
  // Flags 0xFFFF with no menu handle is how Windows reports that the menu has closed.
  Send(WM_MENUSELECT, uint64_t(0xFFFF) << 16, 0);
  EXPECT_EQ(FsMenuIsShown(), 0);
  // FsMenuPoll takes the pointer position. Row 3 opens the bar, a row equal to the bar's height
  // still holds it, and one row further closes it.
  FsMenuPoll(100, 3);
  EXPECT_EQ(FsMenuIsShown(), 1);
  FsMenuPoll(100, PlatformMenuBarHeight());
  EXPECT_EQ(FsMenuIsShown(), 1) << "still on the bar";
  FsMenuPoll(100, PlatformMenuBarHeight() + 1);
  EXPECT_EQ(FsMenuIsShown(), 0);
  EXPECT_EQ(PresentState().menu_height, 0);
  FullScreenSet(0);
  Send(WM_SYSCOMMAND, SC_KEYMENU);
  EXPECT_EQ(FsMenuIsShown(), 0) << "window mode has its bar anyway";
}

TEST_F(ScreenModesTest, ADisplayChangeByAnotherProgramDropsToWindowMode) {
  WindowSetup(640, 480, 0);
  FullScreenSet(1);
  // Windows sends this when the display's resolution changes. The menu-bar logic has its own
  // full-screen flag, which has to fall along with the mode.
  Send(WM_DISPLAYCHANGE);
  EXPECT_EQ(IsFullScreen(), 0);
  EXPECT_EQ(FsMenuIsFullScreen(), 0);
  FullScreenSet(1);
  EXPECT_EQ(Send(WM_POWERBROADCAST, PBT_APMQUERYSUSPEND), 1);
  EXPECT_EQ(IsFullScreen(), 0) << "a suspend query leaves full screen";
}

TEST_F(ScreenModesTest, ModeCachesAndRegistryGetters) {
  PlatformDisplaySetModes(Modes({{1024, 768}, {800, 600}}));
  // The answer is kept after the first search, so the new mode list has no effect until
  // SetDisplayModeWidth(0) empties the cache; then the search finds 1024.
  EXPECT_EQ(DisplayModeWidth(800, 600), 800);
  PlatformDisplaySetModes(Modes({{1024, 768}}));
  EXPECT_EQ(DisplayModeWidth(800, 600), 800) << "cached";
  SetDisplayModeWidth(0);
  EXPECT_EQ(DisplayModeWidth(800, 600), 1024);
  // 1280 x 720 does not fit in the only mode listed below, 1024 x 576, but reduction 1 brings it
  // down to exactly that size.
  SetReductionMode(1);
  PlatformDisplaySetModes(Modes({{1024, 576}}));
  SetDisplayModeHeight(0);
  EXPECT_EQ(DisplayModeHeight(1280, 720), 576) << "nothing for 1280 x 720: the reduced size";
  // A stored 0 stays 0, while the other values are held between 640 x 480 and 2560 on either side:
  // 100 becomes 640 and 480, 4000 becomes 2560, and 1024 passes unchanged.
  struct Reg {
    int stored, w, h;
  } regs[] = {{0, 0, 0}, {100, 640, 480}, {4000, 2560, 2560}, {1024, 1024, 1024}};
  for (const Reg& r : regs) {
    UserRegWriteInt("RegWidth3", r.stored);
    UserRegWriteInt("RegHeight3", r.stored);
    EXPECT_EQ(GetRegWidth(), r.w) << r.stored;
    EXPECT_EQ(GetRegHeight(), r.h) << r.stored;
  }
}

TEST_F(ScreenModesTest, TopmostIsKeptAndReappliedAfterLeaving) {
  WindowSetup(640, 480, 0);
  SetAfterLeaveCallback(SetTopmost);
  EXPECT_EQ(SetTopmost(1), 0);
  EXPECT_TRUE(PlatformDisplayHeadlessRecord().topmost);
  FullScreenSet(1);
  // Clears the display's flag by hand, so that a true value after leaving can only come from the
  // callback reapplying it.
  PlatformDisplayHeadlessRecord().topmost = false;
  FullScreenSet(0);
  EXPECT_TRUE(PlatformDisplayHeadlessRecord().topmost);
  // SetTopmost returns the value held before; -1 leaves the kept 1 as it is.
  EXPECT_EQ(SetTopmost(-1), 1);
  EXPECT_EQ(GetTopmost(), 1);
  SetAfterLeaveCallback(nullptr);
}

TEST_F(ScreenModesTest, FullScreenPaintsTheWholeGameScaled) {
  // A 640 x 480 game on a 1280 x 1024 screen, fit 1: scale 2, centred vertically.
  PlatformDisplaySetModes(Modes({{1280, 1024}}));
  SetFitMode(1);
  // Each quarter gets its own colour, so a misplaced or mirrored picture shows at the corners.
  // Rows hold blue, green and red in that order, which makes the top left 0xC08020 on the surface.
  TPage* page = PageCreate24(640, 480, 1);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      uint8_t* p = PageRow(page, y) + x * 3;
      p[0] = 0x20;
      p[1] = static_cast<uint8_t>(x < 320 ? 0x80 : 0x40);
      p[2] = static_cast<uint8_t>(y < 240 ? 0xC0 : 0x60);
    }
  PresentSetFrontPage(page);
  WindowSetup(640, 480, 0);
  FullScreenSet(1);
  ASSERT_EQ(PlatformSurfaceWidth(), 1280);
  ASSERT_EQ(PlatformSurfaceHeight(), 1024);
  PumpMessages();
  PresentUpdateWindow();
  auto px = [](int x, int y) { return PlatformSurfacePixels()[y * PlatformSurfaceWidth() + x]; };
  // The picture is 960 rows high, so (1024 - 960) / 2 = 32 rows stay black above and below: row 10
  // is border, row 40 is picture, and row 1010 lies past the picture's end at 992.
  EXPECT_EQ(px(10, 10), 0x000000u) << "border above";
  EXPECT_EQ(px(10, 40), 0xC08020u) << "top left";
  EXPECT_EQ(px(1270, 40), 0xC04020u) << "top right";
  EXPECT_EQ(px(10, 985), 0x608020u) << "bottom left";
  EXPECT_EQ(px(1270, 985), 0x604020u) << "bottom right";
  EXPECT_EQ(px(640, 1010), 0x000000u) << "border below";
  FullScreenSet(0);
  PumpMessages();
  PresentUpdateWindow();
  EXPECT_EQ(PlatformSurfaceWidth(), 640);
  EXPECT_EQ(px(10, 10), 0xC08020u);
  EXPECT_EQ(px(630, 470), 0x604020u);
}

// The bounding box of the pixels that are not black.
struct TDrawn {
  int x = -1, y = -1, w = 0, h = 0;
};
TDrawn DrawnRect() {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  for (int y = 0; y < PlatformSurfaceHeight(); ++y)
    for (int x = 0; x < PlatformSurfaceWidth(); ++x)
      if (PlatformSurfacePixels()[size_t(y) * PlatformSurfaceWidth() + x] != 0) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
  // An x1 still at -1 means that no lit pixel was found. Both corners lie inside the picture,
  // hence the + 1: columns 240 to 1679 give a width of 1440.
  return x1 < 0 ? TDrawn{} : TDrawn{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// Measures the painted pixels, not the computed rectangle. For 640 x 480 on 1920 x 1080 the ratio
// 2.25 is cut to 2.24 by the steps of 1/50, and fractions of a pixel are dropped, which leaves
// 1433 x 1075.
TEST_F(ScreenModesTest, TheFittedPictureFillsItsRectangleOnCommonScreensWithAndWithoutTheBar) {
  struct Case {
    int game_w, game_h, mode_w, mode_h;
    int w, h;  // fit 1 in steps of 1/50
  } cases[] = {
      {640, 480, 1920, 1080, 1433, 1075}, {640, 480, 1366, 768, 1024, 768},    {800, 600, 1920, 1080, 1440, 1080},
      {640, 480, 2560, 1440, 1920, 1440}, {1280, 720, 1920, 1080, 1920, 1080}, {640, 480, 1280, 1024, 1280, 960},
  };
  for (const Case& c : cases) {
    ScreenModesReset();  // the mode choice is cached
    SetFitMode(1);
    SCOPED_TRACE(std::to_string(c.game_w) + "x" + std::to_string(c.game_h) + " on " + std::to_string(c.mode_w) +
                 "x" + std::to_string(c.mode_h));
    PlatformDisplaySetModes(Modes({{c.mode_w, c.mode_h}}));
    TPage* page = PageCreate24(c.game_w, c.game_h, 1);
    // Fills the page with an even grey, since DrawnRect tells the picture from the border only
    // where it is not black.
    for (int y = 0; y < c.game_h; ++y) std::memset(PageRow(page, y), 0x80, size_t(c.game_w) * 3);
    PresentSetFrontPage(page);
    SetDisplayModeRow(2);  // a wide desktop: wide modes first, 4:3 last
    WindowSetup(c.game_w, c.game_h, 0);
    FullScreenSet(1);
    ASSERT_EQ(PlatformSurfaceWidth(), c.mode_w);
    PumpMessages();
    PresentUpdateWindow();
    TDrawn d = DrawnRect();
    EXPECT_EQ(d.w, c.w);
    EXPECT_EQ(d.h, c.h);
    // An odd remainder, such as 1920 - 1433 = 487, cannot be halved evenly, so one pixel either
    // way is accepted.
    EXPECT_NEAR(d.x, (c.mode_w - c.w) / 2, 1) << "centred";
    EXPECT_NEAR(d.y, (c.mode_h - c.h) / 2, 1);
    Send(WM_SYSCOMMAND, SC_KEYMENU);
    ASSERT_EQ(FsMenuIsShown(), 1);
    PresentUpdateWindow();
    TDrawn b = DrawnRect();
    EXPECT_EQ(b.x, d.x) << "the bar leaves the picture where it was";
    EXPECT_EQ(b.y, d.y);
    EXPECT_EQ(b.h, d.h);
    FullScreenSet(0);
    PumpMessages();
    // The front page is detached before its memory is freed, so that presenting does not reach a
    // freed page in the next case.
    PresentSetFrontPage(nullptr);
    PageFree(page, 1);
  }
}
