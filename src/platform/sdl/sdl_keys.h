// Translation of SDL input into the window messages of winmsg.h: keys to virtual-key codes and
// key lparams (the numeric keypad with and without Num Lock), mouse buttons and wheel to their
// messages and key-state bits, focus and leave events; and the SDL events that stand for the
// events of an input script, so that a scripted run goes through the same translation. The SDL
// backend calls these for every event, the headless backend for its script; they touch no SDL
// state, so tests run them without a display.
#pragma once
#include <SDL2/SDL_events.h>
#include <SDL2/SDL_keyboard.h>

#include <cstdint>
#include <vector>

#include "platform/input.h"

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

// The virtual key a keypad key gives while Num Lock is off (Insert, End, Down ... Delete, and
// VK_CLEAR for 5); 0 for other positions.
uint32_t SdlKeypadNavigationVk(SDL_Scancode scancode);

// Key down/up message: WM_KEYDOWN/UP, or WM_SYSKEYDOWN/UP for F10, Alt itself and keys
// pressed with Alt (not with Ctrl+Alt). lparam: repeat count 1, scan code in bits 16-23,
// extended bit 24, Alt context bit 29, previous-state bit 30 (repeats and releases), bit 31
// for a release. mod is the modifier state carried by the event; without KMOD_NUM the keypad's
// digits and point give the navigation keys (with their non-extended scan codes).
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

// What the translation keeps between events.
struct SdlTranslateState {
  uint32_t window_id = 0;  // events of other windows are not ours
  uint32_t buttons = 0;    // SDL button mask as the events left it
  uint16_t mod = 0;        // modifier state of the last key event
  int mouse_x = 0, mouse_y = 0;
};
// Appends the messages of a key, mouse, wheel or window event; false for other events.
bool SdlTranslateInput(const SDL_Event& e, SdlTranslateState& st, std::vector<SdlMsg>* out);

// Marks events made from an input script (a backend driven by a script ignores unmarked input).
constexpr uint32_t kSdlScriptMark = 0x5A4F4C56u;
bool SdlEventFromScriptMarked(const SDL_Event& e);
// What the script conversion keeps between events.
struct SdlScriptState {
  uint16_t mod = KMOD_NUM;  // Num Lock stays on: keypad codes stay keypad codes
  uint32_t buttons = 0;
  int x = 0, y = 0;
};
// The key position of a virtual key (the first position that gives it), or UNKNOWN.
SDL_Scancode SdlVkToScancode(uint32_t vk);
// The SDL event of a script event at platform time `now`; false when it has none (a key
// without a position).
bool SdlEventFromScript(const PlatformInputEvent& ev, uint32_t now, uint32_t window_id, SdlScriptState& st,
                        SDL_Event* out);
