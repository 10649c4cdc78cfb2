#include "script/error.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "base/window.h"
#include "platform/cp932.h"
#include "script/object.h"
#include "script/vm_hooks.h"
#include "script/vm_state.h"

namespace {
int g_run_mode = -1;
std::string g_last;
int g_count = 0;
constexpr size_t kReportLimit = 1024;
}  // namespace

void RunModeSet(int value) {
  if (value == 0)
    g_run_mode = 0;
  else if (value == 2)
    g_run_mode = 1;
  else if (value == -2)
    g_run_mode = -2;
}
int RunModeGet() { return g_run_mode; }
void RunModeForce(int mode) { g_run_mode = mode; }

const char* VmLastErrorText() { return g_last.c_str(); }
int VmErrorCount() { return g_count; }
void VmErrorClear() {
  g_last.clear();
  g_count = 0;
}

void VmReportError(const char* format, ...) {
  char message[2048];
  va_list ap;
  va_start(ap, format);
  vsnprintf(message, sizeof message, format, ap);
  va_end(ap);

  // The position goes in front of the formatted text (never into the format), so a '%' in an
  // object name is printed as it stands.
  std::string text;
  const TFrame* f = g_vm.frame;
  const TObject* obj = f ? ObjectFindByCode(f->code) : nullptr;
  if (obj) {
    char prefix[200];
    snprintf(prefix, sizeof prefix, "%s(%d) : ", obj->name, f->line);
    text = prefix;
  }
  text += message;
  if (text.size() > kReportLimit - 1) {
    // Cut on a character boundary so that no lead byte is left without its trail byte.
    size_t keep = 0;
    while (keep < text.size()) {
      size_t len = Cp932CharLen(text, keep);
      if (keep + len > kReportLimit - 1) break;
      keep += len;
    }
    text.resize(keep);
  }
  g_last = text;
  g_count++;
  if (g_run_mode == 1) return;
  VmHooks().set_skip_mode(0);
  CallBoxHook();
  ErrorBoxRetryCancelText(text.c_str());
}
