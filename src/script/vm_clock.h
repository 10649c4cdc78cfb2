// The script machine's clock and the skip and auto modes. The clock is read once per pass of
// VmRun (the frame time) and every wait, animation and input time uses it; it can run at another
// speed and can stand still while scripts catch up. On top of it sit the player's fast-forward
// modes (skip all, skip only lines read before, advance by itself, forced skip to the next
// choice), the skip test that the scheduler, the waits and the media commands ask, and the
// wait and mode commands of the dispatcher (vm_clock_commands.cpp). The interpreter reaches it
// through TVmHooks (ClockInit installs the functions); other areas call it directly.
#pragma once
#include <cstdint>

// Frame time of the current pass (VM ms).
uint32_t VmClockNow();
// The current VM time: the platform clock, scaled and shifted. Never 0 or 0xFFFFFFFF.
uint32_t VmClockRead();
// Rebases the clock for a new speed (clock_scale). The clock continues from its current value.
void VmClockSetScale(double scale);
double VmClockScale();
bool VmClockCatchUp();
void VmClockCatchUpSet(bool on);

// Skip and auto modes: the flags S, R, L, A, F and their companions.
struct TClockFlags {
  int skip;         // S: skip everything
  int read_skip;    // R: skip lines read before, stop at the first new one
  int line_read;    // L: the current line was shown before
  int auto_mode;    // A: text advances by itself
  int forced;       // F: forced skip to the next choice (no frames composed)
  int auto_skip;    // while auto mode is on, waits are skipped too
  int fast_mode;    // skip means read-skip
  int noskip;       // while nonzero nothing is skipped
  int next_choice;  // the next- and previous-choice flags of the menu
  int prev_choice;
};
TClockFlags& ClockFlags();
void VmSetSkipMode(int mode);
int VmSkipNow();  // may clear read-skip and consume buttons (see the .cpp)
int VmAutoModeOn();
int VmForcedSkipOn();
int VmLineAlreadyRead();
void VmSetReadFlag();
void VmLineReadSet(int flag);  // the line marker's verdict on the current line
void VmClearModeFlags();
int VmNoSkipCount();
int NextChoiceAvailable();
int PrevChoiceAvailable();
// The user setting "skip means read-skip", kept in the registry as FastModeFlg_AR.
int FastModeGet();
void FastModeSet(int flag);
// Clock reset at every reset of the run and at shutdown.
void ForExec();

// The text whose object names count as already read (upper case, at most 511 bytes).
const char* ClockSearchText();
void ClockSearchTextSet(const char* text);

// Input seen by the skip test, the input waits and the dispatcher's input commands. The input
// area installs its functions here at start-up; the defaults see no button pressed, no Caps
// Lock and no Ctrl key, and keep only a lock flag and a cursor flag.
struct TClockInput {
  int (*pressed)(int code);         // InputPressed: down now (or just tapped)
  uint32_t (*triggered)(int code);  // InputTriggered: press time or 0; consumes the press
  int (*caps_read_skip)();          // InputCapsReadSkip
  int (*caps_auto)();               // InputCapsAuto
  void (*set_caps_lock)(int on);    // InputSetCapsLock
  void (*simulate_press)();         // InputSimulatePress: a tap of button 136
  int (*ctrl_down)();               // the Ctrl key is held
  void (*unlock)();                 // InputUnlock
  void (*lock)();                   // InputLock
  int (*is_locked)();               // InputIsLocked
  void (*cursor_show)();            // CursorShow
  void (*cursor_hide)();            // CursorHide
  int (*cursor_is_shown)();         // CursorIsShown
  void (*set_mouse_pos)(int x, int y);  // InputSetMousePos (game-screen coordinates)
  void (*move_cursor)(int x, int y);    // InputMoveCursor
  int (*cursor_in_client)();            // InputCursorInClient
};
TClockInput& ClockInput();
void ClockInputReset();

// Installs the clock, skip and line-marker functions into TVmHooks. Safe to call again. (The
// run reset calls ReadMarkLoad, VmClearModeFlags and ForExec itself.)
void ClockInit();
// Back to the state of a fresh process (tests): clock, flags, counters, search text, input.
void ClockStateReset();

// The 29 wait and mode commands of the dispatcher; also calls ClockInit.
void ClockCommandsRegister();

// Wait-until arithmetic: 0 (not waiting) and 0xFFFFFFFF (until asked to end) are never the
// result of a sum; such a time moves by one.
inline uint32_t ClockWaitTime(uint32_t t) { return t == 0 ? 1u : t == 0xFFFFFFFFu ? 0xFFFFFFFEu : t; }
// True when the wrapping clock time `now` has reached `t`.
inline bool ClockReached(uint32_t now, uint32_t t) { return static_cast<int32_t>(now - t) >= 0; }
// Waits whose time lies further than this from the frame time end at once.
constexpr int64_t kClockWaitGuardMs = 43200000;
