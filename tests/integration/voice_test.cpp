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
