// Defaults of the text area's hooks.
#include "text/text_hooks.h"

#include "script/event_hooks.h"

namespace {
int NoVoice(const char*, int, int, int, int) { return 0; }
void NoLine() {}
void NoText(const char*) {}
int One() { return 1; }
int Zero() { return 0; }
void CallAll(uint32_t key, int n) { EventCallAll(key, n, 0); }

// The empty braces null every pointer first, so a hook added to TTextHooks but not assigned here
// stays null until someone installs one.
TTextHooks Defaults() {
  TTextHooks h{};
  h.voice = NoVoice;
  h.error_line_begin = NoLine;
  h.error_line_append = NoText;
  h.title_show_script_line = NoLine;
  h.font_shadow = One;
  h.fuchidori = One;
  h.font_bold = Zero;
  h.event_call = CallAll;
  return h;
}
TTextHooks g_hooks = Defaults();
}  // namespace

TTextHooks& TextHooks() { return g_hooks; }
// Assigns into the same object: references from TextHooks() stay valid, installed functions are
// dropped.
void TextHooksReset() { g_hooks = Defaults(); }
