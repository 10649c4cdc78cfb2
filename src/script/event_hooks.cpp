// Script hooks: the hook list, the two ways of calling hooks and the event commands.
#include "script/event_hooks.h"

#include <vector>

#include "base/hash.h"
#include "base/memory.h"
#include "script/dispatch.h"
#include "script/object.h"
#include "script/thread.h"
#include "script/value.h"
#include "script/vm_hooks.h"
#include "script/vm_state.h"

namespace {

struct EventState {
  TEventHook* head = nullptr;
  TEventHook* tail = nullptr;
  int count = 0;
  bool keep_all = false;
};
EventState g_events;

void Unlink(TEventHook* h) {
  if (h->prev) h->prev->next = h->next;
  else g_events.head = h->next;
  if (h->next) h->next->prev = h->prev;
  else g_events.tail = h->prev;
  g_events.count--;
  delete h;
}

void LinkTail(TEventHook* h) {
  h->prev = g_events.tail;
  h->next = nullptr;
  if (g_events.tail) g_events.tail->next = h;
  else g_events.head = h;
  g_events.tail = h;
  g_events.count++;
}

void LinkHead(TEventHook* h) {
  h->prev = nullptr;
  h->next = g_events.head;
  if (g_events.head) g_events.head->prev = h;
  else g_events.tail = h;
  g_events.head = h;
  g_events.count++;
}

// Moves the top n values of the current stack into args (lowest first); the values keep their
// references. n is limited to what the stack holds above its bottom slot.
void TakeArguments(int* n, std::vector<TValue>* args) {
  TFrame* f = g_vm.frame;
  if (!f || *n <= 0) {
    *n = 0;
    return;
  }
  if (*n > f->sp - 1) *n = f->sp - 1;
  int32_t base = f->sp - *n;
  args->assign(g_vm.thread->stack + base, g_vm.thread->stack + f->sp);
  f->sp = base;
}

void ReleaseArguments(std::vector<TValue>* args) {
  for (TValue& v : *args) ValueRelease(&v);
  args->clear();
}

// Gives the hook function a call frame on thread t with copies of the arguments and their
// count on top, exactly as a script call does.
void PushHookFrame(TThread* t, uint8_t* code, const std::vector<TValue>& args) {
  TThread* prev = ThreadSwitch(t);
  g_vm.frame->discard = 1;
  FramePush(t);
  ThreadStackReserve(t, static_cast<int32_t>(args.size()) + 1);
  for (const TValue& v : args) {
    TValue copy;
    ValueCopy(&copy, &v);
    VmPushValue(&copy);
  }
  VmPushInt(static_cast<int32_t>(args.size()));
  g_vm.frame->local_base = g_vm.frame->sp;
  g_vm.frame->code = code;
  ThreadSwitch(prev);
}

}  // namespace

void EventCallAll(uint32_t name_hash, int n, int push_result) {
  if (!g_vm.thread) return;
  std::vector<TValue> args;
  TakeArguments(&n, &args);
  if (push_result) VmPushInt(0);
  for (TEventHook* h = g_events.head; h;) {
    TEventHook* next = h->next;
    if (h->name_hash == name_hash) {
      TThread* t = ThreadFindById(h->thread_id);
      if (!t) {
        if (!h->system && !g_events.keep_all) Unlink(h);
      } else {
        PushHookFrame(t, h->code, args);
      }
    }
    h = next;
  }
  ReleaseArguments(&args);
}

void EventCallThread(uint32_t name_hash, int32_t thread_id, int n, int push_result) {
  if (!g_vm.thread) return;
  std::vector<TValue> args;
  TakeArguments(&n, &args);
  if (push_result) VmPushInt(0);
  if (TThread* t = ThreadFindById(thread_id)) {
    for (TEventHook* h = g_events.tail; h; h = h->prev) {
      if (h->name_hash == name_hash) PushHookFrame(t, h->code, args);
    }
  }
  ReleaseArguments(&args);
}

void EventKeepAllSet(int on) { g_events.keep_all = on != 0; }

void EventMarkAllSystem() {
  for (TEventHook* h = g_events.head; h; h = h->next) h->system = 1;
}

void EventFreeUnmarked() {
  if (g_events.keep_all) return;
  for (TEventHook* h = g_events.head; h;) {
    TEventHook* next = h->next;
    if (!h->system) Unlink(h);
    h = next;
  }
}

void ReleaseEventAll() {
  for (TEventHook* h = g_events.head; h; h = h->next) h->system = 0;
  EventFreeUnmarked();
}

void EventFreeThread(int32_t thread_id) {
  if (g_events.keep_all) return;
  for (TEventHook* h = g_events.head; h;) {
    TEventHook* next = h->next;
    if (h->thread_id == thread_id && !h->system) Unlink(h);
    h = next;
  }
}

bool EventAdd(uint32_t name_hash, uint32_t function_hash, bool first) {
  if (!g_vm.thread) return false;
  uint8_t* code = VmFindFunction(function_hash);
  if (!code) return false;
  TEventHook* h = new TEventHook{g_vm.thread->id, 0, name_hash, code, nullptr, nullptr};
  if (first) LinkHead(h);
  else LinkTail(h);
  return true;
}

int EventRemove(uint32_t name_hash, uint32_t function_hash) {
  if (!g_vm.thread || g_events.keep_all) return 0;
  uint8_t* code = VmFindFunctionQuiet(function_hash);
  if (!code) return 0;
  int removed = 0;
  int32_t id = g_vm.thread->id;
  for (TEventHook* h = g_events.head; h;) {
    TEventHook* next = h->next;
    if (h->thread_id == id && h->name_hash == name_hash && h->code == code && !h->system) {
      Unlink(h);
      removed++;
    }
    h = next;
  }
  return removed;
}

const TEventHook* EventListHead() { return g_events.head; }
int EventCount() { return g_events.count; }

void EventStateReset() {
  while (g_events.head) Unlink(g_events.head);
  g_events = EventState{};
}

// ---- commands ----

namespace {

// The hash of the event name in argument i; false after a type report when the argument is no
// string (such a call registers, calls and removes nothing).
bool ArgNameHash(int i, uint32_t* hash) {
  const TValue* v = VmStackArg(i);
  if (v->type != kTypeString || !v->str) {
    vm_bind::ReportMismatch(i, "string");
    return false;
  }
  *hash = Crc32String(StrText(v->str));
  return true;
}

int32_t ArgInt(int i) {
  const TValue* v = VmStackArg(i);
  return v->type == kTypeInt ? v->i : 0;
}

// Drops the n values of a call that does nothing, with its result unless discarded.
void CallNothing(int n, int discard) {
  for (int k = 0; k < n; k++) VmPop();
  if (!discard) VmPushInt(0);
}

// event_call (direct): the name, then the hook's arguments.
int CmdEventCall(int argc, int discard) {
  uint32_t hash = 0;
  if (argc < 1 || !ArgNameHash(0, &hash)) {
    CallNothing(argc, discard);
    return 0;
  }
  VmPop();
  EventCallAll(hash, argc - 1, discard ? 0 : 1);
  return 0;
}

// event_call_thread (direct): the thread id (-1 = current), the name, then the arguments.
int CmdEventCallThread(int argc, int discard) {
  uint32_t hash = 0;
  if (argc < 2 || !ArgNameHash(1, &hash)) {
    CallNothing(argc, discard);
    return 0;
  }
  int32_t id = ArgInt(0);
  if (id == -1 && g_vm.thread) id = g_vm.thread->id;
  VmPop();
  VmPop();
  EventCallThread(hash, id, argc - 2, discard ? 0 : 1);
  return 0;
}

int AddCommand(int argc, bool first) {
  uint32_t hash = 0;
  if (argc >= 2 && ArgNameHash(0, &hash)) EventAdd(hash, static_cast<uint32_t>(ArgInt(1)), first);
  VmPushInt(0);
  return 0;
}
int CmdEventAdd(int argc, int) { return AddCommand(argc, false); }
int CmdEventAddFirst(int argc, int) { return AddCommand(argc, true); }

int CmdEventRemove(int argc, int) {
  uint32_t hash = 0;
  if (argc >= 2 && ArgNameHash(0, &hash)) EventRemove(hash, static_cast<uint32_t>(ArgInt(1)));
  VmPushInt(0);
  return 0;
}

}  // namespace

void HookCommandsRegister() {
  VmCommandRegister(0x76EE6C90u, VmCommandKind::Direct, CmdEventCall);
  VmCommandRegister(0x29F1AC40u, VmCommandKind::Direct, CmdEventCallThread);
  VmCommandRegister(0x078A756Eu, VmCommandKind::Call, CmdEventAdd);
  VmCommandRegister(0x1295BBDAu, VmCommandKind::Call, CmdEventAddFirst);
  VmCommandRegister(0xA93C9856u, VmCommandKind::Call, CmdEventRemove);
}
