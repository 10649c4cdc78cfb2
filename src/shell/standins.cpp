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


// Without the script compiler link there is nothing to recompile: the object loads as it is.
void LoadObject(const char*) {}

void SpeedConfigDialog() {}
void VolumeConfigDialog() {}
void VoiceSetupDialog() {}
void SelFontDialog() {}
void ExtraSetupDialog() {}
int ShellDialogOpen(const char* template_name) {
  std::fprintf(stderr, "zolvak: the dialog %s is not available yet\n", template_name ? template_name : "");
  return -1;
}
void TitleTrace(const char* text) {
  if (RunModeGet() != 1 && text) PlatformWindowSetTitle(text);
}
void DebuggerConnect(const char*) {}
void RememberScriptLine(const char*, int) {}
void OpenScriptInEditor() {}
// Without the compiler link a dropped source is not compiled: the compiler's failure message.
void CompileDroppedScript(const char*) { PlatformPostMessage(WM_ZOLVAK_COMPILE_FAILED, 0, 0); }
