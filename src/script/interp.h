// The interpreter and scheduler. The run loop calls VmRun once per run; it loops in passes
// until a load is requested (2) or the run is to restart (5). Each pass runs every live script
// thread until it yields, processes ended threads, lets a frame through, pumps messages, hands
// system events and the resume-point buttons to the scripts and sleeps 0 or 1 ms. Also the
// opcode table, VmResetRun and the native-to-script call.
#pragma once
#include <cstdint>

struct TObject;

int VmRun();
int32_t VmSetState(int32_t value);
int32_t VmGetState();
// Reads the 16-bit word at the current code position and advances it (0 past the code end).
int16_t VmFetchWord();
// Calls a script function from engine code; the caller pushed the arguments (last first).
void VmCallFromNative(uint32_t hash, int argc);
void VmResetRun();
// Full screen (1) or window (0): at once, or with the settings key IGNORESCREENMODE as system
// event 92 or 93 for the scripts to handle.
void ScreenModeRequest(int full_screen);
// Asks whether to return to the title; on yes closes a playing movie and ends the run.
void ConfirmReturnToTitle();
// The frame-skip divisor k from AGGSKIP (read once per process).
int32_t VmAggSkip();
// Whether the current pass composes its frame (frame counter as it stands).
bool VmFrameComposeDue();
// Forgets the AGGSKIP value so that the next use reads it again (tests).
void VmAggSkipReset();

// Tests and fuzzing: after this many more instructions the program exits with -1 (0: no bound).
void VmStepBudgetSet(uint64_t steps);
// Off: every opcode runs through its table handler, none inline (tests compare the two).
void VmInlinePathsSet(bool on);

// Runs one thread's turn as a pass does (tests and tools).
void VmRunThreadTurn();
// Points thread(0) at the function of the given hash in the given object (tests, tools).
bool VmStartMain(TObject* obj, uint32_t function_hash);
