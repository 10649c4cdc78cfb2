// Stand-ins for services of areas not built yet (see standins.h).
#include "shell/standins.h"

#include <cstdio>
#include <string>

#include "base/archive.h"
#include "base/env.h"
#include "graphics/capture.h"
#include "platform/cp932.h"
#include "platform/window.h"
#include "platform/winmsg.h"
#include "script/error.h"
#include "script/object.h"
#include "script/value.h"
#include "shell/shutdown.h"
#include "shell/user_settings.h"

namespace {
int g_full_screen = 0;
// Menu command "画面の保存(&T)..." and its key.
constexpr uint64_t kMenuCaptureCommand = 40007;
constexpr uint64_t kMenuCaptureKey = 0x74;  // F5
}  // namespace



void SetFitMode(int) {}
void FullScreenReapply() {}
void FullScreenSet(int full_screen) { g_full_screen = full_screen ? 1 : 0; }
int FsMenuIsFullScreen() { return g_full_screen; }
void FsMenuSetFullScreen(int full_screen) { g_full_screen = full_screen ? 1 : 0; }
void WindowSetup(int width, int height, int) { PlatformWindowSetClientSize(width, height); }
void SetReductionMode(int) {}
void SetDisplayModeRow(int) {}
void SetDisplayModeWidth(int) {}
void SetDisplayModeHeight(int) {}
void SetFullScreenBits(int, int) {}
void ScreenToWindowCallback() { FullScreenSet(0); }
void ScreenToFullCallback() { FullScreenSet(1); }
void FsMenuHeightInit() {}
int MainWndHandler(TWindow, uint32_t msg, uint64_t wparam, int64_t) {
  // The screen capture of the menu item and of F5 (not in full screen, not when the settings
  // turn it off).
  bool capture_key = msg == WM_KEYDOWN && wparam == kMenuCaptureKey && !FsMenuIsFullScreen() &&
                     EnvKeyInt("CAPTUREDISABLE") != 1;
  if (capture_key || (msg == WM_COMMAND && (wparam & 0xFFFF) == kMenuCaptureCommand)) {
    CaptureScreenDialog();
    return 1;
  }
  if (msg != WM_CLOSE) return 0;
  // Until the window handler with its confirmation lands, closing the window ends the program
  // in order, so that the settings are written and the crash flag is cleared.
  SaveSettingsAtExit();
  ExecOut();
  ObjectFreeAll();
  KATAZUKE();
  PostQuitMessage(0);
  return 1;
}
void MenuRefresh() {}
void MenuCheckItem(int, bool) {}
int IsFullScreen() { return FsMenuIsFullScreen(); }
// No system event is ever being dispatched until system events land.
int SysEventCurrent() { return 0; }
