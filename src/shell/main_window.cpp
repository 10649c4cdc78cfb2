// The main window handler.
#include "shell/main_window.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/clipboard.h"
#include "graphics/capture.h"
#include "graphics/movie.h"
#include "base/env.h"
#include "base/debuglog.h"
#include "base/registry.h"
#include "platform/cp932.h"
#include "platform/display.h"
#include "platform/fs.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/window.h"
#include "platform/winmsg.h"
#include "shell/input_keyboard.h"
#include "script/error.h"
#include "script/interp.h"
#include "script/object.h"
#include "script/thread.h"
#include "script/vm_clock.h"
#include "script/vm_state.h"
#include "shell/devtools.h"
#include "shell/dialogs/info_dialogs.h"
#include "shell/dialogs/settings_dialogs.h"
#include "shell/menu_model.h"
#include "shell/screen_modes.h"
#include "shell/shutdown.h"
#include "script/save.h"
#include "shell/sys_events.h"
#include "shell/system_commands.h"
#include "shell/user_settings.h"

namespace {

// MainWndHandler sorts window messages into keys, menu commands, closing, dropped files and
// compiler notices. Many keys and commands end in SysEventRaise, while others open a dialog or
// change a setting directly. A dropped script takes two steps: DropFiles stores its name and
// starts the compile, and a later message reports the outcome. The handler's one piece of state is
// the closing flag, which keeps a second confirmation from opening over the first.
constexpr size_t kDroppedNameMax = 260;

struct TMainWnd {
  // Set while the question is open and left set once shutdown has begun; only a No clears it.
  bool close_in_progress = false;
};
TMainWnd g_wnd;

// Counts from 1 and relies on the function key codes being consecutive.
uint32_t Fkey(int n) { return VK_F1 + static_cast<uint32_t>(n) - 1; }

// The UPA variant's key layout: its F1 ... F5 and F12 stand for other keys.
uint32_t UpaRemap(uint32_t key) {
  // Translates one step only, because the first match returns: F1 becomes F12 and is not carried
  // on to F10. Keys not listed, such as F6, pass unchanged.
  static const struct {
    int from, to;
  } kMap[] = {{1, 12}, {2, 4}, {3, 9}, {4, 2}, {5, 3}, {12, 10}};
  for (const auto& m : kMap)
    if (key == Fkey(m.from)) return Fkey(m.to);
  return key;
}

void OpenHelp() {
  if (MenuHelpFileNone()) return;
  CallBoxHook();
  std::string host = PathResolve(FsCurrentDir(), EnvKeyStr("HELP_FILE"));
  // The result is not tested: a missing help file is the desktop's business.
  if (!host.empty()) PlatformSpawn({"xdg-open", host}, false, nullptr);
}

void SkipKey(int mode) {
  InputSimulatePress();
  VmSetSkipMode(mode);
}

void KeyDown(uint32_t key) {
  if (MenuVariant() == TMenuVariant::Upa) {
    // Tested before the remapping, since F3 is about to become F9. In this variant the real F9
    // goes to the previous choice and F3 takes over the configuration key.
    if (key == Fkey(9)) {
      SysEventRaise(kSysEventPrevChoice);
      return;
    }
    key = UpaRemap(key);
  }
  if (key == 'C') {
    if (RunModeGet() == 1) return;
    ErrorLineCopyToClipboard();
  } else if (key == Fkey(1)) {
    OpenHelp();
  } else if (key == Fkey(2)) {
    // Saving is checked here as well as in the menu, because a key press does not pass through a
    // greyed item.
    if (SaveIsAllowed()) SysEventRaise(kSysEventSave);
  } else if (key == Fkey(3)) {
    SysEventRaise(kSysEventLoad);
  } else if (key == Fkey(5)) {
    if (!IsFullScreen() && MenuKeyCaptureDisable() != 1) CaptureScreenDialog();
  } else if (key == Fkey(6) || key == Fkey(7) || key == Fkey(8)) {
    // F6, F7 and F8 choose skip modes 3, 2 and 4, the same as commands 40014, 40013 and 40008.
    if (MenuKeyFnDisable() != 1) SkipKey(key == Fkey(6) ? 3 : key == Fkey(7) ? 2 : 4);
  } else if (key == Fkey(9)) {
    // Needs a NOCONFIG value other than 0, as command 40030 does.
    if (MenuKeyFnDisable() == 0 && MenuKeyNoConfig()) SysEventRaise(kSysEventConfig);
  } else if (key == Fkey(11)) {
    if (RunModeGet() != 1)
      OpenRememberedInEditor();
    else
      SysEventRaise(kSysEventDebugKey);
  } else if (key == Fkey(12)) {
    SysEventRaise(kSysEventHelp);
  }
}

// Handles the function keys pressed with Alt. The Upa variant leaves at once, so no remapping is
// needed here.
void SysKeyDown(uint32_t key) {
  TMenuVariant v = MenuVariant();
  if (v == TMenuVariant::Piru || v == TMenuVariant::Upa || v == TMenuVariant::Qen || MenuKeyNoSaveAs()) return;
  if (key == Fkey(2)) SysEventRaise(kSysEventSaveAs);
  if (key == Fkey(3)) SysEventRaise(kSysEventLoadByName);
}

void AboutBox() {
  if (RunModeGet() == 1) {
    AboutDialog();
    return;
  }
  // The title shows where the script stands, for the developer's report.
  TObject* obj = ObjectFindCurrent();
  // Without a current object and frame there is no script position, and only the dialog opens.
  if (obj && g_vm.frame) {
    std::string name = obj->name;
    size_t dot = Cp932FindLastChar(name, '.');
    if (dot != std::string::npos) name.resize(dot);
    char title[600];
    std::snprintf(title, sizeof(title), "%s(%d)", name.c_str(), g_vm.frame->line);
    PlatformWindowSetTitle(title);
    DevRememberPosition(name.c_str(), g_vm.frame->line);
  }
  AboutDialog();
}

// Returns 1 for the exit command alone; the others return 0, so the message is not marked as
// handled.
int Command(uint32_t id) {
  switch (id) {
    // Posted, not called, so the menu's exit goes through CloseBox like the window's own close
    // box.
    case 40001: PlatformPostMessage(WM_CLOSE, 0, 0); return 1;
    case 40002: ScreenModeRequest(1); break;
    case 40003: ScreenModeRequest(0); break;
    case 40004: AboutBox(); break;
    case 40005: SpeedConfigDialog(); break;
    case 40006: VolumeConfigDialog(); break;
    case 40007: CaptureScreenDialog(); break;
    case 40008: SkipKey(4); break;
    case 40013: SkipKey(2); break;
    case 40014: SkipKey(3); break;
    case 40009: SysEventRaise(kSysEventSave); break;
    case 40010:
      // A load already in progress is not raised again.
      if (SysEventCurrent() != kSysEventLoad) SysEventRaise(kSysEventLoad);
      break;
    case 40011: SysEventRaise(kSysEventSaveAs); break;
    case 40012: SysEventRaise(kSysEventLoadByName); break;
    case 40015:
      // Imitates a Page Up key stroke. In the release, bits 31 and 30 mark a key going up that was
      // down before, and the low 1 is the repeat count.
      PlatformPostMessage(WM_KEYDOWN, VK_PRIOR, 1);
      PlatformPostMessage(WM_KEYUP, VK_PRIOR, int64_t(0xC0000001u));
      break;
    case 40017: ConfirmReturnToTitle(); break;
    case 40028: OpenHelp(); break;
    case 40029: SetTopmost(GetTopmost() ? 0 : 1); break;
    case 40030:
      if (MenuKeyNoConfig()) SysEventRaise(kSysEventConfig);
      break;
    case 40034:
      CallModalHook();
      ScreenOptionDialog();
      SetTopmost(-1);
      break;
    case 40035: SelFontDialog(); break;
    case 40037: OpenErrorLog(); break;
    case 40038: VoiceSetupDialog(); break;
    case 40039:
      // Switching on uses the JOYUSE value and not a plain 1, so the configured setting is what
      // comes back.
      if (UserSettings().joy_use)
        SetJoyUse(0);
      else
        SetJoyUse(EnvKeyInt("JOYUSE"));
      break;
    case 40040:
    case 40052:
    case 40053: {
      int method = id == 40040 ? 0 : id == 40052 ? 1 : 2;
      UserRegWriteInt("MoviePlayMethod", method);
      MovieSetMethod(method);
      break;
    }
    case 40041: UserSupportDialog(); break;
    case 40042: SysEventRaise(kSysEventHelp); break;
    case 40045: SysEventRaise(kSysEventQuickSave); break;
    case 40046: SysEventRaise(kSysEventQuickLoad); break;
    case 40047: SysEventRaise(kSysEventPrevChoice); break;
    case 40048: SysEventRaise(kSysEventNextChoice); break;
    case 40049: {
      // Flips the stored value between 0 and 1. It is written and the item checked before the
      // event, so whoever handles the event finds the new value.
      int wide = 1 - UserRegReadInt("WideMode", 0);
      UserRegWriteInt("WideMode", wide);
      MenuCheckItem(40049, wide != 0);
      SysEventRaise(kSysEventWideMode);
      break;
    }
    case 40050: ExtraSetupDialog(); break;
    default:
      // The offset within each range is the setting: 40020 gives 2 and 40026 gives 3. Ids outside
      // both ranges change nothing.
      if (id >= 40018 && id <= 40022) UserSettings().nanido = static_cast<int32_t>(id - 40018);
      if (id >= 40023 && id <= 40026) UserSettings().game_speed = static_cast<int32_t>(id - 40023);
      break;
  }
  return 0;
}

void CloseBox() {
  // The exit event replaces the question below, and the closing flag stays untouched.
  if (MenuKeyGuiExitDlg()) {
    SysEventRaise(kSysEventExit);
    return;
  }
  // A further close message can arrive while the question is open; it is dropped.
  if (g_wnd.close_in_progress) return;
  g_wnd.close_in_progress = true;
  // The settings are written (or, with DELETEREGISTORYATEXIST, the key deleted) only on the way
  // out: a No leaves every stored value as it was.
  if (YesNoBoxText(Cp932Lit("終了してよろしいですか？"))) {
    ShellEndFromHandler(true);
    return;
  }
  g_wnd.close_in_progress = false;
}

void DropFiles() {
  // Only the first of several dropped files is used.
  std::vector<std::string> files = PlatformDropTake();
  if (files.empty()) return;
  std::string name = Utf8ToCp932(files.front());
  // Leaves room for a terminator: at most 259 bytes remain.
  name.resize(Cp932CutLength(name, kDroppedNameMax - 1));  // never half a character
  DropSetFile(name.c_str());
  DevDropRemember(files.front(), name);
  size_t dot = Cp932FindLastChar(name, '.');
  // The extension starts at the last dot and is compared without regard to case, so a.b.TXT
  // passes. A name with no dot gives an empty extension and is refused.
  std::string ext = dot == std::string::npos ? "" : name.substr(dot);
  if (strcasecmp(ext.c_str(), ".zvs") != 0 && strcasecmp(ext.c_str(), ".txt") != 0) {
    DropClearFile();
    return;
  }
  MovieClose();
  CompileDroppedScript();
}

}  // namespace

int MainWndHandler(TWindow, uint32_t msg, uint64_t wparam, int64_t) {
  switch (msg) {
    case WM_KEYDOWN: KeyDown(static_cast<uint32_t>(wparam)); return 0;
    case WM_SYSKEYDOWN: SysKeyDown(static_cast<uint32_t>(wparam)); return 0;
    // The command id is the low word; the high word tells where the command came from.
    case WM_COMMAND: return Command(static_cast<uint32_t>(wparam & 0xFFFF));
    // Returning 1 keeps the default procedure from destroying the window, even after a No.
    case WM_CLOSE: CloseBox(); return 1;
    case WM_SIZE: return 0;
    case WM_SYSCOMMAND: {
      // The low four bits of a system command are used by the system itself and must be masked off
      // before comparing.
      uint64_t sc = wparam & 0xFFF0;
      if ((sc == SC_SCREENSAVE || sc == SC_MONITORPOWER) && (VmAutoModeOn() || UserSettings().joy_use)) {
        // Sets the result of the message itself; the return value only says that it was handled.
        HookSetResult(1);
        return 1;
      }
      return 0;
    }
    case WM_TIMER: return 0;
    case WM_INITMENU: MenuRefresh(); return 0;
    case WM_DROPFILES: DropFiles(); return 0;
    case WM_ZOLVAK_COMPILE_DONE:
      CompileDoneSet();
      // Running scripts are stopped only in accept mode 2 and with a dropped name still stored, so
      // other compiles leave them alone.
      if (DropAcceptEnabled() == 2 && DropGetFile()[0]) {
        VmStopAllThreads();
        MovieClose();
      }
      return 0;
    case WM_ZOLVAK_COMPILE_FAILED:
      DropClearFile();
      CompileDoneSet();
      return 0;
    case WM_ZOLVAK_DEBUGGER_QUIT:
    case WM_ENDSESSION:
      // The debugger's quit request or a termination signal: the orderly end without a
      // question; a close still queued behind it asks nothing either.
      g_wnd.close_in_progress = true;
      ShellEndFromHandler(true);
      return 1;
    default: return 0;
  }
}

bool MainWndCloseInProgress() { return g_wnd.close_in_progress; }

void MainWndReset() { g_wnd = TMainWnd{}; }
