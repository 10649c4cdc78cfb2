// The screen-mode services that the screen commands call and the shell owns: sizing the window
// for a game size, the full-screen menu-bar height and the display-mode search. Each hook has a
// working default (the window takes the client size; the display mode is the size asked for);
// the shell installs the real functions at start-up. ScreenHooksReset restores the defaults.
#pragma once
#include <cstdint>

struct TScreenHooks {
  void (*window_setup)(int game_w, int game_h, int development);
  void (*fs_menu_height_init)();
  int (*display_mode_width)(int w, int h);
  int (*display_mode_height)(int w, int h);
};

TScreenHooks& ScreenHooks();
void ScreenHooksReset();
