// The debug log "debugout.log" below the save root: one time-stamped line per call, written
// only outside release mode, the file opened and closed on every line so that it survives a
// crash. Also the text form of a command's arguments that log commands write, and the menu
// command that opens the log. Callers: script error reports, the log command, sound messages.
#pragma once
#include <cstddef>

inline constexpr const char* kDebugLogName = "debugout.log";

// Appends "YYMMDD_HHMM text\n" to the log; nothing in release mode (run mode 1).
void DebugLogWrite(const char* text);
// The current command's first argc arguments, first to last, as one text ("%d ", "%f ", "%s ",
// "[INT_ARRAY] ", "[FIXED_ARRAY] ", "[STRING_ARRAY] "), cut on a character boundary to fit
// out_len - 1 bytes. Returns the length written.
size_t ArgsToText(char* out, size_t out_len, int argc);
// Menu command: calls the before-box hook and opens the log in the desktop's viewer.
void OpenErrorLog();
