// Start-up wiring of the window handler, the menu, the system events and the screen modes.
#include "shell/devtools.h"
#include "shell/shell_ui.h"

#include "base/env.h"
#include "base/window.h"
#include "platform/display.h"
#include "platform/process.h"
#include "platform/winmsg.h"
#include "shell/sys_events.h"
#include "script/vm_hooks.h"
#include "shell/main_window.h"
#include "shell/menu_model.h"
#include "shell/screen_modes.h"
#include "shell/shutdown.h"
#include "shell/startup.h"
#include "shell/sys_events.h"
#include "shell/system_commands.h"
#include "shell/user_settings.h"

namespace {
int MenuRefreshHook() { return MenuRefresh(); }
void MenuRefreshVoid() { MenuRefreshHook(); }
void SystemEndHook() { ShellSystemEnd(); }
}  // namespace

void ShellUiInstall() {
  // On leaving full screen, FullScreenApply calls this with -1, which reapplies the stored topmost
  // flag unchanged. Having it set also makes entering full screen raise the window to topmost.
  SetAfterLeaveCallback(SetTopmost);
  MenuLoad(MenuVariant());
  SysEventsInstallHooks();
  ScreenModesInstallHooks();
  TVmHooks& h = VmHooks();
  h.menu_refresh = MenuRefreshVoid;
  h.is_full_screen = IsFullScreen;
  h.system_end = SystemEndHook;
  h.object_recompile = [](const char* name) { LoadObject(name); };
  h.set_start_object = SetStartObject;
  PlatformInstallTermSignals();
}

void ShellUiWindowReady() {
  MenuApplyStartAdjustments();
  TStartupState& st = Startup();
  // One coordinate of -9999 is enough to leave the window where it is.
  if (GetSaveScreenpos() && st.win_pos_x != -9999 && st.win_pos_y != -9999) PlatformWindowMove(st.win_pos_x, st.win_pos_y);
  // From here on, debounced switch requests go through ScreenModeRequest; without these callbacks
  // DebouncedSwitch would switch at once.
  SetWindowRequestCallback(ScreenToWindowCallback);
  SetFullScreenRequestCallback(ScreenToFullCallback);
  // F2 replaces the default F4.
  if (MenuVariant() == TMenuVariant::Upa) SetFullScreenKey(static_cast<int>(VK_F1 + 1));
  SetTopmost(st.topmost);
}

void ShellUiReset() {
  MenuReset();
  MainWndReset();
  // This also drops the callbacks and toggle key set above, so install and window-ready must run
  // again to restore them.
  ScreenModesReset();
  SystemCommandsReset();
  SysEventStateReset();
}
