// What the reset between two runs clears in the other areas, seen by the script's first step of
// the next run: the message window and its pending text, the sound, every thread with its
// click areas, and the click areas a system screen had set aside; the kept-once sound stays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "integration/integration_fixture.h"
#include "script/thread.h"
#include "shell/input_click_areas.h"
#include "sound/sound.h"
#include "sound/stream.h"
#include "text/console.h"
#include "text/message.h"

namespace {

// First run: a console, an open window with text not yet shown, music, a second thread with a
// click area, a click area of thread(0) set aside by a system screen that stays open; then
// thread(0) ends and the run loop starts the next run. Second run: probe 2 at once, then a
// click area of its own through a system screen entered and left.
const std::string kGame = std::string() + R"(
  .entry main
  func $init@GLOBAL
    ret
  func holder
)" + ScriptClickArea(3, 300, 300) + R"(
  forever:
    push 1000
    syscallv wait 1
    jmp forever
  func main
    load #phase:int
    jt second
    push 1
    set #phase:int
)" + std::string(kScriptConsole) + R"(
    syscallv message_open 0
    msgtext "not yet shown"
    push 1
    push "bgm_a"
    syscallv music_play 2
    push.hash holder
    syscall thread_start 1
    set #holder:int
    push 20
    syscallv wait 1
)" + ScriptClickArea(1, 10, 10) + R"(
    syscallv system_screen_enter 0
    push 1
    syscallv 0x7E570001 1
    ret
  second:
    push 2
    syscallv 0x7E570001 1
)" + ScriptClickArea(2, 100, 100) + R"(
    syscallv system_screen_enter 0
    syscallv system_screen_leave 0
    push 3
    syscallv 0x7E570001 1
    ret
)";

std::vector<int> AreaIds(TThread* t) {
  std::vector<int> ids;
  if (const std::vector<TClickArea>* list = t ? ClickAreaList(t) : nullptr)
    for (const TClickArea& a : *list) ids.push_back(a.id);
  return ids;
}

struct TSeen {
  int window = -1, pending = -1, music_id = -1, music_status = -1, threads = -1;
  std::vector<int> main_areas, holder_areas;
};

TSeen Look(int holder_id) {
  TSeen s;
  s.window = MessageFlagGet();
  s.pending = MessageHasPending() ? 1 : 0;
  s.music_id = SoundModel().music.id;
  s.music_status = StreamStatus(SoundModel().music.id);
  s.threads = ThreadCount();
  s.main_areas = AreaIds(ThreadFindById(0));
  s.holder_areas = AreaIds(holder_id > 0 ? ThreadFindById(holder_id) : nullptr);
  return s;
}

}  // namespace

TEST_F(IntegrationTest, RunResetClearsMessageSoundAndClickAreas) {
  WriteWav("bgm_a.wav", 3000);
  WriteGame(kGame);
  TSeen before, after, later;
  int music_stream = 0;
  std::vector<int> results;
  Start(
      [&](int step) {
        if (step == 1) {
          before = Look(VarInt("#holder"));
          music_stream = SoundModel().music.id;
        } else if (step == 2) {
          after = Look(VarInt("#holder"));
        } else {
          later = Look(0);
        }
      },
      [&](int, int r) {
        results.push_back(r);
        return results.size() == 1 ? r : 0;
      });
  ASSERT_EQ(results, (std::vector<int>{5, 5}));

  EXPECT_EQ(before.window, 1);
  EXPECT_EQ(before.pending, 1);
  EXPECT_NE(before.music_id, 0);
  EXPECT_EQ(before.music_status, 1);
  EXPECT_EQ(before.threads, 2);
  EXPECT_TRUE(before.main_areas.empty()) << "set aside by the system screen";
  EXPECT_EQ(before.holder_areas, (std::vector<int>{3}));

  EXPECT_EQ(after.window, 0);
  EXPECT_EQ(after.pending, 0);
  EXPECT_EQ(after.music_id, 0);
  EXPECT_EQ(StreamStatus(music_stream), 0) << "the old music was stopped";
  EXPECT_EQ(after.threads, 1);
  EXPECT_TRUE(after.main_areas.empty());
  EXPECT_TRUE(after.holder_areas.empty());

  // The areas of the last run, set aside by a screen that never closed, are gone: leaving the
  // new screen gives thread(0) its own list back.
  EXPECT_EQ(later.main_areas, (std::vector<int>{2}));
}

// A sound kept once outlives exactly one reset.
TEST_F(IntegrationTest, SoundKeptOnceOutlivesOneReset) {
  WriteWav("bgm_a.wav", 3000);
  WriteGame(R"(
    .entry main
    func $init@GLOBAL
      ret
    func main
      load #phase:int
      jt later
      push 1
      set #phase:int
      push 1
      push "bgm_a"
      syscallv music_play 2
      push 1
      syscallv thread_end_all 1
      ret
    later:
      push 1
      addset #phase:int
      load #phase:int
      syscallv 0x7E570001 1
      ret
  )");
  std::vector<std::string> names;
  int runs = 0;
  Start([&](int) { names.push_back(SoundModel().music.name); },
        [&](int, int r) { return ++runs < 3 ? r : 0; });
  EXPECT_EQ(names, (std::vector<std::string>{"bgm_a.wav", ""}));
}
