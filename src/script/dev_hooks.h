// The script machine's links to the development tools of the shell: the editor that an error
// report opens at the failing line when the player's setting asks for it. The defaults do
// nothing, so the machine runs on its own (tests, tools, release mode); the shell installs the
// real functions at start-up. DevHooksReset restores the defaults.
#pragma once

struct TDevHooks {
  // The AutoOpenErrorLine setting (default 0).
  int (*auto_open_error_line)();
  // Opens the source of the object (file name) at the line in the editor. Default: nothing.
  void (*open_in_editor)(const char* file_name, int line);
};

TDevHooks& DevHooks();
void DevHooksReset();
