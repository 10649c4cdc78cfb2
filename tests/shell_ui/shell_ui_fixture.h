// Fixture of the window-handler, menu, system-event and screen-mode tests: the script machine
// on the headless backend with a window, a settings text, a temporary registry and the shell's
// hooks installed as start-up installs them.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/env.h"
#include "base/window.h"
#include "graphics/graphics_state.h"
#include "graphics/present.h"
#include "graphics/screen_hooks.h"
#include "platform/display.h"
#include "platform/menubar.h"
#include "platform/msgbox.h"
#include "platform/regstore.h"
#include "platform/window.h"
#include "script/save.h"
#include "shell/sys_events.h"
#include "script_core/vm_fixture.h"
#include "shell/menu_model.h"
#include "shell/screen_modes.h"
#include "shell/shell_ui.h"
#include "shell/startup.h"
#include "shell/user_settings.h"

struct ShellUiTest : VmTest {
  void SetUp() override {
    VmTest::SetUp();
    RegStoreSetRoot(TestMakeTempDir("reg"));
    EnvReset();
    UserSettingsReset();
    StartupReset();
    WindowCoreReset();
    GraphicsStateReset();
    ScreenHooksReset();
    PlatformDisplayReset();
    ShellUiReset();
    SaveStateReset();
    SaveHooksReset();
    PlatformWindowDestroy();
    ASSERT_TRUE(PlatformWindowCreate("Test", 640, 480));
    PlatformQueueClear();
    MainWndSet(1);
  }
  void TearDown() override {
    ShellUiReset();
    SaveStateReset();
    SaveHooksReset();
    PlatformDisplayReset();
    ScreenHooksReset();
    WindowCoreReset();
    GraphicsStateReset();
    PlatformWindowDestroy();
    PlatformQueueClear();
    EnvReset();
    UserSettingsReset();
    StartupReset();
    VmTest::TearDown();
  }
  // Loads a settings text (keys as the game's settings file has them).
  static void Settings(const std::string& text) {
    EnvReset();
    std::string all = text + "\n[EOF]\n";
    FILE* f = fmemopen(const_cast<char*>(all.data()), all.size(), "rb");
    ASSERT_NE(f, nullptr);
    EnvLoadStream(f);
    std::fclose(f);
  }
  // The shell's start-up wiring (menu variant, hooks, adjustments) over the current settings.
  static void StartShell() {
    ShellUiInstall();
    HookAdd(MainWndHandler_());
    ShellUiWindowReady();
  }
  static TMsgHook MainWndHandler_();
  // Sends one message through the hook chain as the pump does.
  static int64_t Send(uint32_t msg, uint64_t wparam = 0, int64_t lparam = 0) {
    return MainClassWndProc(1, msg, wparam, lparam);
  }
};
