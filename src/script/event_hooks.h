// Script hooks: functions that scripts register under event names and that the engine (run
// hook, system events, text hooks) or other scripts call later. A call never runs a hook on
// the spot: it pushes a call frame on the hook's thread (or on a given thread), so the function
// runs when that thread runs next and then returns to what the thread was doing. Hooks made
// while "$init@GLOBAL" runs are marked as system hooks and survive every reset of the run.
// Callers: the run loop, system events, text output, the thread module, shutdown, and the
// event commands registered by HookCommandsRegister.
#pragma once
#include <cstdint>

struct TEventHook {
  int32_t thread_id;  // owning thread
  int32_t system;     // survives resets
  uint32_t name_hash;  // Crc32String of the event name as written
  uint8_t* code;       // code address of the function
  TEventHook* prev;
  TEventHook* next;
};

// Takes the top n values off the current stack as the arguments, pushes an int 0 when
// push_result is non-zero, then gives every hook of that name a call frame on its own thread.
// Hooks whose thread is gone are freed (unless system or keep-all).
void EventCallAll(uint32_t name_hash, int n, int push_result);
// The same, but every matching hook (from the newest registration back) is called on the one
// given thread; nothing is freed.
void EventCallThread(uint32_t name_hash, int32_t thread_id, int n, int push_result);
void EventKeepAllSet(int on);
void EventMarkAllSystem();
void EventFreeUnmarked();
void ReleaseEventAll();
void EventFreeThread(int32_t thread_id);

// Registers a hook for the current thread at the tail (or, with first, at the head); false
// when the function cannot be found.
bool EventAdd(uint32_t name_hash, uint32_t function_hash, bool first);
// Removes the current thread's non-system hooks of that name and function; the number removed.
int EventRemove(uint32_t name_hash, uint32_t function_hash);

// Inspection (tests): the list head and the number of hooks.
const TEventHook* EventListHead();
int EventCount();
// Frees every hook and clears keep-all (tests, shutdown of the machine).
void EventStateReset();

void HookCommandsRegister();
