// Window and full-screen modes: the game is drawn at a fixed game size and shown in a window
// of that client size (reduced for 1280-wide games when asked) or in full screen, where a
// display mode is chosen and the picture is fitted by one of five fit modes. One state machine
// switches between the two, with a one-second debounce for requests; the menu bar is hidden in
// full screen and slides in at the top edge or with Alt. The presentation only receives sizes,
// scales and offsets from here. The search, the fit and reduction arithmetic and the aspect
// classes are pure functions. Callers: start-up, the window handler, shutdown, the message
// boxes (before-box hook), the screen commands and the script machine (screen mode requests).
#pragma once
#include <cstdint>
#include <vector>

#include "base/window.h"
#include "platform/display.h"

// ---- Pure arithmetic ----

// Aspect class of w x h: k = w * 100 / h; 0 when k <= 135, 2 when k >= 175, else 1 (a zero or
// negative height counts as class 0).
int ScreenAspectClass(int w, int h);
// The preference row of aspect classes (row 0: {0}; 1: {1, 2, 0}; 2: {2, 1, 0}); -1 ends it.
const int* DisplayModeRowClasses(int row);
struct TDisplayModeChoice {
  bool found = false;
  int w = 0, h = 0;  // the requested size when nothing was found
};
// The smallest mode of at least 15 bits and at least w x h in the row's classes, class by class.
TDisplayModeChoice DisplayModeSearch(const std::vector<PlatformDisplayMode>& modes, int row, int w, int h);

struct TFitResult {
  bool applies = false;  // fits 1 ... 4 set the view; 0 and unknown values leave it
  int w = 0, h = 0;      // shown picture size
  int sx = 1000, sy = 1000;
  int x0 = 0, y0 = 0;    // picture offsets
};
// The fit of a game of gw x gh into a mode of mw x mh (a reduction mode other than 0 makes fit 0
// a fit 1).
TFitResult ScreenFitCompute(int fit, int reduction, int gw, int gh, int mw, int mh);
// Window client size and presentation scale of a reduction mode (0: the game size, 1000).
struct TReduction {
  int w = 0, h = 0, scale = 1000;
  bool known = true;
};
TReduction ScreenReduction(int mode, int gw, int gh);
// Whether a toggle at now is outside the debounce of the last accepted one.
bool ScreenToggleDue(bool toggled_before, uint32_t last, uint32_t now);

// ---- The state machine ----

void FullScreenSet(int enter);
void FullScreenRequest(int enter);
void FullScreenApply(int enter);
void FullScreenReapply();
void WindowRectsCompute();
void WindowSetup(int game_w, int game_h, int development);
int FullScreenHook(TWindow window, uint32_t msg, uint64_t wparam, int64_t lparam);
int IsFullScreen();

using TScreenCallback = void (*)();
using TAfterLeaveCallback = int (*)(int);
void SetFullScreenKey(int key);
void SetAfterLeaveCallback(TAfterLeaveCallback f);
void SetWindowRequestCallback(TScreenCallback f);
void SetFullScreenRequestCallback(TScreenCallback f);
void SetFullScreenBits(int frequency, int depth);
void SetFitMode(int mode);
void SetDisplayModeRow(int row);
void SetDisplayModeWidth(int w);
void SetDisplayModeHeight(int h);
void SetReductionMode(int mode);
int DisplayModePickWidth(int w, int h);
int DisplayModePickHeight(int w, int h);
int DisplayModeWidth(int w, int h);
int DisplayModeHeight(int w, int h);
int DisplayModeChange();
int DisplayModeTryBits(int depth);

void FsMenuSetFullScreen(int flag);
int FsMenuIsFullScreen();
int FsMenuIsShown();
void FsMenuShow(int show);
void FsMenuPoll(int x, int y);
void FsMenuSetHeight(int h);
void FsMenuHeightInit();
void FsMenuMoveWindow();
// The interpreter's per-pass poll in full screen: the cursor position to FsMenuPoll.
void FsMenuPollCursor();

// Other programs' windows cannot be listed or moved on this platform: both keep nothing.
void SaveWindowPlacements();
void RestoreWindowPlacements();

void ScreenToWindowCallback();
void ScreenToFullCallback();
int SetTopmost(int flag);
int GetTopmost();
int GetFullScWide();
int GetRegWidth();
int GetRegHeight();
int GetDefaultIsWide();

// Links the graphics hooks, the window-core hooks and the interpreter's poll (start-up).
void ScreenModesInstallHooks();
// Back to window mode with nothing set (tests).
void ScreenModesReset();
