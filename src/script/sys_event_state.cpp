/*
 * Keeps one shared event state and resets it by assigning defaults.
 */
#include "script/sys_event_state.h"

namespace {
TSysEventState g_state;
}  // namespace

TSysEventState& SysEventState() { return g_state; }
void SysEventStateReset() { g_state = TSysEventState{}; }
