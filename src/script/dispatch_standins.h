// Input and screen services that the dispatcher's inline commands call, for areas not built
// yet (keyboard and mouse input, the cursor, the full-screen state), each behind its final name
// with the smallest working behaviour: flags and positions kept here. When the input area lands
// it declares these in its own header and the stand-ins go (a second definition fails to link).
#pragma once

void InputLock();
void InputUnlock();
int InputIsLocked();
int CursorIsShown();
void CursorShow();
void CursorHide();
void InputSetMousePos(int x, int y);  // client coordinates
void InputMoveCursor(int x, int y);
int InputCursorInClient();  // no pointer is known here: 0
// Back to unlocked input and a shown cursor at 0, 0 (tests, run reset).
void InputStandinReset();
// The last position set (tests).
void InputStandinMousePos(int* x, int* y);
