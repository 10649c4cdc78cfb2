// Defaults of the movie and capture links: nothing to stop, no screen mode to
// re-apply, no IME, no input state to clear.
#include "graphics/media_hooks.h"

namespace {

void Nothing() {}

TGraphicsMediaHooks Defaults() {
  TGraphicsMediaHooks h;
  h.sound_reset = Nothing;
  h.sound_device_release = Nothing;
  h.full_screen_reapply = Nothing;
  h.ime_enable = Nothing;
  h.ime_disable = Nothing;
  h.input_init = Nothing;
  return h;
}

TGraphicsMediaHooks g_hooks = Defaults();

}  // namespace

TGraphicsMediaHooks& GraphicsMediaHooks() { return g_hooks; }
void GraphicsMediaHooksReset() { g_hooks = Defaults(); }
