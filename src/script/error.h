// Script error reports and the run mode. Every script error and command message goes through
// VmReportError; in release mode (run mode 1) it does nothing, otherwise it switches skip mode
// off, writes the message, prefixed with the script position (up to four call levels), to the
// debug log and shows it in a Retry/Cancel box (Cancel runs the exit hook and ends with -1).
#pragma once
#include <cstdint>

// -1 before start-up, -2 while the update and fastdata sources are registered, then 0
// (development) or 1 (release).
void RunModeSet(int value);  // 0 -> 0, 2 -> 1, -2 -> -2, others leave the mode unchanged
int RunModeGet();
// Sets the mode directly (tests and the function lookup, which forces development mode).
void RunModeForce(int mode);

// printf-style, CP932; up to four 32-bit arguments (or text pointers) in practice. The
// position is put in front of the formatted text, so object names are never read as formats.
void VmReportError(const char* format, ...);
// The last report's text after formatting, with its position prefix (CP932); kept also in
// release mode so tests can see what a silent report said.
const char* VmLastErrorText();
// Number of reports since the last clear (tests).
int VmErrorCount();
void VmErrorClear();
