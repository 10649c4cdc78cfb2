// The script machine's global state in one place: the current thread and frame, the thread
// list, the interpreter state word, the eternal and global variable tables and the pass
// counters. The interpreter, the thread module and the variable module share it; VmResetRun
// (interp.h) and VmStateResetAll (tests, shutdown) clear it.
#pragma once
#include <cstdint>

#include "script/thread.h"
#include "script/value.h"

// Interpreter state word values.
enum : int32_t {
  kVmRun = 0,
  kVmYield = 1,
  kVmLoad = 2,
  kVmSwitch = 4,
  kVmRestart = 5,
};

struct VmGlobals {
  TThread* thread;  // current thread
  TFrame* frame;    // its frame[depth]
  int32_t state;    // interpreter state word

  TThread* head;
  TThread* tail;
  int32_t thread_count;
  TThread** snapshot;
  int32_t snapshot_capacity;

  uint32_t id_counter;
  bool id_started;
  bool id_wrapped;

  TVarTable eternal;
  bool eternal_exists;
  TVarTable global;

  uint32_t frame_time;     // VM ms of the current pass
  uint32_t frame_counter;  // frames that passed the gate
  int32_t redraw;          // redraw request for the frame gate
  bool break_flag;
  int32_t aggskip_k;  // frame-skip divisor from AGGSKIP, read once per process
  bool aggskip_read;
};

extern VmGlobals g_vm;

// Frees threads, variable tables and snapshots and zeroes the state (tests, shutdown).
void VmStateResetAll();

// Inline forms of the hot stack operations for the interpreter's own handlers (the same rules
// as VmPushValue, VmPushInt, VmStackTop and VmPop).
inline void VmFastPushValue(const TValue* v) {
  g_vm.thread->stack[g_vm.frame->sp++] = *v;
  if (g_vm.frame->sp >= g_vm.thread->stack_capacity - kStackGrowMargin) VmStackGrowCheck();
}
inline void VmFastPushInt(int32_t value) {
  TValue* slot = &g_vm.thread->stack[g_vm.frame->sp++];
  slot->type = kTypeInt;
  slot->scope = kScopeLocal;
  slot->raw = static_cast<uint32_t>(value);
  if (g_vm.frame->sp >= g_vm.thread->stack_capacity - kStackGrowMargin) VmStackGrowCheck();
}
inline TValue* VmFastTop() { return &g_vm.thread->stack[g_vm.frame->sp - 1]; }
inline void VmFastPop() {
  TFrame* f = g_vm.frame;
  if (f->sp <= 1) return;
  TValue* v = &g_vm.thread->stack[--f->sp];
  if (ValueIsBlock(v->type)) ValueRelease(v);
}
