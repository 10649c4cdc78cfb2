// Services of areas that are not built yet, each behind its final name with the smallest
// working behaviour. When an area lands it declares the function in its own header, and the
// line here and its body in standins.cpp go (a second definition fails to link, loudly).
#pragma once
#include <cstdint>

#include "base/window.h"
#include "script/event_hooks.h"
#include "sound/sound.h"  // SoundReset and the rescales

struct TObject;

// Window and full-screen modes.
void SetFitMode(int mode);
void FullScreenReapply();
void FullScreenSet(int full_screen);
int FsMenuIsFullScreen();
void FsMenuSetFullScreen(int full_screen);
void WindowSetup(int width, int height, int development);
void SetReductionMode(int mode);
void SetDisplayModeRow(int row);
void SetDisplayModeWidth(int width);
void SetDisplayModeHeight(int height);
void SetFullScreenBits(int frequency, int bits);
void ScreenToWindowCallback();
void ScreenToFullCallback();
void FsMenuHeightInit();
// Main window handler and menu.
int MainWndHandler(TWindow window, uint32_t msg, uint64_t wparam, int64_t lparam);
void MenuRefresh();
void MenuCheckItem(int id, bool checked);
int IsFullScreen();
// System events: the event being handed to the scripts now (0 none).
int SysEventCurrent();
