// System events: the pending slot, accept and request, the dispatch and the built-in actions.
#include "shell/sys_events.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/window.h"
#include "platform/cp932.h"
#include "platform/fs.h"
#include "script/dispatch_standins.h"
#include "script/event_hooks.h"
#include "script/interp.h"
#include "script/save_root.h"
#include "script/sys_event_state.h"
#include "script/value.h"
#include "script/vm_hooks.h"
#include "shell/standins.h"
#include "shell/user_settings.h"

namespace {

// The magic at the start of every save file, compared as a text.
constexpr const char kSaveMagic[] = "ZolvakSavV1.103";
constexpr size_t kDialogPathMax = 512;
constexpr const char kQuickSaveName[] = "savedata\\zolvak_quick%d.sav";

// Events that call a script hook, with the hook's key.
struct TEventHookRow {
  int32_t id;
  uint32_t key;
};
constexpr TEventHookRow kEventHooks[] = {
    {kSysEventLoad, 0xAAF02220u},      {kSysEventSave, 0x7CE76169u},      {kSysEventDebugKey, 0x5399D3AFu},
    {kSysEventFullScreen, 0x57B19BF8u}, {kSysEventWindow, 0xAD050BFFu},    {kSysEventWideMode, 0xEDF9F4F1u},
    {kSysEventExit, 0x4A6BF175u},      {kSysEventNextChoice, 0x5CF65741u}, {kSysEventPrevChoice, 0x2BF167D7u},
    {kSysEventHelp, 0xCA908215u},      {kSysEventConfig, 0x24B05F59u},
};

std::string QuickSavePath(int slot) {
  char name[64];
  std::snprintf(name, sizeof(name), kQuickSaveName, slot);
  return name;
}

// 1 when the save file opens and begins with the magic; 0 when it opens with another start;
// -1 when it does not open.
int SaveFileMagicCheck(const std::string& host_path) {
  FILE* f = FsOpen(host_path, "rb");
  if (!f) return -1;
  char head[17] = {};
  size_t got = std::fread(head, 1, 16, f);
  std::fclose(f);
  head[got < 16 ? got : 16] = '\0';
  return std::strcmp(head, kSaveMagic) == 0 ? 1 : 0;
}

// Loading starts: the interpreter ends the run with state 2 and the run loop loads.
int StartLoad() {
  VmSetState(2);
  SaveSetJustLoaded(1);
  return -1;
}

int LoadByName() {
  char path[kDialogPathMax] = {};
  if (SaveByNameDialog(path, sizeof(path), 0, SaveImageTitle()) != 0) return 0;
  SaveSetLoadPath(path);
  if (SaveFileMagicCheck(path) != 1) return 0;
  return StartLoad();
}

void SaveAs() {
  char path[kDialogPathMax] = {};
  if (SaveByNameDialog(path, sizeof(path), 1, SaveImageTitle()) != 0) return;
  if (SaveFileWrite(path) == 0) SaveSetJustLoaded(0);
}

int QuickLoad() {
  std::string name = QuickSavePath(QuickLoadSlot(UserRegReadInt("QuickNum", 0)));
  SaveSetLoadPath(SaveDataPath(name).c_str());
  if (GetQuickloadFailsafe() && !YesNoBoxText(Cp932Lit("クイックロードします。よろしいですか？"))) return 0;
  switch (SaveFileMagicCheck(SaveDataHostPath(name))) {
    case -1: NoticeBoxText(Cp932Lit("クイックセーブされていません")); return 0;
    case 0: NoticeBoxText(Cp932Lit("ロードに失敗しました")); return 0;
    default: return StartLoad();
  }
}

void QuickSave() {
  if (GetQuicksaveFailsafe() && !YesNoBoxText(Cp932Lit("クイックセーブします。よろしいですか？"))) return;
  int slot = QuickSaveNextSlot(UserRegReadInt("QuickNum", 0));
  std::string path = SaveDataPath(QuickSavePath(slot));
  // A write that failed has said so; the slot counter stays, so the newest good save is still
  // the one quick load takes.
  if (SaveFileWrite(path.c_str()) != 0) return;
  SaveSetJustLoaded(0);
  UserRegWriteInt("QuickNum", slot);
  NoticeBoxText(Cp932Lit("クイックセーブしました"));
}

}  // namespace

int SaveIsAllowed() { return SysEventState().save_allowed; }

int SysEventAccept(int id) {
  TSysEventState& s = SysEventState();
  if (id == s.open_screen) return 0;
  s.close_request = 1;
  return 1;
}

void SysEventRequest(int id) {
  if ((id >= kSysEventFullScreen && id <= kSysEventExit) || !InputIsLocked()) SysEventState().pending = id;
}

void SysEventRaise(int id) {
  if (SysEventAccept(id)) SysEventRequest(id);
}

int SysEventCurrent() { return SysEventState().current; }

void SysEventCloseScreen() {
  TSysEventState& s = SysEventState();
  if (s.close_request && s.open_screen) EventCallAll(kSysEventCloseScreenHook, 0, 0);
  s.close_request = 0;
}

uint32_t SysEventHookKey(int id) {
  for (const TEventHookRow& r : kEventHooks)
    if (r.id == id) return r.key;
  return 0;
}

int SysEventDispatch() {
  TSysEventState& s = SysEventState();
  if (s.open_screen || !s.pending) return 0;
  int id = s.pending;
  int result = 0;
  switch (id) {
    case kSysEventLoadByName: result = LoadByName(); break;
    case kSysEventSaveAs: SaveAs(); break;
    case kSysEventQuickLoad: result = QuickLoad(); break;
    case kSysEventQuickSave: QuickSave(); break;
    case kSysEventWideMode:
      VmPushInt(UserRegReadInt("WideMode", 0));
      EventCallAll(SysEventHookKey(id), 1, 0);
      break;
    default:
      if (uint32_t key = SysEventHookKey(id)) EventCallAll(key, 0, 0);
      break;
  }
  s.current = id;
  s.pending = 0;
  return result;
}

int QuickSaveNextSlot(int stored) {
  int n = static_cast<int>((static_cast<int64_t>(stored) + 1) % kQuickSlots);
  return n < 0 ? n + kQuickSlots : n;
}

int QuickLoadSlot(int stored) {
  int n = stored % kQuickSlots;
  return n < 0 ? n + kQuickSlots : n;
}

void SysEventsInstallHooks() {
  TVmHooks& h = VmHooks();
  h.sys_event_close_screen = SysEventCloseScreen;
  h.sys_event_dispatch = SysEventDispatch;
  h.sys_event_accept = SysEventAccept;
  h.sys_event_request = SysEventRequest;
}
