// The object commands: calls of an object's entry or of one of its functions (direct commands
// that leave the stack as a script call does), jumps that reset the thread into an object, the
// restart with an object and the read-mark test.
#include <string>
#include <vector>

#include "base/hash.h"
#include "platform/cp932.h"
#include "script/dev_hooks.h"
#include "script/dispatch.h"
#include "script/error.h"
#include "script/object.h"
#include "script/thread.h"
#include "script/value.h"
#include "script/vm_hooks.h"
#include "script/vm_state.h"

namespace {

std::string ArgText(int i) {
  const TValue* v = VmStackArg(i);
  if (v->type == kTypeString && v->str) return StrText(v->str);
  VmReportError("command %s [%08X]: argument %d is not of type string", VmCommandCurrentName(), VmCommandCurrentKey(),
                i + 1);
  return "";
}

uint32_t ArgHash(int i) {
  const TValue* v = VmStackArg(i);
  if (v->type == kTypeInt) return static_cast<uint32_t>(v->i);
  VmReportError("command %s [%08X]: argument %d is not of type int", VmCommandCurrentName(), VmCommandCurrentKey(),
                i + 1);
  return 0;
}

// A direct command that cannot go on: its n arguments go and the result is the int 0, as for a
// command that ran.
void DirectFail(int n, int discard) {
  int32_t base = g_vm.frame->sp - n;
  VmPushInt(0);
  VmStackCut(base, g_vm.frame->sp, discard);
}

bool EnoughArgs(int argc, int need, int discard) {
  if (argc >= need) return true;
  VmReportError("command %s [%08X]: argument %d is missing", VmCommandCurrentName(), VmCommandCurrentKey(), argc + 1);
  DirectFail(argc, discard);
  return false;
}

enum class Target { Entry, Hash, Name };

// object_call, object_call2, function_call and function_call_name.
int CallInto(int argc, int discard, Target how) {
  int fixed = how == Target::Entry ? 1 : 2;
  if (!EnoughArgs(argc, fixed, discard)) return 0;
  std::string name = ArgText(0);
  uint32_t hash = 0;
  if (how == Target::Hash) hash = ArgHash(1);
  if (how == Target::Name) hash = Crc32String(ArgText(1).c_str());
  for (int k = 0; k < fixed; k++) VmPop();
  int rest = argc - fixed;
  VmHooks().object_recompile(name.c_str());
  TObject* obj = ObjectLoad(name.c_str());
  uint8_t* target;
  if (how == Target::Entry) {
    target = ObjectEntry(obj);
    if (!target) {
      VmReportError(Cp932Lit("[%s]実行関数が設定されていません。"), name.c_str());
      DirectFail(rest, discard);
      return 0;
    }
  } else {
    target = ObjectFindFunctionFrom(obj, hash);
  }
  TFrame* caller = g_vm.frame;
  caller->discard = discard;
  VmPushInt(rest);
  FramePush(g_vm.thread);
  caller->sp -= rest + 1;
  g_vm.frame->code = target;
  return 0;
}

int ObjectCall(int argc, int discard) { return CallInto(argc, discard, Target::Entry); }
int FunctionCall(int argc, int discard) { return CallInto(argc, discard, Target::Hash); }
int FunctionCallName(int argc, int discard) { return CallInto(argc, discard, Target::Name); }

// object_jump and function_jump: the thread starts over at frame 0 with the remaining arguments.
int JumpInto(int argc, int discard, bool by_hash) {
  if (!EnoughArgs(argc, 1, discard)) return 0;
  std::string name;
  uint32_t hash = 0;
  if (by_hash) hash = ArgHash(0);
  else name = ArgText(0);
  VmPop();
  int rest = argc - 1;
  // The arguments are set aside with their references; the reset then finds plain slots.
  std::vector<TValue> kept;
  TValue* st = g_vm.thread->stack;
  for (int32_t k = g_vm.frame->sp - rest; k < g_vm.frame->sp; k++) {
    kept.push_back(st[k]);
    st[k].type = kTypeInt;
    st[k].raw = 0;
  }
  g_vm.frame->sp -= rest;
  if (by_hash) {
    uint8_t* target = VmFindFunction(hash);  // looked up from where the thread stands
    ThreadReset(g_vm.thread);
    g_vm.frame->code = target;
  } else {
    VmHooks().object_recompile(name.c_str());
    ObjectRunEntry(name.c_str());
  }
  for (TValue& v : kept) VmPushValue(&v);
  VmPushInt(rest);
  g_vm.frame->local_base = g_vm.frame->sp;
  g_vm.state = kVmYield;
  return 0;
}

int ObjectJump(int argc, int discard) { return JumpInto(argc, discard, false); }
int FunctionJump(int argc, int discard) { return JumpInto(argc, discard, true); }

int32_t RestartFromObject(const char* name) {
  VmHooks().set_start_object(name);
  VmHooks().object_recompile(name);
  for (TThread* t = ThreadListHead(); t; t = t->next) {
    if (t->state == kThreadRunning) t->state = kThreadEndRequested;
  }
  g_vm.state = kVmSwitch;
  return 0;
}

int32_t ReadMarkExists(const char* name) {
  std::string n = ObjectNameRules(name);
  return VmHooks().read_mark_exists(n.c_str()) ? 1 : 0;
}

}  // namespace

void ObjectCommandsRegister() {
  VmCommandRegister(0xCD00D280u, VmCommandKind::Direct, ObjectCall);
  VmCommandRegister(0x10DB0A43u, VmCommandKind::Direct, ObjectCall);
  VmCommandRegister(0x9627DDC3u, VmCommandKind::Direct, FunctionCall);
  VmCommandRegister(0xEDEFB0B0u, VmCommandKind::Direct, FunctionCallName);
  VmCommandRegister(0x718EF651u, VmCommandKind::Direct, ObjectJump);
  VmCommandRegister(0x1E24E1B6u, VmCommandKind::Direct, FunctionJump);
  VmCommandRegister(0x32530606u, VmCommandKind::Inline, VmTypedCommand<RestartFromObject>);
  VmCommandRegister(0xDD2056F6u, VmCommandKind::Inline, VmTypedCommand<ReadMarkExists>);
}
