/*
 * Keeps script threads in a doubly linked list, newest at the head, and takes each one from
 * creation through its end request and end handlers to a restart or release. The globals hold the
 * list, the id counter and the current thread and frame, so code that changes a thread's depth
 * must keep the current frame pointer in step. End commands mostly just mark a state;
 * ThreadEndProcessing acts on the marks later, after ThreadEndChildren has passed them from
 * parents to children. A set of live records shows which snapshot entries were freed meanwhile.
 */
#include "script/thread.h"

#include <cstring>
#include <unordered_set>

#include "base/memory.h"
#include "base/window.h"
#include "platform/cp932.h"
#include "platform/process.h"
#include "platform/random.h"
#include "script/error.h"
#include "script/event_hooks.h"
#include "script/object.h"
#include "script/variables.h"
#include "script/vm_hooks.h"
#include "script/vm_state.h"

VmGlobals g_vm{};

namespace {
// Every thread record now in the list, so that a reference kept across a pass (which may have
// freed it) is checked without walking the list.
std::unordered_set<const TThread*>& LiveThreads() {
  // Allocated once and not deleted, so the set stays usable even while static objects are
  // destroyed at exit.
  static auto* live = new std::unordered_set<const TThread*>();
  return *live;
}
}  // namespace

TThread* VmCurrentThread() { return g_vm.thread; }
TFrame* VmCurrentFrame() { return g_vm.frame; }

namespace {

bool IdInUse(int32_t id) { return ThreadFindById(id) != nullptr; }

// Ids count up from a random start: a draw of 0 starts at 1, a draw of 3 at 196608. Counted ids
// cannot repeat before the counter wraps, so the list is searched only after that.
int32_t NewId() {
  if (!g_vm.id_started) {
    g_vm.id_started = true;
    uint32_t r = static_cast<uint32_t>(RandomNext()) % 16386u;
    g_vm.id_counter = r == 0 ? 1u : r * 65536u;
  }
  for (;;) {
    uint32_t id = g_vm.id_counter++;
    if (g_vm.id_counter == 0xFFFFFFFEu) {
      g_vm.id_counter = 1;
      g_vm.id_wrapped = true;
    }
    // The main thread's id 0 and the "none" value -1 are never handed out.
    if (id == 0 || id == 0xFFFFFFFFu) continue;
    if (g_vm.id_wrapped && IdInUse(static_cast<int32_t>(id))) continue;
    return static_cast<int32_t>(id);
  }
}

// Slot 0 holds an argument count of 0, because a frame's count lies just below its first local.
// Locals and pushes therefore begin at slot 1.
void StackInitBottom(TThread* t) {
  TValue* s = &t->stack[0];
  s->hash = 0;
  s->type = kTypeInt;
  s->scope = kScopeLocal;
  s->pad = 0;
  s->raw = 0;
  t->frames[0].sp = 1;
  t->frames[0].local_base = 1;
}

}  // namespace

// The result is never null: a failed allocation ends the process, so callers need no check.
TThread* ThreadCreate(int32_t id) {
  auto* t = static_cast<TThread*>(MemAlloc(sizeof(TThread)));
  if (!t) PlatformExit(-1);
  memset(t, 0, sizeof *t);
  t->id = id == -1 ? NewId() : id;
  if (!VarTableInit(&t->vars, kVarTableInitialCapacity)) PlatformExit(-1);
  t->stack = static_cast<TValue*>(MemAlloc(sizeof(TValue) * kStackInitialCapacity));
  if (!t->stack) PlatformExit(-1);
  // Pushes write type and payload only: the other bytes of a slot (hash, padding) must not be
  // whatever the allocator left, since save files store stack values whole.
  memset(t->stack, 0, sizeof(TValue) * kStackInitialCapacity);
  t->stack_capacity = kStackInitialCapacity;
  StackInitBottom(t);
  // Inserting at the head leaves a snapshot already taken unchanged, so a pass over one does not
  // meet threads created during it.
  t->next = g_vm.head;
  if (g_vm.head) g_vm.head->prev = t;
  g_vm.head = t;
  if (!g_vm.tail) g_vm.tail = t;
  g_vm.thread_count++;
  LiveThreads().insert(t);
  return t;
}

void ThreadReset(TThread* t) {
  // The top must be read and the values released before the frames are cleared, since the deepest
  // frame holds the only record of how much stack is in use. Slot 0 is a plain integer and needs
  // no release.
  int32_t top = t->frames[t->depth].sp;
  for (int32_t k = 1; k < top && k < t->stack_capacity; k++) ValueRelease(&t->stack[k]);
  VmHooks().thread_reset_extras(t);
  EventFreeThread(t->id);
  t->depth = 0;
  t->state = kThreadRunning;
  memset(t->frames, 0, sizeof t->frames);
  StackInitBottom(t);
  if (t == g_vm.thread) g_vm.frame = &t->frames[0];
}

void ThreadFree(TThread* t) {
  ThreadReset(t);
  VarTableFree(&t->vars);
  LiveThreads().erase(t);
  if (t->prev)
    t->prev->next = t->next;
  else
    g_vm.head = t->next;
  if (t->next)
    t->next->prev = t->prev;
  else
    g_vm.tail = t->prev;
  g_vm.thread_count--;
  // A child never keeps a link to a freed parent.
  for (TThread* c = g_vm.head; c; c = c->next) {
    // The freed thread is already unlinked, so this walk meets only the remaining ones. Each child
    // must lose its pointer here, or ThreadEndChildren would later read freed memory.
    if (c->parent == t) {
      c->parent = nullptr;
      if (c->state == kThreadRunning) c->state = kThreadEndRequested;
    }
  }
  if (g_vm.thread == t) {
    g_vm.thread = nullptr;
    g_vm.frame = nullptr;
  }
  MemFree(t->stack);
  MemFree(t);
}

TThread* ThreadSwitch(TThread* t) {
  TThread* prev = g_vm.thread;
  g_vm.thread = t;
  // Thread and frame change together; a null thread leaves no current frame.
  g_vm.frame = t ? &t->frames[t->depth] : nullptr;
  return prev;
}

TThread* ThreadListHead() { return g_vm.head; }
int ThreadCount() { return g_vm.thread_count; }

// Only the address is looked up, so a pointer to a freed record may be passed.
TThread* ThreadExists(TThread* t) {
  if (!t) return nullptr;
  return LiveThreads().count(t) ? t : nullptr;
}

TThread* ThreadFindById(int32_t id) {
  for (TThread* x = g_vm.head; x; x = x->next) {
    if (x->id == id) return x;
  }
  return nullptr;
}

// The array is reused: the next call overwrites it or may free it to grow. Entries are not updated
// when threads are freed, so check them with ThreadExists before use.
TThread** ThreadSnapshot() {
  if (g_vm.thread_count <= 0) return nullptr;
  int32_t need = g_vm.thread_count + 1;
  if (need > g_vm.snapshot_capacity) {
    MemFree(g_vm.snapshot);
    g_vm.snapshot = static_cast<TThread**>(MemAlloc(sizeof(TThread*) * static_cast<size_t>(need)));
    if (!g_vm.snapshot) PlatformExit(-1);
    g_vm.snapshot_capacity = need;
  }
  int32_t n = 0;
  for (TThread* x = g_vm.head; x && n < need - 1; x = x->next) g_vm.snapshot[n++] = x;
  g_vm.snapshot[n] = nullptr;
  return g_vm.snapshot;
}

// Returns 0 when some thread can run now, 1 when all are waiting or the list is empty.
int ThreadNextWake() {
  if (VmHooks().skip_now()) return 0;
  for (TThread* x = g_vm.head; x; x = x->next) {
    const TFrame& f = x->frames[x->depth];
    if (f.wait_until == 0) return 0;
    // Wait-until -1 waits for the end request; any other time is compared on the wrapping clock.
    if (f.wait_until != 0xFFFFFFFFu && static_cast<int32_t>(f.wait_until - g_vm.frame_time) <= 0)
      return 0;
  }
  return 1;
}

bool ThreadEndChildren() {
  bool due = false;
  for (TThread* x = g_vm.head; x; x = x->next) {
    if (x->state != 0) due = true;
    // Children are newer and so come before their parents in the list. A mark thus travels one
    // generation per call: a grandchild was passed before its parent is marked here.
    if (x->parent && x->parent->state != 0) {
      due = true;
      if (x->state == kThreadRunning) {
        x->parent = nullptr;
        x->state = kThreadEndRequested;
      }
    }
  }
  return due;
}

bool ThreadEndProcessing() {
  TThread** snap = ThreadSnapshot();
  if (!snap) return false;
  bool end_all = false;
  for (int k = 0; snap[k]; k++) {
    TThread* t = snap[k];
    if (!ThreadExists(t)) continue;
    if (t->state == kThreadToFree) {
      if (t->id == 0) end_all = true;
      ThreadFree(t);
      continue;
    }
    if (t->state == kThreadEndRequested) {
      if (t->id == 0) end_all = true;
      bool any = false;
      for (int d = 0; d <= t->depth; d++) {
        // Every frame with a handler is redirected to it and its waits are cleared. The handler
        // pointer is cleared first so that it runs once; frames without one lose their code.
        TFrame& f = t->frames[d];
        if (f.end_handler) {
          f.code = f.end_handler;
          f.end_handler = nullptr;
          f.wait_until = 0;
          f.wait2 = 0;
          any = true;
        } else {
          f.code = nullptr;
        }
      }
      if (any) {
        t->state = kThreadEnding;
        continue;
      }
      // With no handler to run, the thread falls through and is restarted or freed in this same
      // pass.
      t->state = kThreadHandlersDone;
    }
    if (t->state == kThreadHandlersDone) {
      if (t->restart) {
        // The restart builds a new bottom above the old top: with a top of 7, slot 7 gets the
        // count 0 and locals start at 8. Older values stay below until ThreadReset releases them.
        // The slot address is taken after the reserve, which may move the stack.
        int32_t at = t->frames[t->depth].sp;
        ThreadStackReserve(t, 2);
        TValue* s = &t->stack[at];
        s->hash = 0;
        s->type = kTypeInt;
        s->scope = kScopeLocal;
        s->raw = 0;
        memset(&t->frames[0], 0, sizeof(TFrame));
        t->frames[0].sp = at + 1;
        t->frames[0].local_base = at + 1;
        t->depth = 0;
        t->frames[0].code = t->restart;
        t->state = kThreadRestarted;
        t->restart = nullptr;
        if (t == g_vm.thread) g_vm.frame = &t->frames[0];
      } else {
        ThreadFree(t);
      }
    }
  }
  // The end of thread 0 ends the whole run, so every thread still running is asked to end too.
  if (end_all) {
    for (TThread* x = g_vm.head; x; x = x->next) {
      if (x->state == kThreadRunning) x->state = kThreadEndRequested;
    }
  }
  return true;
}

// With a capacity of 1024, a top of 1015 and 2 extra, the need is 1025 and the stack grows to
// 1280. Growth may move it, so pointers into the stack must be taken again afterwards.
void ThreadStackReserve(TThread* t, int32_t extra) {
  int32_t top = t->frames[t->depth].sp;
  int64_t need = int64_t{top} + extra + kStackGrowMargin;
  if (need < t->stack_capacity) return;
  int64_t cap = t->stack_capacity;
  while (cap <= need) cap += kStackGrowStep;
  if (cap > 0x7FFFFFF0 / static_cast<int64_t>(sizeof(TValue))) PlatformExit(-1);
  auto* g = static_cast<TValue*>(MemRealloc(t->stack, sizeof(TValue) * static_cast<size_t>(cap)));
  if (!g) PlatformExit(-1);  // the out-of-memory box was shown
  memset(g + t->stack_capacity, 0, sizeof(TValue) * static_cast<size_t>(cap - t->stack_capacity));
  t->stack = g;
  t->stack_capacity = static_cast<int32_t>(cap);
}

void FramePush(TThread* t) {
  // Depth 255 is the last usable frame; a push from there shows the error and ends the process.
  if (t->depth + 1 >= kFrameCount) {
    ErrorBoxRetryCancelText(Cp932Lit("スタックオーバーフロー : ネストが深すぎます"));
    PlatformExit(-1);
  }
  TFrame& f = t->frames[t->depth + 1];
  FrameInitCallee(&f, t->frames[t->depth]);
  t->depth++;
  if (t == g_vm.thread) g_vm.frame = &f;
}

static int32_t StartThread(int argc, TThread** out) {
  TThread* caller = g_vm.thread;
  TFrame* cf = g_vm.frame;
  if (argc < 1) argc = 1;  // the function hash is always the first argument
  if (argc > cf->sp - 1) argc = cf->sp - 1;
  uint32_t hash = static_cast<uint32_t>(VmStackArg(0)->i);
  TThread* t = ThreadCreate(-1);
  t->frames[0].code = VmFindFunction(hash);
  ThreadStackReserve(t, argc + 1);
  // Arguments 2 ... n, the n-th first, so that the second argument lies on top.
  TFrame& f0 = t->frames[0];
  // For a call with hash, A and B, B goes to slot 1, A to slot 2 and the count 2 to slot 3, so
  // locals start at 4. The caller's stack is left as it was.
  for (int k = argc - 1; k >= 1; k--) {
    ValueCopy(&t->stack[f0.sp], &caller->stack[cf->sp - 1 - k]);
    f0.sp++;
  }
  TValue* c = &t->stack[f0.sp++];
  c->hash = 0;
  c->type = kTypeInt;
  c->scope = kScopeLocal;
  c->raw = 0;
  c->i = argc - 1;
  f0.local_base = f0.sp;
  *out = t;
  return t->state == kThreadRunning ? t->id : 0;
}

int VmStartThread(int argc) {
  TThread* t;
  VmPushInt(StartThread(argc, &t));
  return 0;
}

void VmStopAllThreads() {
  for (TThread* x = g_vm.head; x; x = x->next) {
    if (x->state == kThreadRunning) x->state = kThreadEndRequested;
  }
  g_vm.state = kVmSwitch;
}

void ThreadFreeAll() {
  while (g_vm.head) ThreadFree(g_vm.head);
  g_vm.thread = nullptr;
  g_vm.frame = nullptr;
}

void ThreadIdReset() {
  g_vm.id_started = false;
  g_vm.id_wrapped = false;
  g_vm.id_counter = 0;
}

void CmdThreadStart(int argc) { VmStartThread(argc); }

void CmdThreadStartChild(int argc) {
  TThread* t;
  TThread* caller = g_vm.thread;
  VmPushInt(StartThread(argc, &t));
  t->parent = caller;
}

void CmdThreadEnd(int argc) {
  TThread* self = g_vm.thread;
  int32_t id = argc >= 1 ? VmStackArg(0)->i : self->id;
  if (id == 0) {
    VmReportError(Cp932Lit("thread(0)の終了には$system_end()を使用してください"));
    VmPushInt(0);
    return;
  }
  TThread* t = ThreadFindById(id);
  // A thread ending itself must also stop executing now. If it is no longer running, for instance
  // inside its own end handler, it is marked for release without further handlers or restart. An
  // unknown id changes nothing.
  if (t == self) g_vm.state = kVmSwitch;
  if (t && t->state == kThreadRunning)
    t->state = kThreadEndRequested;
  else if (t == self && t)
    t->state = kThreadToFree;
  VmPushInt(0);
}

void CmdThreadExists(int argc) {
  int32_t id = argc >= 1 ? VmStackArg(0)->i : -1;
  VmPushInt(ThreadFindById(id) ? 1 : 0);
}

void CmdThreadSetRestart(int argc) {
  if (argc >= 1) g_vm.thread->restart = VmFindFunction(static_cast<uint32_t>(VmStackArg(0)->i));
  VmPushInt(0);
}

void CmdThreadEndAll(int argc) {
  int32_t flag = argc >= 1 ? VmStackArg(0)->i : 0;
  // A negative flag only calls the sound hook and lets threads go on; a positive one does both; 0
  // ends the threads without the hook.
  if (flag != 0) VmHooks().sound_keep_once();
  if (flag < 0) {
    VmPushInt(0);
    return;
  }
  VmStopAllThreads();
  VmPushInt(0);
}

void VmStateResetAll() {
  // Threads go first, because freeing them still uses the globals wiped below. Clearing the
  // eternal flag lets SysFileLoad read its file again, while the two aggskip values are carried
  // across the wipe.
  ThreadFreeAll();
  MemFree(g_vm.snapshot);
  g_vm.snapshot = nullptr;
  g_vm.snapshot_capacity = 0;
  if (g_vm.eternal_exists) VarTableFree(&g_vm.eternal);
  g_vm.eternal_exists = false;
  VarTableFree(&g_vm.global);
  bool aggskip_read = g_vm.aggskip_read;
  int32_t aggskip = g_vm.aggskip_k;
  g_vm = VmGlobals{};
  g_vm.aggskip_read = aggskip_read;
  g_vm.aggskip_k = aggskip;
}
