// Resets shared by the fuzz targets and the tests: the platform state a run may change, and
// every area's state, so that each input (or test) starts from a fresh program.
#pragma once
#include "base/archive.h"
#include "base/env.h"
#include "base/window.h"
#include "graphics/graphics_state.h"
#include "graphics/movie.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/filedialog.h"
#include "platform/input.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/window.h"
#include "script/dispatch.h"
#include "script/object.h"
#include "script/save.h"
#include "script/vm_clock.h"
#include "script/vm_hooks.h"
#include "script/vm_state.h"
#include "shell/input_keyboard.h"
#include "shell/input_mouse.h"
#include "shell/startup.h"
#include "shell/user_settings.h"
#include "sound/dsound.h"
#include "sound/sound.h"
#include "sound/stream.h"
#include "text/text_commands.h"
#include "text/text_hooks.h"

// Boxes, file dialogs, dialogs, clocks, clipboard and input of the platform layer.
inline void HarnessResetPlatform() {
  PlatformBoxClearAnswers();
  PlatformBoxClearRecords();
  PlatformClipboardSetFailing(false);
  PlatformClockFreeze(false);
  PlatformClockSet(kPlatformClockStart);
  PlatformLocalTimeFix(nullptr);
  PlatformFileDialogClearAnswers();
  PlatformFileDialogClearRecords();
  PlatformDialogClearAnswers();
  PlatformDialogClearRecords();
  PlatformDialogSetPresenter(nullptr);
  PlatformInputReset();
}

// Every area of the engine, from sound up to the window and the single-instance lock.
inline void HarnessResetAreas() {
  StreamResetForTests();
  DsResetForTests();
  SoundHooksReset();
  SoundModelResetForTests();
  MovieStateReset();
  SaveStateReset();
  SaveHooksReset();
  TextStateResetAll();
  TextHooksReset();
  InputStateReset();
  MouseStateReset();
  ObjectFreeAll();
  VmStateResetAll();
  VmHooksReset();
  VmCommandsReset();
  ClockStateReset();
  ArcReset();
  EnvReset();
  UserSettingsReset();
  StartupReset();
  WindowCoreReset();
  GraphicsStateReset();
  PlatformInstanceUnlock();
  PlatformWindowDestroy();
}
