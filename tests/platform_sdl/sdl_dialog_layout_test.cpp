// Every dialog laid out as the SDL backend draws it, measured in the dialog font without a
// window: each label, tab, list column and cell, combo entry and button holds its whole text,
// every character has a glyph, nothing lies outside its dialog and no two shown controls are
// drawn over each other. The dialogs are filled as a game fills them (voice names and labels,
// saved slots, a chosen font), in each of their variants.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/probes.h"
#include "dialogs/dialog_fixture.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/fs.h"
#include "platform/probes.h"
#include "platform/sdl/sdl_dialogs.h"
#include "script/error.h"
#include "shell/dialogs/info_dialogs.h"
#include "shell/dialogs/loadsave_dialog.h"

namespace {

// Opens the dialogs, catches the model each one would show and hands it to SdlDialogTextProblems,
// which returns a list of what is wrong. The fixture installs KeepAndCancel as presenter, so an
// opener returns at once and leaves its model in Shown. The other two tests skip the dialogs and
// measure hand-built models, to show that the check reports faults and accepts what is drawn
// whole.
std::vector<DlgModel>& Shown() {
  static std::vector<DlgModel> shown;
  return shown;
}

// Keeps a copy of the model and cancels it, as a player closing it at once.
bool KeepAndCancel(DlgModel& d) {
  // Copied before the cancel, so the kept model is the dialog as it was opened.
  Shown().push_back(d);
  DlgUserRightClick(d);
  return true;
}

std::string FakeTitle(int slot) {
  return slot % 3 == 1 ? std::string(Cp932Lit("第一章∵森の入口にて")) : std::string(Cp932Lit("駅前"));
}
std::string FakeDate(int slot) { return slot % 3 == 0 ? "" : "11/04/08 03:13:17"; }
bool FakeThumb(int, std::vector<uint8_t>*, int*, int*) { return false; }
// Slots 3 and 6 are free, while 0 and 9 exist although FakeDate gives them an empty date.
bool FakeExists(int slot) { return slot % 3 != 0 || slot % 9 == 0; }

struct DialogLayout : DialogTest {
  void SetUp() override {
    DialogTest::SetUp();
    Shown().clear();
    PlatformProbesSetFixed(4, int64_t{1} << 30, 1920, 1080);
    ProbesReset();
    LoadSaveHooks() = {FakeTitle, FakeDate, FakeThumb, FakeExists};
    PlatformDialogSetPresenter(KeepAndCancel);
  }
  void TearDown() override {
    // The presenter, hooks, probes and run mode outlive a test, so all are put back before the
    // base class cleans up.
    PlatformDialogSetPresenter(nullptr);
    LoadSaveHooksReset();
    PlatformProbesSetFixed(4, int64_t{1} << 30, 1024, 768);
    ProbesReset();
    RunModeForce(1);
    DialogTest::TearDown();
  }
  // Fills the per-voice dialog as a game with many speakers does.
  static void VoiceNames(int names, int labels) {
    TSettingDlgState& s = SettingDlgState();
    const char* kNames[] = {"あゆ", "ぼたん", "千尋", "日向", "ナレーション", "店員Ａ"};
    // Names repeat after six and labels after three: entry 6 is the first name again. The counts
    // must not exceed the arrays they fill.
    for (int i = 0; i < names; ++i) s.voice_names[i] = Cp932Lit(kNames[i % 6]);
    const char* kLabels[] = {"ヒロイン", "サブキャラクター", "その他"};
    for (int i = 0; i < labels; ++i) s.labels[i] = Cp932Lit(kLabels[i % 3]);
  }
};

struct Variant {
  const char* what;
  std::string env;
  std::function<void()> open;
};

}  // namespace

TEST_F(DialogLayout, EveryTextOfEveryDialogShowsWhole) {
  const Variant variants[] = {
      {"sound", "", [] { VolumeConfigDialog(); }},
      {"sound, other gender label", "ALTGENDER 主人公の音声をＯＦＦ\n", [] { VolumeConfigDialog(); }},
      {"speed", "CTRLKEYDEF 1\n", [] { SpeedConfigDialog(); }},
      {"per-voice, full", "", [] {
         // The names are filled inside the opener, which runs after LoadStartupUserSettings, so
         // loading the settings cannot overwrite them.
         VoiceNames(kVoiceOwners, kVoiceLabels);
         VoiceSetupDialog();
       }},
      {"per-voice, few", "", [] {
         VoiceNames(4, 1);
         VoiceSetupDialog();
       }},
      {"font", "", [] {
         SettingDlgState().font_name = Cp932Lit("ＭＳ ゴシック");
         SelFontDialog();
       }},
      {"configuration", "CTRLKEYDEF 1\nQUICKLOAD_FAILSAFE 0\n", [] { ConfigAllDialog(); }},
      {"extra settings", "", [] { ExtraSetupDialog(); }},
      {"about", "", [] { AboutDialog(); }},
      {"about, development", "", [] {
         // Mode 0 applies to this one dialog and is set back right after, so the variants below
         // run in mode 1 again.
         RunModeForce(0);
         AboutDialog();
         RunModeForce(1);
       }},
      {"support", "SUPPORTSTR 平日10時～18時▼土日祝日は休業です\nSUPPORTURL https://example.org/support\n",
       [] { UserSupportDialog(); }},
      {"screen options", "FITTOSCREEN 1\n", [] { ScreenOptionDialog(); }},
      {"screen options, 1280 wide", "CLIENT_WIDTH 1280\nCLIENT_HEIGHT 720\nFITTOSCREEN 1\n",
       [] { ScreenOptionDialog(); }},
      {"load", "", [] { LoadSaveDialog(1, 102); }},
      {"save", "", [] { LoadSaveDialog(0, 102); }},
      {"save by name", "", [] {
         std::string path;
         SaveByNameDialog(&path, 1, Cp932Lit("第一章"));
       }},
  };
  std::vector<std::string> names;
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.what);
    // Order matters: the settings text is put in place, then loaded, and only then is the dialog
    // opened. Shown is emptied in between, so a size of 1 means that this variant showed exactly
    // one dialog.
    Settings(Cp932Lit(v.env.c_str()));
    LoadStartupUserSettings();
    Shown().clear();
    v.open();
    ASSERT_EQ(Shown().size(), 1u) << "the dialog was shown";
    for (const std::string& p : SdlDialogTextProblems(Shown()[0])) ADD_FAILURE() << v.what << ": " << p;
    names.push_back(Shown()[0].name);
  }
  // Guards the variant list: removing the last variant of a dialog leaves its name unseen and
  // fails here.
  for (const char* name : {"VOLUMECONFIG", "SPEEDCONFIG", "VOICE_SETUP", "SELFONT", "CONFIG_ALL", "EXTRASETUP",
                           "ABOUTDIALOG", "USERSUPPORT", "SCREENOPTION", "LOADSAVE", "FILESAVE"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name << " was measured";
}

// The check itself finds what a player would see cut.
TEST_F(DialogLayout, TheCheckFindsCutOverprintedAndMissingText) {
  DlgModel d;
  d.name = "T";
  d.width = 100, d.height = 60;
  DlgControl ok;
  ok.id = 1, ok.kind = DlgKind::Button, ok.label = "OK";
  // The right edge is 45 + 50 = 95 of 100 and the bottom 40 + 14 = 54 of 60, so the plain model
  // has nothing to report. Moving x to 60, as a case below does, puts the right edge at 110.
  ok.x = 45, ok.y = 40, ok.w = 50, ok.h = 14;
  d.controls.push_back(ok);
  EXPECT_TRUE(SdlDialogTextProblems(d).empty());

  struct Case {
    const char* what;
    std::function<void(DlgModel&)> change;
  } cases[] = {
      {"a label wider than its static", [](DlgModel& m) {
         DlgControl s;
         s.kind = DlgKind::Static, s.label = Cp932Lit("全画面モード"), s.x = 0, s.y = 5, s.w = 30, s.h = 10;
         m.controls.push_back(s);
       }},
      {"more lines than the static is high", [](DlgModel& m) {
         DlgControl s;
         s.kind = DlgKind::Static, s.label = "a\nb\nc", s.x = 0, s.y = 5, s.w = 30, s.h = 10;
         m.controls.push_back(s);
       }},
      {"two labels over each other", [](DlgModel& m) {
         DlgControl s;
         s.kind = DlgKind::Static, s.label = "one", s.x = 0, s.y = 5, s.w = 40, s.h = 10;
         m.controls.push_back(s);
         // The first label covers y 5 to 15 and this one starts at 8 with the same x, so they
         // overlap from 8 to 15.
         s.label = "two", s.y = 8;
         m.controls.push_back(s);
       }},
      {"a button outside the dialog", [](DlgModel& m) { m.controls[0].x = 60; }},
      {"a tab row wider than its control", [](DlgModel& m) {
         DlgControl t;
         t.kind = DlgKind::Tab, t.x = 0, t.y = 0, t.w = 100, t.h = 30;
         for (int i = 1; i <= 10; ++i) t.items.push_back("Page " + std::to_string(i));
         m.controls.push_back(t);
       }},
      {"a list column narrower than its cells", [](DlgModel& m) {
         DlgControl l;
         l.kind = DlgKind::List, l.x = 0, l.y = 0, l.w = 40, l.h = 30;
         m.list.columns = {"No", "Date"};
         m.list.widths = {20, 20};
         m.list.rows = {{"1", "11/04/08 03:13:17"}};
         m.controls.push_back(l);
       }},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that no case can pass on a fault left by an earlier one.
    DlgModel m = d;
    c.change(m);
    EXPECT_FALSE(SdlDialogTextProblems(m).empty()) << c.what;
  }
  // Hidden and removed controls are not drawn, so they are not measured.
  DlgModel m = d;
  cases[0].change(m);
  m.controls.back().visible = false;
  EXPECT_TRUE(SdlDialogTextProblems(m).empty());
}

TEST_F(DialogLayout, TheSymbolsTheDialogsUseHaveGlyphs) {
  DlgModel d;
  d.name = "T";
  d.width = 200, d.height = 60;
  DlgControl s;
  s.kind = DlgKind::Static, s.x = 0, s.y = 0, s.w = 200, s.h = 10;
  s.label = Cp932Lit("♂♀…～①㈱∵");
  d.controls.push_back(s);
  // The message is built only when the expectation fails, so index 0 is read only from a list that
  // has entries.
  EXPECT_TRUE(SdlDialogTextProblems(d).empty()) << SdlDialogTextProblems(d)[0];
}
