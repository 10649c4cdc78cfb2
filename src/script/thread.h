// Script threads and call frames. Scripts run in cooperative threads on the window's thread;
// each thread holds a value stack, a table of "%" variables and 256 call frames. The
// interpreter (interp.h) runs the threads of the list once per pass, newest first; this module
// keeps the list and its ids, pushes frames, runs the end and restart state machine and carries
// out the thread commands.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "script/value.h"

constexpr int kFrameCount = 256;
constexpr int32_t kStackInitialCapacity = 1024;
constexpr int32_t kStackGrowStep = 256;
constexpr int32_t kStackGrowMargin = 8;

struct TReadMark;
struct TObject;

// Resume-point buttons, in frame order.
enum { kResume130 = 0, kResume131 = 1, kResume136 = 2 };

struct TFrame {
  uint8_t* code;       // code position in a loaded object (null = none)
  int32_t local_base;  // stack index of the first local; the argument count lies below it
  int32_t sp;          // index of the next free slot
  int32_t discard;     // set on the caller at a call: 1 = drop the callee's result
  int32_t line;        // current script line
  uint8_t* resume[3];  // resume points for buttons 130, 131, 136
  uint8_t* skip_point;
  uint8_t* end_handler;
  int32_t click[6];      // owned by the click-area commands
  TReadMark* read_mark;  // null = not looked up yet; kReadMarkNone = none
  uint32_t wait_until;   // VM ms; 0 = not waiting; 0xFFFFFFFF = until asked to end
  int32_t wait2;         // frame counter of a frame wait
};
inline TReadMark* const kReadMarkNone = reinterpret_cast<TReadMark*>(~uintptr_t{0});

// Thread states.
enum : int32_t {
  kThreadRunning = 0,
  kThreadEndRequested = 1,
  kThreadEnding = 2,
  kThreadHandlersDone = 3,
  kThreadRestarted = 4,
  kThreadToFree = -1,
};

struct TThread {
  int32_t depth;
  int32_t id;
  int32_t stack_capacity;
  TThread* parent;
  TThread* prev;
  TThread* next;
  TVarTable vars;  // "%" variables
  TValue* stack;
  TFrame frames[kFrameCount];
  void* font_stack;   // owned by text output
  void* click_areas;  // owned by the click-area commands
  uint8_t* restart;   // restart address, null = none
  int32_t state;
  uint32_t pending[3];  // press times of buttons 130, 131, 136
};

// The current thread and frame: every stack and variable operation uses them.
TThread* VmCurrentThread();
TFrame* VmCurrentFrame();

TThread* ThreadCreate(int32_t id);  // -1 for a new id
void ThreadReset(TThread* t);
void ThreadFree(TThread* t);
TThread* ThreadSwitch(TThread* t);  // returns the previous current thread
TThread* ThreadListHead();
int ThreadCount();
TThread* ThreadExists(TThread* t);
TThread* ThreadFindById(int32_t id);
// Null-terminated array of the threads in list order, or null when there is none; owned here.
TThread** ThreadSnapshot();
int ThreadNextWake();
bool ThreadEndChildren();
// The end processing run by the scheduler after ThreadEndChildren said it is due; false when
// there was no thread to process (threads it frees are not counted: the pass goes on to its
// frame and events and ends the run at its next snapshot).
bool ThreadEndProcessing();
void FramePush(TThread* t);
// A called function's new frame: cleared, then taking the caller's code position, top and line;
// its locals start at the caller's top. (FramePush without the depth check and the switch.)
// The words after the line are cleared as one block of fixed size (a few vector stores).
inline void FrameInitCallee(TFrame* f, uint8_t* code, int32_t sp, int32_t line) {
  f->code = code;
  f->local_base = sp;
  f->sp = sp;
  f->discard = 0;
  f->line = line;
  memset(static_cast<void*>(f->resume), 0, sizeof(TFrame) - offsetof(TFrame, resume));
}
inline void FrameInitCallee(TFrame* f, const TFrame& caller) {
  FrameInitCallee(f, caller.code, caller.sp, caller.line);
}
static_assert(sizeof(TFrame) == 8 + 4 * 4 + 3 * 8 + 2 * 8 + 6 * 4 + 8 + 2 * 4,
              "FrameInitCallee sets every field");
// Makes sure the thread's stack holds `extra` more values above its top (used for copies onto
// another thread's stack, which bypass the push growth rule).
void ThreadStackReserve(TThread* t, int32_t extra);

int VmStartThread(int argc);
void VmStopAllThreads();
// Frees every thread (run reset and shutdown); snapshot freed too.
void ThreadFreeAll();
// Forgets the id counter (tests: next id is drawn again from the generator).
void ThreadIdReset();

// Thread commands (arguments on the stack, first on top; each pushes one result).
void CmdThreadStart(int argc);
void CmdThreadStartChild(int argc);
void CmdThreadEnd(int argc);
void CmdThreadExists(int argc);
void CmdThreadSetRestart(int argc);
void CmdThreadEndAll(int argc);
