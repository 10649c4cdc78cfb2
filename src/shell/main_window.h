// The shell's hook in the main window's message chain: the function keys, the menu commands,
// the close box with its confirmation, dropped script sources, the screen-saver and power
// commands, and the messages of the script compiler and the external debugger. Most keys and
// commands only raise a system event so that the scripts decide what happens. Start-up adds
// the hook; the window core calls it for every message.
#pragma once
#include <cstdint>

#include "base/window.h"

// 1 when handled (the default window procedure is then skipped), else 0.
int MainWndHandler(TWindow window, uint32_t msg, uint64_t wparam, int64_t lparam);

// Whether the close confirmation is open.
bool MainWndCloseInProgress();
// Forgets the handler's state (tests).
void MainWndReset();
