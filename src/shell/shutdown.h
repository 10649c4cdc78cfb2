// Shutdown: ExecOut frees the script runtime after writing what must persist, SaveSettingsAtExit
// writes the window and game settings and clears the abnormal-end flag, KATAZUKE leaves full
// screen and releases the screen page. Every orderly end (the end of the run loop, the close
// box or menu, the external debugger's quit request, the system-end command, a termination
// signal, a cancelled fatal box) runs these in one fixed order; the paths are here.
#pragma once

int ExecOut();
int SaveSettingsAtExit();
int KATAZUKE();
// The end of the run loop: ExecOut, the objects, the settings, KATAZUKE.
void ShellOrderlyEnd();
// An end that starts inside a message handler (close confirmed; with settings_first the
// debugger's quit request or a termination signal, which write the settings before anything
// else): the steps, then the quit message with code 0, which the pump ends the process with.
void ShellEndFromHandler(bool settings_first);
// The system-end command: ExecOut, the objects, the settings, KATAZUKE, the quit message and
// the process exit with code 0.
[[noreturn]] void ShellSystemEnd();
