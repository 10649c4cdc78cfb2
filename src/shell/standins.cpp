// Stand-ins for services of areas not built yet (see standins.h).
#include "shell/standins.h"

#include <cstdio>
#include <string>

#include "base/archive.h"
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
int MainWndHandler(TWindow, uint32_t msg, uint64_t, int64_t) {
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
void InputInit() {}
void InputSetCapsLock(int) {}
void InputSetSpaceMode(int) {}
void JoystickSetDevice(int) {}
void ImeDisable() {}
void MovieSetMethod(int) {}
void MovieClose() {}
void SoundReset() {}
void SoundRescaleSlots(int) {}
void SoundRescaleVoice(int) {}
void SoundRescaleMusic(int) {}
void TitleTrace(const char* text) {
  if (RunModeGet() != 1 && text) PlatformWindowSetTitle(text);
}
void DebuggerConnect(const char*) {}
