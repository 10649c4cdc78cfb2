// Key, mouse and box translation of the SDL backend, checked as tables.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/sdl/sdl_box.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/winmsg.h"

namespace {

// Checks the pure translation functions without starting SDL, so the tests share no state and can
// run in any order. Keys go from key code and position to a virtual key, then to a message of id,
// wparam and lparam; mouse buttons and the wheel end in the same message form, where id 0 means
// there is nothing to send. Box styles become a plan of buttons, and the plan then turns the
// button id that SDL reports into the final answer.
struct KeyCase {
  SDL_Keycode key;
  SDL_Scancode scancode;
  uint32_t vk;
};

// The rows settle whether the key code or the position decides. Letters follow the key code:
// SDLK_a at position Q gives 'A'. The digit row follows the position, even over punctuation that
// has a code of its own: SDLK_MINUS at position 6 gives '6'. Elsewhere punctuation follows the key
// code, so a comma at position M gives VK_OEM_COMMA and not 'M'.
TEST(SdlKeys, VirtualKeyCodes) {
  const KeyCase cases[] = {
      {SDLK_a, SDL_SCANCODE_A, 'A'},
      {SDLK_m, SDL_SCANCODE_M, 'M'},
      {SDLK_z, SDL_SCANCODE_Z, 'Z'},
      {SDLK_0, SDL_SCANCODE_0, '0'},
      {SDLK_1, SDL_SCANCODE_1, '1'},
      {SDLK_9, SDL_SCANCODE_9, '9'},
      // AZERTY: letters follow the layout, the top row stays digits, moved punctuation keeps
      // its code.
      {SDLK_a, SDL_SCANCODE_Q, 'A'},
      {SDLK_q, SDL_SCANCODE_A, 'Q'},
      {SDLK_m, SDL_SCANCODE_SEMICOLON, 'M'},
      {SDLK_AMPERSAND, SDL_SCANCODE_1, '1'},
      {SDLK_MINUS, SDL_SCANCODE_6, '6'},
      {SDLK_COMMA, SDL_SCANCODE_M, VK_OEM_COMMA},
      {SDLK_F1, SDL_SCANCODE_F1, 0x70},
      {SDLK_F10, SDL_SCANCODE_F10, 0x79},
      {SDLK_F12, SDL_SCANCODE_F12, 0x7B},
      {SDLK_LEFT, SDL_SCANCODE_LEFT, VK_LEFT},
      {SDLK_UP, SDL_SCANCODE_UP, VK_UP},
      {SDLK_RIGHT, SDL_SCANCODE_RIGHT, VK_RIGHT},
      {SDLK_DOWN, SDL_SCANCODE_DOWN, VK_DOWN},
      {SDLK_RETURN, SDL_SCANCODE_RETURN, VK_RETURN},
      {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, VK_RETURN},
      {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, VK_ESCAPE},
      {SDLK_SPACE, SDL_SCANCODE_SPACE, VK_SPACE},
      {SDLK_TAB, SDL_SCANCODE_TAB, VK_TAB},
      {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, VK_BACK},
      {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, VK_SHIFT},
      {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, VK_SHIFT},
      {SDLK_LCTRL, SDL_SCANCODE_LCTRL, VK_CONTROL},
      {SDLK_RCTRL, SDL_SCANCODE_RCTRL, VK_CONTROL},
      {SDLK_LALT, SDL_SCANCODE_LALT, VK_MENU},
      {SDLK_RALT, SDL_SCANCODE_RALT, VK_MENU},
      {SDLK_INSERT, SDL_SCANCODE_INSERT, VK_INSERT},
      {SDLK_DELETE, SDL_SCANCODE_DELETE, VK_DELETE},
      {SDLK_HOME, SDL_SCANCODE_HOME, VK_HOME},
      {SDLK_END, SDL_SCANCODE_END, VK_END},
      {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, VK_PRIOR},
      {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, VK_NEXT},
      {SDLK_KP_0, SDL_SCANCODE_KP_0, VK_NUMPAD0},
      {SDLK_KP_7, SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7},
      {SDLK_KP_9, SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9},
      {SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, VK_ADD},
      {SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, VK_SUBTRACT},
      {SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY},
      {SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE},
      {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, VK_DECIMAL},
      {SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, VK_OEM_1},
      {SDLK_EQUALS, SDL_SCANCODE_EQUALS, VK_OEM_PLUS},
      {SDLK_COMMA, SDL_SCANCODE_COMMA, VK_OEM_COMMA},
      {SDLK_MINUS, SDL_SCANCODE_MINUS, VK_OEM_MINUS},
      {SDLK_PERIOD, SDL_SCANCODE_PERIOD, VK_OEM_PERIOD},
      {SDLK_SLASH, SDL_SCANCODE_SLASH, VK_OEM_2},
      {SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, VK_OEM_3},
      {SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, VK_OEM_4},
      {SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, VK_OEM_5},
      {SDLK_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6},
      {SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, VK_OEM_7},
      // Synthetic events without a position still give the keys whose codes agree.
      {SDLK_RETURN, SDL_SCANCODE_UNKNOWN, VK_RETURN},
      {SDLK_x, SDL_SCANCODE_UNKNOWN, 'X'},
      {SDLK_5, SDL_SCANCODE_UNKNOWN, '5'},
      // Keys without a code, and positions outside SDL's range.
      {SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, 0},
      {SDLK_AUDIONEXT, SDL_SCANCODE_AUDIONEXT, 0},
      {SDLK_UNKNOWN, static_cast<SDL_Scancode>(SDL_NUM_SCANCODES + 7), 0},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(SdlKeyToVk(c.key, c.scancode), c.vk)
        << "key " << c.key << " scancode " << static_cast<int>(c.scancode);
  }
}

TEST(SdlKeys, EveryLetterAndFunctionKey) {
  for (int i = 0; i < 26; ++i) {
    // SDL numbers the letter positions and the letter key codes consecutively, so i = 25 reaches Z
    // in both.
    auto sc = static_cast<SDL_Scancode>(SDL_SCANCODE_A + i);
    EXPECT_EQ(SdlKeyToVk(SDLK_a + i, sc), static_cast<uint32_t>('A' + i));
    // With no key code, the position alone has to give the letter.
    EXPECT_EQ(SdlKeyToVk(SDLK_UNKNOWN, sc), static_cast<uint32_t>('A' + i));
    EXPECT_NE(SdlScancodeToPc(sc), 0u);
  }
  for (int i = 0; i < 12; ++i) {
    // F1 to F12 are consecutive in SDL, but F13 does not follow F12, so this stepping must not go
    // past 12.
    auto sc = static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i);
    EXPECT_EQ(SdlKeyToVk(SDLK_F1 + i, sc), VK_F1 + i);
  }
}

struct KeyMsgCase {
  SDL_Scancode scancode;
  SDL_Keycode key;
  // The modifiers as they stand with the event: pressing Alt already includes Alt, releasing it no
  // longer does.
  uint16_t mod;
  bool down;
  bool repeat;
  uint32_t id;
  uint32_t vk;
  // The Windows key word: repeat count in the low 16 bits, scan code in bits 16 to 23, then bit 24
  // for an extended key, bit 29 for Alt held, bit 30 for a key that was already down and bit 31
  // for a release.
  uint32_t lparam;
};

TEST(SdlKeys, KeyMessages) {
  // Read the words by their parts. A is scan code 0x1E with count 1, giving 0x001E0001; a repeat
  // adds 0x40000000 and a release 0xC0000000. Left adds the extended bit: 0x014B0001. X released
  // with Alt held is 0xC0000000 + 0x20000000 + 0x002D0001 = 0xE02D0001. F10, and Alt's own
  // release, are system messages without the Alt bit, so the message id cannot be derived from
  // that bit alone.
  const KeyMsgCase cases[] = {
      {SDL_SCANCODE_A, SDLK_a, KMOD_NONE, true, false, WM_KEYDOWN, 'A', 0x001E0001},
      {SDL_SCANCODE_A, SDLK_a, KMOD_NONE, true, true, WM_KEYDOWN, 'A', 0x401E0001},
      {SDL_SCANCODE_A, SDLK_a, KMOD_NONE, false, false, WM_KEYUP, 'A', 0xC01E0001},
      {SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT, true, false, WM_KEYDOWN, 'A', 0x001E0001},
      {SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_NONE, true, false, WM_KEYDOWN, VK_LEFT, 0x014B0001},
      {SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL, true, false, WM_KEYDOWN, VK_CONTROL, 0x011D0001},
      {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NONE, false, false, WM_KEYUP, VK_RETURN, 0xC11C0001},
      {SDL_SCANCODE_F1, SDLK_F1, KMOD_NONE, true, false, WM_KEYDOWN, VK_F1, 0x003B0001},
      // Alt itself, keys with Alt held, and F10 are system keys.
      {SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT, true, false, WM_SYSKEYDOWN, VK_MENU, 0x20380001},
      {SDL_SCANCODE_LALT, SDLK_LALT, KMOD_NONE, false, false, WM_SYSKEYUP, VK_MENU, 0xC0380001},
      {SDL_SCANCODE_X, SDLK_x, KMOD_LALT, true, false, WM_SYSKEYDOWN, 'X', 0x202D0001},
      {SDL_SCANCODE_X, SDLK_x, KMOD_RALT, false, false, WM_SYSKEYUP, 'X', 0xE02D0001},
      {SDL_SCANCODE_F4, SDLK_F4, KMOD_LALT, true, false, WM_SYSKEYDOWN, VK_F1 + 3, 0x203E0001},
      {SDL_SCANCODE_F10, SDLK_F10, KMOD_NONE, true, false, WM_SYSKEYDOWN, VK_F1 + 9, 0x00440001},
      {SDL_SCANCODE_F10, SDLK_F10, KMOD_NONE, true, true, WM_SYSKEYDOWN, VK_F1 + 9, 0x40440001},
      {SDL_SCANCODE_F10, SDLK_F10, KMOD_NONE, false, false, WM_SYSKEYUP, VK_F1 + 9, 0xC0440001},
      // Ctrl+Alt (AltGr) gives ordinary key messages.
      {SDL_SCANCODE_X, SDLK_x, KMOD_LCTRL | KMOD_LALT, true, false, WM_KEYDOWN, 'X', 0x002D0001},
  };
  for (const KeyMsgCase& c : cases) {
    // The rows list the position before the key code, the reverse of the argument order here and
    // of KeyCase.
    SdlMsg m = SdlKeyMessage(c.key, c.scancode, c.mod, c.down, c.repeat);
    SCOPED_TRACE(testing::Message() << "scancode " << static_cast<int>(c.scancode) << " mod " << c.mod
                                    << " down " << c.down << " repeat " << c.repeat);
    EXPECT_EQ(m.id, c.id);
    EXPECT_EQ(m.wparam, c.vk);
    // The word is a 32-bit value; releases have the sign bit set.
    EXPECT_EQ(m.lparam, static_cast<int64_t>(static_cast<int32_t>(c.lparam)));
  }
  EXPECT_EQ(SdlKeyMessage(SDLK_AUDIONEXT, SDL_SCANCODE_AUDIONEXT, KMOD_NONE, true, false).id, 0u);
}

TEST(SdlMouse, KeyStateAndPosition) {
  EXPECT_EQ(SdlMouseKeyState(0, KMOD_NONE), 0u);
  // Left and right modifiers fold into one flag each: left Shift and right Ctrl give MK_SHIFT and
  // MK_CONTROL.
  EXPECT_EQ(SdlMouseKeyState(SDL_BUTTON_LMASK | SDL_BUTTON_MMASK, KMOD_LSHIFT | KMOD_RCTRL),
            MK_LBUTTON | MK_MBUTTON | MK_SHIFT | MK_CONTROL);
  // The X1 button and Alt add no flag here and are dropped.
  EXPECT_EQ(SdlMouseKeyState(SDL_BUTTON_RMASK | SDL_BUTTON_X1MASK, KMOD_RSHIFT | KMOD_LALT),
            MK_RBUTTON | MK_SHIFT);

  // x goes in the low word and y in the high one: 10 is 0x000A and 20 is 0x0014.
  EXPECT_EQ(SdlMousePosLparam(10, 20), 0x0014000A);
  EXPECT_EQ(SdlMousePosLparam(639, 479), (479 << 16) | 639);
  // Positions left of or above the window (captured drags) keep their sign in each word.
  EXPECT_EQ(SdlMousePosLparam(-1, 5), 0x0005FFFF);
  // y = -2 becomes 0xFFFE in the high word, which makes the whole 32-bit value negative, hence the
  // cast. x has to be cut to 16 bits before joining, or a negative x would overwrite the y word.
  EXPECT_EQ(SdlMousePosLparam(3, -2), static_cast<int32_t>(0xFFFE0003u));
}

TEST(SdlMouse, ButtonMessages) {
  struct Case {
    uint8_t button;
    bool down;
    int clicks;
    uint32_t id;
  };
  // SDL keeps counting clicks in a quick series, while the messages alternate: presses 1 and 3 are
  // plain, presses 2 and 4 are double clicks. A release is a plain button-up whatever the count,
  // and the X buttons give no message.
  const Case cases[] = {
      {SDL_BUTTON_LEFT, true, 1, WM_LBUTTONDOWN},   {SDL_BUTTON_LEFT, false, 1, WM_LBUTTONUP},
      {SDL_BUTTON_LEFT, true, 2, WM_LBUTTONDBLCLK}, {SDL_BUTTON_LEFT, false, 2, WM_LBUTTONUP},
      {SDL_BUTTON_LEFT, true, 3, WM_LBUTTONDOWN},   {SDL_BUTTON_LEFT, true, 4, WM_LBUTTONDBLCLK},
      {SDL_BUTTON_RIGHT, true, 1, WM_RBUTTONDOWN},  {SDL_BUTTON_RIGHT, true, 2, WM_RBUTTONDBLCLK},
      {SDL_BUTTON_RIGHT, false, 2, WM_RBUTTONUP},   {SDL_BUTTON_MIDDLE, true, 1, WM_MBUTTONDOWN},
      {SDL_BUTTON_MIDDLE, true, 2, WM_MBUTTONDBLCLK}, {SDL_BUTTON_MIDDLE, false, 1, WM_MBUTTONUP},
      {SDL_BUTTON_X1, true, 1, 0},                  {SDL_BUTTON_X2, false, 1, 0},
  };
  for (const Case& c : cases) {
    SdlMsg m = SdlMouseButtonMessage(c.button, c.down, c.clicks, MK_SHIFT, 7, 9);
    SCOPED_TRACE(testing::Message() << "button " << int(c.button) << " down " << c.down << " clicks " << c.clicks);
    EXPECT_EQ(m.id, c.id);
    // With id 0 there is no message, so its other fields are left unchecked.
    if (c.id != 0) {
      EXPECT_EQ(m.wparam, MK_SHIFT);
      EXPECT_EQ(m.lparam, (9 << 16) | 7);
    }
  }
}

TEST(SdlMouse, WheelMessages) {
  struct Case {
    float delta;
    uint32_t id;
    int16_t amount;
  };
  // One notch is 120, so 0.5 gives 60. The amount must fit a signed 16-bit word: 1000 notches
  // would be 120000 and are held at 32767, or -32768 the other way. A movement that comes to less
  // than one unit, such as 0.001 * 120 = 0.12, sends nothing. Neither do NaN and infinity, so
  // infinity is not treated as a very large turn.
  const Case cases[] = {
      {1.0f, WM_MOUSEWHEEL, 120},     {-1.0f, WM_MOUSEWHEEL, -120},  {3.0f, WM_MOUSEWHEEL, 360},
      {0.5f, WM_MOUSEWHEEL, 60},      {-0.25f, WM_MOUSEWHEEL, -30},  {1000.0f, WM_MOUSEWHEEL, 32767},
      {-1000.0f, WM_MOUSEWHEEL, -32768}, {0.0f, 0, 0},               {0.001f, 0, 0},
      {NAN, 0, 0},                    {INFINITY, 0, 0},
  };
  for (const Case& c : cases) {
    SdlMsg m = SdlMouseWheelMessage(c.delta, MK_LBUTTON | MK_CONTROL, 100, 50);
    SCOPED_TRACE(testing::Message() << "delta " << c.delta);
    EXPECT_EQ(m.id, c.id);
    if (c.id == 0) continue;
    // The amount is read back as signed: -120 is stored as 0xFF88.
    EXPECT_EQ(static_cast<int16_t>(m.wparam >> 16), c.amount);
    EXPECT_EQ(m.wparam & 0xFFFF, MK_LBUTTON | MK_CONTROL);
    // A negative amount must not spread its sign into the upper half of the 64-bit wparam; one
    // notch back with these keys is 0xFF880009 and no more.
    EXPECT_EQ(m.wparam >> 32, 0u);
    EXPECT_EQ(m.lparam, (50 << 16) | 100);
  }
}

struct BoxCase {
  uint32_t style;
  // Button ids in the order the box shows them.
  std::vector<int> buttons;
  int return_id;
  // 0 when the box has no button for Escape.
  int escape_id;
  uint32_t flags;
};

TEST(SdlBox, Plans) {
  // The style splits into independent groups of bits: button set, icon, default button, and
  // modality or placement. The rows vary one group against the others. Hand maps to the error flag
  // and exclamation to the warning flag; question, asterisk and no icon all map to information.
  const BoxCase cases[] = {
      {MB_OK, {IDOK}, IDOK, IDOK, SDL_MESSAGEBOX_INFORMATION},
      {MB_OK | MB_ICONHAND, {IDOK}, IDOK, IDOK, SDL_MESSAGEBOX_ERROR},
      {MB_OKCANCEL | MB_ICONEXCLAMATION, {IDOK, IDCANCEL}, IDOK, IDCANCEL, SDL_MESSAGEBOX_WARNING},
      {MB_OKCANCEL | MB_DEFBUTTON2, {IDOK, IDCANCEL}, IDCANCEL, IDCANCEL, SDL_MESSAGEBOX_INFORMATION},
      {MB_ABORTRETRYIGNORE | MB_ICONHAND, {IDABORT, IDRETRY, IDIGNORE}, IDABORT, 0, SDL_MESSAGEBOX_ERROR},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, {IDABORT, IDRETRY, IDIGNORE}, IDRETRY, 0,
       SDL_MESSAGEBOX_INFORMATION},
      {MB_YESNOCANCEL | MB_ICONQUESTION, {IDYES, IDNO, IDCANCEL}, IDYES, IDCANCEL, SDL_MESSAGEBOX_INFORMATION},
      {MB_YESNOCANCEL | MB_DEFBUTTON3 | MB_ICONASTERISK, {IDYES, IDNO, IDCANCEL}, IDCANCEL, IDCANCEL,
       SDL_MESSAGEBOX_INFORMATION},
      {MB_YESNO, {IDYES, IDNO}, IDYES, IDNO, SDL_MESSAGEBOX_INFORMATION},
      {MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION, {IDYES, IDNO}, IDNO, IDNO, SDL_MESSAGEBOX_INFORMATION},
      // A default button past the last one falls back to the first.
      {MB_YESNO | MB_DEFBUTTON3, {IDYES, IDNO}, IDYES, IDNO, SDL_MESSAGEBOX_INFORMATION},
      {MB_OK | MB_DEFBUTTON2, {IDOK}, IDOK, IDOK, SDL_MESSAGEBOX_INFORMATION},
      {MB_RETRYCANCEL | MB_ICONEXCLAMATION, {IDRETRY, IDCANCEL}, IDRETRY, IDCANCEL, SDL_MESSAGEBOX_WARNING},
      {MB_RETRYCANCEL | MB_DEFBUTTON2, {IDRETRY, IDCANCEL}, IDCANCEL, IDCANCEL, SDL_MESSAGEBOX_INFORMATION},
      // Modality and placement bits do not change the buttons; unknown types show OK.
      {MB_YESNO | MB_TOPMOST | MB_SYSTEMMODAL | MB_SETFOREGROUND, {IDYES, IDNO}, IDYES, IDNO,
       SDL_MESSAGEBOX_INFORMATION},
      {0x6, {IDOK}, IDOK, IDOK, SDL_MESSAGEBOX_INFORMATION},
      {0xF | MB_ICONEXCLAMATION, {IDOK}, IDOK, IDOK, SDL_MESSAGEBOX_WARNING},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "style 0x" << std::hex << c.style);
    SdlBoxPlan plan = SdlBoxPlanFor(c.style);
    std::vector<int> ids;
    for (const SdlBoxButton& b : plan.buttons) {
      ids.push_back(b.id);
      // Has to stop the test on a null label, because strlen below would read through it.
      ASSERT_NE(b.label, nullptr);
      EXPECT_GT(std::strlen(b.label), 0u);
    }
    // Comparing whole vectors checks the count and the order along with the ids.
    EXPECT_EQ(ids, c.buttons);
    EXPECT_EQ(plan.return_id, c.return_id);
    EXPECT_EQ(plan.escape_id, c.escape_id);
    EXPECT_EQ(plan.sdl_flags, c.flags);
  }
}

TEST(SdlBox, Answers) {
  // The third button is made the default, so that falling back to the default (Ignore) can be told
  // from falling back to the first button (Abort).
  SdlBoxPlan ari = SdlBoxPlanFor(MB_ABORTRETRYIGNORE | MB_DEFBUTTON3);
  EXPECT_EQ(SdlBoxAnswer(ari, IDRETRY), IDRETRY);
  EXPECT_EQ(SdlBoxAnswer(ari, IDABORT), IDABORT);
  // Closed without a button and no Escape button: the default.
  EXPECT_EQ(SdlBoxAnswer(ari, -1), IDIGNORE);
  // An id that the plan lists is returned as it is. For any other, such as the -1 SDL reports for
  // a closed box, the Escape button answers first, ahead of the default: here No, although Yes is
  // the default.
  SdlBoxPlan yn = SdlBoxPlanFor(MB_YESNO);
  EXPECT_EQ(SdlBoxAnswer(yn, IDYES), IDYES);
  EXPECT_EQ(SdlBoxAnswer(yn, -1), IDNO);
  // An id the box does not have counts as closing it.
  EXPECT_EQ(SdlBoxAnswer(yn, IDOK), IDNO);
  EXPECT_EQ(SdlBoxAnswer(SdlBoxPlanFor(MB_OKCANCEL), -1), IDCANCEL);
  EXPECT_EQ(SdlBoxAnswer(SdlBoxPlanFor(MB_OK), -1), IDOK);
}

}  // namespace

namespace {

// The keypad with and without Num Lock: digits or the navigation keys, scan codes not extended.
TEST(SdlKeys, KeypadFollowsNumLock) {
  struct Case {
    SDL_Scancode scancode;
    SDL_Keycode key;
    // Plus is the row where both are equal, as Num Lock does not change that key.
    uint32_t with_num, without_num;
    uint32_t scan;
  } cases[] = {
      {SDL_SCANCODE_KP_0, SDLK_KP_0, VK_NUMPAD0, VK_INSERT, 0x52},
      {SDL_SCANCODE_KP_1, SDLK_KP_1, VK_NUMPAD0 + 1, VK_END, 0x4F},
      {SDL_SCANCODE_KP_2, SDLK_KP_2, VK_NUMPAD0 + 2, VK_DOWN, 0x50},
      {SDL_SCANCODE_KP_3, SDLK_KP_3, VK_NUMPAD0 + 3, VK_NEXT, 0x51},
      {SDL_SCANCODE_KP_4, SDLK_KP_4, VK_NUMPAD0 + 4, VK_LEFT, 0x4B},
      {SDL_SCANCODE_KP_5, SDLK_KP_5, VK_NUMPAD0 + 5, 0x0C, 0x4C},
      {SDL_SCANCODE_KP_6, SDLK_KP_6, VK_NUMPAD0 + 6, VK_RIGHT, 0x4D},
      {SDL_SCANCODE_KP_7, SDLK_KP_7, VK_NUMPAD0 + 7, VK_HOME, 0x47},
      {SDL_SCANCODE_KP_8, SDLK_KP_8, VK_NUMPAD0 + 8, VK_UP, 0x48},
      {SDL_SCANCODE_KP_9, SDLK_KP_9, VK_NUMPAD0 + 9, VK_PRIOR, 0x49},
      {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, VK_DECIMAL, VK_DELETE, 0x53},
      {SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, VK_ADD, VK_ADD, 0x4E},
  };
  for (const Case& c : cases) {
    SdlMsg on = SdlKeyMessage(c.key, c.scancode, KMOD_NUM, true, false);
    SdlMsg off = SdlKeyMessage(c.key, c.scancode, KMOD_NONE, true, false);
    EXPECT_EQ(on.wparam, c.with_num) << c.scancode;
    EXPECT_EQ(off.wparam, c.without_num) << c.scancode;
    // The extended bit stays clear, which is what separates the keypad from the navigation keys:
    // keypad 4 without Num Lock gives VK_LEFT with 0x004B0001, the arrow key VK_LEFT with
    // 0x014B0001.
    EXPECT_EQ(static_cast<uint32_t>(off.lparam), 0x00000001u | (c.scan << 16)) << c.scancode;
  }
  // The keys of the script conversion find their positions back.
  for (uint32_t vk : {VK_RETURN, VK_SHIFT, VK_NUMPAD0 + 4u, uint32_t('A'), uint32_t('7'), VK_F1 + 9u}) {
    SDL_Scancode sc = SdlVkToScancode(vk);
    ASSERT_NE(sc, SDL_SCANCODE_UNKNOWN) << vk;
    // Num Lock must be on, or VK_NUMPAD0 + 4 would come back as VK_LEFT. The key code is built
    // from the position and is not SDLK_a or SDLK_7, so 'A' and '7' have to come back through the
    // position.
    EXPECT_EQ(SdlKeyMessage(SDL_SCANCODE_TO_KEYCODE(sc), sc, KMOD_NUM, true, false).wparam, vk);
  }
  // Keypad 5 without Num Lock produces this code, but the way back is not offered.
  EXPECT_EQ(SdlVkToScancode(0x0C), SDL_SCANCODE_UNKNOWN);
  // Virtual keys fit in one byte, so 300 is out of range and must give the unknown position.
  EXPECT_EQ(SdlVkToScancode(300), SDL_SCANCODE_UNKNOWN);
}

}  // namespace
