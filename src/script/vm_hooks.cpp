#include "script/vm_hooks.h"

#include <unordered_map>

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
void NoRequest(int) {}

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
  h.skip_active = False;
  h.noskip_count = Zero;
  h.set_skip_mode = NoMode;
  h.env_aggskip = SettingsAggSkip;
  h.message_text = NoText;
  h.message_output = Zero;
  h.message_code = NoText;
  h.line_marker = NoLine;
  h.watch_list_update = Nothing;
  h.sleep = DefaultSleep;
  h.thread_reset_extras = NoThreadExtras;
  h.reset_run_services = Nothing;
  h.eternal_load = EternalCreateEmpty;
  h.menu_refresh = Nothing;
  h.full_screen_set = NoFullScreen;
  h.sys_event_accept = NoAccept;
  h.sys_event_request = NoRequest;
  h.movie_close = Nothing;
  h.sound_keep_once = Nothing;
  h.syscall = VmSyscall;
  return h;
}

TVmHooks g_hooks = MakeDefaults();

struct Command {
  VmCommandKind kind;
  VmCommandFn fn;
};

int ThreadStart(int argc, int) {
  CmdThreadStart(argc);
  return 0;
}
int ThreadStartChild(int argc, int) {
  CmdThreadStartChild(argc);
  return 0;
}
int ThreadEnd(int argc, int) {
  CmdThreadEnd(argc);
  return 0;
}
int ThreadExistsCmd(int argc, int) {
  CmdThreadExists(argc);
  return 0;
}
int ThreadSetRestart(int argc, int) {
  CmdThreadSetRestart(argc);
  return 0;
}
int ThreadEndAll(int argc, int) {
  CmdThreadEndAll(argc);
  return 0;
}

std::unordered_map<uint32_t, Command> BuiltIns() {
  return {
      {0xF2F9DAA8u, {VmCommandKind::Wait, ThreadStart}},
      {0xAE497F1Au, {VmCommandKind::Wait, ThreadStartChild}},
      {0x4EF903F3u, {VmCommandKind::Inline, ThreadEnd}},
      {0x9FB53FBEu, {VmCommandKind::Inline, ThreadExistsCmd}},
      {0x461EA516u, {VmCommandKind::Inline, ThreadSetRestart}},
      {0x3704C919u, {VmCommandKind::Inline, ThreadEndAll}},
  };
}

std::unordered_map<uint32_t, Command>& Table() {
  static std::unordered_map<uint32_t, Command> table = BuiltIns();
  return table;
}

}  // namespace

TVmHooks& VmHooks() { return g_hooks; }
void VmHooksReset() { g_hooks = MakeDefaults(); }

void VmCommandRegister(uint32_t key, VmCommandKind kind, VmCommandFn fn) {
  Table()[key] = {kind, fn};
}
void VmCommandsReset() { Table() = BuiltIns(); }

void VmSyscall(int discard) {
  TFrame* f = g_vm.frame;
  uint32_t key = CodeU32(f->code);
  int32_t argc = CodeI16(f->code + 4);
  f->code += kOperandCommand;
  if (argc < 0 || argc > f->sp - 1) {
    VmReportError("command [%08X]: argument count %d does not match the stack", key, argc);
    argc = argc < 0 ? 0 : f->sp - 1;
  }
  int32_t base = f->sp - argc;
  auto it = Table().find(key);
  if (it == Table().end()) {
    VmReportError(Cp932Lit("組み込み関数[%08X]は定義されていません"), key);
    VmPushInt(0);
  } else {
    const Command c = it->second;
    if (c.kind == VmCommandKind::Direct) {
      c.fn(argc, discard);
      return;
    }
    int wait = c.fn(argc, discard);
    if (wait != 0 && (c.kind == VmCommandKind::Wait || c.kind == VmCommandKind::Inline)) {
      g_vm.state = kVmYield;
      g_vm.frame->code -= kCommandRewind;
      return;
    }
  }
  // The command may have switched frames (it must not), so use the current one.
  VmStackCut(base, g_vm.frame->sp, discard);
}
