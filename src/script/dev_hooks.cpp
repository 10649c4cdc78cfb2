#include "script/dev_hooks.h"

namespace {

int NoCompile(const char*) { return 0; }
int Off() { return 0; }
void NoEditor(const char*, int) {}

TDevHooks MakeDefaults() {
  TDevHooks h{};
  h.load_object = NoCompile;
  h.auto_open_error_line = Off;
  h.open_in_editor = NoEditor;
  return h;
}

TDevHooks g_dev_hooks = MakeDefaults();

}  // namespace

TDevHooks& DevHooks() { return g_dev_hooks; }
void DevHooksReset() { g_dev_hooks = MakeDefaults(); }
