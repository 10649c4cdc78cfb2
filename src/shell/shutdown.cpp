// The orderly end of the program.
#include "shell/shutdown.h"

#include "base/env.h"
#include "base/registry.h"
#include "graphics/sprite.h"
#include "graphics/standins.h"
#include "platform/window.h"
#include "script/error.h"
#include "script/interp.h"
#include "script/object.h"
#include "script/thread.h"
#include "shell/standins.h"
#include "shell/startup.h"
#include "shell/user_settings.h"

int ExecOut() {
  ReadMarkSave();
  SysFileWrite();
  FontCacheFlush();
  SoundReset();
  TitleTrace("thumbnail");
  TitleTrace("eternal");
  TitleTrace("global");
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
  UserRegWriteInt("AbnormalTerminateFlg", 0);
  int full = FsMenuIsFullScreen();
  UserRegWriteInt("WinStat", full);
  UserRegWriteInt("NANIDO", GetNanido());
  UserRegWriteInt("GameSpeed", GetGameSpeed());
  UserRegWriteInt("TOPMOST", Startup().topmost);
  UserRegWriteInt("FullScFreq", GetFullScFreq());
  UserRegWriteInt("FullScBits", GetFullScBits());
  RestoreMciExtensions();
  if (!full) {
    // The window's place is kept by the window system on this platform; the values stay as
    // start-up read them.
    UserRegWriteInt("WinPosX", Startup().win_pos_x);
    UserRegWriteInt("WinPosY", Startup().win_pos_y);
  }
  if (EnvKeyInt("DELETEREGISTORYATEXIST") != 0) {
    RegDeleteAppKeyUser(EnvRegGlobal(), EnvRegLocal());
    RegDeleteAppKeyMachine(EnvRegGlobal(), EnvRegLocal());
  }
  return 0;
}

int KATAZUKE() {
  if (RunModeGet() != 1) PlatformWindowSetTitle("KATAZUKE");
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
