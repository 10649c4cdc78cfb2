// Voice markers through the real wiring: a 'v' code of message text and the voice_text command
// both start the voice through the console and the sound model, with the console's flags
// (from text: forced; from voice_text: the gender switch decides; the mute default silences
// both), and both are recorded in the message history.
#include <gtest/gtest.h>

#include <string>

#include "integration/integration_fixture.h"
#include "shell/user_settings.h"
#include "sound/sound.h"
#include "sound/stream.h"
#include "text/history.h"

namespace {

const std::string kGame = std::string() + R"(
  .entry main
  func $init@GLOBAL
    ret
  func main
)" + std::string(kScriptConsole) + R"(
    msgcode "v0vo_a"
    syscall voice_stat 0
    set @marker:int
    push 1
    syscallv 0x7E570001 1
    push "vo_b"
    syscallv voice_text 1
    syscall voice_stat 0
    set @text:int
    push 2
    syscallv 0x7E570001 1
    ret
)";

}  // namespace

TEST_F(IntegrationTest, VoiceMarkersPlayThroughTheSoundModel) {
  struct Case {
    const char* what;
    const char* env;
    int marker_plays, text_plays;
  } cases[] = {
      {"every voice on", "", 1, 1},
      {"female voices off: the marker of message text still plays", "ISTALKFEMALE 0\n", 1, 0},
      {"voices muted by default", "VOICESKIPDEF 1\n", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    WriteWav("vo_a.wav", 2000);
    WriteWav("vo_b.wav", 2000);
    WriteGame(kGame, c.env);
    int marker_stat = -1, text_stat = -1, marker_stream = -1, stream_volume = -1;
    std::string history;
    Start(
        [&](int step) {
          if (step == 1) {
            marker_stat = VarInt("@marker");
            marker_stream = StreamStatus(SoundModel().voice.id);
            if (TStream* s = StreamFind(SoundModel().voice.id)) stream_volume = s->volume;
          } else {
            text_stat = VarInt("@text");
            history.assign(reinterpret_cast<const char*>(HistoryBufferArea()), kHistoryBytes);
          }
        },
        [](int, int) { return 0; });
    EXPECT_EQ(marker_stat, c.marker_plays);
    EXPECT_EQ(marker_stream, c.marker_plays);
    if (c.marker_plays) {
      EXPECT_EQ(stream_volume, GetVoiceVolume());
    }
    EXPECT_EQ(text_stat, c.text_plays);
    EXPECT_NE(history.find(std::string("\\v0vo_a\0", 8)), std::string::npos);
    EXPECT_NE(history.find(std::string("\\v0vo_b\0", 8)), std::string::npos);
  }
}

// A history page replayed with its voice marker plays the voice again through the console and
// the sound model; the instant replay shows the page without it.
TEST_F(IntegrationTest, HistoryReplayPlaysThePagesVoice) {
  for (const char* replay : {"history_replay", "history_replay_instant"}) {
    SCOPED_TRACE(replay);
    TearDown();
    SetUp();
    WriteWav("vo_a.wav", 2000);
    WriteGame(std::string() + R"(
      .entry main
      func $init@GLOBAL
        ret
      func main
)" + kScriptConsole + R"(
        syscallv message_clear 0
        msgcode "v0vo_a"
        msgtext "spoken line"
        msg
        syscallv message_clear 0
        msgtext "next page"
        msg
        syscallv voice_stop 0
        push 1
        syscall 0x7E570001 1
        syscallv )" + replay + R"( 1
        push 2
        syscallv 0x7E570001 1
        ret
    )");
    int stopped = -1, replayed = -1;
    Start(
        [&](int step) {
          if (step == 1) {
            stopped = StreamStatus(SoundModel().voice.id);
            // The page to replay begins at the clear recorded before the marker.
            std::string h(reinterpret_cast<const char*>(HistoryBufferArea()), kHistoryBytes);
            size_t marker = h.find(std::string("\\v0vo_a\0", 8));
            ASSERT_NE(marker, std::string::npos);
            ASSERT_GE(marker, 5u);
            ASSERT_EQ(h.substr(marker - 5, 3), std::string("\\w\0", 3));
            SetProbeAnswer(static_cast<int32_t>(marker - 5));
          } else {
            replayed = StreamStatus(SoundModel().voice.id);
          }
        },
        [](int, int) { return 0; });
    EXPECT_EQ(stopped, 0);
    bool instant = std::string(replay) == "history_replay_instant";
    EXPECT_EQ(replayed, instant ? 0 : 1);
  }
}
