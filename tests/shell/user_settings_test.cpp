/*
 * Checks how user settings get their values, from built-in defaults, settings text and the
 * registry store, and how setters and script commands change them. Each test starts with empty
 * settings and a registry root in a temporary directory, puts its inputs in place and only then
 * loads, because the load is what picks them up. Results are read back through the settings
 * structure, the getters, the registry or script globals. The script tests also rely on the base
 * fixture for assembling and running their sources.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/env.h"
#include "platform/regstore.h"
#include "script/command_groups.h"
#include "script_core/vm_fixture.h"
#include "shell/user_settings.h"

namespace {

// Replaces the current settings text with the given one by reading it as a stream. The stream
// works directly on the string's buffer, which is only read and has to last until the fclose. A
// failed assertion leaves just this helper, not the calling test.
void LoadEnvText(const std::string& text) {
  EnvReset();
  FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
  ASSERT_NE(f, nullptr);
  EnvLoadStream(f);
  std::fclose(f);
}

struct UserSettingsTest : VmTest {
  void SetUp() override {
    // The base reset runs first, so the registry root and the empty settings set up here are what
    // the test starts with.
    VmTest::SetUp();
    RegStoreSetRoot(TestMakeTempDir("reg"));
    UserSettingsReset();
    EnvReset();
  }
  void TearDown() override {
    EnvReset();
    UserSettingsReset();
    VmTest::TearDown();
  }
};

}  // namespace

TEST_F(UserSettingsTest, DefaultsComeFromTheSettingsFileThenTheBuiltIns) {
  // Neither settings text nor registry values exist yet, so this load shows the built-in values.
  LoadUserSettings();
  EXPECT_EQ(UserSettings().music_volume, 650);
  EXPECT_EQ(UserSettings().sound_volume, 650);
  EXPECT_EQ(UserSettings().voice_volume, 1000);
  EXPECT_EQ(UserSettings().moji_speed, 1000);
  EXPECT_EQ(UserSettings().voice_musicdown_vol, 500);
  EXPECT_EQ(UserSettings().voice_levels[29], 1000);

  UserSettingsReset();
  LoadEnvText("MUSICVOL 300\nSOUNDVOL\t200\nISPLAYMUSIC 0\n[EOF]\n");
  // A stored 0 has to count as a value: level 7 becomes 0 and does not fall back to 1000.
  UserRegWriteInt("VoiceSetupLvl7", 0);
  LoadUserSettings();
  EXPECT_EQ(UserSettings().music_volume, 300);
  EXPECT_EQ(UserSettings().sound_volume, 200);
  EXPECT_EQ(UserSettings().voice_levels[7], 0);
  // The switch acts only on the effective volume; the stored 300 is kept.
  EXPECT_EQ(MusicVolumeEffective(), 0) << "music switched off";
}

// NANIDO is held to 0 to 4 and GameSpeed to 0 to 3: a stored 9 becomes 4, a stored -1 becomes 0,
// and values within range pass unchanged.
TEST_F(UserSettingsTest, StartupValuesAreClamped) {
  struct Case {
    int stored_nanido, nanido, stored_speed, speed;
  } cases[] = {{9, 4, 7, 3}, {-2, 0, -1, 0}, {2, 2, 1, 1}};
  for (const auto& c : cases) {
    UserRegWriteInt("NANIDO", c.stored_nanido);
    UserRegWriteInt("GameSpeed", c.stored_speed);
    LoadStartupUserSettings();
    EXPECT_EQ(GetNanido(), c.nanido) << c.stored_nanido;
    EXPECT_EQ(GetGameSpeed(), c.speed) << c.stored_speed;
  }
}

TEST_F(UserSettingsTest, SwitchesAndGates) {
  LoadUserSettings();
  // A voice volume of 0 closes both voice gates, whatever the separate switches say.
  UserSettings().voice_volume = 0;
  EXPECT_EQ(MaleVoiceEnabled(), 0);
  EXPECT_EQ(FemaleVoiceEnabled(), 0);
  UserSettings().voice_volume = 10;
  EXPECT_EQ(MaleVoiceEnabled(), 1);
  UserSettings().sound_volume = 0;
  EXPECT_EQ(SoundEnabled(), 0);

  SetJoyUse(3);  // stored and written, no joystick chosen
  EXPECT_EQ(UserSettings().joy_use, 3);
  // The fallback -1 tells a value that was written from one that is absent.
  EXPECT_EQ(UserRegReadInt("JoyUse", -1), 3);

  UserSettings().fast_voice_play = 1;
  RunModeForce(1);
  EXPECT_EQ(GetFastVoicePlay(), 0) << "never in release mode";
  RunModeForce(0);
  EXPECT_EQ(GetFastVoicePlay(), 1);
  RunModeForce(1);

  // The result is the length of the given name plus its terminating zero, 8 + 1 here. It still
  // counts the whole name when the stored copy is cut, hence 601 below.
  EXPECT_EQ(SetStartObject("chapter2"), 9);
  EXPECT_STREQ(GetStartObject(), "chapter2");
  std::string longname(600, 'x');
  EXPECT_EQ(SetStartObject(longname.c_str()), 601);
  EXPECT_LT(std::string(GetStartObject()).size(), 600u) << "kept within its buffer";
  DropSetFile(std::string(400, 'y').c_str());
  // A dropped name keeps at most 259 bytes, so 400 are cut to that.
  EXPECT_EQ(std::string(DropGetFile()).size(), 259u);
  DropClearFile();
  EXPECT_STREQ(DropGetFile(), "");
}

TEST_F(UserSettingsTest, CommandsReadAndWriteTheSettings) {
  LoadEnvText("QUICKLOAD_FAILSAFE 5\n[EOF]\n");
  LoadUserSettings();
  // The base SetUp resets the command table, so the settings commands are registered before the
  // script uses them.
  UserSettingsCommandsRegister();
  // The script copies each getter's result into a global, because the test can read globals after
  // the run. Reading the speed before and after its setter shows the change from 1000 to 1234.
  int r = RunSource(R"(
    func main
      push 800
      syscallv set_music_volume 1
      syscall get_moji_speed 0
      set @moji:int
      push 1234
      syscallv set_moji_speed 1
      syscall get_moji_speed 0
      set @moji2:int
      syscall get_quickload_failsafe 0
      set @ql:int
      push 9
      syscallv set_quickload_failsafe 1
      syscall get_quickload_failsafe 0
      set @ql2:int
      syscall get_font_shadow 0
      set @shadow:int
      ret
  )");
  EXPECT_EQ(r, 5);
  EXPECT_EQ(UserSettings().music_volume, 800);
  EXPECT_EQ(UserRegReadInt("MusicVolume", -1), 800);
  EXPECT_EQ(GlobalInt("@moji"), 1000);
  EXPECT_EQ(GlobalInt("@moji2"), 1234);
  EXPECT_EQ(UserRegReadInt("MojiSpeed", -1), 1234);
  // The 5 comes from the settings text, and the script's own setter then replaces it with 9.
  EXPECT_EQ(GlobalInt("@ql"), 5);
  EXPECT_EQ(GlobalInt("@ql2"), 9);
  EXPECT_EQ(GlobalInt("@shadow"), 1);
}

TEST_F(UserSettingsTest, SettersWithoutTheirArgumentReportItAndStoreNothing) {
  LoadUserSettings();
  UserSettingsCommandsRegister();
  const char* setters[] = {"set_effect_speed", "set_moji_speed", "set_auto_speed", "set_sound_volume",
                           "set_voice_volume", "set_music_volume", "set_quickload_failsafe",
                           "set_quicksave_failsafe"};
  for (const char* name : setters) {
    SCOPED_TRACE(name);
    // Cleared in every round, so the count of 1 belongs to this setter alone.
    VmErrorClear();
    // The trailing 0 is the argument count, and nothing is pushed before the call.
    std::string src = std::string("func main\n  syscallv ") + name + " 0\n  ret\n";
    RunSource(src);
    EXPECT_EQ(VmErrorCount(), 1);
  }
  EXPECT_EQ(UserSettings().music_volume, 650);
  EXPECT_EQ(UserSettings().moji_speed, 1000);
  // Reading the registry as well catches a setter that leaves the structure alone but still writes
  // its key.
  EXPECT_EQ(UserRegReadInt("MusicVolume", -1), -1) << "nothing was written";
  EXPECT_EQ(UserRegReadInt("QuicksaveFailsafe", -1), -1);
}
