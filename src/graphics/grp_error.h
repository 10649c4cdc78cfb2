// Error reports of the graphics commands and readers. Every command message goes through
// GrpReportError, which formats the CP932 text and hands it to the report sink; the run loop
// connects the sink to the script error report (which adds the script position, writes the
// debug log and shows the Retry/Cancel box). The run mode comes through the same link so that
// commands that behave differently in release mode can ask for it.
#pragma once

using GrpReportSink = void (*)(const char* text_cp932);
using GrpRunModeSource = int (*)();

// Formats printf-style (CP932) into at most 1,024 bytes and hands the text to the sink.
void GrpReportError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Null restores the default sink (a Retry/Cancel error box; Cancel ends the program).
void GrpSetReportSink(GrpReportSink sink);
// The run mode (0 development, 1 release); null restores the default (0).
void GrpSetRunModeSource(GrpRunModeSource source);
int GrpRunMode();
