// The menu model: the six variants, the start-up adjustments, the refresh and choosing items.
#include <vector>

#include "platform/winmsg.h"
#include "shell/main_window.h"
#include "shell/sys_events.h"
#include "shell_ui_fixture.h"

namespace {

// Loads the menu variants into the model and checks what the model, the platform's copy and the
// message queue then show. A settings text selects the variant, MenuLoad fills the model,
// MenuApplyStartAdjustments removes or greys items, and MenuRefresh sets checks and greys from the
// current state. Tests that load more than once call MenuReset in between. Those that send
// commands first add MainWndHandler to the hooks.
std::vector<uint32_t> Ids() {
  uint32_t ids[128];
  int n = 0;
  MenuItemIds(ids, &n, 128);
  return std::vector<uint32_t>(ids, ids + n);
}

// Looks only at the top level and compares the whole label, with its & marker. The pointer leads
// into the model's tree, so it is used up before the next MenuReset.
const PlatformMenuNode* TopPopup(const char* text) {
  for (const PlatformMenuNode& n : MenuRoot().children)
    if (n.popup && n.text == text) return &n;
  return nullptr;
}

}  // namespace

// Cases that set two keys fix the precedence: NOCONFIG wins over USEEXTRASETUP, PIRUMENU over
// UPAMENU, and UPAMENU over QENMENU. The lists are compared in order, so an item that moves fails
// as surely as one that is missing.
TEST_F(ShellUiTest, EachVariantHasItsItemsInReadingOrder) {
  struct Case {
    const char* keys;
    TMenuVariant variant;
    std::vector<uint32_t> ids;
  } cases[] = {
      {"", TMenuVariant::Main,
       {40009, 40011, 40010, 40012, 40007, 40039, 40005, 40006, 40038, 40035, 40017, 40001, 40002, 40003, 40049,
        40053, 40052, 40040, 40034, 40014, 40013, 40008, 40047, 40028, 40004, 40037}},
      {"USEEXTRASETUP 1", TMenuVariant::Extra,
       {40009, 40011, 40010, 40012, 40007, 40039, 40040, 40005, 40006, 40038, 40035, 40050, 40017, 40001, 40002,
        40003, 40049, 40034, 40014, 40013, 40008, 40047, 40028, 40004, 40037}},
      {"NOCONFIG 1\nUSEEXTRASETUP 1", TMenuVariant::NoConfig,
       {40009, 40011, 40010, 40012, 40007, 40039, 40017, 40001, 40002, 40003, 40049, 40053, 40052, 40040, 40034,
        40035, 40014, 40013, 40008, 40030, 40047, 40028, 40004, 40037}},
      {"PIRUMENU 1\nUPAMENU 1", TMenuVariant::Piru,
       {40009, 40011, 40010, 40012, 40007, 40039, 40005, 40006, 40038, 40035, 40017, 40001, 40002, 40003, 40049,
        40053, 40052, 40040, 40034, 40014, 40013, 40008, 40030, 40023, 40024, 40025, 40026, 40018, 40019, 40020,
        40021, 40022, 40028, 40004, 40037}},
      {"UPAMENU 1\nQENMENU 1", TMenuVariant::Upa,
       {40009, 40010, 40007, 40039, 40017, 40001, 40002, 40003, 40049, 40053, 40052, 40040, 40034, 40035, 40030,
        40014, 40013, 40042, 40004, 40041, 40037}},
      {"QENMENU 1", TMenuVariant::Qen,
       {40009, 40010, 40014, 40030, 40007, 40039, 40040, 40017, 40001, 40045, 40046, 40013, 40008, 40047, 40048,
        40028, 40004, 40037}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    MenuReset();
    Settings(c.keys);
    ASSERT_EQ(MenuVariant(), c.variant);
    MenuLoad(MenuVariant());
    EXPECT_EQ(Ids(), c.ids);
    // What the platform shows is the model.
    EXPECT_EQ(PlatformMenuGet().children.size(), MenuRoot().children.size());
  }
}

TEST_F(ShellUiTest, LabelsAcceleratorsAndNestedPopups) {
  MenuLoad(TMenuVariant::Main);
  const PlatformMenuNode* file = TopPopup("ファイル/設定(&F)");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(MenuFindItem(40011)->accel, "Alt+F2");
  EXPECT_EQ(MenuFindItem(40002)->accel, "F4");
  EXPECT_EQ(MenuFindItem(40003)->accel, "Alt+Enter");
  EXPECT_EQ(MenuFindItem(40001)->text, "終了(&X)");
  // The plain text drops the & marker but keeps the letter and its brackets.
  EXPECT_EQ(PlatformMenuPlainText(MenuFindItem(40001)->text), "終了(X)");
  const PlatformMenuNode* screen = TopPopup("画面設定(&S)");
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(screen->children.size(), 5u);
  EXPECT_TRUE(screen->children[3].popup);
  EXPECT_EQ(screen->children[3].children.size(), 3u);

  // The same id has another key in another variant: 40002 goes from F4 to F2, and F4 now belongs
  // to 40009.
  MenuReset();
  MenuLoad(TMenuVariant::Upa);
  EXPECT_EQ(MenuFindItem(40002)->accel, "F2");
  EXPECT_EQ(MenuFindItem(40009)->accel, "F4");
  EXPECT_EQ(MenuFindItem(40042)->accel, "F1");
}

// Gone means removed from the model, grey means still found but disabled. LOADSAVEDISABLE greys
// four items, whereas NOSAVEAS removes two of them. With FNDISABLE, NOCONFIG picks a variant that
// has 40030, which Main lacks, so its removal can be seen.
TEST_F(ShellUiTest, StartAdjustmentsRemoveAndGreyBySettings) {
  struct Case {
    const char* keys;
    int run_mode;
    std::vector<uint32_t> gone, kept, grey;
  } cases[] = {
      // Every key at its default: no help file, no previous choice, font, voice, joystick or
      // wide-mode item; the error log only in development mode.
      {"", 1, {40028, 40047, 40035, 40038, 40039, 40049, 40037}, {40009, 40011, 40012, 40014}, {}},
      {"HELP_FILE None\nRETLASTSEL_ENABLE 1\nFONTSEL 1\nVOICESEL 1\nJOYUSE 1\nWIDEMODEMENU 1", 0,
       {40028}, {40047, 40035, 40038, 40039, 40049, 40037}, {}},
      {"HELP_FILE help.chm", 1, {}, {40028}, {}},
      {"LOADSAVEDISABLE 1", 1, {}, {40009, 40011, 40010, 40012}, {40009, 40011, 40010, 40012}},
      {"NOSAVEAS 1", 1, {40011, 40012}, {40009, 40010}, {}},
      {"FNDISABLE 1\nNOCONFIG 1", 1, {40014, 40013, 40008, 40030}, {40009}, {}},
      {"CAPTUREDISABLE 1", 1, {}, {40007}, {40007}},
      {"QENMENU 1", 1, {}, {40047, 40045}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    MenuReset();
    Settings(c.keys);
    RunModeForce(c.run_mode);
    // The variant is worked out again for each settings text, so QENMENU loads its own list, where
    // 40047 stays although the default keys remove it from Main.
    MenuLoad(MenuVariant());
    MenuApplyStartAdjustments();
    for (uint32_t id : c.gone) EXPECT_EQ(MenuFindItem(id), nullptr) << id;
    for (uint32_t id : c.kept) EXPECT_NE(MenuFindItem(id), nullptr) << id;
    for (uint32_t id : c.grey) EXPECT_TRUE(MenuItemGrayed(id)) << id;
  }
  RunModeForce(1);
}

// The registry holds the choice, not the mode: a stored 1 turns the joystick on, and joy_use takes
// the 2 from JOYUSE. Choosing the item stores 0 and clears joy_use; choosing it again brings back
// 2, not 1.
TEST_F(ShellUiTest, JoystickItemFollowsTheStoredChoice) {
  Settings("JOYUSE 2");
  UserRegWriteInt("JoyUse", 1);
  MenuLoad(MenuVariant());
  MenuApplyStartAdjustments();
  EXPECT_EQ(UserSettings().joy_use, 2);
  EXPECT_TRUE(MenuItemChecked(40039));
  HookAdd(MainWndHandler);
  Send(WM_COMMAND, 40039);
  EXPECT_EQ(UserSettings().joy_use, 0);
  EXPECT_FALSE(MenuItemChecked(40039));
  EXPECT_EQ(UserRegReadInt("JoyUse", -1), 0);
  Send(WM_COMMAND, 40039);
  EXPECT_EQ(UserSettings().joy_use, 2);
}

// The PIRUMENU variant is the one with the items 40018 to 40026. Their checks follow from the
// state: nanido 3 gives 40018 + 3 = 40021, and game_speed 1 gives 40023 + 1 = 40024.
TEST_F(ShellUiTest, RefreshKeepsChecksAndGreysInStepWithTheState) {
  Settings("PIRUMENU 1");
  MenuLoad(MenuVariant());
  UserSettings().nanido = 3;
  UserSettings().game_speed = 1;
  MenuRefresh();
  EXPECT_TRUE(MenuItemChecked(40003));
  EXPECT_FALSE(MenuItemChecked(40002));
  EXPECT_TRUE(MenuItemGrayed(40009)) << "saving is not allowed before the script allows it";
  EXPECT_TRUE(MenuItemGrayed(40011));
  EXPECT_TRUE(MenuItemChecked(40053)) << "MoviePlayMethod defaults to 2";
  for (uint32_t id = 40018; id <= 40022; ++id) EXPECT_EQ(MenuItemChecked(id), id == 40021) << id;
  for (uint32_t id = 40023; id <= 40026; ++id) EXPECT_EQ(MenuItemChecked(id), id == 40024) << id;

  SaveSetAllowed(true);
  UserRegWriteInt("MoviePlayMethod", 0);
  MenuRefresh();
  EXPECT_FALSE(MenuItemGrayed(40009));
  EXPECT_TRUE(MenuItemChecked(40040));
  EXPECT_FALSE(MenuItemChecked(40053));

  // Choosing a difficulty from the menu changes it; the next refresh moves the check.
  HookAdd(MainWndHandler);
  Send(WM_COMMAND, 40019);
  // Windows sends WM_INITMENU when a menu is about to open; here it is what refreshes the checks.
  Send(WM_INITMENU);
  EXPECT_EQ(GetNanido(), 1);
  EXPECT_TRUE(MenuItemChecked(40019));
  EXPECT_FALSE(MenuItemChecked(40021));
}

TEST_F(ShellUiTest, ChoosingFromTheBarPostsItsCommand) {
  MenuLoad(TMenuVariant::Main);
  MenuGrayItem(40009, true);
  // With the queue empty, the first message read below also proves that the two refused choices
  // posted nothing.
  PlatformQueueClear();
  EXPECT_FALSE(PlatformMenuChoose(40009)) << "a grey item cannot be chosen";
  EXPECT_FALSE(PlatformMenuChoose(40045)) << "not in this variant";
  EXPECT_TRUE(PlatformMenuChoose(40010));
  PlatformMsg m;
  ASSERT_TRUE(PlatformPeekMessage(&m));
  EXPECT_EQ(m.id, WM_COMMAND);
  EXPECT_EQ(m.wparam, 40010u);
  ASSERT_TRUE(PlatformPeekMessage(&m));
  EXPECT_EQ(m.id, WM_MENUSELECT) << "the bar closes after a choice";
}
