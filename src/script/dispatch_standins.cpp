// Stand-ins for the input and screen services of the inline commands (see dispatch_standins.h).
#include "script/dispatch_standins.h"


namespace {
// Keeps a lock flag, a cursor flag and one mouse position in a single static record that the
// functions below set and read back, without touching a real device or pointer.
struct InputStandin {
  bool locked = false;
  bool cursor_shown = true;
  int mouse_x = 0, mouse_y = 0;
};
InputStandin g_input;
}  // namespace

void InputLock() { g_input.locked = true; }
void InputUnlock() { g_input.locked = false; }
int InputIsLocked() { return g_input.locked ? 1 : 0; }
int CursorIsShown() { return g_input.cursor_shown ? 1 : 0; }
void CursorShow() { g_input.cursor_shown = true; }
void CursorHide() { g_input.cursor_shown = false; }
void InputSetMousePos(int x, int y) {
  g_input.mouse_x = x;
  g_input.mouse_y = y;
}
// Shares its position with InputSetMousePos, so InputStandinMousePos reports whichever of the two
// was called last.
void InputMoveCursor(int x, int y) { InputSetMousePos(x, y); }
int InputCursorInClient() { return 0; }
void InputStandinReset() { g_input = InputStandin{}; }
void InputStandinMousePos(int* x, int* y) {
  *x = g_input.mouse_x;
  *y = g_input.mouse_y;
}
