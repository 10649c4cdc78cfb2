// Script error reports and the run mode.
#include "script/error.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "base/debuglog.h"
#include "base/window.h"
#include "platform/cp932.h"
#include "script/dev_hooks.h"
#include "script/object.h"
#include "script/thread.h"
#include "script/vm_hooks.h"
#include "script/vm_state.h"

namespace {
struct ErrorState {
  int run_mode = -1;
  std::string last;
  int count = 0;
};
ErrorState g_err;

constexpr size_t kFormatLimit = 2048;  // the formatted report
constexpr size_t kBoxLimit = 1024;     // what the box shows
constexpr int kMaxLevels = 4;

// The text cut to fewer than limit bytes, never between a lead byte and its trail byte.
std::string CutText(const std::string& text, size_t limit) {
  if (text.size() < limit) return text;
  size_t keep = 0;
  while (keep < text.size()) {
    size_t len = Cp932CharLen(text, keep);
    if (keep + len > limit - 1) break;
    keep += len;
  }
  return text.substr(0, keep);
}

// "NAME(line)" of one frame, found by the code range of the loaded objects.
std::string Position(const TFrame& f) {
  const TObject* obj = ObjectFindByCode(f.code);
  std::string out = obj ? obj->name : "?";
  out += "(" + std::to_string(f.line) + ")";
  return out;
}

// The script position of the report, outermost level first, or "" outside script code.
std::string PositionPrefix() {
  const TThread* t = g_vm.thread;
  const TFrame* cur = g_vm.frame;
  if (!t || !cur || !ObjectFindByCode(cur->code)) return "";
  int depth = t->depth;
  int levels = depth + 1 < kMaxLevels ? depth + 1 : kMaxLevels;
  std::string prefix;
  for (int k = levels - 1; k >= 0; k--) {
    if (!prefix.empty()) prefix += ".";
    prefix += Position(t->frames[depth - k]);
  }
  prefix += levels == kMaxLevels ? " : \n" : " : ";
  return prefix;
}

bool HasReadMark(const TFrame& f) { return f.read_mark && f.read_mark != kReadMarkNone; }

// The failing line in the editor, when the player's setting asks for it; a function without
// read marks called from the story's text opens the story's outermost position too.
void AutoOpenErrorLine() {
  const TThread* t = g_vm.thread;
  const TFrame* cur = g_vm.frame;
  TDevHooks& dev = DevHooks();
  if (!t || !cur || !dev.auto_open_error_line()) return;
  const TObject* obj = ObjectFindByCode(cur->code);
  if (!obj) return;
  dev.open_in_editor(obj->name, cur->line);
  if (obj->read_marks) return;
  for (int32_t k = 0; k < t->depth; ++k) {
    if (!HasReadMark(t->frames[k])) continue;
    if (const TObject* outer = ObjectFindByCode(t->frames[0].code)) dev.open_in_editor(outer->name, t->frames[0].line);
    return;
  }
}
}  // namespace

void RunModeSet(int value) {
  if (value == 0) g_err.run_mode = 0;
  else if (value == 2) g_err.run_mode = 1;
  else if (value == -2) g_err.run_mode = -2;
  DebugLogSetEnabled(g_err.run_mode != 1);
}
int RunModeGet() { return g_err.run_mode; }
void RunModeForce(int mode) {
  g_err.run_mode = mode;
  DebugLogSetEnabled(g_err.run_mode != 1);
}

const char* VmLastErrorText() { return g_err.last.c_str(); }
int VmErrorCount() { return g_err.count; }
void VmErrorClear() {
  g_err.last.clear();
  g_err.count = 0;
}

void VmReportError(const char* format, ...) {
  char message[kFormatLimit];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(message, sizeof message, format ? format : "", ap);
  va_end(ap);

  // The position goes in front of the formatted message, never into the format, so an object
  // name holding '%' is shown as it stands.
  std::string text = CutText(PositionPrefix() + message, kFormatLimit);
  g_err.last = CutText(text, kBoxLimit);
  g_err.count++;
  if (g_err.run_mode == 1) return;

  TVmHooks& h = VmHooks();
  h.watch_list_update();
  AutoOpenErrorLine();
  h.set_skip_mode(0);
  DebugLogWrite(text.c_str());
  CallBoxHook();
  ErrorBoxRetryCancelText(g_err.last.c_str());
}
