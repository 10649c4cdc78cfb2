// Shared fixture of the dialog tests: a temporary registry, a settings file given as text, the
// user settings loaded from them, and helpers that queue the player's actions.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/env.h"
#include "platform/dialog.h"
#include "platform/regstore.h"
#include "script_core/vm_fixture.h"
#include "shell/dialogs/settings_dialogs.h"
#include "shell/user_settings.h"

inline void DialogLoadEnv(const std::string& text) {
  EnvReset();
  std::string t = text + "[EOF]\n";
  FILE* f = fmemopen(const_cast<char*>(t.data()), t.size(), "rb");
  ASSERT_NE(f, nullptr);
  EnvLoadStream(f);
  std::fclose(f);
}

struct DialogTest : VmTest {
  void SetUp() override {
    VmTest::SetUp();
    RegStoreSetRoot(TestMakeTempDir("reg"));
    UserSettingsReset();
    SettingDlgReset();
    EnvReset();
    PlatformDialogClearAnswers();
    PlatformDialogClearRecords();
  }
  void TearDown() override {
    PlatformDialogClearAnswers();
    SettingDlgReset();
    EnvReset();
    UserSettingsReset();
    VmTest::TearDown();
  }
  // Loads the settings with the given settings-file text.
  static void Settings(const std::string& env = "") {
    DialogLoadEnv(env);
    LoadUserSettings();
  }
};

inline DlgAction Set(int id, int value, int page = -1) {
  DlgAction a;
  a.kind = DlgAction::Set;
  a.id = id;
  a.value = value;
  a.page = page;
  return a;
}
inline DlgAction Text(int id, const std::string& text) {
  DlgAction a;
  a.kind = DlgAction::SetText;
  a.id = id;
  a.text = text;
  return a;
}
inline DlgAction Press(int id) {
  DlgAction a;
  a.kind = DlgAction::Command;
  a.id = id;
  return a;
}
inline DlgAction RightClick() {
  DlgAction a;
  a.kind = DlgAction::RightClick;
  return a;
}

// Captures the model a dialog run shows (through a presenter that ends it with the given
// actions).
struct DialogCapture {
  static DlgModel& Last() {
    static DlgModel m;
    return m;
  }
  static std::vector<DlgAction>& Then() {
    static std::vector<DlgAction> a;
    return a;
  }
  static bool Present(DlgModel& d) {
    for (const auto& a : Then()) {
      if (d.end_code != -1) break;
      if (d.on_timer) d.on_timer(d);
      DlgModel* t = a.page >= 0 ? &d.pages[static_cast<size_t>(a.page)] : &d;
      if (a.kind == DlgAction::Set) DlgUserSet(*t, a.id, a.value);
      if (a.kind == DlgAction::SetText) DlgUserSetText(*t, a.id, a.text);
      if (a.kind == DlgAction::Command) DlgUserCommand(d, a.id);
      if (a.kind == DlgAction::RightClick) DlgUserRightClick(d);
    }
    if (d.on_timer && d.end_code == -1) d.on_timer(d);
    Last() = d;
    Last().on_change = nullptr;
    Last().on_command = nullptr;
    Last().on_timer = nullptr;
    if (d.end_code == -1) DlgUserCommand(d, kDlgIdCancel);
    return true;
  }
  // Runs the opener with the presenter installed; the model is kept in Last().
  template <typename F>
  static int Run(F opener, std::vector<DlgAction> then = {}) {
    Then() = std::move(then);
    PlatformDialogSetPresenter(Present);
    int r = opener();
    PlatformDialogSetPresenter(nullptr);
    return r;
  }
};
