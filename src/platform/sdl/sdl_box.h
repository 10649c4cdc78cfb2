// Layout of a message box shown through SDL: which buttons a box style has, which of them
// Return and Escape press, the icon, and how SDL's answer maps back to a button id. The SDL
// backend builds the native box from this; tests check it without a display.
#pragma once
#include <SDL2/SDL_keyboard.h>

#include <cstddef>
#include <cstdint>
#include <vector>

struct SdlBoxButton {
  int id;             // IDOK..IDNO
  const char* label;  // UTF-8
};

struct SdlBoxPlan {
  std::vector<SdlBoxButton> buttons;  // left to right
  int return_id = 0;                  // button pressed by Return (the default button)
  int escape_id = 0;                  // button pressed by Escape; 0 when Escape does nothing
  uint32_t sdl_flags = 0;             // SDL_MESSAGEBOX_ERROR / WARNING / INFORMATION
};

// Buttons and keys of a box style (MB_* type, icon and default-button bits); an unknown type
// shows an OK box.
SdlBoxPlan SdlBoxPlanFor(uint32_t style);
// The button id for what SDL reported: a button id, or -1 when the box was closed without
// one (then the Escape button, else the default button).
int SdlBoxAnswer(const SdlBoxPlan& plan, int sdl_button_id);

// The keys of a box drawn in the window, by their place (scancode). The focus (an index into plan.buttons) starts on the
// default button; Left, Right and Tab (Shift+Tab back) move it along the row, wrapping; Return,
// keypad Enter and Space press the focused button, Escape the Escape button (nothing where the
// box has none). Returns the id of the button pressed, or 0.
size_t SdlBoxFirstFocus(const SdlBoxPlan& plan);
int SdlBoxKey(const SdlBoxPlan& plan, SDL_Scancode key, uint16_t mod, size_t* focus);
