// System and message-box commands: message boxes in four icon kinds and four button sets, the
// text-entry dialog, date and time, the locale id, desktop wallpaper, dropped files, opening a
// web address, the two settings dialogs and getters of shell settings; also the IME switch of
// the main window and the window-centring arithmetic the dialogs use. The commands are
// registered with the dispatcher; the routines are called by the window handler, the screen
// modes and the dialogs.
#pragma once
#include <cstdint>

#include "base/window.h"

// 0 off, 1 accept dropped files, 2 accept and restart the run after a recompiled drop.
int DropAcceptEnabled();
// Sets the desktop wallpaper: 0 done, 1 set failed, 2 apply failed, 3 key not opened, 4 the
// system call failed. This platform has no desktop wallpaper service: always 4.
int SetWallpaperFile(const char* path, int style);
void ImeDisable();
void ImeEnable();
int ImeNotifyFilter(TWindow window, uint32_t msg, uint64_t wparam, int64_t lparam);

struct TCenterRect {
  int x, y, w, h;
};
// Position that centres a window of w x h over the parent rectangle (the screen when none),
// with negative coordinates raised to 0 and the right and bottom edges kept on the screen.
void CenterWindowOver(int w, int h, const TCenterRect* parent, int screen_w, int screen_h, int* x, int* y);
void CenterWindowOnScreen(int w, int h, int screen_w, int screen_h, int* x, int* y);

// The text of get_date and get_time for a local time.
struct PlatformLocalTime;
void SystemDateText(const PlatformLocalTime& t, char out[16]);
void SystemTimeText(const PlatformLocalTime& t, char out[16]);

void SystemCommandsRegister();
// Drop mode back to 0 (tests).
void SystemCommandsReset();
