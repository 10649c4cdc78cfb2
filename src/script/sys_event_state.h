// The state of the system events that keys, menu commands and the close box raise: one pending
// event, the event being handled, the system screen the script has open, the close request for
// that screen and the save-allowed flag. The shell's system-event code raises and dispatches
// the events; the save commands that enter and leave a system screen and that allow saving read
// and write the same state, which is why it lives down here. Cleared by every reset of the run.
#pragma once
#include <cstdint>

struct TSysEventState {
  int32_t pending = 0;        // id of the requested event, 0 = none (a later request overwrites)
  int32_t current = 0;        // id of the event last dispatched, 0 = none
  int32_t open_screen = 0;    // id of the system screen the script has open, 0 = none
  int32_t close_request = 0;  // the open screen is to be closed at the next pass
  int32_t save_allowed = 0;   // saving is allowed
};

TSysEventState& SysEventState();
// Clears all five values (every reset of the run).
void SysEventStateReset();
