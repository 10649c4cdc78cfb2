// Translation of SDL input into the window messages of winmsg.h: keys to virtual-key codes and
// key lparams, mouse buttons and wheel to their messages and key-state bits. The SDL backend
// calls these for every event; they touch no SDL state, so tests run them without a display.
#pragma once
#include <SDL2/SDL_keyboard.h>

#include <cstdint>

// Virtual-key code of a key (letters by the layout's keycode, the rest by position on a US
// keyboard; left and right modifiers give VK_SHIFT, VK_CONTROL, VK_MENU); 0 when unknown.
uint32_t SdlKeyToVk(SDL_Keycode key, SDL_Scancode scancode);
// PC keyboard scan code of a key position: low byte the code, 0x100 set for extended keys;
// 0 when the position has none.
uint32_t SdlScancodeToPc(SDL_Scancode scancode);

struct SdlMsg {
  uint32_t id = 0;  // 0: nothing to send
  uint64_t wparam = 0;
  int64_t lparam = 0;
};

// Key down/up message: WM_KEYDOWN/UP, or WM_SYSKEYDOWN/UP for F10, Alt itself and keys
// pressed with Alt (not with Ctrl+Alt). lparam: repeat count 1, scan code in bits 16-23,
// extended bit 24, Alt context bit 29, previous-state bit 30 (repeats and releases), bit 31
// for a release. mod is the modifier state carried by the event.
SdlMsg SdlKeyMessage(SDL_Keycode key, SDL_Scancode scancode, uint16_t mod, bool down, bool repeat);

// MK_* bits for a mouse button mask (SDL_BUTTON_*MASK) and modifier state.
uint32_t SdlMouseKeyState(uint32_t button_mask, uint16_t mod);
// lparam of a mouse message for client coordinates x, y.
int64_t SdlMousePosLparam(int x, int y);
// Message for a button press or release (clicks as SDL counts them: every second press of a
// run is a double click); id 0 for buttons without a message. key_state is the MK_* state
// after the change.
SdlMsg SdlMouseButtonMessage(uint8_t button, bool down, int clicks, uint32_t key_state, int x, int y);
// WM_MOUSEWHEEL for a wheel turn of delta notches (positive away from the user); id 0 when
// the turn rounds to nothing.
SdlMsg SdlMouseWheelMessage(float delta, uint32_t key_state, int x, int y);
