/*
 * Executes the built-in commands that script code calls by a 32-bit key. VmSyscall reads key and
 * argument count from the code, looks first in the command table and then among the extras, runs
 * the function and settles the stack by the command's kind. The table's functions start empty and
 * are filled by registration, which the first lookup triggers. The remaining functions here adapt
 * input, screen and thread operations to that call form and register them.
 */
#include "script/dispatch.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "base/window.h"
#include "platform/cp932.h"
#include "platform/process.h"
#include "script/bytecode.h"
#include "script/command_groups.h"
#include "script/error.h"
#include "script/object.h"
#include "script/thread.h"
#include "script/vm_clock.h"
#include "script/vm_hooks.h"
#include "script/vm_state.h"

namespace {

using CommandKind = VmCommandKind;
#define ZOLVAK_COMMAND(key, name, kind, group) {key, name, CommandKind::kind, group, nullptr},
// Names and kinds come from the included table; fn is null until a registration fills it.
VmCommandInfo g_rows[] = {
#include "script/command_table.inc"
};

struct Extra {
  VmCommandKind kind;
  VmCommandFn fn;
};

struct Dispatcher {
  bool built = false;
  std::vector<uint32_t> order;  // row indexes sorted by key
  std::unordered_map<uint32_t, Extra> extras;
  int refused = 0;
  uint32_t current_key = 0;
  const char* current_name = "";
};
Dispatcher g_disp;

void Rebuild() {
  // Set before registering: VmCommandRegister comes back through Row and EnsureBuilt, which would
  // otherwise start Rebuild again without end.
  g_disp.built = true;
  for (VmCommandInfo& r : g_rows) r.fn = nullptr;
  g_disp.extras.clear();
  g_disp.refused = 0;
  // Keys are fixed, so the sorted index is made once and survives later rebuilds.
  if (g_disp.order.empty()) {
    for (uint32_t i = 0; i < std::size(g_rows); i++) g_disp.order.push_back(i);
    std::sort(g_disp.order.begin(), g_disp.order.end(),
              [](uint32_t a, uint32_t b) { return g_rows[a].key < g_rows[b].key; });
  }
  VmRegisterAllCommands();
}

void EnsureBuilt() {
  if (!g_disp.built) Rebuild();
}

VmCommandInfo* Row(uint32_t key) {
  EnsureBuilt();
  auto it = std::lower_bound(g_disp.order.begin(), g_disp.order.end(), key,
                             [](uint32_t i, uint32_t k) { return g_rows[i].key < k; });
  if (it == g_disp.order.end() || g_rows[*it].key != key) return nullptr;
  return &g_rows[*it];
}

}  // namespace

bool VmCommandRegister(uint32_t key, VmCommandKind kind, VmCommandFn fn) {
  VmCommandInfo* r = Row(key);
  // The kind must equal the table's, since VmSyscall takes it from the row; a later accepted
  // registration replaces the earlier function.
  if (!r || r->kind != kind || !fn) {
    g_disp.refused++;
    return false;
  }
  r->fn = fn;
  return true;
}

bool VmCommandRegisterExtra(uint32_t key, VmCommandKind kind, VmCommandFn fn) {
  // A key of the table is refused because VmSyscall would find the row first and never reach the
  // extra.
  if (Row(key) || !fn) {
    g_disp.refused++;
    return false;
  }
  g_disp.extras[key] = {kind, fn};
  return true;
}

void VmCommandsReset() { Rebuild(); }

int VmCommandRefusedCount() { return g_disp.refused; }

const VmCommandInfo* VmCommandTable(size_t* count) {
  EnsureBuilt();
  *count = std::size(g_rows);
  return g_rows;
}

const VmCommandInfo* VmCommandFind(uint32_t key) { return Row(key); }
uint32_t VmCommandCurrentKey() { return g_disp.current_key; }
const char* VmCommandCurrentName() { return g_disp.current_name; }

void VmSyscall(int discard) {
  TFrame* f = g_vm.frame;
  uint32_t key = CodeU32(f->code);
  int32_t argc = CodeI16(f->code + 4);
  f->code += kOperandCommand;
  // An argument count beyond the stack is cut so that slot 0 stays: with sp 4 and count 6 it
  // becomes 3 and base 1.
  if (argc < 0 || argc > f->sp - 1) {
    VmReportError("command [%08X]: argument count %d does not match the stack", key, argc);
    argc = argc < 0 ? 0 : f->sp - 1;
  }
  int32_t base = f->sp - argc;

  VmCommandKind kind = VmCommandKind::Call;
  VmCommandFn fn = nullptr;
  const char* name = "";
  if (const VmCommandInfo* r = Row(key)) {
    kind = r->kind;
    fn = r->fn;
    name = r->name;
  } else if (auto it = g_disp.extras.find(key); it != g_disp.extras.end()) {
    kind = it->second.kind;
    fn = it->second.fn;
  }
  if (!fn) {
    // Not in the table, or its area is not built: the result is a fresh int 0, never a copy of
    // an argument (which would share a string or array without its own reference).
    VmReportError(Cp932Lit("組み込み関数[%08X]は定義されていません"), key);
    VmPushInt(0);
    VmStackCut(base, g_vm.frame->sp, discard);
    return;
  }
  int wait;
  {
    // The running command's key and name for its reports, restored also when it ends the program.
    struct Current {
      uint32_t key;
      const char* name;
      ~Current() {
        g_disp.current_key = key;
        g_disp.current_name = name;
      }
    } saved{g_disp.current_key, g_disp.current_name};
    g_disp.current_key = key;
    g_disp.current_name = name;
    wait = fn(argc, discard);
  }
  // A Direct command gets no stack cut here and its return value is ignored, so it must leave the
  // stack right itself.
  if (kind == VmCommandKind::Direct) return;
  // A non-zero return means not finished: the arguments stay on the stack and the code position
  // goes back, so the command runs again when the thread continues. Other kinds cannot wait this
  // way.
  if (wait != 0 && (kind == VmCommandKind::Wait || kind == VmCommandKind::Inline)) {
    g_vm.state = kVmYield;
    f->code -= kCommandRewind;
    return;
  }
  // sp is read again because the function may have pushed its result above the arguments.
  VmStackCut(base, g_vm.frame->sp, discard);
}

void vm_bind::ReportMissing(int index, const char* type) {
  VmReportError("command %s [%08X]: argument %d (%s) is missing", VmCommandCurrentName(), VmCommandCurrentKey(),
                index + 1, type);
}

void vm_bind::ReportMismatch(int index, const char* type) {
  VmReportError("command %s [%08X]: argument %d is not of type %s", VmCommandCurrentName(), VmCommandCurrentKey(),
                index + 1, type);
}

// ---- inline commands of the dispatcher ----

namespace {

int32_t SystemEnd() {
  VmHooks().system_end();
  return 0;
}

int32_t InputUnlockCmd() {
  ClockInput().unlock();
  VmHooks().menu_refresh();
  return 0;
}

int32_t InputLockCmd() {
  // Read before locking: the result is 0 when input was already locked and -1 when this call
  // locked it.
  bool was = ClockInput().is_locked() != 0;
  ClockInput().lock();
  VmHooks().menu_refresh();
  return was ? 0 : -1;
}

int32_t FullScreenCmd(std::optional<int32_t> flag) {
  // Without an argument the command only queries; with one, the state is read after the change.
  if (flag) VmHooks().full_screen_set(*flag != 0 ? 1 : 0);
  return VmHooks().is_full_screen();
}

int32_t CursorShowCmd(int32_t flag) {
  TClockInput& in = ClockInput();
  // The result is the state before the change, unlike the full-screen command.
  int32_t was = in.cursor_is_shown() ? 1 : 0;
  if (flag != 0) in.cursor_show();
  else in.cursor_hide();
  return was;
}

int32_t MousePosSet(int32_t x, int32_t y) {
  ClockInput().set_mouse_pos(x, y);
  return 0;
}

int32_t CursorMoveCmd(int32_t x, int32_t y) {
  ClockInput().move_cursor(x, y);
  return 0;
}

int32_t CursorInClient() { return ClockInput().cursor_in_client() ? 1 : 0; }

template <auto Fn>
void Inline(uint32_t key) {
  VmCommandRegister(key, VmCommandKind::Inline, &VmTypedCommand<Fn>);
}

// Thread commands: each pushes its own result.
template <void (*Cmd)(int)>
int ThreadCmd(int argc, int) {
  Cmd(argc);
  // Zero even for the Wait-kind commands, so VmSyscall never rewinds and a thread start is not
  // repeated.
  return 0;
}

}  // namespace

void DispatchCommandsRegister() {
  Inline<SystemEnd>(0x8D8FB32Eu);
  Inline<InputUnlockCmd>(0x44BC7555u);
  Inline<InputLockCmd>(0x60085FA4u);
  Inline<FullScreenCmd>(0x62374297u);
  Inline<CursorShowCmd>(0xAB13BE44u);
  Inline<MousePosSet>(0xB84C9953u);
  Inline<CursorMoveCmd>(0xD4590BD3u);
  Inline<CursorInClient>(0x3670B283u);
}

void ThreadCommandsRegister() {
  VmCommandRegister(0xF2F9DAA8u, VmCommandKind::Wait, ThreadCmd<CmdThreadStart>);
  VmCommandRegister(0xAE497F1Au, VmCommandKind::Wait, ThreadCmd<CmdThreadStartChild>);
  VmCommandRegister(0x4EF903F3u, VmCommandKind::Inline, ThreadCmd<CmdThreadEnd>);
  VmCommandRegister(0x9FB53FBEu, VmCommandKind::Inline, ThreadCmd<CmdThreadExists>);
  VmCommandRegister(0x461EA516u, VmCommandKind::Inline, ThreadCmd<CmdThreadSetRestart>);
  VmCommandRegister(0x3704C919u, VmCommandKind::Inline, ThreadCmd<CmdThreadEndAll>);
}
