/*
 * Keeps both links as function pointers that start at built-in defaults and return to them on
 * null, so reports and run mode queries work before anything is connected.
 */
#include "graphics/grp_error.h"

#include <cstdarg>
#include <cstdio>

#include "base/window.h"

namespace {

void DefaultSink(const char* text) { ErrorBoxRetryCancelText(text); }
int DefaultRunMode() { return 0; }

GrpReportSink g_sink = DefaultSink;
GrpRunModeSource g_run_mode = DefaultRunMode;

}  // namespace

void GrpReportError(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  // Longer text is cut to 1,023 bytes plus the terminator.
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  g_sink(text);
}

void GrpSetReportSink(GrpReportSink sink) { g_sink = sink ? sink : DefaultSink; }
void GrpSetRunModeSource(GrpRunModeSource source) { g_run_mode = source ? source : DefaultRunMode; }
int GrpRunMode() { return g_run_mode(); }
