// A save point saved to a slot and loaded back through the run loop: the message history, the
// message flag handed to the run hook and the music come back as they were at the save point,
// whatever the script changed in between.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "integration/integration_fixture.h"
#include "platform/cp932.h"
#include "graphics/page.h"
#include "graphics/pixel_ops.h"
#include "graphics/present.h"
#include "platform/fs.h"
#include "script/save.h"
#include "script/save_format.h"
#include "script/save_root.h"
#include "shell/startup.h"
#include "shell/user_settings.h"
#include "sound/sound.h"
#include "sound/stream.h"
#include "text/console.h"
#include "text/history.h"

namespace {

// The run hook (this name hashes to its key) keeps its three arguments of every run.
// main passes a save point with music and one message line, saves to slot 1, then writes a
// second line, closes the window, changes the music and loads slot 1. After the load thread(0)
// runs the save point again and ends.
const std::string kGame = std::string() + R"(
  .entry main
  func $init@GLOBAL
    push.hash on_run
    push "DEMO_RUN_>s\xA6\x11"
    syscallv event_add 2
    ret
  func on_run
    load _-2:int
    set #hook_first:int
    load _-3:str
    set #hook_second:str
    load _-4:int
    set #hook_third:int
    push 1
    addset #runs:int
    ret
  func main
)" + std::string(kScriptConsole) + R"(
    push 600
    syscallv music_vol 1
    push 1
    push "bgm_a"
    syscallv music_play 2
    msgcode "z"
    msgtext "first line"
    msg
    syscallv save_enable 0
    syscallv save_point_enable 0
    push "the point"
    syscallv save_point 1
    load #phase:int
    jt loaded
    push 1
    set #phase:int
    push 1
    syscall save_slot 1
    set #saved:int
    msgtext "second line"
    msg
    syscallv message_close 0
    push 0
    push "bgm_b"
    syscallv music_play 2
    push 300
    syscallv music_vol 1
    push 1
    syscallv 0x7E570001 1
    push 1
    syscallv load_slot 1
    ret
  loaded:
    push 2
    syscallv 0x7E570001 1
    ret
)";

struct TMusicSeen {
  std::string name;
  int32_t volume = -1, loop = -1, status = -1, stream_volume = -1, stream_loop = 99;
};

TMusicSeen Music() {
  TMusicSeen m;
  const auto& music = SoundModel().music;
  m.name = music.name;
  m.volume = music.current;
  m.loop = music.loop;
  m.status = StreamStatus(music.id);
  if (TStream* s = StreamFind(music.id)) {
    m.stream_volume = s->volume;
    m.stream_loop = s->loop;
  }
  return m;
}

std::vector<uint8_t> History() { return std::vector<uint8_t>(HistoryBufferArea(), HistoryBufferArea() + kHistoryBytes); }

bool HistoryHas(const std::vector<uint8_t>& h, const char* text) {
  std::string s(h.begin(), h.end());
  return s.find(text) != std::string::npos;
}

}  // namespace

TEST_F(IntegrationTest, SaveAndLoadBringBackHistoryMessageFlagAndMusic) {
  WriteWav("bgm_a.wav", 3000);
  WriteWav("bgm_b.wav", 3000);
  WriteGame(kGame);
  std::vector<uint8_t> history_changed, history_loaded;
  TMusicSeen changed, loaded;
  int flag_changed = -1, saved = -1;
  int hook_first_run[3] = {-1, -1, -1}, hook_loaded[3] = {-1, -1, -1};
  std::string hook_second;
  std::vector<int> results;
  auto hook_args = [this](int* out) {
    out[0] = VarInt("#hook_first");
    out[1] = VarInt("#hook_third");
    out[2] = VarInt("#runs");
  };
  Start(
      [&](int step) {
        if (step == 1) {
          history_changed = History();
          changed = Music();
          flag_changed = MessageFlagGet();
          hook_args(hook_first_run);
          saved = VarInt("#saved");
        } else if (step == 2) {
          history_loaded = History();
          loaded = Music();
          hook_args(hook_loaded);
          const TValue* s = Var("#hook_second");
          hook_second = s && s->type == kTypeString ? StrText(s->str) : "<none>";
        }
      },
      [&](int, int r) {
        results.push_back(r);
        return r == 2 && results.size() < 3 ? 2 : 0;
      });

  ASSERT_EQ(results, (std::vector<int>{2, 5})) << "one load, then thread(0) ends";
  EXPECT_EQ(saved, 0) << "save_slot succeeded";

  // Before the load: the second line is in the history, the window is closed, bgm_b plays once.
  EXPECT_TRUE(HistoryHas(history_changed, "second line"));
  EXPECT_EQ(flag_changed, 0);
  EXPECT_EQ(changed.name, "bgm_b.wav");
  EXPECT_EQ(changed.loop, 0);
  EXPECT_EQ(changed.volume, 300);

  // The run hook: (0, "", 0) on the first run, (saved window flag 1, "", after load 1) after it.
  EXPECT_EQ(hook_first_run[0], 0);
  EXPECT_EQ(hook_first_run[1], 0);
  EXPECT_EQ(hook_first_run[2], 1);
  EXPECT_EQ(hook_loaded[0], 1) << "message flag of the save point";
  EXPECT_EQ(hook_loaded[1], 1) << "after-load flag";
  EXPECT_EQ(hook_loaded[2], 2);
  EXPECT_EQ(hook_second, "");

  // After the load: the history is the saved file's, byte for byte, without the second line.
  std::string file;
  ASSERT_TRUE(FsReadFile(SaveDataHostPath(SaveSlotFileName(1)), &file));
  ASSERT_GE(file.size(), kSaveOffHistory + kSaveHistorySize);
  std::vector<uint8_t> saved_history(file.begin() + kSaveOffHistory, file.begin() + kSaveOffHistory + kSaveHistorySize);
  EXPECT_EQ(history_loaded, saved_history);
  EXPECT_TRUE(HistoryHas(history_loaded, "first line"));
  EXPECT_FALSE(HistoryHas(history_loaded, "second line"));
  EXPECT_EQ(static_cast<uint8_t>(file[kSaveOffMessageFlag]), 1);
  // The file's sound block names the music of the save point.
  TSoundSaveState st;
  std::vector<uint8_t> head(file.begin(), file.begin() + kSoundSaveEnd);
  ASSERT_TRUE(SoundSaveStateRead(head.data(), head.size(), &st));
  EXPECT_EQ(st.music_name, "bgm_a.wav");
  EXPECT_EQ(st.music_volume, 600);
  EXPECT_EQ(st.music_loop, 1);

  // The music of the save point plays again: name, script volume, looping, at user volume x 600.
  EXPECT_EQ(loaded.name, "bgm_a.wav");
  EXPECT_EQ(loaded.volume, 600);
  EXPECT_EQ(loaded.loop, 1);
  EXPECT_EQ(loaded.status, 1);
  EXPECT_EQ(loaded.stream_volume, MusicVolumeEffective() * 600 / 1000);
  EXPECT_EQ(loaded.stream_loop, -1);
}

// The thumbnail of a save is taken from the front page through the graphics hooks and drawn
// back from the slot's file onto a page.
TEST_F(IntegrationTest, SaveThumbnailComesFromTheFrontPageAndDrawsBack) {
  WriteGame(R"(
    .entry main
    func $init@GLOBAL
      ret
    func main
      push 1
      syscallv 0x7E570001 1
      push 60
      push 80
      syscallv thumbnail_capture 2
      syscallv save_enable 0
      syscallv save_point_enable 0
      push "thumb"
      syscallv save_point 1
      push 3
      syscall save_slot 1
      set @saved:int
      push 1
      push 60
      push 80
      syscall page_create 3
      set @target:int
      push 0
      push 0
      load @target:int
      push 3
      syscall save_thumbnail_draw 4
      set @drawn:int
      push 2
      syscallv 0x7E570001 1
      ret
  )");
  int saved = -1, drawn = -1;
  uint32_t pixel = 0, front_pixel = 1;
  Start(
      [&](int step) {
        if (step == 1) {
          TPage* front = FrontBufferGet();
          ASSERT_NE(front, nullptr);
          PageFillRect(front, TRect{0, 0, front->width, front->height}, 0x204080);
          const uint8_t* px = PageRow(front, 100) + 100 * 3;
          front_pixel = uint32_t(px[2]) << 16 | uint32_t(px[1]) << 8 | px[0];
          return;
        }
        saved = VarInt("@saved");
        drawn = VarInt("@drawn");
        if (TPage* p = PageFromHandle(VarInt("@target"))) {
          const uint8_t* px = PageRow(p, 30) + 40 * 3;
          pixel = uint32_t(px[2]) << 16 | uint32_t(px[1]) << 8 | px[0];
        }
      },
      [](int, int) { return 0; });
  EXPECT_EQ(saved, 0);
  EXPECT_EQ(drawn, 0);
  EXPECT_EQ(pixel, front_pixel);
  EXPECT_NE(pixel, 0u);
  std::string file;
  ASSERT_TRUE(FsReadFile(SaveDataHostPath(SaveSlotFileName(3)), &file));
  ASSERT_GE(file.size(), kSaveImageSize);
  EXPECT_EQ(static_cast<uint8_t>(file[kSaveOffThumbW]), 80);
  EXPECT_EQ(static_cast<uint8_t>(file[kSaveOffThumbH]), 60);
}
