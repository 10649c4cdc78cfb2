// The script machine's links to services that other areas own: the frame gate and
// composition, the message pump, system events, input buttons, the script clock and skip
// state, read marks, the debugger, the command dispatcher and the reset of the other areas.
// Each hook has a small default so that the machine runs on its own (tests, tools); the area
// that owns the service installs its function here. VmHooksReset restores the defaults.
#pragma once
#include <cstdint>

#include "script/dispatch.h"

struct TThread;
struct TFrame;
struct TReadMark;

struct TVmHooks {
  // Frame pacing and composition.
  bool (*frame_gate)(int redraw);  // default: every pass lets a frame through
  void (*frame_compose)();
  void (*after_frame)();  // full-screen menu poll
  void (*joystick_poll)();
  void (*pump_messages)();
  int (*screen_update_lock_count)();
  void (*sys_event_close_screen)();
  int (*sys_event_dispatch)();  // nonzero: a load was requested
  // Input buttons 130, 131, 136 for resume points.
  void (*input_snapshot)();
  uint32_t (*input_triggered)(int button);  // press time or 0; consumes the press
  // Script clock and skip state.
  uint32_t (*clock_read)();  // default: the platform clock
  bool (*catch_up)();
  void (*catch_up_clear)();
  uint32_t (*real_time)();
  bool (*skip_now)();
  bool (*skip_forced)();  // F: forced skip, frames never composed
  int (*noskip_count)();
  void (*set_skip_mode)(int mode);
  int (*env_aggskip)();  // the AGGSKIP settings key (default 0)
  // Message opcodes 0840 (text append), 0841 (output; nonzero: run again next pass), 0842.
  void (*message_text)(const char* text, int length);
  int (*message_output)();
  void (*message_code)(const char* text, int length);
  // Line marker: read marks, line-read flag and debugger (after the frame's line is set).
  void (*line_marker)(int line);
  // Read-mark record of a loaded object (name upper case with ".zvo", its line count): the
  // record found by name, replaced by an empty one when its line count differs, a new one for
  // an object with lines, null for an object without (a found record is then freed).
  // Default: no records, the names of objects loaded with lines are remembered.
  TReadMark* (*read_mark_attach)(const char* name, int32_t line_count);
  bool (*read_mark_exists)(const char* name);  // whether a record of that name exists
  void (*watch_list_update)();
  void (*sleep)(uint32_t ms);
  // Thread reset: fonts and click areas (the thread's event hooks are freed by the reset itself).
  void (*thread_reset_extras)(TThread* t);
  // VmResetRun: the other areas' resets, then the eternal table from the system file.
  void (*reset_run_services)();
  void (*eternal_load)();
  void (*menu_refresh)();
  // Screen mode requests and the return to the title.
  void (*full_screen_set)(int on);
  int (*is_full_screen)();
  // The system-end command: the orderly end of the program (default: the run ends).
  void (*system_end)();
  // The object commands: the development tools' recompile of an object whose source is newer
  // (default: nothing), and the restart object of the next run (the user settings keep it;
  // default: not kept, the next run starts "start").
  void (*object_recompile)(const char* name);
  int (*set_start_object)(const char* name);
  int (*sys_event_accept)(int event);
  void (*sys_event_request)(int event);
  void (*movie_close)();
  void (*sound_keep_once)();  // thread_end_all with a flag: keep the sound over the next reset
  // The command dispatcher for opcodes 0834 (discard 0) and 0835 (discard 1).
  void (*syscall)(int discard);
};

TVmHooks& VmHooks();
void VmHooksReset();

