/*
 * Drives the settings dialogs with scripted player actions and checks what each run leaves behind.
 * A test loads settings text, puts starting values in UserSettings or SettingDlgState, then gives
 * DialogCapture::Run a list of Set, Press and RightClick actions. It then compares up to three
 * places: the controls as they stood at the end, the live settings, and the values in the user
 * store. OK, which is Press(1), must carry the control values into both of the latter, while
 * Cancel must leave them as they were. The script commands share SettingDlgState with the dialogs,
 * so some tests fill it from script source first.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "base/probes.h"
#include "dialogs/dialog_fixture.h"
#include "platform/cp932.h"
#include "script/vm_clock.h"
#include "script/save.h"
#include "shell/screen_modes.h"
#include "shell/system_commands.h"
#include "sound/sound.h"

namespace {

// The list is a function-local static because RecordMusic is a plain function with no state of its
// own and must reach the same list as the tests. It outlives a single test, so SetUp has to empty
// it.
std::vector<int>& MusicCalls() {
  static std::vector<int> calls;
  return calls;
}
void RecordMusic(int v) { MusicCalls().push_back(v); }

struct SettingsDialogTest : DialogTest {
  void SetUp() override {
    // Runs before the recorder is installed, so nothing the base set-up does to the hooks can
    // replace it.
    DialogTest::SetUp();
    MusicCalls().clear();
    SettingDlgHooks().rescale_music = RecordMusic;
  }
};

// Returns a reference to the latest captured model, so a value to be compared across two runs is
// copied out before the second one, as the preview version is further down.
const DlgModel& Shown() { return DialogCapture::Last(); }

}  // namespace

// Works on a hand-built model without running a dialog, so a failure here points at the model
// functions themselves.
TEST_F(SettingsDialogTest, ModelPrimitivesClampAndExclude) {
  DlgModel d;
  DlgControl t;
  t.id = 1, t.kind = DlgKind::Trackbar, t.min = 0, t.max = 1000;
  d.controls.push_back(t);
  DlgControl r1, r2;
  r1.id = 10, r1.kind = DlgKind::Radio, r1.group = 3;
  r2.id = 11, r2.kind = DlgKind::Radio, r2.group = 3;
  d.controls.push_back(r1);
  d.controls.push_back(r2);
  DlgControl combo;
  combo.id = 20, combo.kind = DlgKind::Combo, combo.items = {"a", "b"};
  d.controls.push_back(combo);
  struct Case {
    // The trackbar holds 0 to 1000, so -5 becomes 0 and 1001 becomes 1000. The combo has two
    // items, so index 9 falls back to the last one, 1, while -7 stops at -1 and not at 0. The last
    // trackbar case leaves 400 behind, which the disabled-control check below relies on.
    int id, set, want;
  } cases[] = {{1, -5, 0}, {1, 1001, 1000}, {1, 400, 400}, {20, 9, 1}, {20, -7, -1}};
  for (const auto& c : cases) {
    DlgSetValue(d, c.id, c.set);
    EXPECT_EQ(DlgValue(d, c.id), c.want) << c.id << " " << c.set;
  }
  // Both buttons are in group 3, so setting the second must clear the first without a separate
  // call.
  DlgSetValue(d, 10, 1);
  DlgSetValue(d, 11, 1);
  EXPECT_EQ(DlgValue(d, 10), 0);
  EXPECT_EQ(DlgValue(d, 11), 1);
  // A disabled control takes no action from the player; a removed one reads as its default.
  DlgEnable(d, 1, false);
  // DlgUserSet is the player's path, unlike DlgSetValue above. The 5 is ignored because the
  // control is disabled, and 400 stays.
  DlgUserSet(d, 1, 5);
  EXPECT_EQ(DlgValue(d, 1), 400);
  DlgRemove(d, 1);
  // The third argument is the default to hand back. With -3 the answer cannot be mistaken for the
  // 400 the control held before it was removed.
  EXPECT_EQ(DlgValue(d, 1, -3), -3);
  // The text is four bytes long, two letters and one two-byte character. Cutting after three bytes
  // would leave the lead byte 0x82 alone, so the whole character goes.
  EXPECT_EQ(DlgBoundText("ab\x82\xa0", 3), "ab") << "a two-byte character is never split";
}

TEST_F(SettingsDialogTest, VolumeDialogInitOkAndClamps) {
  Settings("MUSICVOL 300\n");
  UserSettings().voice_volume = 900;
  UserSettings().talk_male = 0;
  // 4000 on the music trackbar ends as 1000 and -9 on the sound trackbar as 0. The check boxes are
  // stored inverted: ticking 1006 leaves play_music at 0, just as talk_male 0 shows 1004 ticked.
  EXPECT_EQ(DialogCapture::Run(VolumeConfigDialog, {Set(1001, 4000), Set(1003, -9), Set(1006, 1), Press(1)}), 1);
  const DlgModel& d = Shown();
  EXPECT_EQ(DlgValue(d, 1002), 900);
  EXPECT_EQ(DlgValue(d, 1004), 1) << "male voice off shows ticked";
  EXPECT_EQ(UserSettings().music_volume, 1000) << "trackbar clamps to 0 … 1000";
  EXPECT_EQ(UserSettings().sound_volume, 0);
  EXPECT_EQ(UserSettings().play_music, 0);
  // The fallback of -1 lies outside the stored ranges, so a value that was never written fails the
  // check instead of passing by chance.
  EXPECT_EQ(UserRegReadInt("MusicVolume", -1), 1000);
  EXPECT_EQ(UserRegReadInt("PlayMusic", -1), 0);
  EXPECT_EQ(UserRegReadInt("TalkMale", -1), 0);
  // The whole list is compared: the preview gets the clamped 1000, not 4000, and pressing OK adds
  // no second call.
  EXPECT_EQ(MusicCalls(), std::vector<int>{1000}) << "moving the music trackbar previews it";
}

TEST_F(SettingsDialogTest, VolumeDialogCancelUndoesPreviewAndReset) {
  Settings("MUSICVOL 300\nISPLAYMUSIC 1\n");
  UserSettings().music_volume = 700;
  UserSettings().play_music = 0;
  UserRegWriteInt("MusicVolume", 700);
  // The trackbar goes from 700 to 200, reset moves it to the file's 300 and turns music on, and
  // the right click then closes the dialog with result 2, as Cancel does.
  EXPECT_EQ(DialogCapture::Run(VolumeConfigDialog, {Set(1001, 200), Press(1000), RightClick()}), 2);
  // The captured model keeps the controls as they stood at closing, so 300 is still seen here
  // although the live setting is back at 700.
  EXPECT_EQ(DlgValue(Shown(), 1001), 300) << "reset puts the settings-file default";
  EXPECT_EQ(UserSettings().play_music, 0) << "the switch reset set goes back on Cancel";
  EXPECT_EQ(UserSettings().music_volume, 700);
  EXPECT_EQ(UserRegReadInt("MusicVolume", -1), 700) << "Cancel writes nothing";
  // Calling back() on an empty vector is undefined, so the test stops here if no preview was made.
  // Only the last call is compared, which leaves the number of previews open.
  ASSERT_FALSE(MusicCalls().empty());
  EXPECT_EQ(MusicCalls().back(), 700) << "the previewed music volume is undone";
}

TEST_F(SettingsDialogTest, GenderLabels) {
  Settings("ALTGENDER boys\n");
  DialogCapture::Run(VolumeConfigDialog);
  EXPECT_EQ(DlgFind(Shown(), 1004)->label, "boys");
  EXPECT_EQ(DlgFind(Shown(), 1005)->label, Cp932Lit("音声をＯＦＦ"));
  // With GENDERFREE the voice box is taken out of the dialog. talk_male starts at 0, which would
  // show as ticked, but the removed box reads as 0 and OK therefore stores 1.
  Settings("GENDERFREE 1\n");
  UserSettings().talk_male = 0;
  DialogCapture::Run(VolumeConfigDialog, {Press(1)});
  // A removed control can still be found by its id and only has present cleared, which is why the
  // pointer can be used here.
  EXPECT_FALSE(DlgFind(Shown(), 1004)->present);
  EXPECT_EQ(UserSettings().talk_male, 1) << "a removed check box counts as not ticked";
}

TEST_F(SettingsDialogTest, SpeedDialogResetAndFastMode) {
  Settings("EFFECTSPEED 700\nCTRLKEYDEF 1\n");
  // Fast mode starts off, so the 1 read after OK must come from the reset button.
  FastModeSet(0);
  UserSettings().effect_speed = 100;
  // Order matters: reset comes after the move to 9000 and overwrites it with the 700 from
  // EFFECTSPEED, and OK then stores that.
  EXPECT_EQ(DialogCapture::Run(SpeedConfigDialog, {Set(1002, 9000), Press(1000), Press(1)}), 1);
  EXPECT_EQ(UserSettings().effect_speed, 700);
  // This settings text has no MOJISPEED line, so the expected default is asked from EnvMojiSpeed
  // instead of being written as a number.
  EXPECT_EQ(UserSettings().moji_speed, EnvMojiSpeed());
  EXPECT_EQ(FastModeGet(), 1) << "reset ticks the fast-mode box when CTRLKEYDEF is 1";
  EXPECT_EQ(UserRegReadInt("EffectSpeed", -1), 700);

  Settings("CTRLKEYDEF 0\n");
  DialogCapture::Run(SpeedConfigDialog, {Set(1001, 9000), Press(1)});
  EXPECT_FALSE(DlgFind(Shown(), 1004)->present);
  EXPECT_EQ(UserSettings().effect_speed, 5000) << "speed trackbars run 0 … 5000";
}

TEST_F(SettingsDialogTest, RelativeSpeedPageAndZeroDefault) {
  // The tabbed dialog shows a speed relative to its default, with 1000 standing for the default
  // itself. A default of 0 gives no ratio, so the moji speed is shown as the plain value 321.
  Settings("EFFECTSPEED 500\nMOJISPEED 0\n");
  UserSettings().effect_speed = 750;
  UserSettings().moji_speed = 321;
  // Moves the store to another directory before the tabbed dialog opens, so values saved earlier
  // in the old one play no part.
  RegStoreSetRoot(TestMakeTempDir("reg"));
  // The third argument of Set is the page index. Position 1000 against a default of 500 gives 1000
  // * 500 / 1000 = 500, so the 750 set above is replaced.
  EXPECT_EQ(DialogCapture::Run(ConfigAllDialog, {Set(1001, 1000, 0), Press(1)}), 1);
  EXPECT_EQ(DlgValue(Shown().pages[0], 1002), 321) << "a default of 0 never divides";
  EXPECT_EQ(UserSettings().effect_speed, 500);
  EXPECT_EQ(UserSettings().moji_speed, 321);
  UserSettings().effect_speed = 750;
  DialogCapture::Run(ConfigAllDialog);
  // The way back: 750 * 1000 / 500 = 1500.
  EXPECT_EQ(DlgValue(Shown().pages[0], 1001), 1500);
}

TEST_F(SettingsDialogTest, ConfigAllRemembersTabAndResetsOnlyItsPage) {
  Settings("QUICKLOAD_FAILSAFE 1\nQUICKSAVE_FAILSAFE 1\n");
  UserSettings().voice_musicdown = 1;
  // Set without a page acts on the outer dialog, where 1048 is the tab. The run opens page 3,
  // ticks bold there, resets that page and cancels.
  EXPECT_EQ(DialogCapture::Run(ConfigAllDialog, {Set(1048, 3), Set(1008, 1, 3), Press(1000), RightClick()}), 2);
  // The last page is the exception to Cancel writing nothing: it is stored however the dialog
  // closes.
  EXPECT_EQ(UserRegReadInt("CONFIG_LASTPAGE", -1), 3) << "Cancel on the font tab opens it next time";
  EXPECT_EQ(DlgValue(Shown().pages[3], 1008), 0) << "reset clears bold";
  EXPECT_EQ(UserRegReadInt("FontBold", -1), -1) << "Cancel writes no page value";
  EXPECT_EQ(UserSettings().voice_musicdown, 1);
  // No tab is chosen this time. The dialog opens on page 3 from the stored index, so the reset
  // button acts on the font page again.
  DialogCapture::Run(ConfigAllDialog, {Press(1000), Press(1)});
  EXPECT_EQ(DlgValue(Shown(), 1048), 3);
  EXPECT_EQ(UserSettings().voice_musicdown, 1) << "reset went to the font page only";
  EXPECT_EQ(UserRegReadInt("FontAnti", -1), 1);
  // OK stores the other pages too: this value and the next belong to pages that were not opened in
  // this run.
  EXPECT_EQ(UserRegReadInt("VoiceMusicdown", -1), 1);
  EXPECT_EQ(UserRegReadInt("QuickloadFailsafe", -1), 1);
}

TEST_F(SettingsDialogTest, SoundPageResetAndFailsafeBoxesRemoved) {
  Settings("ISVOICEPANNING 1\n");
  UserSettings().voice_continue = 0;
  UserSettings().voice_musicdown_vol = 100;
  // Reset comes before the volume change, since it would otherwise overwrite it. The 2000 is then
  // held to 1000, both in the setting and in the store.
  DialogCapture::Run(ConfigAllDialog, {Set(1048, 1), Press(1000), Set(1062, 2000, 1), Press(1)});
  EXPECT_EQ(UserSettings().voice_continue, 1);
  EXPECT_EQ(UserSettings().voice_panning, 1);
  EXPECT_EQ(UserSettings().voice_musicdown_vol, 1000);
  EXPECT_EQ(UserRegReadInt("VoiceMusicdownVol", -1), 1000);
  // The settings text has no failsafe line here, so the two boxes follow the default value of the
  // setting.
  EXPECT_FALSE(DlgFind(Shown().pages[0], 1006)->present) << "QUICKLOAD_FAILSAFE 2 removes both";
  EXPECT_FALSE(DlgFind(Shown().pages[0], 1008)->present);
}

TEST_F(SettingsDialogTest, VoiceSetupDialog) {
  Settings();
  // Arguments are pushed last first, so "Ayu", pushed second, is argument 0 and becomes the first
  // name.
  RunSource(R"(
    func main
      push "Bo"
      push "Ayu"
      syscallv voice_setup_names 2
      push "Label"
      syscallv voice_setup_labels 1
      ret
  )");
  SettingDialogCommandsRegister();
  EXPECT_EQ(SettingDlgState().voice_names[0], "Ayu");
  EXPECT_EQ(SettingDlgState().labels[0], "Label");
  // Only two names were given. Index 1 therefore has a check box that must show its level of 0,
  // while index 5 has none and must be raised to 1000 by OK.
  UserSettings().voice_levels[1] = 0;
  UserSettings().voice_levels[5] = 0;
  // The boxes run from 1004 upwards by owner index, and a tick means level 0. This silences owner
  // 0. 1005 is the second owner, and 1006, which would be a third, is removed.
  EXPECT_EQ(DialogCapture::Run(VoiceSetupDialog, {Set(1004, 1), Press(1)}), 1);
  const DlgModel& d = Shown();
  EXPECT_TRUE(DlgFind(d, 1005)->present);
  EXPECT_EQ(DlgValue(d, 1005), 1) << "level 0 shows ticked";
  EXPECT_FALSE(DlgFind(d, 1006)->present);
  // One label was given, so the first label shows and the second is hidden. Labels are hidden
  // through visible, while unused check boxes are removed through present.
  EXPECT_TRUE(DlgFind(d, 1049)->visible);
  EXPECT_FALSE(DlgFind(d, 1050)->visible);
  EXPECT_EQ(UserSettings().voice_levels[0], 0);
  EXPECT_EQ(UserSettings().voice_levels[5], 1000) << "owners without a check box get 1000";
  // Index 29 is the last owner, so OK writes a level even for owners without a name.
  EXPECT_EQ(UserRegReadInt("VoiceSetupLvl29", -1), 1000);
  EXPECT_EQ(UserRegReadInt("VoiceSetupLvl0", -1), 0);
  EXPECT_EQ(DialogCapture::Run(VoiceSetupDialog, {Set(1004, 0), RightClick()}), 2);
  EXPECT_EQ(UserSettings().voice_levels[0], 0) << "right click cancels";
}

TEST_F(SettingsDialogTest, VoiceCommandsBoundAndClamp) {
  Settings();
  SettingDialogCommandsRegister();
  UserSettings().voice_levels[0] = 11;
  UserSettings().voice_levels[29] = 22;
  UserSettings().talk_female = 1;
  std::string src = "func main\n";
  // Forty names of 200 characters each go past the 30 owners and try the length limit at the same
  // time. The letter wraps after z, so the source stays plain text.
  for (int i = 0; i < 40; ++i) src += "  push \"" + std::string(200, static_cast<char>('a' + i % 26)) + "\"\n";
  // An index below the range reads owner 0 and one above it reads owner 29. The levels 11 and 22
  // set above tell the two ends apart.
  src += R"(  syscallv voice_setup_names 40
      push -5
      syscall voice_setup_level 1
      set @lo:int
      push 40
      syscall voice_setup_level 1
      set @hi:int
      ret
  )";
  RunSource(src);
  EXPECT_EQ(SettingDlgState().voice_names[29].size(), kVoiceNameMax);
  EXPECT_EQ(GlobalInt("@lo"), 11);
  EXPECT_EQ(GlobalInt("@hi"), 22);
  UserSettings().talk_female = 0;
  RunSource("func main\n push 3\n syscall voice_setup_level 1\n set @v:int\n ret\n");
  EXPECT_EQ(GlobalInt("@v"), 0) << "0 while TalkFemale is off";
}

TEST_F(SettingsDialogTest, FontFilterAndCommands) {
  Settings();
  SettingDialogCommandsRegister();
  // Apart from Fixed and Prop, each family fails one rule: a leading @, 0 in place of 128, the
  // first flag set, or pitch 0. The last has the same fields as Fixed, so only its name can keep
  // it out.
  SettingDlgHooks().font_families = [] {
    return std::vector<TFontFamily>{
        {"Fixed", 128, 1, false, false},      {"Prop", 128, 2, false, false},
        {"@Fixed", 128, 1, false, false},     {"Latin", 0, 1, false, false},
        {"Raster", 128, 1, true, false},      {"Zero", 128, 0, false, false},
        {Cp932Lit("メイリオ"), 128, 1, false, false},
    };
  };
  SettingDlgHooks().is_nt6_or_later = [] { return true; };
  // Starts at -2 so that the -1 below proves SelFontList wrote the index.
  int sel = -2;
  SettingDlgState().font_name = "prop";
  SettingDlgState().font_proportional = 0;
  // With the proportional switch off only pitch 1 is listed. The chosen "prop" is then not in the
  // list, so nothing is selected.
  EXPECT_EQ(SelFontList(&sel), std::vector<std::string>{"Fixed"});
  EXPECT_EQ(sel, -1);
  SettingDlgState().font_proportional = 1;
  EXPECT_EQ(SelFontList(&sel), (std::vector<std::string>{"Fixed", "Prop"}));
  EXPECT_EQ(sel, 1) << "case-insensitive match selects";
  // Zero was left out above for its pitch. As the allowed face it joins Fixed and Prop, which
  // makes three.
  SettingDlgState().allowed_face = "Zero";
  EXPECT_EQ(SelFontList(&sel).size(), 3u) << "the allowed face always passes the pitch rule";

  std::string longface(60, 'F');
  // The answer is queued before the script runs, because the dialog opens and closes inside the
  // command. Entry 0 is Fixed, so the overlong name passed in is replaced by the choice.
  PlatformDialogQueueAnswer({Set(1009, 0), Press(1)});
  RunSource("func main\n push 1\n push \"" + longface + "\"\n syscall font_select_dialog 2\n set @f:str\n"
            " syscall font_get 0\n set @g:str\n ret\n");
  EXPECT_EQ(GlobalText("@f"), "Fixed");
  EXPECT_EQ(GlobalText("@g"), "Fixed");
  // The proportional flag passed was 1, which gives a half width of 10 in place of 12.
  EXPECT_EQ(SettingDlgState().sample.width, 10);
  RunSource("func main\n push 0\n push \"" + longface + "\"\n syscallv font_set 2\n ret\n");
  EXPECT_EQ(SettingDlgState().font_name.size(), kFaceNameMax) << "face names are bounded";
  PlatformDialogQueueAnswer({Press(2)});
  // Cancel gives back the name passed to this call, not the long one font_set stored just before.
  RunSource("func main\n push 1\n push \"Prop\"\n syscall font_select_dialog 2\n set @f:str\n ret\n");
  EXPECT_EQ(GlobalText("@f"), "Prop") << "unchanged when cancelled";
}

TEST_F(SettingsDialogTest, ExtraSetupDialog) {
  Settings();
  UserRegWriteInt("WindowColor", 3);
  // No button stands for 7. The group therefore opens with nothing selected, and OK must not
  // overwrite the stored 7.
  UserRegWriteInt("KokkaWait", 7);
  DialogCapture::Run(ExtraSetupDialog);
  EXPECT_EQ(DlgValue(Shown(), 1076), 1) << "the stored index selects its button";
  // Selecting 1055 clears 1076, as both are in the window colour group, and stores index 1.
  DialogCapture::Run(ExtraSetupDialog, {Set(1055, 1), Set(1005, 1), Press(1)});
  EXPECT_EQ(DlgValue(Shown(), 1076), 0);
  EXPECT_FALSE(DlgFind(Shown(), 1083)->visible);
  EXPECT_EQ(UserRegReadInt("WindowColor", -1), 1);
  EXPECT_EQ(UserRegReadInt("KokkaWait", -1), 7) << "no button selected keeps the stored value";
  EXPECT_EQ(UserRegReadInt("HOnseiFemale", -1), 1);
  // A box left unticked is written as 0, not skipped, or the fallback -1 would be read here.
  EXPECT_EQ(UserRegReadInt("SpkCont", -1), 0);
  DialogCapture::Run(ExtraSetupDialog, {Set(1054, 1), Press(2)});
  EXPECT_EQ(UserRegReadInt("WindowColor", -1), 1) << "Cancel writes nothing";
}

TEST_F(SettingsDialogTest, ScreenPageEntriesAndModeChange) {
  Settings("CLIENT_WIDTH 800\nCLIENT_HEIGHT 600\n");
  // The list holds a repeated mode, a mode smaller than the 800x600 client, one with frequency 0
  // and one with 8-bit colour.
  SettingDlgHooks().display_modes = [] {
    return std::vector<TDisplayMode>{{1024, 768, 32, 60}, {1024, 768, 32, 60}, {640, 480, 32, 60},
                                     {1280, 720, 16, 0}, {800, 600, 8, 60}};
  };
  int sel = -1;
  std::vector<TScreenEntry> e = SubScreenOptionEntries(&sel);
  std::vector<std::string> texts;
  for (const auto& x : e) texts.push_back(x.text);
  ASSERT_GE(texts.size(), 3u);
  // The entries are checked from the end, so the test does not depend on how many stand before
  // them.
  EXPECT_EQ(texts[texts.size() - 2], "1024x768 32Bit 60Hz") << "a mode listed twice appears once";
  // A frequency of 0 is left out of the text instead of being shown as 0Hz.
  EXPECT_EQ(texts.back(), "1280x720 16Bit");
  EXPECT_EQ(e.back().kind, 1) << "wide modes get strategy 1";
  // Puts a different value in the store first, so the 1280 read later must have been written by
  // the dialog.
  UserRegWriteInt("RegWidth3", 0);
  // The list is opened on page 2 and its last entry, the 1280x720 mode, is chosen by index.
  DialogCapture::Run(ConfigAllDialog, {Set(1048, 2), Set(1009, static_cast<int>(e.size()) - 1, 2), Press(1)});
  EXPECT_EQ(GetFullScFreq(), 0);
  EXPECT_EQ(GetFullScBits(), 16);
  EXPECT_EQ(UserRegReadInt("RegWidth3", -1), 1280);
  EXPECT_EQ(UserRegReadInt("FullScWide5", -1), 1);
}

namespace {
// The rightmost column with ink in rows [top, bottom) of a preview picture, -1 when none.
int RightmostInk(const DlgModel& d, int top, int bottom) {
  // Rows hold three bytes per pixel and are padded to a multiple of four: a width of 10 gives 30
  // bytes of pixels and a pitch of 32.
  const int pitch = (d.preview_w * 3 + 3) & ~3;
  int right = -1;
  // The lower bound is also held to the picture height, so a caller may pass a larger one. A pixel
  // counts as ink when its first byte is below 128, which relies on dark text on a light ground.
  for (int y = top; y < bottom && y < d.preview_h; ++y)
    for (int x = 0; x < d.preview_w; ++x)
      if (d.preview[static_cast<size_t>(y) * pitch + x * 3] < 128) right = std::max(right, x);
  return right;
}
}  // namespace

TEST_F(SettingsDialogTest, TheSampleIsTheChosenFacePaintedInTheSampleFont) {
  Settings();
  SettingDlgState().font_name = Cp932Lit("ＭＳ ゴシック");
  SettingDlgState().font_proportional = 0;
  EXPECT_EQ(DialogCapture::Run(SelFontDialog, {Press(1)}), 1);
  EXPECT_EQ(SettingDlgState().sample.face, Cp932Lit("ＭＳ ゴシック")) << "the sample face is the chosen font";
  ASSERT_FALSE(Shown().preview.empty());
  // The second line starts at row 30 and is 24 rows high, so the picture has 54 rows.
  EXPECT_EQ(Shown().preview_h, 30 + 24) << "two lines of the 24-pixel sample font";
  // Ink is measured in the second line only. Thirteen characters of 24 pixels put the start of the
  // last one at column 288, so ink beyond that shows the whole line was painted.
  int fixed = RightmostInk(Shown(), 30, Shown().preview_h);
  EXPECT_GT(RightmostInk(Shown(), 0, 24), 0) << "the face's name is painted";
  // Thirteen full-width characters at twice the half width: 12 fixed, 10 proportional.
  EXPECT_GT(fixed, 13 * 24 - 24);
  SettingDlgState().font_proportional = 1;
  // The sample is painted while the dialog is open, so cancelling still leaves a picture to
  // measure.
  DialogCapture::Run(SelFontDialog, {Press(2)});
  int prop = RightmostInk(Shown(), 30, Shown().preview_h);
  // At 20 pixels each the line ends by column 260, and 4 more are allowed. The limit of 264 is
  // below the 288 the fixed line must pass, so the two cannot be confused.
  EXPECT_LT(prop, 13 * 20 + 4);
  EXPECT_LT(prop, fixed);

  // Choosing another entry paints that face.
  int version = Shown().preview_version;
  DialogCapture::Run(SelFontDialog, {Set(1009, 1), Press(2)});
  // The sample follows the list selection at once, even though this run ends in Cancel.
  EXPECT_EQ(SettingDlgState().sample.face, DlgFind(Shown(), 1009)->items[1]);
  EXPECT_GT(Shown().preview_version, version);
  // The tabbed dialog's font page has its own sample.
  DialogCapture::Run(ConfigAllDialog, {Press(2)});
  EXPECT_FALSE(Shown().pages[3].preview.empty());
}

TEST_F(SettingsDialogTest, TheFontListAdmitsTheAllowedFaceAndFollowsTheEnginesNt6Test) {
  Settings();
  // The comparison with 0 turns the engine's answer into a bool, so any nonzero result matches the
  // hook's true.
  EXPECT_EQ(SettingDlgHooks().is_nt6_or_later(), IsNt6OrLater() != 0);
  SettingDlgState().font_proportional = 0;
  int sel = -1;
  // The real font list is used here, so its length is taken first and the later checks are
  // relative to it.
  std::vector<std::string> before = SelFontList(&sel);
  SettingDlgState().allowed_face = "IPAexGothic";
  std::vector<std::string> after = SelFontList(&sel);
  EXPECT_EQ(after.size(), before.size() + 1);
  EXPECT_EQ(after.back(), "IPAexGothic") << "a face admitted by font_set_allowed is listed";
  // This face is already in the list, so allowing it must leave the length as it was before any
  // face was allowed.
  SettingDlgState().allowed_face = Cp932Lit("ＭＳ ゴシック");
  EXPECT_EQ(SelFontList(&sel).size(), before.size()) << "a listed face is not listed twice";
}
