// The script sound model through its commands, run by the script machine on the virtual clock
// with the feeder stepped after every pass: volumes and gates as tables, the Part's edge cases,
// waits, reset, the save block's bytes.
#include <gtest/gtest.h>

#include <cstring>

#include "base/archive.h"
#include "demosounds.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/winmsg.h"
#include "script/command_groups.h"
#include "script/vm_clock.h"
#include "script_core/vm_fixture.h"
#include "sound/dsound.h"
#include "sound/sound.h"
#include "sound/stream.h"

namespace ds = demosounds;

namespace {

struct User {
  int music = 1000, voice = 1000, sound = 1000;
  int sound_on = 1, male_on = 1, female_on = 1, fast = 0, report = 0, log = 0;
};
User g_user;

class SoundModelTest : public VmTest {
 protected:
  void SetUp() override {
    VmTest::SetUp();
    PlatformClockFreeze(true);
    DsResetForTests();
    StreamResetForTests();
    ArcReset();
    dir_ = TestMakeTempDir("model");
    ArcSetBaseFolder(dir_.c_str());
    g_user = User{};
    SoundHooksReset();
    TSoundHooks& h = SoundHooks();
    h.music_volume = [] { return g_user.music; };
    h.voice_volume = [] { return g_user.voice; };
    h.sound_volume = [] { return g_user.sound; };
    h.sound_enabled = [] { return g_user.sound_on && g_user.sound ? 1 : 0; };
    h.male_voice_enabled = [] { return g_user.male_on && g_user.voice ? 1 : 0; };
    h.female_voice_enabled = [] { return g_user.female_on && g_user.voice ? 1 : 0; };
    h.fast_voice_play = [] { return g_user.fast; };
    h.report_no_voice = [] { return g_user.report; };
    h.log_no_voice = [] { return g_user.log; };
    SoundModelResetForTests();
    ClockStateReset();
    VmRegisterAllCommands();
    VmHooks().sleep = SoundSleep;
    SoundReset();
    Wav("a.wav", 2000);
    Wav("b.wav", 2000);
    Wav("short.wav", 300);
    Wav("se.wav", 500);
  }
  void TearDown() override {
    StreamResetForTests();
    DsResetForTests();
    SoundHooksReset();
    SoundModelResetForTests();
    ClockStateReset();
    ArcReset();
    PlatformClockFreeze(false);
    VmTest::TearDown();
  }
  // A pass takes 10 ms of virtual time; the feeder runs after it when due.
  static void SoundSleep(uint32_t) {
    if (++Passes() > PassMax()) throw PassLimit();
    PlatformClockAdvance(10);
    StreamFeederStep();
  }
  void Wav(const std::string& name, uint32_t ms) {
    ASSERT_TRUE(TestWriteFile(FsJoin(dir_, name), ds::WavPcm(ds::Tone(440, 8000, 22050, 1, 22050 * ms / 1000), 22050, 1)));
  }
  // Runs one command with literal arguments (numbers, or quoted text) and answers its result.
  std::string Call(const std::string& cmd, const std::vector<std::string>& args = {}) {
    std::string src = "func main\n";
    for (size_t i = args.size(); i-- > 0;) src += "  push " + args[i] + "\n";
    src += "  syscall " + cmd + " " + std::to_string(args.size()) + "\n  RECORD\n  ret\n";
    Log().clear();
    RunSource(src);
    return Log().empty() ? "<none>" : Log().back();
  }
  int Volume(int id) {
    TStream* s = StreamFind(id);
    return s ? s->volume : -1;
  }
  void Time(int ms) {
    for (int t = 0; t < ms; t += 10) {
      PlatformClockAdvance(10);
      StreamFeederStep();
    }
  }
  std::string dir_;
};

TEST_F(SoundModelTest, StreamVolumeIsUserTimesScriptPerMille) {
  struct Case {
    int user, script, want;
  } cases[] = {{1000, 1000, 1000}, {800, 500, 400}, {333, 777, 258}, {0, 1000, 0},
               {1000, 0, 0},       {1000, 5000, 1000}, {1000, -5, 0}, {999, 999, 998}};
  for (const Case& c : cases) {
    g_user.music = g_user.voice = g_user.sound = c.user;
    std::string v = std::to_string(c.script);
    Call("music_stop");
    Call("music_vol", {v});  // nothing plays: kept for the next start
    Call("music_play", {"\"a\""});
    EXPECT_EQ(Volume(SoundModel().music.id), c.want) << "music " << c.user << " " << c.script;
    EXPECT_EQ(SoundModel().music.pending, 1000);
    EXPECT_EQ(SoundModel().music.current, c.script);
    Call("voice_stop");
    Call("voice_vol", {v});
    Call("voice_play", {"\"b\""});
    if (c.user != 0) {
      EXPECT_EQ(Volume(SoundModel().voice.id), c.want) << "voice " << c.user;
    }
    Call("sound2_stop");
    Call("sound2_vol", {v});
    Call("sound2", {"\"se\""});
    if (c.user != 0) {
      EXPECT_EQ(Volume(SoundModel().slot[1].id), c.want) << "slot " << c.user;
    }
    Call("sound_ch_vol", {"3", v});
    Call("sound_ch", {"3", "\"se\""});
    if (c.user != 0) {
      EXPECT_EQ(Volume(SoundModel().sound_ch.id[3]), c.want) << "channel " << c.user;
    }
    EXPECT_EQ(SoundModel().sound_ch.pending, 1000);
  }
}

TEST_F(SoundModelTest, MusicStartsAtUserVolumeZeroWithPlayMusicOff) {
  g_user.music = 0;  // MusicVolumeEffective with PlayMusic off
  Call("music_play", {"\"a\""});
  EXPECT_EQ(Volume(SoundModel().music.id), 0);
  EXPECT_EQ(Call("music_stat"), "1");
  EXPECT_EQ(SoundModel().music.name, "a.wav");
}

TEST_F(SoundModelTest, SameMusicKeepsPlayingAndKeepsThePendingVolume) {
  Call("music_play", {"\"A.WAV\""});
  int id = SoundModel().music.id;
  SoundModel().music.pending = 300;
  Call("music_play", {"\"a\""});
  EXPECT_EQ(SoundModel().music.id, id);
  EXPECT_EQ(SoundModel().music.pending, 300);
  Call("music_play", {"\"b\""});
  EXPECT_NE(SoundModel().music.id, id);
  EXPECT_EQ(Volume(SoundModel().music.id), 300);
  EXPECT_EQ(StreamStatus(id), 0);
  // An empty name stops the music and clears it.
  Call("music_play", {"\"\""});
  EXPECT_EQ(SoundModel().music.id, 0);
  EXPECT_EQ(SoundModel().music.name, "");
}

TEST_F(SoundModelTest, RememberAndRestore) {
  Call("music_loop_part", {"\"a\"", "\"b\""});
  Call("music_remember");
  Call("music_play", {"\"short\"", "0"});
  EXPECT_EQ(SoundModel().music.name, "short.wav");
  Call("music_restore");
  EXPECT_EQ(SoundModel().music.name, "a.wav");
  EXPECT_EQ(SoundModel().music.loop_name, "b.wav");
  int id = SoundModel().music.id;
  Call("music_restore");  // the same names and flag: nothing
  EXPECT_EQ(SoundModel().music.id, id);
  SoundReset();  // forgets the remembered names too
  Call("music_play", {"\"a\""});
  Call("music_restore");
  EXPECT_EQ(SoundModel().music.id, 0);
  EXPECT_EQ(SoundModel().music.name, "");
}

TEST_F(SoundModelTest, VoiceGates) {
  struct Case {
    int force, male, mute, male_on, female_on, voice_volume;
    bool plays;
  } cases[] = {
      {1, 0, 0, 0, 0, 1000, true},   // force: whatever the switches say
      {0, 1, 0, 1, 0, 1000, true},   {0, 1, 0, 0, 1, 1000, false}, {0, 0, 0, 0, 1, 1000, true},
      {0, 0, 0, 1, 0, 1000, false},  {0, 0, 1, 1, 1, 1000, false},  // mute
      {0, 0, 0, 1, 1, 0, false},     // VoiceVolume 0
  };
  for (const Case& c : cases) {
    g_user.male_on = c.male_on;
    g_user.female_on = c.female_on;
    g_user.voice = c.voice_volume;
    voice("b", 0, c.force, c.male, c.mute);
    EXPECT_EQ(SoundModel().voice.id != 0, c.plays) << c.force << c.male << c.mute << c.male_on << c.female_on;
    EXPECT_EQ(SoundModel().voice.pending, 1000);
  }
  // "##nw##" in any case leaves the current voice playing.
  g_user = User{};
  voice("b", 0, 1, 0, 0);
  int id = SoundModel().voice.id;
  Call("voice_play", {"\"##NW##\""});
  EXPECT_EQ(SoundModel().voice.id, id);
  EXPECT_EQ(StreamStatus(id), 1);
  // Pending pan goes to the next voice and is consumed.
  Call("voice_stop");
  Call("voice_pan", {"-2500"});
  Call("voice_play", {"\"b\""});
  EXPECT_EQ(StreamFind(SoundModel().voice.id)->pan, -2500);
  EXPECT_EQ(SoundModel().voice.pan, 0);
  // The last name is the script's, unresolved.
  EXPECT_EQ(Call("voice_get_fn"), "b");
  // voice_text goes through the console's 'v' code (here the default: the voice starts).
  Call("voice_stop");
  Call("voice_text", {"\"a\"", "1"});
  EXPECT_NE(SoundModel().voice.id, 0);
  EXPECT_EQ(StreamFind(SoundModel().voice.id)->loop, -1);
  EXPECT_EQ(Call("voice_get_fn"), "a");
}

TEST_F(SoundModelTest, SlotOneAndTheOtherSlotsKeepVolumesDifferently) {
  Call("sound_vol", {"300"});  // slot 1: pending, whether or not it plays
  Call("sound", {"\"se\""});
  EXPECT_EQ(Volume(SoundModel().slot[0].id), 300);
  Call("sound_vol", {"200"});
  EXPECT_EQ(Volume(SoundModel().slot[0].id), 200);
  EXPECT_EQ(SoundModel().slot[0].pending, 200);
  Call("sound", {"\"se\""});
  EXPECT_EQ(Volume(SoundModel().slot[0].id), 200);
  // Slot 2 with a sound playing: only that sound changes.
  Call("sound2", {"\"se\"", "1"});
  Call("sound2_vol", {"300"});
  EXPECT_EQ(Volume(SoundModel().slot[1].id), 300);
  EXPECT_EQ(SoundModel().slot[1].pending, 1000);
  EXPECT_EQ(SoundModel().slot[1].current, 300);
  // Fades store the volume as pending (slot 1) or current (slots 2 to 4); fade-outs of slots
  // 2 to 4 zero the current volume.
  Call("sound_fade", {"700", "100"});
  EXPECT_EQ(SoundModel().slot[0].pending, 700);
  Call("sound2_fade", {"600", "100"});
  EXPECT_EQ(SoundModel().slot[1].current, 600);
  Call("sound_fadeout", {"100"});
  EXPECT_EQ(SoundModel().slot[0].current, 200);
  Call("sound2_fadeout", {"100"});
  EXPECT_EQ(SoundModel().slot[1].current, 0);
  EXPECT_EQ(SoundModel().slot[1].id, 0);
}

TEST_F(SoundModelTest, GetFnIsEmptyOncePlayedThroughEvenWhileLooping) {
  Call("sound3", {"\"se\"", "1"});
  EXPECT_EQ(Call("sound3_get_fn"), "se.wav");
  EXPECT_EQ(Call("sound3_get_loop"), "1");
  Time(1000);
  EXPECT_EQ(Call("sound3_stat"), "-1");
  EXPECT_EQ(Call("sound3_get_fn"), "");
  EXPECT_EQ(Call("sound3_get_loop"), "1");
  Call("sound3_stop");
  EXPECT_EQ(Call("sound3_get_loop"), "0");
}

TEST_F(SoundModelTest, ChannelRangeAndMissingFileReports) {
  RunModeForce(0);
  g_user.report = 1;
  PlatformBoxClearRecords();
  PlatformBoxQueueAnswer(IDRETRY);
  EXPECT_EQ(Call("voice_ch", {"20", "\"a\""}), "0");
  PlatformBoxQueueAnswer(IDRETRY);
  EXPECT_EQ(Call("sound_ch_get_fn", {"-1"}), "");
  PlatformBoxQueueAnswer(IDRETRY);
  Call("sound4", {"\"nothere\""});
  PlatformBoxQueueAnswer(IDRETRY);
  Call("music_replace", {"\"gone\""});
  const auto& r = PlatformBoxRecords();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_NE(r[0].text.find("voice_ch : chは0～20です"), std::string::npos) << r[0].text;
  EXPECT_NE(r[1].text.find("sound_ch_get_fn : chは0～20です"), std::string::npos) << r[1].text;
  EXPECT_NE(r[2].text.find("sound4 : ファイル[nothere]が存在しません"), std::string::npos) << r[2].text;
  EXPECT_NE(r[3].text.find("music_replace : ファイル[gone]が存在しません"), std::string::npos) << r[3].text;
  // Without ReprotNoVoice nothing is shown.
  g_user.report = 0;
  PlatformBoxClearRecords();
  Call("sound4", {"\"nothere\""});
  EXPECT_TRUE(PlatformBoxRecords().empty());
  EXPECT_EQ(Call("sound_file_exists", {"\"se\""}), "1");
  EXPECT_EQ(Call("sound_file_exists", {"\"folder\\\\se.ogg\""}), "1");
  EXPECT_EQ(Call("sound_file_exists", {"\"nothere\""}), "0");
}

TEST_F(SoundModelTest, WaitsHoldWhileTheSoundPlays) {
  std::string src = Expand(R"(
func main
  push "short"
  push 0
  syscallv sound_ch 2
  push 0
  syscallv sound_ch_wait 1
  PASSNO
  RECORD
  push 1
  push "se"
  syscallv sound 2
  syscallv sound_wait 0
  PASSNO
  RECORD
  push 20
  syscallv voice_ch_wait 1
  PASSNO
  RECORD
  ret
)");
  RunSource(src);
  ASSERT_EQ(Log().size(), 3u);
  int a = std::stoi(Log()[0]), b = std::stoi(Log()[1]), c = std::stoi(Log()[2]);
  // 300 ms of sound, heard once its last byte has played: the first feeder pass after.
  EXPECT_GE(a, 30);
  EXPECT_LE(a, 52);
  // A looping sound ends the wait once its data has been played through (the feeder passes
  // come every 100 ms, the start lands between two of them).
  EXPECT_GE(b - a, 50);
  EXPECT_LE(b - a, 72);
  EXPECT_EQ(c, b);  // a bad channel finishes at once
  EXPECT_NE(SoundModel().slot[0].id, 0);
}

TEST_F(SoundModelTest, WaitInSkipModeStopsTheSound) {
  Call("music_play", {"\"a\""});
  int id = SoundModel().music.id;
  ClockFlags().skip = 1;
  EXPECT_EQ(Call("music_wait"), "0");
  EXPECT_EQ(SoundModel().music.id, 0);
  EXPECT_EQ(StreamStatus(id), 0);
  ClockFlags().skip = 0;
}

TEST_F(SoundModelTest, MusicFadeOutWait) {
  Call("music_play", {"\"a\""});
  Log().clear();
  Passes() = 0;
  RunSource(Expand("func main\n  push 1000\n  syscallv music_fadeout_wait 1\n  PASSNO\n  RECORD\n  ret\n"));
  ASSERT_EQ(Log().size(), 1u);
  EXPECT_NEAR(std::stoi(Log()[0]), 100, 2);  // about one second of 10 ms passes
  EXPECT_EQ(SoundModel().music.name, "");
  EXPECT_EQ(SoundModel().music.current, 0);
  // In skip mode: stopped at once, names and volumes stay.
  Call("music_play", {"\"a\""});
  ClockFlags().skip = 1;
  Passes() = 0;
  Log().clear();
  RunSource(Expand("func main\n  push 1000\n  syscallv music_fadeout_wait 1\n  PASSNO\n  RECORD\n  ret\n"));
  ClockFlags().skip = 0;
  EXPECT_EQ(Log()[0], "0");
  EXPECT_EQ(SoundModel().music.id, 0);
  EXPECT_EQ(SoundModel().music.name, "a.wav");
}

TEST_F(SoundModelTest, ResetClearsIdsNamesAndPendingButKeepsCurrentVolumes) {
  Call("music_vol", {"400"});
  Call("music_play", {"\"a\"", "0"});
  Call("sound3_vol", {"250"});
  Call("voice_ch_pan", {"4", "900"});
  Call("sound_ch", {"1", "\"se\""});
  SoundReset();
  const TSoundModel& m = SoundModel();
  EXPECT_EQ(m.music.id, 0);
  EXPECT_EQ(m.music.name, "");
  EXPECT_EQ(m.music.current, 400);
  EXPECT_EQ(m.music.loop, 0);
  EXPECT_EQ(m.slot[2].pending, 1000);
  EXPECT_EQ(m.voice_ch.pan[4], 0);
  EXPECT_EQ(m.sound_ch.name[1], "");
  EXPECT_EQ(StreamCount(), 0);
  // Keep-once: the next reset does nothing but clear the flag.
  Call("music_play", {"\"a\""});
  SoundKeepOnce();
  SoundReset();
  EXPECT_NE(m.music.id, 0);
  SoundReset();
  EXPECT_EQ(m.music.id, 0);
}

TEST_F(SoundModelTest, EffectsOffStopTheSlotsButNotTheChannels) {
  Call("sound", {"\"se\"", "1"});
  Call("sound_ch", {"0", "\"se\"", "1"});
  g_user.sound_on = 0;
  SoundApplyEnables();
  EXPECT_EQ(SoundModel().slot[0].id, 0);
  EXPECT_EQ(Call("sound_ch_stat", {"0"}), "1");
  // A silent music (no device at its start) starts again with its stored names.
  SoundModel().music.name = "a.wav";
  SoundModel().music.id = 0;
  SoundApplyEnables();
  EXPECT_NE(SoundModel().music.id, 0);
}

TEST_F(SoundModelTest, RescalesUseTheCurrentVolumes) {
  Call("music_vol", {"500"});
  Call("music_play", {"\"a\""});
  Call("sound4_vol", {"200"});
  Call("sound4", {"\"se\"", "1"});
  SoundRescaleMusic(600);
  SoundRescaleSlots(500);
  EXPECT_EQ(Volume(SoundModel().music.id), 300);
  EXPECT_EQ(Volume(SoundModel().slot[3].id), 100);
}

TEST_F(SoundModelTest, SavePointKeepsMusicAndLoopingSlots) {
  Call("music_vol", {"700"});
  Call("music_loop_part", {"\"a\"", "\"b\""});
  Call("sound2_vol", {"450"});
  Call("sound2", {"\"se\"", "1"});  // looping, given without extension
  Call("sound3", {"\"se\""});       // not looping: not saved
  std::vector<uint8_t> header(2000, 0);
  SoundSave(header.data(), header.size());
  TSoundSaveState st;
  ASSERT_TRUE(SoundSaveStateRead(header.data(), header.size(), &st));
  EXPECT_EQ(st.music_name, "a.wav");
  EXPECT_EQ(st.music_loop_name, "b.wav");
  EXPECT_EQ(st.music_volume, 700);
  EXPECT_EQ(st.music_loop, 1);
  EXPECT_EQ(st.slot_name[1], "se.wav");
  EXPECT_EQ(st.slot_volume[1], 450);
  EXPECT_EQ(st.slot_name[2], "");
  SoundReset();
  SoundRestore(header.data(), header.size());
  EXPECT_EQ(SoundModel().music.name, "a.wav");
  EXPECT_EQ(Volume(SoundModel().music.id), 700);
  EXPECT_EQ(Volume(SoundModel().slot[1].id), 450);
  EXPECT_EQ(StreamFind(SoundModel().slot[1].id)->loop, -1);
  EXPECT_EQ(SoundModel().slot[2].id, 0);
}

// The block's bytes, field by field, against a hand-made image.
TEST(SoundSaveBlock, GoldenBytes) {
  TSoundSaveState st;
  st.music_name = "bgm01.ogg";
  st.music_loop_name = "bgm01_loop.ogg";
  st.slot_name[0] = "se_rain.wav";
  st.slot_loop_name[3] = "x.wav";
  st.music_volume = 700;
  st.music_loop = 1;
  st.voice_volume = -2;
  st.slot_volume[0] = 1000;
  st.slot_volume[3] = 0x01020304;
  std::vector<uint8_t> h(kSoundSaveEnd, 0xEE);
  ASSERT_TRUE(SoundSaveStateWrite(st, h.data(), h.size()));
  std::vector<uint8_t> want(kSoundSaveEnd, 0xEE);
  auto name = [&](size_t at, size_t field, const char* text) {
    std::memset(&want[at], 0, field);
    std::memcpy(&want[at], text, std::strlen(text));
  };
  auto word = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) want[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  name(172, 256, "bgm01.ogg");
  name(428, 256, "bgm01_loop.ogg");
  name(684, 128, "se_rain.wav");
  for (size_t at : {812, 940, 1068, 1196, 1324, 1452}) name(at, 128, "");
  name(1580, 128, "x.wav");
  word(1708, 700);
  word(1716, 1);
  word(1740, 0xFFFFFFFE);
  word(1844, 1000);
  word(1848, 0);
  word(1852, 0);
  word(1856, 0x01020304);
  EXPECT_EQ(h, want);  // the words at 1712, 1720 ... 1736 and 1744 ... 1840 kept their bytes
  TSoundSaveState back;
  ASSERT_TRUE(SoundSaveStateRead(h.data(), h.size(), &back));
  EXPECT_EQ(back.music_loop_name, "bgm01_loop.ogg");
  EXPECT_EQ(back.slot_loop_name[3], "x.wav");
  EXPECT_EQ(back.voice_volume, -2);
  EXPECT_FALSE(SoundSaveStateWrite(st, h.data(), kSoundSaveEnd - 1));
  // Names too long for a field are cut on a character boundary: a two-byte character that
  // would straddle the last byte is left out.
  st.slot_name[0] = std::string(126, 'a') + "\x82\xA0" + "zz";
  ASSERT_TRUE(SoundSaveStateWrite(st, h.data(), h.size()));
  ASSERT_TRUE(SoundSaveStateRead(h.data(), h.size(), &back));
  EXPECT_EQ(back.slot_name[0], std::string(126, 'a'));
  st.music_name = std::string(400, 'm');
  ASSERT_TRUE(SoundSaveStateWrite(st, h.data(), h.size()));
  ASSERT_TRUE(SoundSaveStateRead(h.data(), h.size(), &back));
  EXPECT_EQ(back.music_name, std::string(255, 'm'));
}

}  // namespace
