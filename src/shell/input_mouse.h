// The pointer side of input: the pointer position in game-screen coordinates (through the
// presentation's scale and offsets) and the mouse mode, hiding the cursor, the scheme of mouse
// callbacks for presses, clicks, double clicks and drags (on the real clock), and the starting
// of script callbacks from commands. Click areas are input_click_areas.h, the joystick
// input_joystick.h. Callers: the input hook (InputPointerMessage), the dispatcher's cursor and
// pointer commands (through the clock's input hooks), the run reset and shutdown (CursorShow).
#pragma once
#include <cstdint>

#include "base/window.h"

// Distance and time after which a held press becomes a drag, and a press a single click.
constexpr int32_t kMouseDragDistance = 8;
constexpr uint32_t kMouseClickMs = 250;
// The position argument of InputSetMousePos that goes back to where the pointer really is.
constexpr int32_t kMousePosReal = -10000;
// Callback slots of each button in the mouse-event scheme.
enum {
  kMouseCbPress = 1,
  kMouseCbClick = 2,
  kMouseCbDouble = 3,
  kMouseCbDragStart = 4,
  kMouseCbDragMove = 5,
  kMouseCbDragEnd = 6,
  kMouseCbDragCancel = 7
};

// The pointer step of the input hook after a move, button or double-click message.
void InputPointerMessage(uint32_t msg, int64_t lparam);
int InputMouseX();
int InputMouseY();
void InputSetMousePos(int x, int y);
void InputMoveCursor(int x, int y);
int InputCursorInClient();

void CursorHide();
void CursorShow();
int CursorIsShown();

// Starts a script function (a name hash; 0 none) with count (at most 20) int arguments on the
// current thread; it runs when the thread continues. Between MouseCallbacksBegin and
// MouseCallbacksEnd (a direct command's body) the first callback's result becomes the
// command's result, later ones are dropped, and without a callback End pushes the 0.
void MouseCallScript(uint32_t function, int count, const int32_t* values);
void MouseCallbacksBegin(int discard);
void MouseCallbacksEnd();

// The mouse-event scheme.
int MouseEventHook(TWindow window, uint32_t msg, uint64_t wparam, int64_t lparam);
// Both copies of the scheme's state (tests): 21 words each in the order of the scheme.
struct TMouseEventState {
  int32_t x, y;
  int32_t down[2];
  int32_t press_x[2], press_y[2];
  uint32_t press_time[2];
  uint32_t pending[2];
  uint32_t dbl[2];
  uint32_t drag_end[2];
  int32_t drag[2];  // 0 none, 1 double click, 2 dragging
  int32_t both;
};
// Back to a fresh process (tests): hooks out, callbacks and cursor forgotten.
void MouseStateReset();

void MouseCommandsRegister();
