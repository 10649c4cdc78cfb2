// Wiring of the window handler, the menu, the system events and the screen modes into the
// other areas' hooks, in the two places of start-up where they belong.
#pragma once

// Before the window exists: the menu variant, the interpreter's, presentation's and the
// window core's hooks, the termination signals.
void ShellUiInstall();
// After the window exists: the menu adjustments, the window position, the screen-mode
// callbacks, TOPMOST.
void ShellUiWindowReady();
// Back to no menu, window mode and cleared events (tests).
void ShellUiReset();
