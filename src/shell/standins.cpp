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


// Without the script compiler link there is nothing to recompile: the object loads as it is.
void LoadObject(const char*) {}

int SaveFileLoad() { return 0; }
int SaveMessageFlag() { return 0; }
void SaveSoundRestore() {}
// Until the save files land nothing can be written: the write says so and fails, so that no
// caller reports a save that did not happen.
int SaveFileWrite(const char*) {
  ErrorBoxText(Cp932Lit("ファイルの書き込みでエラーが発生しました"));
  return -1;
}
void SaveSetLoadPath(const char*) {}
void SaveSetJustLoaded(int) {}
const char* SaveImageTitle() { return ""; }
// Without the file dialog no file is chosen: the same as a cancel.
int SaveByNameDialog(char* out, size_t out_len, int, const char*) {
  if (out && out_len) out[0] = 0;
  return 1;
}
void SpeedConfigDialog() {}
void VolumeConfigDialog() {}
void VoiceSetupDialog() {}
void SelFontDialog() {}
void ExtraSetupDialog() {}
int ShellDialogOpen(const char* template_name) {
  std::fprintf(stderr, "zolvak: the dialog %s is not available yet\n", template_name ? template_name : "");
  return -1;
}
void CaptureScreenDialog() {}
void InputInit() {}
void InputSetCapsLock(int) {}
void InputSetSpaceMode(int) {}
void JoystickSetDevice(int) {}
// The confirm button comes with the keyboard area.
void InputSimulatePress() {}
void MovieSetMethod(int) {}
void MovieClose() {}
void FontCachePrebuild() {}
void FontCachePrebuild2() {}
void FontCacheFlush() {}
void RemoveFont() {}
int TextSpeedOverride() { return -1; }
void SoundReset() {}
void SoundRescaleSlots(int) {}
void SoundRescaleVoice(int) {}
void SoundRescaleMusic(int) {}
void TitleTrace(const char* text) {
  if (RunModeGet() != 1 && text) PlatformWindowSetTitle(text);
}
void DebuggerConnect(const char*) {}
void RememberScriptLine(const char*, int) {}
void OpenScriptInEditor() {}
// Without the compiler link a dropped source is not compiled: the compiler's failure message.
void CompileDroppedScript(const char*) { PlatformPostMessage(WM_ZOLVAK_COMPILE_FAILED, 0, 0); }
