// The external debugger link: a separate debugger program starts the runtime with
// "/DEBUG:<name>", attaches to the local socket of that name (platform/local_socket.h) and
// then sets breakpoints on script lines, steps (step, step over, step in, resume) and reads
// variables. The runtime's side: the attach at start-up (DebuggerConnect), the line check the
// interpreter calls at every line marker while a debugger is attached, the message hook that
// takes the debugger's messages (they reach the window procedure as the window's own
// messages, with the result sent back) and the exit handler. Records: debugger_format.h.
#pragma once
#include <cstdint>
#include <string>

#include "base/window.h"

// Attaches the debugger named after "/DEBUG:" in the command line (none: nothing happens).
// Waits for the debugger to connect and give the go-ahead, asking every 10 seconds whether to
// wait on; No ends the program with exit code 1.
void DebuggerConnect(const char* command_line);
// Exit handler: tells the debugger that the program ends and closes the link.
void DebuggerDetach();
// Non-zero while a debugger is attached.
uint32_t DebuggerWindow();
// Called at every line marker while a debugger is attached: stops when a step or a
// breakpoint applies, until the debugger lets the program go on.
void DebuggerCheckLine(int line);
// The hook in the main window's chain that takes the debugger's messages.
int DebuggerMsgHook(TWindow window, uint32_t msg, uint64_t wparam, int64_t lparam);

// The debugger's name from a command line: the text after "/DEBUG:" up to a blank; "" when
// absent or "0" (no debugger).
std::string DebuggerNameFromCommandLine(const char* command_line);
// Tests: the link's state and a full reset (closes the sockets, drops the breakpoints and the
// string references the debugger was given).
bool DebuggerStopped();
int DebuggerBreakpointCount();
void DebuggerSetAttachTurns(uint32_t turns);  // 0: the 10,000 of the program
void DebuggerReset();
