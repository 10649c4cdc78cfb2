// The movie player on the virtual clock: which frame the window shows when, the start, end,
// loop, span and hide state of both methods, volumes, the crash-guard flag's order of writes,
// the wait for the end, and damaged files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/registry.h"
#include "base/env.h"
#include "base/textfile.h"
#include "democlip.h"
#include "graphics/media_hooks.h"
#include "graphics/movie.h"
#include "graphics/movie_commands.h"
#include "graphics/present.h"
#include "media_fixture.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/movie_decoder.h"
#include "platform/window.h"
#include "script/thread.h"
#include "script/value.h"
#include "script/vm_clock.h"
#include "shell/input_keyboard.h"
#include "shell/media_wiring.h"
#include "shell/user_settings.h"
#include "support/test_support.h"

namespace {

// The movie rectangle of the tests (page and client coordinates are the same here).
constexpr int32_t kX = 100, kY = 50, kW = 160, kH = 120;
constexpr uint32_t kPageGrey = 0x808080;

class MovieTest : public MediaTest {
 protected:
  static void SetUpTestSuite() {
    clips_ = TestMakeTempDir("clips");
    TDemoClipSpec spec;  // 25 frames: one second
    std::string error;
    ASSERT_TRUE(DemoClipWrite(Clip("one.mpg"), spec, &error)) << error;
    spec.audio = false;
    ASSERT_TRUE(DemoClipWrite(Clip("silent.mpg"), spec, &error)) << error;
    spec.audio = true;
    spec.frames = 50;
    ASSERT_TRUE(DemoClipWrite(Clip("two.mpg"), spec, &error)) << error;
  }
  static std::string Clip(const std::string& name) { return FsJoin(clips_, name); }

  void SetUp() override {
    MediaTest::SetUp();
    MovieStateReset();
    page_ = PageCreate24(640, 480);
    for (int32_t y = 0; y < 480; ++y) std::memset(PageRow(page_, y), 0x80, 640 * 3);
    PresentSetFrontPage(page_);
    PlatformWindowInvalidate(nullptr);
    PresentUpdateWindow();
  }
  void TearDown() override {
    MovieStateReset();
    PlatformAudioReset();
    MediaTest::TearDown();
  }

  // Passes of 10 ms for ms milliseconds, each stepping the player.
  static void Run(int ms) {
    for (int t = 0; t < ms; t += 10) {
      PlatformClockAdvance(10);
      MovieService();
    }
  }
  static uint32_t At(int x, int y) { return PlatformSurfacePixels()[size_t(y) * PlatformSurfaceWidth() + x]; }
  // The frame the window shows at (kX, kY), or -1.
  static int Shown(int32_t x = kX, int32_t y = kY) {
    return DemoClipFrameOf(At(x + kW / 2, y + kH / 4), At(x + kW / 2, y + 3 * kH / 4));
  }
  static int Start(int method, const std::string& clip) {
    MovieSetMethod(method);
    return MoviePlay(Clip(clip), kX, kY, kW, kH);
  }
  static inline std::string clips_;
  TPage* page_ = nullptr;
};

TEST_F(MovieTest, FramesFollowTheClockOnBothMethods) {
  for (int method : {kMovieMethodMci, kMovieMethodDirectShow}) {
    MovieStateReset();
    ASSERT_EQ(Start(method, "one.mpg"), 0);
    // Frame n is due from 40 n ms on.
    struct Step {
      int run_ms, frame;
    };
    int elapsed = 0;
    for (Step s : {Step{0, 0}, Step{30, 0}, Step{10, 1}, Step{80, 3}, Step{380, 12}, Step{460, 24}}) {
      Run(s.run_ms);
      elapsed += s.run_ms;
      EXPECT_EQ(Shown(), s.frame) << "method " << method << " at " << elapsed << " ms";
    }
    EXPECT_EQ(MovieIsPlaying(), 1);
  }
}

TEST_F(MovieTest, EndStateDiffersByMethod) {
  // Method 2: the graph stays with its completion; not playing, last frame still shown.
  ASSERT_EQ(Start(kMovieMethodDirectShow, "one.mpg"), 0);
  Run(990);
  EXPECT_EQ(MovieIsPlaying(), 1);
  Run(200);
  EXPECT_EQ(MovieIsPlaying(), 0);
  EXPECT_NE(MovieState().ds_graph, nullptr);
  EXPECT_EQ(Shown(), 24);
  // A new start makes a new graph from the start.
  ASSERT_EQ(MoviePlay(Clip("two.mpg"), kX, kY, kW, kH), 0);
  Run(1200);
  EXPECT_EQ(MovieIsPlaying(), 1);
  EXPECT_EQ(Shown(), 30 % 25);  // the band colours repeat every 25 frames

  // Method 1: the window stays open after the end and the next plain start plays the movie it
  // has open (the path given is ignored), from the start again.
  MovieClose();
  ASSERT_EQ(Start(kMovieMethodMci, "one.mpg"), 0);
  Run(1200);
  EXPECT_EQ(MovieIsPlaying(), 0);
  EXPECT_NE(MovieState().mci_window, nullptr);
  ASSERT_EQ(MoviePlay(Clip("two.mpg"), 0, 0, 10, 10), 0);
  EXPECT_EQ(Shown(), 0);
  Run(1200);
  EXPECT_EQ(MovieIsPlaying(), 0) << "still the one-second movie";
}

TEST_F(MovieTest, LoopAndSpanAreMethodOneOnly) {
  MovieSetMethod(kMovieMethodMci);
  ASSERT_EQ(MoviePlayLoop(Clip("one.mpg"), kX, kY, kW, kH), 0);
  Run(2500);
  EXPECT_EQ(MovieIsPlaying(), 1);
  int f = Shown();
  EXPECT_GE(f, 0);
  EXPECT_LT(f, 25);

  // The span 200 ... 600 ms: frame 5 first, frame 15 last, then the window stays stopped.
  MovieClose();
  ASSERT_EQ(MoviePlayRange(Clip("one.mpg"), kX, kY, kW, kH, 200, 600), 0);
  EXPECT_EQ(Shown(), 5);
  Run(200);
  EXPECT_EQ(Shown(), 10);
  EXPECT_EQ(MovieIsPlaying(), 1);
  Run(300);
  EXPECT_EQ(MovieIsPlaying(), 0);
  EXPECT_EQ(Shown(), 15);

  // Method 2 plays neither; it only resets its next-movie volume.
  MovieClose();
  MovieSetMethod(kMovieMethodDirectShow);
  MovieSetVolume(300);
  EXPECT_EQ(MoviePlayLoop(Clip("one.mpg"), kX, kY, kW, kH), 0);
  EXPECT_EQ(MovieState().ds.next_volume, kMovieVolumeNormal);
  EXPECT_EQ(MovieState().mci.next_volume, 300);
  MovieSetVolume(300);
  EXPECT_EQ(MoviePlayRange(Clip("one.mpg"), kX, kY, kW, kH, 0, 100), 0);
  EXPECT_EQ(MovieIsPlaying(), 0);
  EXPECT_EQ(MovieState().ds_graph, nullptr);
  EXPECT_EQ(MovieState().mci_window, nullptr);

  // Method 0 plays nothing.
  MovieSetMethod(kMovieMethodNone);
  EXPECT_EQ(MoviePlay(Clip("one.mpg"), kX, kY, kW, kH), 0);
  EXPECT_EQ(MovieIsPlaying(), 0);
}

TEST_F(MovieTest, NestedHidesAndShows) {
  for (int method : {kMovieMethodMci, kMovieMethodDirectShow}) {
    MovieStateReset();
    ASSERT_EQ(Start(method, "one.mpg"), 0);
    PlatformRect r;
    ASSERT_TRUE(MovieWindowRect(&r));
    const PlatformRect placed = r;
    EXPECT_EQ(placed.left, kX);
    EXPECT_EQ(placed.right, kX + kW);
    MovieHide();
    MovieHide();
    ASSERT_TRUE(MovieWindowRect(&r));
    EXPECT_EQ(r.left, kMovieHiddenPos);
    EXPECT_EQ(r.right - r.left, kMovieHiddenSize);
    // Repositioning while hidden keeps it off the screen.
    MovieReposition();
    ASSERT_TRUE(MovieWindowRect(&r));
    EXPECT_LT(r.right, 0);
    MovieShow();
    ASSERT_TRUE(MovieWindowRect(&r));
    EXPECT_LT(r.right, 0) << "one show of two hides";
    MovieShow();
    ASSERT_TRUE(MovieWindowRect(&r));
    EXPECT_EQ(r.left, placed.left);
    EXPECT_EQ(r.top, placed.top);
    EXPECT_EQ(r.right, placed.right);
    const TMovieBackendState& b = method == kMovieMethodMci ? MovieState().mci : MovieState().ds;
    EXPECT_EQ(b.hide, 0);
    EXPECT_EQ(b.x, kX);
  }
}

TEST_F(MovieTest, PaintLeavesTheMovieAloneAndCloseGivesThePictureBack) {
  ASSERT_EQ(Start(kMovieMethodDirectShow, "one.mpg"), 0);
  Run(100);
  PlatformWindowInvalidate(nullptr);
  PresentUpdateWindow();
  EXPECT_EQ(Shown(), 2);
  EXPECT_EQ(At(kX - 1, kY), kPageGrey);
  EXPECT_EQ(At(kX + kW, kY + kH), kPageGrey);
  MovieClose();
  PresentUpdateWindow();
  EXPECT_EQ(At(kX + 1, kY + 1), kPageGrey);
  EXPECT_EQ(Shown(), -1);
}

TEST_F(MovieTest, NextMovieVolumeAppliesOnceAndAlone) {
  MovieSetVolume(500);
  ASSERT_EQ(Start(kMovieMethodDirectShow, "one.mpg"), 0);
  EXPECT_NE(MovieAudioVoice(), 0);
  EXPECT_EQ(MovieAudioAttenuation(), MovieVolumeToAttenuation(500));
  EXPECT_EQ(MovieVolumeToAttenuation(500), -602);
  ASSERT_EQ(Start(kMovieMethodDirectShow, "one.mpg"), 0);
  EXPECT_EQ(MovieAudioAttenuation(), 0);
  // The music's volume and its off switch do not reach the movie.
  MediaHooksInstall();
  const TUserSettings saved = UserSettings();
  UserSettings().music_volume = 100;
  UserSettings().play_music = 0;
  MovieSetVolume(100);
  ASSERT_EQ(Start(kMovieMethodDirectShow, "one.mpg"), 0);
  EXPECT_EQ(MovieAudioAttenuation(), -2000);
  ASSERT_EQ(Start(kMovieMethodDirectShow, "one.mpg"), 0);
  EXPECT_EQ(MovieAudioAttenuation(), 0) << "music off: the movie still plays at its own volume";
  UserSettings() = saved;
  GraphicsMediaHooksReset();
  EXPECT_EQ(TextDialogHooks().input_init, &InputInit) << "the text-save dialog resets the shell's input";
  TextDialogHooksReset();
  EXPECT_EQ(MovieVolumeToAttenuation(0), kAudioVolumeMin);
  // The sound voice plays while the movie does and stops after its end.
  EXPECT_TRUE(PlatformAudioVoiceIsPlaying(MovieAudioVoice()));
  Run(1500);
  EXPECT_FALSE(PlatformAudioVoiceIsPlaying(MovieAudioVoice()));
  // A silent clip makes no voice.
  ASSERT_EQ(Start(kMovieMethodDirectShow, "silent.mpg"), 0);
  EXPECT_EQ(MovieAudioVoice(), 0);
}

// A start whose file does not play: the filter graph's start still ends by returning its
// next-movie volume to normal, the media window's ends at the failed open before that.
TEST_F(MovieTest, FailedStartReturnsTheNextVolumeOnMethodTwoOnly) {
  const std::string bad = FsJoin(dir_, "garbage.mpg");
  ASSERT_TRUE(TestWriteFile(bad, std::string(5000, '\x47')));
  MovieSetVolume(500);
  MovieSetMethod(kMovieMethodDirectShow);
  EXPECT_NE(MoviePlay(bad, kX, kY, kW, kH), 0);
  EXPECT_EQ(MovieState().ds.next_volume, kMovieVolumeNormal);
  EXPECT_EQ(MovieState().mci.next_volume, 500);
  MovieSetMethod(kMovieMethodMci);
  EXPECT_NE(MoviePlay(bad, kX, kY, kW, kH), 0);
  EXPECT_EQ(MovieState().mci.next_volume, 500);
  // The next good start on method 2 plays at the normal level.
  ASSERT_EQ(Start(kMovieMethodDirectShow, "one.mpg"), 0);
  EXPECT_EQ(MovieAudioAttenuation(), 0);
}

TEST_F(MovieTest, KeptWindowGetsItsSoundBackAfterTheOutputWasReleased) {
  MovieSetVolume(500);
  ASSERT_EQ(Start(kMovieMethodMci, "one.mpg"), 0);
  Run(1200);
  EXPECT_EQ(MovieIsPlaying(), 0);
  PlatformAudioClose();  // what releasing the sound device does
  ASSERT_EQ(MoviePlay(Clip("one.mpg"), kX, kY, kW, kH), 0);
  EXPECT_TRUE(PlatformAudioIsOpen());
  EXPECT_TRUE(PlatformAudioVoiceIsPlaying(MovieAudioVoice()));
  EXPECT_EQ(MovieAudioAttenuation(), MovieVolumeToAttenuation(500));
}

// The loudest sample of the next 10 ms the output plays.
int Peak() {
  int16_t out[441 * 2];
  PlatformAudioMix(out, 441);
  int peak = 0;
  for (int16_t v : out) peak = std::max(peak, std::abs(int(v)));
  return peak;
}

// A kept window started again plays its sound with its picture: what the ring held from before
// (the silence after the end) is not played first.
TEST_F(MovieTest, RestartedWindowSoundsWithItsPicture) {
  ASSERT_EQ(Start(kMovieMethodMci, "one.mpg"), 0);
  Run(100);
  EXPECT_GT(Peak(), 2000);
  Run(1200);
  ASSERT_EQ(MovieIsPlaying(), 0);
  ASSERT_EQ(MoviePlay(Clip("one.mpg"), kX, kY, kW, kH), 0);
  Run(100);
  EXPECT_EQ(Shown(), 2);
  EXPECT_GT(Peak(), 2000);
}

// The movie's sound is a voice of the shared output: when the sound device sets itself up again
// during the movie (a sound command after a start that stopped the sound) or lets the output
// go, the voice is gone and the movie's sound comes back on a new one at the same volume.
TEST_F(MovieTest, SoundComesBackWhenTheOutputIsMadeAgainUnderTheMovie) {
  for (int method : {kMovieMethodDirectShow, kMovieMethodMci}) {
    MovieStateReset();
    MovieSetVolume(500);
    ASSERT_EQ(Start(method, "two.mpg"), 0);
    Run(300);
    ASSERT_TRUE(PlatformAudioVoiceIsPlaying(MovieAudioVoice()));
    ASSERT_TRUE(PlatformAudioOpen(PlatformAudioFormat{22050, 16, 2}));
    Run(100);
    EXPECT_TRUE(PlatformAudioVoiceIsPlaying(MovieAudioVoice())) << method;
    EXPECT_EQ(MovieAudioAttenuation(), MovieVolumeToAttenuation(500));
    PlatformAudioClose();
    Run(100);
    EXPECT_TRUE(PlatformAudioIsOpen());
    EXPECT_TRUE(PlatformAudioVoiceIsPlaying(MovieAudioVoice())) << method;
    // What the lost voice had not played yet plays on the new one: sound to the movie's end.
    Run(1400);
    EXPECT_TRUE(PlatformAudioVoiceIsPlaying(MovieAudioVoice())) << method;
    // The end still stops it.
    Run(2000);
    EXPECT_EQ(MovieIsPlaying(), 0);
    EXPECT_FALSE(PlatformAudioVoiceIsPlaying(MovieAudioVoice())) << method;
  }
}

class MovieCommandTest : public MovieTest {
 protected:
  void SetUp() override {
    MovieTest::SetUp();
    MovieSetMethod(kMovieMethodDirectShow);
    Settings("CLIENT_WIDTH 640\nCLIENT_HEIGHT 480\n");
    sound_resets_ = 0;
    flag_at_reset_.clear();
    GraphicsMediaHooks().sound_reset = [] {
      ++sound_resets_;
      flag_at_reset_ = RegValue(kMovieGuardFlag);
    };
    // Movie names from scripts are found in the game folder only: the temporary root plays it.
    cwd_ = FsCurrentDir();
    ASSERT_TRUE(FsSetCurrentDir(TestTempRoot()));
  }
  void TearDown() override {
    FsSetCurrentDir(cwd_);
    MovieTest::TearDown();
  }
  // The game name of a file below the temporary root.
  static std::string GameName(const std::string& host) { return host.substr(TestTempRoot().size() + 1); }
  static std::string Clip(const std::string& name) { return GameName(MovieTest::Clip(name)); }
  std::string cwd_;
  static inline int sound_resets_ = 0;
  static inline std::string flag_at_reset_;
};

TEST_F(MovieCommandTest, GuardFlagIsSetBeforeTheStartAndClearedAfter) {
  EXPECT_EQ(movie_play(Clip("one.mpg").c_str()), 0);
  EXPECT_EQ(sound_resets_, 1);
  EXPECT_EQ(flag_at_reset_, "1") << "written before the platform's start";
  EXPECT_EQ(RegValue(kMovieGuardFlag), "0");
  EXPECT_EQ(MovieIsPlaying(), 1);
  EXPECT_EQ(PresentState().movie_active, 1);
  // The defaults cover the whole client area.
  PlatformRect r;
  ASSERT_TRUE(MovieWindowRect(&r));
  EXPECT_EQ(r.right - r.left, 640);
  EXPECT_EQ(r.bottom - r.top, 480);

  // Stop sound 0 leaves the sound alone.
  movie_play(Clip("one.mpg").c_str(), 0, kX, kY, kW, kH);
  EXPECT_EQ(sound_resets_, 1);

  // A flag left at 1 by a crash: nothing starts, the flag stays.
  movie_stop();
  EXPECT_EQ(PresentState().movie_active, 0);
  SetRegValue(kMovieGuardFlag, "1");
  EXPECT_EQ(movie_play(Clip("one.mpg").c_str()), 0);
  EXPECT_EQ(MovieIsPlaying(), 0);
  EXPECT_EQ(RegValue(kMovieGuardFlag), "1");
  EXPECT_EQ(sound_resets_, 1);
}

TEST_F(MovieCommandTest, MissingAndDamagedFiles) {
  EXPECT_EQ(movie_play("no_such_movie.mpg"), 0);
  EXPECT_TRUE(Reported("movie_play : ムービーファイル[no_such_movie.mpg]が存在しません"));
  EXPECT_EQ(RegValue(kMovieGuardFlag), "0");
  EXPECT_EQ(sound_resets_, 0);
  ClearReports();
  movie_play_range("no_such_movie.mpg", 0, 100);
  EXPECT_TRUE(Reported("movie_play : ムービーファイル[no_such_movie.mpg]"));

  std::string good;
  ASSERT_TRUE(FsReadFile(Clip("one.mpg"), &good));
  struct Damage {
    const char* name;
    std::string bytes;
    bool opens;
  };
  std::string flipped = good;
  for (size_t i = good.size() / 3; i < good.size() * 2 / 3; i += 7) flipped[i] = char(flipped[i] ^ 0x5A);
  std::string zeros = good.substr(0, 2048) + std::string(good.size() - 2048, '\0');
  const Damage cases[] = {
      {"empty.mpg", "", false},
      {"garbage.mpg", std::string(5000, '\x47'), false},
      {"text.mpg", "#EXTM3U\n#EXT-X-TARGETDURATION:1\nhttp://127.0.0.1:1/x.ts\n", false},
      {"half.mpg", good.substr(0, good.size() / 2), true},
      {"flipped.mpg", flipped, true},
      {"zeros.mpg", zeros, true},
  };
  for (const Damage& d : cases) {
    std::string path = FsJoin(dir_, d.name);
    ASSERT_TRUE(TestWriteFile(path, d.bytes));
    ClearReports();
    for (int method : {kMovieMethodMci, kMovieMethodDirectShow}) {
      MovieStateReset();
      MovieSetMethod(method);
      EXPECT_EQ(movie_play(GameName(path).c_str(), 0, kX, kY, kW, kH), 0);
      EXPECT_TRUE(Reports().empty()) << d.name;
      EXPECT_EQ(RegValue(kMovieGuardFlag), "0");
      if (!d.opens) {
        EXPECT_EQ(MovieIsPlaying(), 0) << d.name;
        EXPECT_EQ(MovieState().ds_graph, nullptr);
        EXPECT_EQ(MovieState().mci_window, nullptr);
        continue;
      }
      // Whatever decodes plays, and the movie ends.
      Run(3000);
      EXPECT_EQ(MovieIsPlaying(), 0) << d.name;
    }
  }
}

TEST_F(MovieCommandTest, WaitEndsWithTheMovieOrAPressWhenSkippable) {
  TThread* t = ThreadCreate(-1);
  ASSERT_NE(t, nullptr);
  TThread* previous = ThreadSwitch(t);
  movie_play(Clip("one.mpg").c_str(), 0, kX, kY, kW, kH);
  struct Step {
    int run_ms;
    bool press;
    int skippable;  // -1: no argument
    int waits;      // 1 while the command waits
  };
  const Step steps[] = {
      {0, false, -1, 1},   {500, false, -1, 1}, {0, true, 0, 1},  // a press does not end an unskippable wait
      {0, true, -1, 0},                                          // but ends a skippable one
      {0, false, 0, 1},    {700, false, 0, 0},                    // the end ends every wait
  };
  for (const Step& s : steps) {
    Run(s.run_ms);
    if (s.press) t->pending[kResume130] = 1234;
    int argc = 0;
    if (s.skippable >= 0) {
      VmPushInt(s.skippable);
      argc = 1;
    }
    int r = MovieWaitCommand(argc, 0);
    EXPECT_EQ(r, s.waits);
    if (r) {
      EXPECT_NE(VmCurrentFrame()->wait_until, 0u);
    } else {
      EXPECT_EQ(VmCurrentFrame()->wait_until, 0u);
      EXPECT_EQ(t->pending[kResume130], 0u);
      EXPECT_EQ(VmStackTop()->i, 0);
    }
    // The stack as the dispatcher leaves it: arguments and result gone.
    t->frames[t->depth].sp = 0;
  }
  EXPECT_EQ(MovieIsPlaying(), 0);
  ThreadSwitch(previous);
  ThreadFree(t);
}

TEST_F(MovieCommandTest, SkippingPassesOverPlayAndLoopButNotTheSpan) {
  TThread* t = ThreadCreate(-1);
  TThread* previous = ThreadSwitch(t);
  static uint8_t resume_point[8];
  VmCurrentFrame()->resume[kResume130] = resume_point;
  ClockFlags().skip = 1;
  movie_play(Clip("one.mpg").c_str(), 1, kX, kY, kW, kH);
  EXPECT_EQ(MovieIsPlaying(), 0);
  EXPECT_EQ(sound_resets_, 0);
  EXPECT_EQ(RegValue(kMovieGuardFlag), "0");
  MovieSetMethod(kMovieMethodMci);
  movie_play_loop(Clip("one.mpg").c_str(), 1, kX, kY, kW, kH);
  EXPECT_EQ(MovieIsPlaying(), 0);
  movie_play_range(Clip("one.mpg").c_str(), 0, 500, 1, kX, kY, kW, kH);
  EXPECT_EQ(MovieIsPlaying(), 1);
  // Without a resume point the skip does not matter.
  movie_stop();
  VmCurrentFrame()->resume[kResume130] = nullptr;
  movie_play(Clip("one.mpg").c_str(), 1, kX, kY, kW, kH);
  EXPECT_EQ(MovieIsPlaying(), 1);
  ClockFlags().skip = 0;
  ThreadSwitch(previous);
  ThreadFree(t);
}

TEST(MovieDecoder, RefusesWhatIsNoPlainMovie) {
  std::string error;
  EXPECT_EQ(PlatformMovieOpen("/no/such/file.mpg", &error), nullptr);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(PlatformMovieOpen("", &error), nullptr);
}

}  // namespace

// Sound whose channel count changes inside the stream (two program streams joined, stereo then
// mono): every part is converted with its own layout, none is read as the one before it.
TEST(MovieDecoder, SoundThatChangesItsLayoutMidStream) {
  const std::string dir = TestMakeTempDir("clips_layout");
  TDemoClipSpec spec;
  spec.video = false;
  std::string stereo, mono, error;
  ASSERT_TRUE(DemoClipWrite(FsJoin(dir, "stereo.mpg"), spec, &error)) << error;
  spec.channels = 1;
  ASSERT_TRUE(DemoClipWrite(FsJoin(dir, "mono.mpg"), spec, &error)) << error;
  ASSERT_TRUE(FsReadFile(FsJoin(dir, "stereo.mpg"), &stereo));
  ASSERT_TRUE(FsReadFile(FsJoin(dir, "mono.mpg"), &mono));
  const std::string joined = FsJoin(dir, "joined.mpg");
  ASSERT_TRUE(TestWriteFile(joined, stereo + mono));
  PlatformMovie* m = PlatformMovieOpen(joined, &error);
  ASSERT_NE(m, nullptr) << error;
  std::vector<int16_t> pcm(4096 * kMovieAudioChannels);
  size_t frames = 0;
  for (int i = 0; i < 1000 && !PlatformMovieAudioDone(m); ++i) {
    PlatformMovieFillAudio(m, 4096);
    frames += PlatformMovieTakeAudio(m, pcm.data(), 4096);
  }
  EXPECT_TRUE(PlatformMovieAudioDone(m));
  // Both seconds of tone come out (the encoder's delay aside).
  EXPECT_GT(frames, size_t(kMovieAudioRate) * 19 / 10);
  PlatformMovieClose(m);
}
