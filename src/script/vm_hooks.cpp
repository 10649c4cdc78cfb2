/*
 * Holds the one table of function pointers through which the script machine calls out, with every
 * member filled so that callers need no null test. Other areas overwrite single members through
 * the reference from VmHooks, and VmHooksReset drops whatever they installed. Most defaults do
 * nothing or return zero, but time and sleep go to the platform and ending the run sets the break
 * flag.
 */
#include "script/vm_hooks.h"

#include <cstring>
#include <set>
#include <string>

#include "base/env.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "script/bytecode.h"
#include "script/error.h"
#include "script/thread.h"
#include "script/value.h"
#include "script/vm_state.h"

namespace {

bool DefaultFrameGate(int) { return true; }
void Nothing() {}
int Zero() { return 0; }
uint32_t NoPress(int) { return 0; }
uint32_t PlatformClock() { return PlatformTimeMs(); }
bool False() { return false; }
void NoMode(int) {}
void NoLine(int) {}
void DefaultSleep(uint32_t ms) { PlatformSleep(ms); }
void NoThreadExtras(TThread*) {}
void EternalCreateEmpty() {}
void NoText(const char*, int) {}
int SettingsAggSkip() { return EnvGetInt("AGGSKIP", 0); }
void NoFullScreen(int) {}
int NoAccept(int) { return 0; }
void EndRun() { g_vm.break_flag = true; }
void NoText1(const char*) {}
// Returns the name's length plus one, so "start" gives 6 and null gives 1.
int NoStartObject(const char* name) { return name ? static_cast<int>(std::strlen(name)) + 1 : 1; }

// Read marks without the read-mark area: names of objects loaded with lines, no records.
std::set<std::string>& SeenObjects() {
  // Built on first use and not cleared by VmHooksReset, so names outlive a reset of the hooks.
  static std::set<std::string> names;
  return names;
}
// Names are stored in upper case, as SeenObject looks them up. A later call with no lines doesn't
// remove a name.
TReadMark* NoReadMark(const char* name, int32_t line_count) {
  if (line_count > 0) SeenObjects().insert(Cp932UpperSystem(name));
  return nullptr;
}
bool SeenObject(const char* name) { return SeenObjects().count(Cp932UpperSystem(name)) != 0; }
void NoRequest(int) {}

// A new member of TVmHooks needs a line here, or it stays null and calling it crashes.
TVmHooks MakeDefaults() {
  TVmHooks h{};
  h.frame_gate = DefaultFrameGate;
  h.frame_compose = Nothing;
  h.after_frame = Nothing;
  h.joystick_poll = Nothing;
  h.pump_messages = Nothing;
  h.screen_update_lock_count = Zero;
  h.sys_event_close_screen = Nothing;
  h.sys_event_dispatch = Zero;
  h.input_snapshot = Nothing;
  h.input_triggered = NoPress;
  h.clock_read = PlatformClock;
  h.catch_up = False;
  h.catch_up_clear = Nothing;
  h.real_time = PlatformClock;
  h.skip_now = False;
  h.skip_forced = False;
  h.noskip_count = Zero;
  h.set_skip_mode = NoMode;
  h.env_aggskip = SettingsAggSkip;
  h.message_text = NoText;
  h.message_output = Zero;
  h.message_code = NoText;
  h.line_marker = NoLine;
  h.read_mark_attach = NoReadMark;
  h.read_mark_exists = SeenObject;
  h.watch_list_update = Nothing;
  h.sleep = DefaultSleep;
  h.thread_reset_extras = NoThreadExtras;
  h.reset_run_services = Nothing;
  h.eternal_load = EternalCreateEmpty;
  h.menu_refresh = Nothing;
  h.full_screen_set = NoFullScreen;
  h.is_full_screen = Zero;
  h.system_end = EndRun;
  h.object_recompile = NoText1;
  h.set_start_object = NoStartObject;
  h.sys_event_accept = NoAccept;
  h.sys_event_request = NoRequest;
  h.movie_close = Nothing;
  h.sound_keep_once = Nothing;
  h.syscall = VmSyscall;
  return h;
}

TVmHooks g_hooks = MakeDefaults();

}  // namespace

TVmHooks& VmHooks() { return g_hooks; }
// After this the clock hooks are defaults again until ClockInit runs.
void VmHooksReset() { g_hooks = MakeDefaults(); }
