/*
 * Keeps the single table of editor links, filled with do-nothing functions so neither pointer
 * starts out null.
 */
#include "script/dev_hooks.h"

namespace {

int Off() { return 0; }
void NoEditor(const char*, int) {}

TDevHooks MakeDefaults() {
  TDevHooks h{};
  h.auto_open_error_line = Off;
  h.open_in_editor = NoEditor;
  return h;
}

TDevHooks g_dev_hooks = MakeDefaults();

}  // namespace

TDevHooks& DevHooks() { return g_dev_hooks; }
void DevHooksReset() { g_dev_hooks = MakeDefaults(); }
