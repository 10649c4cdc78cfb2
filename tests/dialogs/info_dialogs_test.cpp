/*
 * Tests the about, support and screen option dialogs together with the link opener behind them. A
 * fake spawn hook records command lines instead of starting programs, and fixed probes give the
 * desktop size, so the results do not depend on the machine. Settings come from text, the dialog
 * runs through DialogCapture with scripted presses, and the checks then read the shown model, the
 * registry and the startup values in use. RunModeForce selects which about box opens, so it has to
 * be called before the dialog is run.
 */
#include <gtest/gtest.h>

#include "base/probes.h"
#include "dialogs/dialog_fixture.h"
#include "platform/cp932.h"
#include "platform/probes.h"
#include "shell/dialogs/info_dialogs.h"
#include "script/save.h"
#include "shell/screen_modes.h"
#include "shell/startup.h"
#include "shell/system_commands.h"
#include "sound/sound.h"

namespace {

// Holds the recorded command lines in a static that outlives a test, so SetUp clears it before the
// hook is installed.
std::vector<std::vector<std::string>>& Spawned() {
  static std::vector<std::vector<std::string>> s;
  return s;
}
bool FakeSpawn(const std::vector<std::string>& argv) {
  Spawned().push_back(argv);
  return true;
}

struct InfoDialogTest : DialogTest {
  void SetUp() override {
    DialogTest::SetUp();
    Spawned().clear();
    InfoDlgHooks().spawn = FakeSpawn;
  }
  void TearDown() override {
    // The hooks and the fixed probes are global, so a desktop size set by one test would otherwise
    // carry over into the next.
    InfoDlgHooksReset();
    PlatformProbesSetFixed(4, int64_t{1} << 30, 1024, 768);
    ProbesReset();
    DialogTest::TearDown();
  }
  static void Desktop(int w, int h) {
    PlatformProbesSetFixed(4, int64_t{1} << 30, w, h);
    ProbesReset();
  }
};

const DlgModel& Shown() { return DialogCapture::Last(); }

}  // namespace

TEST_F(InfoDialogTest, LinksOpenOnlyWebAddressesWithOneEncodedArgument) {
  struct Case {
    const char* url;
    bool opened;
    // Stays empty for refused addresses, where it is not compared.
    const char* handed = "";
  } cases[] = {{"https://example.org/a b", true, "https://example.org/a%20b"},
               {"HTTP://example.org", true, "http://example.org"},
               {"https://example.org/`id`$x", true, "https://example.org/%60id%60%24x"},
               {"file:///etc/passwd", false},
               {"-x", false},
               {"javascript:alert(1)", false},
               {"http://a\nb", false},
               {"", false}};
  for (const auto& c : cases) {
    // Clearing in each round makes the count of one below belong to this address alone. The
    // expected strings show the changes made on the way: the scheme becomes lower case, a space
    // becomes %20, a backquote %60 and a dollar sign %24.
    Spawned().clear();
    EXPECT_EQ(LinkOpen(c.url), c.opened) << c.url;
    if (c.opened) {
      ASSERT_EQ(Spawned().size(), 1u);
      EXPECT_EQ(Spawned()[0], (std::vector<std::string>{"xdg-open", c.handed}));
    } else {
      EXPECT_TRUE(Spawned().empty()) << c.url;
    }
  }
}

TEST_F(InfoDialogTest, AboutTextsAndLink) {
  Settings("APPNAME Game\nVERSION v1\nCOPYRIGHT (c)me\nURL https://example.org\n");
  EXPECT_EQ(AboutText(false), "\nGame\nv1\n\n(c)me");
  std::string stats = AboutText(true);
  EXPECT_NE(stats.find("SPR("), std::string::npos);
  EXPECT_NE(stats.find("\nThread("), std::string::npos);
  EXPECT_EQ(stats.find("Game"), std::string::npos) << "Ctrl shows the statistics instead of the name";
  RunModeForce(1);
  // Pressing the link (1012) must not end the dialog; the result 1 comes from the OK that follows
  // it.
  EXPECT_EQ(DialogCapture::Run(AboutDialog, {Press(1012), Press(1)}), 1);
  EXPECT_EQ(Shown().name, "ABOUTDIALOG");
  EXPECT_TRUE(DlgFind(Shown(), 1012)->link);
  ASSERT_EQ(Spawned().size(), 1u);
  EXPECT_EQ(Spawned()[0][1], "https://example.org");
  // Loading again without text resets the environment first, which drops the URL given above.
  Settings();
  DialogCapture::Run(AboutDialog);
  EXPECT_FALSE(DlgFind(Shown(), 1012)->link) << "no URL: the static is empty";
}

TEST_F(InfoDialogTest, DevelopmentAboutStoresSwitchesAndTexts) {
  Settings();
  LoadStartupUserSettings();
  RunModeForce(0);
  // The registry and the startup values differ on purpose, so the text in the box shows which of
  // the two it was filled from.
  UserRegWriteStr("WatchList", "@a");
  Startup().watch_list = "@in_use";
  Startup().editor = "ed %fn%";
  EXPECT_EQ(DialogCapture::Run(AboutDialog, {Press(1)}), 1);
  EXPECT_EQ(DlgFind(Shown(), 1011)->text, "@in_use") << "the box shows the values in use";
  EXPECT_EQ(DlgFind(Shown(), 1010)->text, "ed %fn%");
  // The editor text of 400 characters is longer than the box keeps; 259 of them reach both the
  // registry and the value in use.
  EXPECT_EQ(DialogCapture::Run(AboutDialog, {Set(1004, 1), Set(1013, 0), Set(1008, 1), Text(1011, "@flag #x"),
                                             Text(1010, std::string(400, 'e')), Press(1)}),
            1);
  EXPECT_EQ(Shown().name, "ABOUTDIALOG_DEBUG");
  // The default of -1 tells a value that was never stored from a stored 0, which matters for
  // LogNoVoice below.
  EXPECT_EQ(UserRegReadInt("ReprotNoVoice", -1), 1);
  EXPECT_EQ(UserRegReadInt("LogNoVoice", -1), 0);
  EXPECT_EQ(UserRegReadInt("FastVoicePlay", -1), 1);
  EXPECT_EQ(GetReprotNoVoice(), 1);
  EXPECT_EQ(UserRegReadStr("WatchList", ""), "@flag #x");
  // The read limit of 1024 is above 400, so the length of 259 comes from the dialog and not from
  // this read.
  EXPECT_EQ(UserRegReadStr("Editor", "", 1024).size(), 259u) << "edit texts are bounded";
  EXPECT_EQ(Startup().watch_list, "@flag #x") << "OK puts them in use at once";
  EXPECT_EQ(Startup().editor, std::string(259, 'e'));
  // The right click ends the box with 2, and the switch set to 0 just before it is dropped.
  EXPECT_EQ(DialogCapture::Run(AboutDialog, {Set(1004, 0), RightClick()}), 2);
  EXPECT_EQ(UserRegReadInt("ReprotNoVoice", -1), 1) << "Cancel stores nothing";
  EXPECT_EQ(Startup().watch_list, "@flag #x");
  // Startup() is global state that the fixture's TearDown does not clear itself, so the test
  // empties what it has set and puts the run mode back.
  Startup().watch_list.clear();
  Startup().editor.clear();
  RunModeForce(1);
}

TEST_F(InfoDialogTest, AnEditorLineFromGameDataIsNotKeptAsTheUsersOwnByAPlainOk) {
  // The box shows the editor line in use, which may come from the game's fast-read file; an OK
  // that leaves it as it is does not make it the user's own registry value (that one runs
  // without a confirmation). A line the user typed is kept and is the user's own.
  Settings();
  LoadStartupUserSettings();
  RunModeForce(0);
  // An empty string is stored first, so that the check after OK can tell an untouched value ("")
  // from a missing one ("none").
  UserRegWriteStr("Editor", "");
  Startup().editor = "/bin/sh -c \"evil %fn%\"";
  Startup().editor_from_data = true;
  EXPECT_EQ(DialogCapture::Run(AboutDialog, {Set(1004, 1), Press(1)}), 1);
  EXPECT_EQ(DlgFind(Shown(), 1010)->text, "/bin/sh -c \"evil %fn%\"");
  EXPECT_EQ(UserRegReadStr("Editor", "none"), "");
  EXPECT_EQ(UserRegReadInt("ReprotNoVoice", -1), 1) << "the rest of the box is stored";
  EXPECT_EQ(Startup().editor, "/bin/sh -c \"evil %fn%\"");
  EXPECT_TRUE(Startup().editor_from_data) << "still asked before it runs";
  // Typing a different line is what changes the outcome: the text goes to the registry and the
  // flag for a line from game data is cleared.
  EXPECT_EQ(DialogCapture::Run(AboutDialog, {Text(1010, "gvim +%line% %fn%"), Press(1)}), 1);
  EXPECT_EQ(UserRegReadStr("Editor", "none"), "gvim +%line% %fn%");
  EXPECT_EQ(Startup().editor, "gvim +%line% %fn%");
  EXPECT_FALSE(Startup().editor_from_data);
  Startup().editor.clear();
  RunModeForce(1);
}

TEST_F(InfoDialogTest, SupportTextBreaksAtTheMark) {
  // The mark is converted to CP932 because the settings text is in that encoding; in the result a
  // line break takes its place.
  Settings(std::string("SUPPORTSTR one") + Cp932Lit("▼") + "two\nSUPPORTURL http://s.example\n");
  EXPECT_EQ(UserSupportText(), "one\ntwo");
  EXPECT_EQ(DialogCapture::Run(UserSupportDialog, {Press(1)}), 1);
  EXPECT_EQ(DlgFind(Shown(), 1060)->label, "one\ntwo");
  EXPECT_EQ(DlgFind(Shown(), 1012)->label, "http://s.example");
}

TEST_F(InfoDialogTest, ScreenOptionEntries) {
  Settings("CLIENT_WIDTH 1024\nCLIENT_HEIGHT 768\n");
  Desktop(1920, 1080);  // 16:9
  SettingDlgHooks().display_modes = [] {
    // The list holds a mode twice, one smaller than the 1024x768 client area and one with
    // frequency 0. Six entries are expected: four fixed ones, then 1920x1080 once and 1280x1024
    // without the Hz part; 800x600 does not appear.
    return std::vector<TDisplayMode>{{1920, 1080, 32, 60}, {1920, 1080, 32, 60}, {800, 600, 32, 60}, {1280, 1024, 16, 0}};
  };
  int sel = -1;
  std::vector<TScreenEntry> e = ScreenOptionEntries(&sel);
  std::vector<int> kinds;
  for (const auto& x : e) kinds.push_back(x.kind);
  EXPECT_EQ(kinds, (std::vector<int>{0, 1, 2, 3, 1, 0})) << "kind 3 but not 4 on a 16:9 desktop";
  EXPECT_EQ(e[4].text, "1920x1080 32Bit 60Hz");
  EXPECT_EQ(e[5].text, "1280x1024 16Bit");
  EXPECT_EQ(sel, 2) << "the aspect class selects";
  Desktop(1680, 1050);  // 16:10
  e = ScreenOptionEntries(&sel);
  // On the 16:10 desktop the extra entry of kind 4 comes after the first four, so it takes index
  // 4, where the first listed mode stood before.
  EXPECT_EQ(e[4].kind, 4);
}

TEST_F(InfoDialogTest, ScreenOptionFitAndModeKeeping) {
  Settings("CLIENT_WIDTH 800\nCLIENT_HEIGHT 600\nFITTOSCREEN 0\n");
  Desktop(1024, 768);
  SettingDlgHooks().display_modes = [] { return std::vector<TDisplayMode>{{1024, 768, 32, 60}}; };
  // Stored as 0 beforehand, so the check below can see that OK leaves the fit alone when its box
  // is absent.
  UserRegWriteInt("FullScreenFit", 0);
  EXPECT_EQ(DialogCapture::Run(ScreenOptionDialog, {Set(1005, 1), Press(1)}), 1);
  EXPECT_FALSE(DlgFind(Shown(), 1006)->present) << "FITTOSCREEN 0 removes the fit box";
  EXPECT_EQ(GetTopmost(), 1);
  EXPECT_EQ(UserRegReadInt("FullScreenFit", -1), 0) << "the fit is not changed";
  EXPECT_EQ(UserRegReadInt("FullScWide5", -1), -1) << "the saved mode is kept";
  // Choosing entry 1 in this list stores the only display mode the hook offers, 1024x768 with 32
  // bits at 60 Hz.
  DialogCapture::Run(ScreenOptionDialog, {Set(1009, 1), Press(1)});
  EXPECT_EQ(UserRegReadInt("RegWidth3", -1), 1024);
  EXPECT_EQ(GetFullScFreq(), 60);
  EXPECT_EQ(GetFullScBits(), 32);

  // The registry keeps what the runs above stored, as only SetUp gives it a new root; just the
  // settings text changes. The desktop is still 1024 wide, narrower than the new client width of
  // 1280.
  Settings("CLIENT_WIDTH 1280\nCLIENT_HEIGHT 720\nFITTOSCREEN 1\n");
  DialogCapture::Run(ScreenOptionDialog, {Set(1006, 1), Press(1)});
  EXPECT_EQ(Shown().name, "SCREENOPTION_HALFHD");
  EXPECT_FALSE(DlgFind(Shown(), 1054)->enabled) << "a screen narrower than 1280 disables the full size";
  EXPECT_EQ(DlgValue(Shown(), 1055), 1) << "the reduction rule raises the mode to 1";
  EXPECT_EQ(UserRegReadInt("FullScreenFit", -1), 1);
  EXPECT_EQ(UserRegReadInt("RegSyukusyou", -1), 1);
  // Cancel follows the change here, so the fit value of 1 from the previous OK must still be
  // there.
  DialogCapture::Run(ScreenOptionDialog, {Set(1055, 1), Press(2)});
  EXPECT_EQ(UserRegReadInt("FullScreenFit", -1), 1);
}
