// System events: the pending slot, accept and request, the dispatch and the built-in actions.
#include "shell/sys_events.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/window.h"
#include "platform/cp932.h"
#include "shell/input_keyboard.h"
#include "script/event_hooks.h"
#include "script/interp.h"
#include "script/save.h"
#include "script/value.h"
#include "script/vm_hooks.h"
#include "shell/user_settings.h"

namespace {

// Events that call a script hook, with the hook's key.
struct TEventHookRow {
  int32_t id;
  uint32_t key;
};
// The four built-in actions (load by name, save as, quick load, quick save) have no row here, so
// SysEventHookKey answers 0 for them and SysEventDispatch runs them from its own switch cases.
constexpr TEventHookRow kEventHooks[] = {
    {kSysEventLoad, 0xAAF02220u},      {kSysEventSave, 0x7CE76169u},      {kSysEventDebugKey, 0x5399D3AFu},
    {kSysEventFullScreen, 0x57B19BF8u}, {kSysEventWindow, 0xAD050BFFu},    {kSysEventWideMode, 0xEDF9F4F1u},
    {kSysEventExit, 0x4A6BF175u},      {kSysEventNextChoice, 0x5CF65741u}, {kSysEventPrevChoice, 0x2BF167D7u},
    {kSysEventHelp, 0xCA908215u},      {kSysEventConfig, 0x24B05F59u},
};

// A raised id is stored in pending, and the dispatch moves it to current. open_screen is set from
// the save module through SetOpenScreen, and close_request lives from SysEventAccept to the next
// SysEventCloseScreen.
TSysEventState g_state;

const char* ImageTitle() { return SaveImageCurrent().header.title; }

// A load by name: the chosen file, checked whole by the save module, becomes the pending load.
int LoadByName() {
  // A cancelled dialog and a refused file both give 0. Only a started load gives -1, which
  // SysEventDispatch passes on unchanged.
  std::string path;
  if (SaveHooks().save_by_name_dialog(0, ImageTitle(), &path) != 0) return 0;
  std::string why;
  return SaveLoadByName(path, &why) == SaveLoadResult::Started ? -1 : 0;
}

// The just-loaded mark is cleared only after the file was written; a cancelled dialog or a failed
// write leaves it as it was.
void SaveAs() {
  std::string path;
  if (SaveHooks().save_by_name_dialog(1, ImageTitle(), &path) != 0) return;
  if (SaveFileWrite(path)) SaveJustLoadedSet(false);
}

int QuickLoad() {
  // The question is asked only when the failsafe setting is non-zero; answering no ends here,
  // before any save file is looked for.
  if (GetQuickloadFailsafe() && !YesNoBoxText(Cp932Lit("クイックロードします。よろしいですか？"))) return 0;
  std::string why;
  switch (SaveQuickLoad(&why)) {
    case SaveLoadResult::Missing: NoticeBoxText(Cp932Lit("クイックセーブされていません")); return 0;
    case SaveLoadResult::Damaged: NoticeBoxText(Cp932Lit("ロードに失敗しました")); return 0;
    case SaveLoadResult::Started: break;
  }
  return -1;
}

void QuickSave() {
  if (GetQuicksaveFailsafe() && !YesNoBoxText(Cp932Lit("クイックセーブします。よろしいですか？"))) return;
  // A write that failed has said so and kept the slot counter, so the newest good save is
  // still the one quick load takes.
  if (SaveQuickSave()) NoticeBoxText(Cp932Lit("クイックセーブしました"));
}

int32_t CurrentEvent() { return g_state.current; }
void ClearCurrentEvent() { g_state.current = 0; }
void SetOpenScreen(int32_t id) { g_state.open_screen = id; }

}  // namespace

int SysEventAccept(int id) {
  TSysEventState& s = SysEventState();
  // With no screen open, open_screen is 0, so an id of 0 is refused here as well.
  if (id == s.open_screen) return 0;
  s.close_request = 1;
  return 1;
}

void SysEventRequest(int id) {
  // Display changes and exit pass even while input is locked: 92 is stored, 91 is dropped. A
  // dropped id leaves an earlier pending one in place.
  if ((id >= kSysEventFullScreen && id <= kSysEventExit) || !InputIsLocked()) SysEventState().pending = id;
}

void SysEventRaise(int id) {
  // The close request is set before the input lock is checked, so an open screen is asked to close
  // even when the event itself is then dropped.
  if (SysEventAccept(id)) SysEventRequest(id);
}

int SysEventCurrent() { return SysEventState().current; }

void SysEventCloseScreen() {
  TSysEventState& s = SysEventState();
  if (s.close_request && s.open_screen) EventCallAll(kSysEventCloseScreenHook, 0, 0);
  // Cleared even when no screen was open, so that an old request cannot close a screen the script
  // opens later.
  s.close_request = 0;
}

uint32_t SysEventHookKey(int id) {
  for (const TEventHookRow& r : kEventHooks)
    if (r.id == id) return r.key;
  return 0;
}

int SysEventDispatch() {
  TSysEventState& s = SysEventState();
  // A pending event is kept, not lost, while a screen is open; it goes out on the first pass after
  // open_screen returns to 0.
  if (s.open_screen || !s.pending) return 0;
  int id = s.pending;
  int result = 0;
  switch (id) {
    case kSysEventLoadByName: result = LoadByName(); break;
    case kSysEventSaveAs: SaveAs(); break;
    case kSysEventQuickLoad: result = QuickLoad(); break;
    case kSysEventQuickSave: QuickSave(); break;
    case kSysEventWideMode:
      // The stored value is pushed first because the hook takes it as its one argument, hence the
      // count of 1 below; the other hooks get 0 arguments.
      VmPushInt(UserRegReadInt("WideMode", 0));
      EventCallAll(SysEventHookKey(id), 1, 0);
      break;
    default:
      // An id without a hook calls nothing, but it is still consumed and becomes the current
      // event.
      if (uint32_t key = SysEventHookKey(id)) EventCallAll(key, 0, 0);
      break;
  }
  s.current = id;
  s.pending = 0;
  return result;
}

void SysEventsInstallHooks() {
  TVmHooks& h = VmHooks();
  h.sys_event_close_screen = SysEventCloseScreen;
  h.sys_event_dispatch = SysEventDispatch;
  h.sys_event_accept = SysEventAccept;
  h.sys_event_request = SysEventRequest;
  TSaveHooks& sh = SaveHooks();
  sh.sys_event_current = CurrentEvent;
  sh.sys_event_clear = ClearCurrentEvent;
  sh.open_screen_set = SetOpenScreen;
}

TSysEventState& SysEventState() { return g_state; }
void SysEventStateReset() { g_state = TSysEventState{}; }
