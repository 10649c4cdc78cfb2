// A system screen over a playing movie: entering hides the movie window and gives the screen no
// click areas, leaving shows the movie at its place and gives thread(0) its areas back; the run
// loop closes the movie when the run ends.
#include <gtest/gtest.h>

#include <vector>

#include "democlip.h"
#include "graphics/movie.h"
#include "integration/integration_fixture.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/input.h"
#include "script/thread.h"
#include "shell/input_click_areas.h"
#include "sound/sound.h"
#include "sound/stream.h"

namespace {

// Runs small scripts that play a clip and watches what system screens, music, loads and clicks do
// to it. A script calls 0x7E570001 with a step number, which runs the test's first callback at
// that point; the callback copies movie, click area or sound state into locals, and these are
// compared after Start returns. The scripts push the arguments of movie_play as height, width,
// top, left, stop-sound flag and name, so 120, 160, 20, 440 gives a window from (440, 20) to (600,
// 140). Tests that loop over cases rebuild the fixture for each one.
const std::string kGame = std::string() + R"(
  .entry main
  func $init@GLOBAL
    ret
  func main
    push 120
    push 160
    push 20
    push 440
    push 0
    push "clip.mpg"
    syscallv movie_play 6
)" + ScriptClickArea(7, 10, 10) + R"(
    push 1
    syscallv 0x7E570001 1
    syscallv system_screen_enter 0
    push 2
    syscallv 0x7E570001 1
)" + ScriptClickArea(8, 200, 200) + R"(
    push 3
    syscallv 0x7E570001 1
    syscallv system_screen_leave 0
    push 4
    syscallv 0x7E570001 1
    ret
)";

// What one step saw. The -1 in playing differs from both real answers, so a step that never ran
// cannot pass for a stopped movie.
struct TSeen {
  bool has_window = false;
  PlatformRect rect{};
  int playing = -1;
  std::vector<int> areas;
};

}  // namespace

TEST_F(IntegrationTest, SystemScreenHidesTheMovieAndGivesTheClickAreasBack) {
  TDemoClipSpec spec;
  // At 25 frames a second this is two seconds, long enough for the movie to be still running at
  // the steps that look at it.
  spec.frames = 50;
  std::string error;
  ASSERT_TRUE(FsMakeDirs(FsJoin(game_, "movie")));
  ASSERT_TRUE(DemoClipWrite(FsJoin(game_, "movie/clip.mpg"), spec, &error)) << error;
  WriteGame(kGame);
  TSeen seen[5];
  Start(
      [&](int step) {
        // The step number is the index, so a script may not report a number beyond the array's
        // end. ClickAreaList can return null, which leaves areas empty just as an empty list does.
        TSeen& s = seen[step];
        s.has_window = MovieWindowRect(&s.rect);
        s.playing = MovieIsPlaying();
        if (const std::vector<TClickArea>* list = ClickAreaList(ThreadFindById(0)))
          for (const TClickArea& a : *list) s.areas.push_back(a.id);
      },
      [](int, int) { return 0; });

  ASSERT_TRUE(seen[1].has_window);
  EXPECT_EQ(seen[1].playing, 1);
  EXPECT_EQ(seen[1].rect.left, 440);
  EXPECT_EQ(seen[1].rect.top, 20);
  EXPECT_EQ(seen[1].rect.right, 600);
  EXPECT_EQ(seen[1].rect.bottom, 140);
  // Area 7 was set before the screen was entered; it is the one that has to survive the visit.
  EXPECT_EQ(seen[1].areas, (std::vector<int>{7}));

  // Hiding keeps the window alive: it is moved to kMovieHiddenPos and resized, so has_window stays
  // true and only the rectangle tells the two states apart.
  ASSERT_TRUE(seen[2].has_window);
  EXPECT_EQ(seen[2].rect.left, kMovieHiddenPos);
  EXPECT_EQ(seen[2].rect.right - seen[2].rect.left, kMovieHiddenSize);
  EXPECT_TRUE(seen[2].areas.empty());
  // The screen's list starts empty and takes only its own area 8; area 7 is held apart, not merged
  // in.
  EXPECT_EQ(seen[3].areas, (std::vector<int>{8}));

  ASSERT_TRUE(seen[4].has_window);
  EXPECT_EQ(seen[4].rect.left, seen[1].rect.left);
  EXPECT_EQ(seen[4].rect.top, seen[1].rect.top);
  EXPECT_EQ(seen[4].rect.right, seen[1].rect.right);
  EXPECT_EQ(seen[4].rect.bottom, seen[1].rect.bottom);
  // Leaving replaces the list instead of adding to it, so 8 is gone and 7 is back.
  EXPECT_EQ(seen[4].areas, (std::vector<int>{7}));

  // The script never stops the movie itself, so a null window here shows that the end of the run
  // closed it.
  EXPECT_EQ(MovieState().mci_window, nullptr) << "closed at the end of the run";
  EXPECT_EQ(MovieState().mci.hide, 0);
}

// A movie started with "stop sound" stops the music through the sound model and releases the
// device; music started after the movie plays again. Without it the music goes on.
TEST_F(IntegrationTest, MovieStopSoundStopsTheMusicAndTheDeviceComesBack) {
  for (int stop : {1, 0}) {
    SCOPED_TRACE(stop);
    // The fixture has already been set up when the loop starts, and one script run leaves state
    // behind. Tearing down and setting up again gives both passes the same start and keeps the
    // calls paired with the framework's own.
    TearDown();
    SetUp();
    ASSERT_TRUE(FsMakeDirs(FsJoin(game_, "movie")));
    std::string error;
    ASSERT_TRUE(DemoClipWrite(FsJoin(game_, "movie/clip.mpg"), TDemoClipSpec{}, &error)) << error;
    WriteWav("bgm_a.wav", 3000);
    WriteWav("bgm_b.wav", 3000);
    // The case value becomes the fifth argument of movie_play. @during is read while the movie is
    // open, @after once it has been stopped and bgm_b started.
    WriteGame(std::string(R"(
      .entry main
      func $init@GLOBAL
        ret
      func main
        push 1
        push "bgm_a"
        syscallv music_play 2
        push 120
        push 160
        push 20
        push 440
        push )") + std::to_string(stop) + R"(
        push "clip.mpg"
        syscallv movie_play 6
        syscall music_stat 0
        set @during:int
        syscallv movie_stop 0
        push 1
        push "bgm_b"
        syscallv music_play 2
        syscall music_stat 0
        set @after:int
        push 1
        syscallv 0x7E570001 1
        ret
    )");
    int during = -1, after = -1, playing = -1;
    std::string music;
    Start(
        [&](int) {
          during = VarInt("@during");
          after = VarInt("@after");
          music = SoundModel().music.name;
          // Asks the stream itself, so the result does not rest on the sound model's or the
          // script's view alone.
          playing = StreamStatus(SoundModel().music.id);
        },
        [](int, int) { return 0; });
    // With stop 1 the music is already silent right after movie_play (0); with stop 0 bgm_a is
    // still playing (1).
    EXPECT_EQ(during, stop ? 0 : 1);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(music, "bgm_b.wav");
    EXPECT_EQ(playing, 1);
  }
}

// A load from a system screen over a movie: the movie closes and the areas set aside do not
// come back; a movie started after the load shows.
TEST_F(IntegrationTest, LoadFromASystemScreenClosesTheMovieAndDropsTheAreasSetAside) {
  ASSERT_TRUE(FsMakeDirs(FsJoin(game_, "movie")));
  std::string error;
  TDemoClipSpec spec;
  spec.frames = 50;
  ASSERT_TRUE(DemoClipWrite(FsJoin(game_, "movie/clip.mpg"), spec, &error)) << error;
  const std::string movie = R"(
    push 120
    push 160
    push 20
    push 440
    push 0
    push "clip.mpg"
    syscallv movie_play 6
)";
  // #phase must still read 1 after the load: the script resumes at the save point, and jt then
  // takes it to the second half instead of saving and loading again. There it enters and leaves a
  // screen before any new area is set, so a list surviving from before the load would show up as
  // area 7 at step 3.
  WriteGame(std::string() + R"(
    .entry main
    func $init@GLOBAL
      ret
    func main
      syscallv save_enable 0
      syscallv save_point_enable 0
      push "before the screen"
      syscallv save_point 1
      load #phase:int
      jt loaded
      push 1
      set #phase:int
      push 1
      syscallv save_slot 1
)" + movie + ScriptClickArea(7, 10, 10) + R"(
      syscallv system_screen_enter 0
      push 1
      syscallv 0x7E570001 1
      push 1
      syscallv load_slot 1
      ret
    loaded:
      push 2
      syscallv 0x7E570001 1
      syscallv system_screen_enter 0
      syscallv system_screen_leave 0
)" + movie + R"(
      push 3
      syscallv 0x7E570001 1
      ret
  )");
  struct TSeen {
    int playing = -1;
    bool has_window = false;
    PlatformRect rect{};
    std::vector<int> areas;
  } seen[4];
  // A run that ends in a load reports 2, and answering 2 makes the loop run again; any other
  // result is answered with 0, which ends it.
  Start(
      [&](int step) {
        TSeen& s = seen[step];
        s.playing = MovieIsPlaying();
        s.has_window = MovieWindowRect(&s.rect);
        if (const std::vector<TClickArea>* list = ClickAreaList(ThreadFindById(0)))
          for (const TClickArea& a : *list) s.areas.push_back(a.id);
      },
      [](int, int r) { return r == 2 ? 2 : 0; });
  EXPECT_EQ(seen[1].playing, 1);
  // Step 1 lies inside the system screen, so the movie is playing but hidden when the load comes.
  EXPECT_EQ(seen[1].rect.left, kMovieHiddenPos);
  // 0 and not the initial -1, which proves that step 2 was reached after the load.
  EXPECT_EQ(seen[2].playing, 0);
  EXPECT_FALSE(seen[2].has_window);
  EXPECT_TRUE(seen[2].areas.empty());
  EXPECT_EQ(seen[3].playing, 1);
  EXPECT_TRUE(seen[3].areas.empty()) << "the list set aside before the load stays gone";
  ASSERT_TRUE(seen[3].has_window);
  EXPECT_EQ(seen[3].rect.left, 440) << "the new movie is not hidden";
}

// movie_wait through the input area: a click of the player (a timed input event of the headless
// backend) ends a skippable wait while the movie goes on; a wait that is not skippable lasts to
// the movie's end.
TEST_F(IntegrationTest, ClickEndsASkippableMovieWait) {
  for (int skippable : {1, 0}) {
    SCOPED_TRACE(skippable);
    TearDown();
    SetUp();
    ASSERT_TRUE(FsMakeDirs(FsJoin(game_, "movie")));
    std::string error;
    TDemoClipSpec spec;
    spec.frames = 25;  // one second
    ASSERT_TRUE(DemoClipWrite(FsJoin(game_, "movie/clip.mpg"), spec, &error)) << error;
    WriteGame(std::string() + R"(
      .entry main
      func $init@GLOBAL
        ret
      func main
        push 120
        push 160
        push 20
        push 440
        push 0
        push "clip.mpg"
        syscallv movie_play 6
        push 1
        syscallv 0x7E570001 1
        push )" + std::to_string(skippable) + R"(
        syscallv movie_wait 1
        push 2
        syscallv 0x7E570001 1
        ret
    )");
    // started is set at step 1 and used at step 2, so both must outlive a single callback.
    uint32_t started = 0, waited = 0;
    int playing = -1;
    Start(
        [&](int step) {
          if (step == 1) {
            // The clock is read before the input script starts, so a click timed 200 ms into that
            // script cannot give a measured wait below 200.
            started = PlatformTimeMs();
            std::vector<PlatformInputEvent> events;
            std::string why;
            ASSERT_TRUE(PlatformInputScriptParse("200 click left 100 100\n", &events, &why)) << why;
            PlatformInputScriptStart(std::move(events));
          } else {
            waited = PlatformTimeMs() - started;
            playing = MovieIsPlaying();
          }
        },
        [](int, int) { return 0; });
    // The same click is sent in both cases. In the skippable one it ends the wait well before the
    // clip's one second is over, which is why the movie must still be playing.
    if (skippable) {
      EXPECT_GE(waited, 200u);
      EXPECT_LT(waited, 500u);
      EXPECT_EQ(playing, 1) << "the movie goes on after the click";
    } else {
      // The limit is below 1000 because the movie was already running when step 1 read the clock.
      EXPECT_GE(waited, 900u);
      EXPECT_EQ(playing, 0);
    }
  }
}
