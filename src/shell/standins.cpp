// Stand-ins for services of areas not built yet (see standins.h).
#include "shell/standins.h"

#include <cstdio>
#include <string>

#include "base/archive.h"
#include "platform/cp932.h"
#include "platform/window.h"
#include "script/error.h"
#include "script/object.h"
#include "script/value.h"
#include "shell/user_settings.h"

namespace {
int g_fast_mode = 0;
int g_full_screen = 0;
}  // namespace

void FastModeSet(int flag) {
  g_fast_mode = flag;
  UserRegWriteInt("FastModeFlg_AR", flag);
}
int FastModeGet() { return g_fast_mode; }
void ForExec() {}
void ReadMarkSave() {}

TObject* ObjectLoad(const char* name) {
  // Finds "NAME.zvo" through the data sources and loads it from memory; a failure shows the
  // load-failure box (Retry loads again, Cancel ends the program).
  std::string n = name ? name : "";
  size_t sep = n.find_last_of("\\/:");
  if (sep != std::string::npos) n = n.substr(sep + 1);
  size_t dot = Cp932FindLastChar(n, '.');
  if (dot != std::string::npos) n.resize(dot);
  n = Cp932UpperSystem(n + ".zvo");
  for (TObject* o = ObjectListHead(); o; o = o->next)
    if (n == o->name) return o;
  for (;;) {
    std::string error;
    if (ArcExists(n.c_str())) {
      FILE* f = Ffopen(n.c_str(), "rb");
      std::string data;
      char buf[65536];
      size_t k;
      while ((k = std::fread(buf, 1, sizeof(buf), f)) > 0) data.append(buf, k);
      std::fclose(f);
      TObject* obj = ObjectLoadImage(n.c_str(), reinterpret_cast<const uint8_t*>(data.data()), data.size(), &error);
      if (obj) return obj;
    }
    ErrorBoxRetryCancel(Cp932Lit("ZolvakObj : ファイル [%s] の読み込みで失敗しました"), name ? name : "");
  }
}

void SysFileWrite() {}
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
int MainWndHandler(TWindow, uint32_t, uint64_t, int64_t) { return 0; }
void MenuRefresh() {}
void MenuCheckItem(int, bool) {}
void InputInit() {}
void InputSetCapsLock(int) {}
void InputSetSpaceMode(int) {}
void JoystickSetDevice(int) {}
void ImeDisable() {}
void MovieSetMethod(int) {}
void MovieClose() {}
void FontCachePrebuild() {}
void FontCachePrebuild2() {}
void FontCacheFlush() {}
void RemoveFont() {}
int TextSpeedOverride() { return -1; }
void DsInit() {}
void SoundReset() {}
void SoundRescaleSlots(int) {}
void SoundRescaleVoice(int) {}
void SoundRescaleMusic(int) {}
void TitleTrace(const char* text) {
  if (RunModeGet() != 1 && text) PlatformWindowSetTitle(text);
}
void DebuggerConnect(const char*) {}
