// The movie and capture links of the graphics area and the text-save dialog's input links,
// filled in with the shell's services.
#include "shell/media_wiring.h"

#include "base/textfile.h"
#include "graphics/media_hooks.h"
#include "shell/input_keyboard.h"
#include "shell/screen_modes.h"
#include "shell/system_commands.h"
#include "shell/user_settings.h"
#include "sound/sound.h"
#include "sound/dsound.h"

void MediaHooksInstall() {
  TGraphicsMediaHooks& h = GraphicsMediaHooks();
  h.sound_reset = SoundReset;
  h.sound_device_release = DsRelease;
  h.full_screen_reapply = FullScreenReapply;
  h.ime_disable = ImeDisable;
  h.ime_enable = ImeEnable;
  h.input_init = InputInit;
  TTextDialogHooks& t = TextDialogHooks();
  t.ime_enable = ImeEnable;
  t.ime_disable = ImeDisable;
  t.input_init = InputInit;
}
