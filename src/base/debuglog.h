// The debug log "debugout.log" below the save root: one time-stamped line per call, written
// only outside release mode, the file opened and closed on every line so that it survives a
// crash, and the menu command that opens the log. Callers: script error reports, the log
// command, sound messages.
#pragma once
#include <cstddef>
#include <string>

inline constexpr const char* kDebugLogName = "debugout.log";

// Appends "YYMMDD_HHMM text\n" to the log; nothing in release mode (run mode 1).
void DebugLogWrite(const char* text);
// The run mode and the save root as the script machine sets them (it calls these when they
// change): the log is written only when enabled, in the host folder given ("" = current).
void DebugLogSetEnabled(bool on);
void DebugLogSetFolder(const std::string& host_root);
// Menu command: calls the before-box hook and opens the log in the desktop's viewer.
void OpenErrorLog();
