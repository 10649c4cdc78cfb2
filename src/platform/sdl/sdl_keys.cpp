// Key positions to virtual-key codes and PC scan codes, and the message words built from them.
#include "platform/sdl/sdl_keys.h"

#include <SDL2/SDL_mouse.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/winmsg.h"

namespace {

constexpr uint16_t kExt = 0x100;  // extended key (E0 prefix)

// One key position. Row order matters where a virtual key appears twice: ByScancode looks up by
// position and does not care, but SdlVkToScancode takes the first row, so the main Return must
// stay before the keypad's Enter and left Ctrl before right Ctrl.
struct KeyRow {
  SDL_Scancode scancode;
  uint8_t vk;
  uint16_t pc;  // scan code | kExt
};

// Every key position we know, with its US-layout virtual key and its PC scan code.
constexpr KeyRow kKeys[] = {
    {SDL_SCANCODE_A, 'A', 0x1E}, {SDL_SCANCODE_B, 'B', 0x30}, {SDL_SCANCODE_C, 'C', 0x2E},
    {SDL_SCANCODE_D, 'D', 0x20}, {SDL_SCANCODE_E, 'E', 0x12}, {SDL_SCANCODE_F, 'F', 0x21},
    {SDL_SCANCODE_G, 'G', 0x22}, {SDL_SCANCODE_H, 'H', 0x23}, {SDL_SCANCODE_I, 'I', 0x17},
    {SDL_SCANCODE_J, 'J', 0x24}, {SDL_SCANCODE_K, 'K', 0x25}, {SDL_SCANCODE_L, 'L', 0x26},
    {SDL_SCANCODE_M, 'M', 0x32}, {SDL_SCANCODE_N, 'N', 0x31}, {SDL_SCANCODE_O, 'O', 0x18},
    {SDL_SCANCODE_P, 'P', 0x19}, {SDL_SCANCODE_Q, 'Q', 0x10}, {SDL_SCANCODE_R, 'R', 0x13},
    {SDL_SCANCODE_S, 'S', 0x1F}, {SDL_SCANCODE_T, 'T', 0x14}, {SDL_SCANCODE_U, 'U', 0x16},
    {SDL_SCANCODE_V, 'V', 0x2F}, {SDL_SCANCODE_W, 'W', 0x11}, {SDL_SCANCODE_X, 'X', 0x2D},
    {SDL_SCANCODE_Y, 'Y', 0x15}, {SDL_SCANCODE_Z, 'Z', 0x2C},

    {SDL_SCANCODE_1, '1', 0x02}, {SDL_SCANCODE_2, '2', 0x03}, {SDL_SCANCODE_3, '3', 0x04},
    {SDL_SCANCODE_4, '4', 0x05}, {SDL_SCANCODE_5, '5', 0x06}, {SDL_SCANCODE_6, '6', 0x07},
    {SDL_SCANCODE_7, '7', 0x08}, {SDL_SCANCODE_8, '8', 0x09}, {SDL_SCANCODE_9, '9', 0x0A},
    {SDL_SCANCODE_0, '0', 0x0B},

    {SDL_SCANCODE_RETURN, VK_RETURN, 0x1C}, {SDL_SCANCODE_ESCAPE, VK_ESCAPE, 0x01},
    {SDL_SCANCODE_BACKSPACE, VK_BACK, 0x0E}, {SDL_SCANCODE_TAB, VK_TAB, 0x0F},
    {SDL_SCANCODE_SPACE, VK_SPACE, 0x39},

    {SDL_SCANCODE_MINUS, VK_OEM_MINUS, 0x0C}, {SDL_SCANCODE_EQUALS, VK_OEM_PLUS, 0x0D},
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, 0x1A}, {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, 0x1B},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5, 0x2B}, {SDL_SCANCODE_NONUSHASH, VK_OEM_5, 0x2B},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1, 0x27}, {SDL_SCANCODE_APOSTROPHE, VK_OEM_7, 0x28},
    {SDL_SCANCODE_GRAVE, VK_OEM_3, 0x29}, {SDL_SCANCODE_COMMA, VK_OEM_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, 0x34}, {SDL_SCANCODE_SLASH, VK_OEM_2, 0x35},
    {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102, 0x56},

    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, 0x3A},
    {SDL_SCANCODE_F1, VK_F1 + 0, 0x3B}, {SDL_SCANCODE_F2, VK_F1 + 1, 0x3C},
    {SDL_SCANCODE_F3, VK_F1 + 2, 0x3D}, {SDL_SCANCODE_F4, VK_F1 + 3, 0x3E},
    {SDL_SCANCODE_F5, VK_F1 + 4, 0x3F}, {SDL_SCANCODE_F6, VK_F1 + 5, 0x40},
    {SDL_SCANCODE_F7, VK_F1 + 6, 0x41}, {SDL_SCANCODE_F8, VK_F1 + 7, 0x42},
    {SDL_SCANCODE_F9, VK_F1 + 8, 0x43}, {SDL_SCANCODE_F10, VK_F1 + 9, 0x44},
    {SDL_SCANCODE_F11, VK_F1 + 10, 0x57}, {SDL_SCANCODE_F12, VK_F1 + 11, 0x58},
    {SDL_SCANCODE_F13, VK_F1 + 12, 0x64}, {SDL_SCANCODE_F14, VK_F1 + 13, 0x65},
    {SDL_SCANCODE_F15, VK_F1 + 14, 0x66}, {SDL_SCANCODE_F16, VK_F1 + 15, 0x67},
    {SDL_SCANCODE_F17, VK_F1 + 16, 0x68}, {SDL_SCANCODE_F18, VK_F1 + 17, 0x69},
    {SDL_SCANCODE_F19, VK_F1 + 18, 0x6A}, {SDL_SCANCODE_F20, VK_F1 + 19, 0x6B},
    {SDL_SCANCODE_F21, VK_F1 + 20, 0x6C}, {SDL_SCANCODE_F22, VK_F1 + 21, 0x6D},
    {SDL_SCANCODE_F23, VK_F1 + 22, 0x6E}, {SDL_SCANCODE_F24, VK_F1 + 23, 0x76},

    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, 0x37 | kExt},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, 0x46}, {SDL_SCANCODE_PAUSE, VK_PAUSE, 0x45},
    {SDL_SCANCODE_INSERT, VK_INSERT, 0x52 | kExt}, {SDL_SCANCODE_HOME, VK_HOME, 0x47 | kExt},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR, 0x49 | kExt}, {SDL_SCANCODE_DELETE, VK_DELETE, 0x53 | kExt},
    {SDL_SCANCODE_END, VK_END, 0x4F | kExt}, {SDL_SCANCODE_PAGEDOWN, VK_NEXT, 0x51 | kExt},
    {SDL_SCANCODE_RIGHT, VK_RIGHT, 0x4D | kExt}, {SDL_SCANCODE_LEFT, VK_LEFT, 0x4B | kExt},
    {SDL_SCANCODE_DOWN, VK_DOWN, 0x50 | kExt}, {SDL_SCANCODE_UP, VK_UP, 0x48 | kExt},

    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, 0x45 | kExt},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, 0x35 | kExt}, {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, 0x37},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, 0x4A}, {SDL_SCANCODE_KP_PLUS, VK_ADD, 0x4E},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN, 0x1C | kExt},
    {SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1, 0x4F}, {SDL_SCANCODE_KP_2, VK_NUMPAD0 + 2, 0x50},
    {SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3, 0x51}, {SDL_SCANCODE_KP_4, VK_NUMPAD0 + 4, 0x4B},
    {SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5, 0x4C}, {SDL_SCANCODE_KP_6, VK_NUMPAD0 + 6, 0x4D},
    {SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7, 0x47}, {SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8, 0x48},
    {SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9, 0x49}, {SDL_SCANCODE_KP_0, VK_NUMPAD0 + 0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, 0x53}, {SDL_SCANCODE_KP_COMMA, VK_SEPARATOR, 0x7E},

    {SDL_SCANCODE_LCTRL, VK_CONTROL, 0x1D}, {SDL_SCANCODE_RCTRL, VK_CONTROL, 0x1D | kExt},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT, 0x2A}, {SDL_SCANCODE_RSHIFT, VK_SHIFT, 0x36},
    {SDL_SCANCODE_LALT, VK_MENU, 0x38}, {SDL_SCANCODE_RALT, VK_MENU, 0x38 | kExt},
    {SDL_SCANCODE_LGUI, VK_LWIN, 0x5B | kExt}, {SDL_SCANCODE_RGUI, VK_RWIN, 0x5C | kExt},
    {SDL_SCANCODE_APPLICATION, VK_APPS, 0x5D | kExt},

    // Japanese keyboard: Ro, Katakana/Hiragana, Yen, Henkan, Muhenkan.
    {SDL_SCANCODE_INTERNATIONAL1, VK_OEM_102, 0x73}, {SDL_SCANCODE_INTERNATIONAL2, VK_KANA, 0x70},
    {SDL_SCANCODE_INTERNATIONAL3, VK_OEM_5, 0x7D}, {SDL_SCANCODE_INTERNATIONAL4, VK_CONVERT, 0x79},
    {SDL_SCANCODE_INTERNATIONAL5, VK_NONCONVERT, 0x7B},
};

// Punctuation keycodes of a US layout and their virtual keys, used when a layout moves them.
struct PunctRow {
  SDL_Keycode key;
  uint8_t vk;
};
constexpr PunctRow kPunct[] = {
    {SDLK_SEMICOLON, VK_OEM_1}, {SDLK_EQUALS, VK_OEM_PLUS}, {SDLK_COMMA, VK_OEM_COMMA},
    {SDLK_MINUS, VK_OEM_MINUS}, {SDLK_PERIOD, VK_OEM_PERIOD}, {SDLK_SLASH, VK_OEM_2},
    {SDLK_BACKQUOTE, VK_OEM_3}, {SDLK_LEFTBRACKET, VK_OEM_4}, {SDLK_BACKSLASH, VK_OEM_5},
    {SDLK_RIGHTBRACKET, VK_OEM_6}, {SDLK_QUOTE, VK_OEM_7},
};

// What a position gives. A vk of 0 marks a position that kKeys does not list; Find relies on this.
struct Entry {
  uint8_t vk = 0;
  uint16_t pc = 0;
};

// Spreads kKeys into an array indexed by scancode, once, on the first call. Later lookups are a
// single index, and pointers into the table stay valid for the rest of the run.
const std::array<Entry, SDL_NUM_SCANCODES>& ByScancode() {
  static const std::array<Entry, SDL_NUM_SCANCODES> table = [] {
    std::array<Entry, SDL_NUM_SCANCODES> t{};
    for (const KeyRow& row : kKeys) t[row.scancode] = Entry{row.vk, row.pc};
    return t;
  }();
  return table;
}

// Null for a scancode out of range as well as for an unlisted one. The range test has to come
// before the index, since synthetic events can carry any number.
const Entry* Find(SDL_Scancode scancode) {
  if (scancode <= SDL_SCANCODE_UNKNOWN || scancode >= SDL_NUM_SCANCODES) return nullptr;
  const Entry& e = ByScancode()[scancode];
  return e.vk != 0 ? &e : nullptr;
}

bool IsDigitRow(SDL_Scancode scancode) {
  // SDL numbers the row 1 to 9 and then 0, so 0 is the upper end of the range. The keypad digits
  // below are numbered the same way.
  return scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0;
}

bool IsLetterPosition(SDL_Scancode scancode) {
  return scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z;
}

// The keypad's keys with Num Lock off.
struct KeypadRow {
  SDL_Scancode scancode;
  uint8_t vk;
};
constexpr uint8_t kVkClear = 0x0C;
constexpr KeypadRow kKeypadNavigation[] = {
    {SDL_SCANCODE_KP_0, VK_INSERT}, {SDL_SCANCODE_KP_1, VK_END},   {SDL_SCANCODE_KP_2, VK_DOWN},
    {SDL_SCANCODE_KP_3, VK_NEXT},   {SDL_SCANCODE_KP_4, VK_LEFT},  {SDL_SCANCODE_KP_5, kVkClear},
    {SDL_SCANCODE_KP_6, VK_RIGHT},  {SDL_SCANCODE_KP_7, VK_HOME},  {SDL_SCANCODE_KP_8, VK_UP},
    {SDL_SCANCODE_KP_9, VK_PRIOR},  {SDL_SCANCODE_KP_PERIOD, VK_DELETE},
};

bool IsKeypadDigit(SDL_Scancode scancode) {
  return (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_0) || scancode == SDL_SCANCODE_KP_PERIOD;
}

// Drops messages with id 0, which is how the builders below say that an input has no message.
// Callers can therefore push a result without testing it.
void Push(std::vector<SdlMsg>* out, const SdlMsg& m) {
  if (m.id != 0) out->push_back(m);
}

}  // namespace

// Tries the rules in order and stops at the first that fits; 0 means no virtual key. On AZERTY the
// key at the US Q position sends SDLK_a and gives 'A', although its row in kKeys says 'Q'.
uint32_t SdlKeyToVk(SDL_Keycode key, SDL_Scancode scancode) {
  // The top row gives digits on every common layout, whatever it types.
  if (IsDigitRow(scancode)) return ByScancode()[scancode].vk;
  // Letters follow the layout (AZERTY's A key is at the Q position).
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<uint32_t>(key - SDLK_a) + 'A';
  // A punctuation key a layout put on a letter position keeps its punctuation code.
  if (IsLetterPosition(scancode)) {
    // AZERTY has its comma at the US M position: this gives VK_OEM_COMMA, where the position alone
    // would give 'M'.
    for (const PunctRow& row : kPunct)
      if (row.key == key) return row.vk;
  }
  // From here the position decides. A Cyrillic letter is neither in a to z nor in kPunct, so the
  // key at the US F position still gives 'F' and shortcuts keep working on such a layout.
  if (const Entry* e = Find(scancode)) return e->vk;
  // No known position (synthetic events): the keycodes that equal their virtual keys.
  switch (key) {
    case SDLK_RETURN: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_SPACE: return VK_SPACE;
    default: break;
  }
  // SDL's digit keycodes are the ASCII characters, and so are the virtual keys '0' to '9'.
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<uint32_t>(key);
  for (const PunctRow& row : kPunct)
    if (row.key == key) return row.vk;
  return 0;
}

// The result still carries kExt in bit 8, so right Ctrl gives 0x11D; the caller splits it. An
// unknown position gives 0.
uint32_t SdlScancodeToPc(SDL_Scancode scancode) {
  const Entry* e = Find(scancode);
  return e ? e->pc : 0;
}

uint32_t SdlKeypadNavigationVk(SDL_Scancode scancode) {
  for (const KeypadRow& row : kKeypadNavigation)
    if (row.scancode == scancode) return row.vk;
  return 0;
}

// Builds the Win32 key message: the virtual key in wparam, and in lparam the repeat count, scan
// code and state flags. Pressing A gives lparam 0x001E0001, releasing it 0xC01E0001. A key without
// a virtual key gives id 0.
SdlMsg SdlKeyMessage(SDL_Keycode key, SDL_Scancode scancode, uint16_t mod, bool down, bool repeat) {
  SdlMsg msg;
  uint32_t vk = SdlKeyToVk(key, scancode);
  // Only the virtual key changes with Num Lock; the scan code does not. Keypad 4 then gives
  // VK_LEFT with scan code 0x4B but no extended flag, which still tells it from the arrow key.
  if (IsKeypadDigit(scancode) && !(mod & KMOD_NUM)) vk = SdlKeypadNavigationVk(scancode);
  if (vk == 0) return msg;
  bool alt = (mod & KMOD_ALT) != 0;
  bool ctrl = (mod & KMOD_CTRL) != 0;
  // Alt combinations, Alt itself and F10 (VK_F1 + 9) are system keys, unless Ctrl is held. Alt is
  // tested by its virtual key too, because the modifiers sent with its release may no longer
  // contain it.
  bool sys = !ctrl && (alt || vk == VK_MENU || vk == VK_F1 + 9);
  if (down)
    msg.id = sys ? WM_SYSKEYDOWN : WM_KEYDOWN;
  else
    msg.id = sys ? WM_SYSKEYUP : WM_KEYUP;
  msg.wparam = vk;
  uint32_t pc = SdlScancodeToPc(scancode);
  uint32_t bits = 1u;  // repeat count
  bits |= (pc & 0xFFu) << 16;
  if (pc & kExt) bits |= 1u << 24;
  // The context flag means Alt is held, so F10 pressed alone is a system key without it.
  if (sys && alt) bits |= 1u << 29;
  // Bit 30 says the key was already down before this message, which holds for a repeat and for a
  // release. Bit 31 marks the release.
  if (repeat || !down) bits |= 1u << 30;
  if (!down) bits |= 1u << 31;
  msg.lparam = static_cast<int32_t>(bits);
  return msg;
}

// SDL and Win32 number the buttons differently, so each is mapped by name. Buttons beyond these
// three leave no flag.
uint32_t SdlMouseKeyState(uint32_t button_mask, uint16_t mod) {
  uint32_t mk = 0;
  if (button_mask & SDL_BUTTON_LMASK) mk |= MK_LBUTTON;
  if (button_mask & SDL_BUTTON_RMASK) mk |= MK_RBUTTON;
  if (button_mask & SDL_BUTTON_MMASK) mk |= MK_MBUTTON;
  if (mod & KMOD_SHIFT) mk |= MK_SHIFT;
  if (mod & KMOD_CTRL) mk |= MK_CONTROL;
  return mk;
}

// Packs x into the low and y into the high 16 bits, each as a signed word. The mask on x keeps the
// sign bits of a negative x out of y: (-1, 2) gives 0x0002FFFF. The result is sign-extended, so a
// negative y makes the whole value negative.
int64_t SdlMousePosLparam(int x, int y) {
  uint32_t bits = (static_cast<uint32_t>(y) << 16) | (static_cast<uint32_t>(x) & 0xFFFFu);
  return static_cast<int32_t>(bits);
}

SdlMsg SdlMouseButtonMessage(uint8_t button, bool down, int clicks, uint32_t key_state, int x, int y) {
  SdlMsg msg;
  uint32_t base = 0;  // the button's DOWN message; UP and DBLCLK follow it
  switch (button) {
    case SDL_BUTTON_LEFT: base = WM_LBUTTONDOWN; break;
    case SDL_BUTTON_RIGHT: base = WM_RBUTTONDOWN; break;
    case SDL_BUTTON_MIDDLE: base = WM_MBUTTONDOWN; break;
    // Other buttons keep id 0 and so send nothing.
    default: return msg;
  }
  // Every second press of a quick series is a double click, as in Win32: presses counted 1, 2, 3,
  // 4 give DOWN, DBLCLK, DOWN, DBLCLK.
  if (!down)
    msg.id = base + 1;
  else if (clicks >= 2 && clicks % 2 == 0)
    msg.id = base + 2;
  else
    msg.id = base;
  msg.wparam = key_state;
  msg.lparam = SdlMousePosLparam(x, y);
  return msg;
}

SdlMsg SdlMouseWheelMessage(float delta, uint32_t key_state, int x, int y) {
  SdlMsg msg;
  // A NaN would pass through the clamp below, and converting it to an integer is undefined.
  if (!std::isfinite(delta)) return msg;
  // One notch is 120 units, so 0.5 gives 60. The clamp keeps the conversion to 16 bits defined:
  // 300 notches would be 36000 and become 32767. A delta of 0.004 rounds to 0 and sends nothing.
  double units = std::round(static_cast<double>(delta) * 120.0);
  units = std::clamp(units, -32768.0, 32767.0);
  auto amount = static_cast<int16_t>(units);
  if (amount == 0) return msg;
  msg.id = WM_MOUSEWHEEL;
  // Going through uint16_t keeps the sign inside the high word: one notch back is -120, or 0xFF88,
  // and with no keys held wparam is 0xFF880000.
  msg.wparam = (static_cast<uint32_t>(static_cast<uint16_t>(amount)) << 16) | (key_state & 0xFFFFu);
  msg.lparam = SdlMousePosLparam(x, y);
  return msg;
}

// Turns one SDL event into zero or more messages and keeps in `st` what later events do not carry
// themselves. True means the event was dealt with here, even if no message came of it; false
// leaves it to the caller.
bool SdlTranslateInput(const SDL_Event& e, SdlTranslateState& st, std::vector<SdlMsg>* out) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // SDL's mouse events carry no modifiers, so the mouse messages take Shift and Ctrl from the
      // last key event.
      st.mod = e.key.keysym.mod;
      Push(out, SdlKeyMessage(e.key.keysym.sym, e.key.keysym.scancode, e.key.keysym.mod, e.type == SDL_KEYDOWN,
                              e.key.repeat != 0));
      return true;
    case SDL_MOUSEMOTION:
      // A motion event reports all held buttons, so it replaces the mask and corrects any press or
      // release that was missed.
      st.buttons = e.motion.state;
      st.mouse_x = e.motion.x;
      st.mouse_y = e.motion.y;
      Push(out, SdlMsg{WM_MOUSEMOVE, SdlMouseKeyState(st.buttons, st.mod), SdlMousePosLparam(st.mouse_x, st.mouse_y)});
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      bool down = e.type == SDL_MOUSEBUTTONDOWN;
      // The mask changes before the message is built, so a press includes its own button in the
      // key state and a release does not, as in Win32.
      if (down)
        st.buttons |= SDL_BUTTON(e.button.button);
      else
        st.buttons &= ~SDL_BUTTON(e.button.button);
      st.mouse_x = e.button.x;
      st.mouse_y = e.button.y;
      Push(out, SdlMouseButtonMessage(e.button.button, down, e.button.clicks, SdlMouseKeyState(st.buttons, st.mod),
                                      st.mouse_x, st.mouse_y));
      return true;
    }
    case SDL_MOUSEWHEEL: {
      float delta = e.wheel.preciseY;
      // A flipped wheel reports its values with the opposite sign; this turns them back.
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) delta = -delta;
      Push(out, SdlMouseWheelMessage(delta, SdlMouseKeyState(st.buttons, st.mod), st.mouse_x, st.mouse_y));
      return true;
    }
    case SDL_WINDOWEVENT: {
      // Events of other windows, such as a notice window, count as dealt with but must not change
      // this window's focus or buttons.
      if (e.window.windowID != st.window_id) return true;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          Push(out, SdlMsg{WM_ACTIVATEAPP, 1, 0});
          Push(out, SdlMsg{WM_SETFOCUS, 0, 0});
          return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // A button let go while another window has the focus may never be reported here; left in
          // the mask, it would show as held in later messages.
          st.buttons = 0;
          Push(out, SdlMsg{WM_ACTIVATEAPP, 0, 0});
          Push(out, SdlMsg{WM_KILLFOCUS, 0, 0});
          return true;
        case SDL_WINDOWEVENT_LEAVE: Push(out, SdlMsg{WM_MOUSELEAVE, 0, 0}); return true;
        default: return false;
      }
    }
    default: return false;
  }
}

// The mark sits in a different field for each event type, and these must be the same fields
// SdlEventFromScript fills. Types it does not make are never marked.
bool SdlEventFromScriptMarked(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: return e.key.keysym.unused == kSdlScriptMark;
    case SDL_MOUSEMOTION: return e.motion.which == kSdlScriptMark;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return e.button.which == kSdlScriptMark;
    case SDL_MOUSEWHEEL: return e.wheel.which == kSdlScriptMark;
    case SDL_WINDOWEVENT: return static_cast<uint32_t>(e.window.data2) == kSdlScriptMark;
    default: return false;
  }
}

// Takes the first row with this virtual key, so VK_CONTROL gives left Ctrl, VK_RETURN the main
// Return and VK_LEFT the arrow key. A code without a row gives SDL_SCANCODE_UNKNOWN.
SDL_Scancode SdlVkToScancode(uint32_t vk) {
  if (vk == 0 || vk > 255) return SDL_SCANCODE_UNKNOWN;
  for (const KeyRow& row : kKeys)
    if (row.vk == vk) return row.scancode;
  return SDL_SCANCODE_UNKNOWN;
}

namespace {

// Any key that is not listed gives 0, so adding or removing its bits leaves the mask as it was.
uint16_t ModOf(SDL_Scancode sc) {
  switch (sc) {
    case SDL_SCANCODE_LSHIFT: return KMOD_LSHIFT;
    case SDL_SCANCODE_RSHIFT: return KMOD_RSHIFT;
    case SDL_SCANCODE_LCTRL: return KMOD_LCTRL;
    case SDL_SCANCODE_RCTRL: return KMOD_RCTRL;
    case SDL_SCANCODE_LALT: return KMOD_LALT;
    case SDL_SCANCODE_RALT: return KMOD_RALT;
    default: return 0;
  }
}

// Script buttons count 0 left, 1 right; any other number is taken as the middle button.
uint8_t SdlButtonOf(int b) { return b == 0 ? SDL_BUTTON_LEFT : b == 1 ? SDL_BUTTON_RIGHT : SDL_BUTTON_MIDDLE; }

}  // namespace

// Builds the SDL event a script step stands for, marked so that SdlEventFromScriptMarked knows it.
// `st` carries the held modifiers, buttons and pointer position from step to step. On false, `out`
// is left untouched.
bool SdlEventFromScript(const PlatformInputEvent& ev, uint32_t now, uint32_t window_id, SdlScriptState& st,
                        SDL_Event* out) {
  SDL_Event e;
  SDL_zero(e);
  switch (ev.kind) {
    case PlatformInputKind::KeyDown:
    case PlatformInputKind::KeyRepeat:
    case PlatformInputKind::KeyUp: {
      SDL_Scancode sc = SdlVkToScancode(static_cast<uint32_t>(ev.a));
      if (sc == SDL_SCANCODE_UNKNOWN) return false;
      bool down = ev.kind != PlatformInputKind::KeyUp;
      // The modifiers change before they are copied into the event: Shift's press already includes
      // Shift, and Alt's release no longer includes Alt.
      if (down)
        st.mod |= ModOf(sc);
      else
        st.mod &= ~ModOf(sc);
      e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
      e.key.windowID = window_id;
      e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
      e.key.repeat = ev.kind == PlatformInputKind::KeyRepeat ? 1 : 0;
      e.key.keysym.scancode = sc;
      // Letters get their character keycode. The others get SDL's keycode made from the scancode,
      // which is no character, so SdlKeyToVk finds them by position.
      e.key.keysym.sym = IsLetterPosition(sc) ? SDLK_a + (sc - SDL_SCANCODE_A) : SDL_SCANCODE_TO_KEYCODE(sc);
      e.key.keysym.mod = st.mod;
      e.key.keysym.unused = kSdlScriptMark;
      break;
    }
    case PlatformInputKind::Move:
      st.x = ev.a;
      st.y = ev.b;
      e.type = SDL_MOUSEMOTION;
      e.motion.windowID = window_id;
      e.motion.which = kSdlScriptMark;
      // The held buttons must be filled in, because SdlTranslateInput replaces its own mask with
      // this one.
      e.motion.state = st.buttons;
      e.motion.x = st.x;
      e.motion.y = st.y;
      break;
    case PlatformInputKind::ButtonDown:
    case PlatformInputKind::ButtonUp: {
      bool down = ev.kind == PlatformInputKind::ButtonDown;
      uint8_t button = SdlButtonOf(ev.a);
      st.x = ev.b;
      st.y = ev.c;
      // Clicks are counted only for presses; a release carries 1, which SdlMouseButtonMessage does
      // not look at.
      int clicks = down ? PlatformInputClickCount(ev.a, now, st.x, st.y) : 1;
      if (down)
        st.buttons |= SDL_BUTTON(button);
      else
        st.buttons &= ~SDL_BUTTON(button);
      e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      e.button.windowID = window_id;
      e.button.which = kSdlScriptMark;
      e.button.button = button;
      e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
      // SDL's field has 8 bits, so a count of 256 would wrap to 0 without the cap.
      e.button.clicks = static_cast<uint8_t>(clicks > 255 ? 255 : clicks);
      e.button.x = st.x;
      e.button.y = st.y;
      break;
    }
    case PlatformInputKind::Wheel:
      e.type = SDL_MOUSEWHEEL;
      e.wheel.windowID = window_id;
      e.wheel.which = kSdlScriptMark;
      e.wheel.y = ev.a;
      // SdlTranslateInput reads this field, not the whole-number y, so both are set. A step of 1
      // ends up as 120 units.
      e.wheel.preciseY = static_cast<float>(ev.a);
      e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
      break;
    case PlatformInputKind::FocusLost:
    case PlatformInputKind::FocusGained:
      e.type = SDL_WINDOWEVENT;
      e.window.windowID = window_id;
      e.window.event =
          ev.kind == PlatformInputKind::FocusLost ? SDL_WINDOWEVENT_FOCUS_LOST : SDL_WINDOWEVENT_FOCUS_GAINED;
      e.window.data2 = static_cast<Sint32>(kSdlScriptMark);
      // Matches what SdlTranslateInput does on focus loss; otherwise the next Move would bring the
      // old buttons back.
      if (ev.kind == PlatformInputKind::FocusLost) st.buttons = 0;
      break;
    default: return false;
  }
  *out = e;
  return true;
}
