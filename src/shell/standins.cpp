// Stand-ins for services of areas not built yet (see standins.h).
#include "shell/standins.h"

#include <cstdio>
#include <string>

#include "base/archive.h"
#include "base/env.h"
#include "base/probes.h"
#include "platform/input.h"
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


// Without the script compiler link there is nothing to recompile: the object loads as it is.
void LoadObject(const char*) {}

int SaveFileLoad() { return 0; }
int SaveMessageFlag() { return 0; }
void SaveSoundRestore() {}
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
void FontCachePrebuild() {}
void FontCachePrebuild2() {}
void FontCacheFlush() {}
void RemoveFont() {}
int TextSpeedOverride() { return -1; }
void SoundReset() {}
void SoundRescaleSlots(int) {}
void SoundRescaleVoice(int) {}
void SoundRescaleMusic(int) {}
void SoundApplyEnables() {}

namespace {
int g_topmost = -1;
int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }
}  // namespace
int GetTopmost() {
  if (g_topmost == -1) g_topmost = UserRegReadInt("TOPMOST", 0) ? 1 : 0;
  return g_topmost;
}
int SetTopmost(int flag) {
  int previous = GetTopmost();
  if (flag != -1) {
    g_topmost = flag ? 1 : 0;
    UserRegWriteInt("TOPMOST", g_topmost);
  }
  return previous;
}
int GetFullScWide() {
  int aspect = MonitorAspectClass();
  if (aspect == 0) return 0;
  return UserRegReadInt("FullScWide5", EnvKeyInt("DEFAULTISWIDE") ? 0 : aspect);
}
int GetRegWidth() {
  int w = UserRegReadInt("RegWidth3", 0);
  return w == 0 ? 0 : Clamp(w, 640, 2560);
}
int GetRegHeight() {
  int h = UserRegReadInt("RegHeight3", 0);
  return h == 0 ? 0 : Clamp(h, 480, 2560);
}

// No save files yet: every slot is empty.
std::string SaveReadTitle(int) { return ""; }
std::string SaveReadDate(int) { return ""; }
bool SaveReadThumbnail(int, std::vector<uint8_t>*, int*, int*) { return false; }
void ImeEnable() { PlatformImeEnable(true); }
void TitleTrace(const char* text) {
  if (RunModeGet() != 1 && text) PlatformWindowSetTitle(text);
}
void DebuggerConnect(const char*) {}
