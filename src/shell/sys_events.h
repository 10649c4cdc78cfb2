// System events: keys, menu commands and the close box never act on the game directly; they
// raise a small event id kept in one pending slot, which the interpreter hands to the scripts
// between two passes (a script hook called by a fixed key) or carries out as a built-in action
// (load by name, save as, quick load, quick save). While the script has a system screen open
// no further event is dispatched, and a new request asks the open screen to close first.
// Raisers: the main window handler and the screen-mode requests; the dispatch runs in VmRun.
#pragma once
#include <cstdint>

// Event ids (what raises them: see the main window handler).
enum : int32_t {
  kSysEventLoad = 1,
  kSysEventLoadByName = 2,
  kSysEventSave = 3,
  kSysEventSaveAs = 4,
  kSysEventQuickLoad = 5,
  kSysEventQuickSave = 6,
  kSysEventDebugKey = 91,
  kSysEventFullScreen = 92,
  kSysEventWindow = 93,
  kSysEventWideMode = 94,
  kSysEventExit = 95,
  kSysEventNextChoice = 96,
  kSysEventPrevChoice = 97,
  kSysEventHelp = 98,
  kSysEventConfig = 99,
};
// The script's close-screen hook.
inline constexpr uint32_t kSysEventCloseScreenHook = 0x42629F01u;

// 0 when id is the open screen's (it is being shown already); else sets the close request, 1.
int SysEventAccept(int id);
// Stores id as the pending event when 92 <= id <= 95 or input is not locked; else drops it.
void SysEventRequest(int id);
// Accept, and request when accepted: what every raiser does.
void SysEventRaise(int id);
int SysEventCurrent();
// Before each dispatch: a set close request with a screen open calls the close-screen hook.
void SysEventCloseScreen();
// Hands the pending event to the scripts; -1 when it started a load, else 0.
int SysEventDispatch();
// The script hook an event calls (0: a built-in action or none).
uint32_t SysEventHookKey(int id);

// Links the interpreter's system-event hooks and the save module's system-screen hooks to the
// functions above (start-up).
void SysEventsInstallHooks();

// The state: one pending event, the event being handled (the save module's system-screen
// commands read and clear it; while it is set the input lock is ignored), the system screen the
// script has open and the close request for it. Saving allowed is the save module's flag.
struct TSysEventState {
  int32_t pending = 0;        // id of the requested event, 0 = none (a later request overwrites)
  int32_t current = 0;        // id of the event last dispatched, 0 = none
  int32_t open_screen = 0;    // id of the system screen the script has open, 0 = none
  int32_t close_request = 0;  // the open screen is to be closed at the next pass
};
TSysEventState& SysEventState();
// Clears the state (every reset of the run).
void SysEventStateReset();
