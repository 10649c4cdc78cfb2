// The orderly end of the program.
#include "shell/shutdown.h"

#include <cstdint>
#include <cstdio>

#include "base/env.h"
#include "base/registry.h"
#include "base/window.h"
#include "graphics/sprite.h"
#include "graphics/page_marks.h"
#include "platform/display.h"
#include "platform/process.h"
#include "platform/window.h"
#include "script/error.h"
#include "script/event_hooks.h"
#include "script/interp.h"
#include "script/object.h"
#include "script/read_marks.h"
#include "script/save.h"
#include "script/sysfile.h"
#include "script/thread.h"
#include "script/variables.h"
#include "script/vm_clock.h"
#include "script/vm_state.h"
#include "shell/devtools.h"
#include "shell/screen_modes.h"
#include "shell/startup.h"
#include "shell/user_settings.h"
#include "sound/sound.h"
#include "text/font_cache.h"

// Ends a run by writing what must outlast it, freeing the script runtime and objects, and leaving
// full screen. Three entry points chain these steps and differ in where the settings are written
// and how control ends: one returns to its caller, one posts the quit message, one also exits the
// process. Wherever a chain writes the settings, it does so before the screen step.
int ExecOut() {
  ReadMarkSave();
  SysFileWrite();
  FontCacheFlush();
  SoundReset();
  TitleTrace("thumbnail");
  SaveThumbnailFree();
  TitleTrace("eternal");
  VarTableFree(&g_vm.eternal);
  g_vm.eternal_exists = false;
  TitleTrace("global");
  char trace[96];
  // Only a label for the trace: the table's address cut to 32 bits, taken while the table still
  // exists and the same for each item.
  const uint32_t table_id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(g_vm.global.recs));
  for (int32_t i = 0; i < g_vm.global.count; ++i) {
    std::snprintf(trace, sizeof(trace), "global_Item_free : %x / type : %d", table_id, g_vm.global.recs[i].type);
    TitleTrace(trace);
  }
  std::snprintf(trace, sizeof(trace), "global_free : %x", table_id);
  TitleTrace(trace);
  VarTableFree(&g_vm.global);
  TitleTrace("save_global");
  TitleTrace("save_threadglobal");
  TitleTrace("save_local");
  SaveStateReset();
  TitleTrace("ZOLVAK");
  ThreadFreeAll();
  TitleTrace("ReleaseSpriteAll");
  ReleaseSpriteAll();
  TitleTrace("ReleaseEventAll");
  ReleaseEventAll();
  TitleTrace("FreeZolList");
  TitleTrace("RemoveFont");
  RemoveFont();
  TitleTrace("ForExec");
  ForExec();
  TitleTrace("ExecOut - END");
  return 0;
}

int SaveSettingsAtExit() {
  // Start-up sets this to 1, so a run that never gets here is seen as an abnormal end by the next
  // start.
  UserRegWriteInt("AbnormalTerminateFlg", 0);
  int full = FsMenuIsFullScreen();
  UserRegWriteInt("WinStat", full);
  UserRegWriteInt("NANIDO", GetNanido());
  UserRegWriteInt("GameSpeed", GetGameSpeed());
  UserRegWriteInt("TOPMOST", GetTopmost());
  UserRegWriteInt("FullScFreq", GetFullScFreq());
  UserRegWriteInt("FullScBits", GetFullScBits());
  // Needs the extension values that start-up stored in the user settings, so it must precede the
  // key deletion below.
  RestoreMciExtensions();
  // In full screen the position stored earlier stays as it was.
  if (!full) {
    int x = 0, y = 0;
    if (PlatformWindowPosition(&x, &y)) {
      UserRegWriteInt("WinPosX", x);
      UserRegWriteInt("WinPosY", y);
    }
  }
  // Comes last, since a later write could bring the deleted keys back.
  if (EnvKeyInt("DELETEREGISTORYATEXIST") != 0) {
    RegDeleteAppKeyUser(EnvRegGlobal(), EnvRegLocal());
    RegDeleteAppKeyMachine(EnvRegGlobal(), EnvRegLocal());
  }
  return 0;
}

int KATAZUKE() {
  if (RunModeGet() != 1) PlatformWindowSetTitle("KATAZUKE");
  // FullScreenSet(0) also clears the flag read here; putting it back keeps FsMenuIsFullScreen
  // reporting the mode the run ended in.
  int full = FsMenuIsFullScreen();
  FullScreenSet(0);
  PresentSetFrontPage(nullptr);
  FsMenuSetFullScreen(full);
  if (RunModeGet() != 1) PlatformWindowSetTitle("KATAZUKE - END");
  return 0;
}

void ShellOrderlyEnd() {
  ExecOut();
  ObjectFreeAll();
  SaveSettingsAtExit();
  KATAZUKE();
}

void ShellEndFromHandler(bool settings_first) {
  if (settings_first) SaveSettingsAtExit();
  ExecOut();
  ObjectFreeAll();
  KATAZUKE();
  PostQuitMessage(0);
}

void ShellSystemEnd() {
  ExecOut();
  ObjectFreeAll();
  SaveSettingsAtExit();
  KATAZUKE();
  PostQuitMessage(0);
  // Ends the process here, without waiting for the pump to take the quit message.
  PlatformExit(0);
}
