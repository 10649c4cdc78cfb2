// The text area's links to services of other areas: the voice player of the sound model (the
// console's voice marker), the development tools' text log and title trace, the player's text settings, and the script
// hook call. Each has a working default so that text output runs on its own (tests, tools);
// the shell installs the real functions at start-up. TextHooksReset restores the defaults.
#pragma once
#include <cstdint>

struct TTextHooks {
  // Plays a voice (name, loop flag, force, male, mute); 1 when it was started. Default:
  // nothing is played (0).
  int (*voice)(const char* name, int loop, int force, int male, int mute);
  // The development text log: starts a new line, appends text (CP932). Default: nothing.
  void (*error_line_begin)();
  void (*error_line_append)(const char* text);
  // Shows the current script line in the window title (development mode). Default: nothing.
  void (*title_show_script_line)();
  // The player's text settings FontShadow, Fuchidori and FontBold (defaults 1, 1, 0).
  int (*font_shadow)();
  int (*fuchidori)();
  int (*font_bold)();
  // Calls the script hooks of a key with the top n values of the stack as arguments (default:
  // EventCallAll without a result).
  void (*event_call)(uint32_t key, int n);
};

TTextHooks& TextHooks();
void TextHooksReset();
