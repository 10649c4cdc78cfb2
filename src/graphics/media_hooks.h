// Links of the movie player, the screen capture and the front buffer to services of areas
// above or beside graphics: the sound model (stopping all sound before a movie, the device
// release), the screen-mode logic, the IME and the input state.
// Each hook has a working default so that graphics runs on its own (tests, tools); the shell
// installs the real functions at start-up. GraphicsMediaHooksReset restores the defaults.
#pragma once
#include <cstdint>

struct TGraphicsMediaHooks {
  void (*sound_reset)();          // SoundReset: stops and clears all sound (default: nothing)
  void (*sound_device_release)(); // DsRelease until the next DsInit (default: nothing)
  void (*full_screen_reapply)();  // FullScreenReapply after a new front page (default: nothing)
  void (*ime_enable)();           // around the capture's save dialog (defaults: nothing)
  void (*ime_disable)();
  void (*input_init)();           // InputInit: drop the input that closed the dialog
};

TGraphicsMediaHooks& GraphicsMediaHooks();
void GraphicsMediaHooksReset();
