// Display modes and full screen. The shell's screen-mode logic searches the mode list, then
// asks for full screen at a mode; the client surface then has the mode's size and the backend
// shows it over the whole screen (sdl: a real mode change where the display offers the mode
// and allows it, else desktop full screen with the surface scaled to fit, keeping its aspect).
// Leaving gives back the desktop mode and the window. Headless keeps a fixed list that tests
// may change and records what was asked.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct PlatformDisplayMode {
  int w = 0, h = 0;
  int bits = 32;  // bits per pixel
  int freq = 0;   // refresh rate in Hz, 0 = unknown
};

std::vector<PlatformDisplayMode> PlatformDisplayModes();
// Enters full screen at w x h; bits and freq 0 take any. False when the display has no such
// mode (a mode without depth and frequency is always possible: desktop full screen).
bool PlatformDisplayEnter(int w, int h, int bits, int freq);
// Back to the desktop mode and the window with a client area of client_w x client_h.
bool PlatformDisplayLeave(int client_w, int client_h);
bool PlatformDisplayIsFull();
// Keeps the window above all others, or not.
void PlatformWindowSetTopmost(bool on);
// Window position (outer top-left in desktop pixels); false where the window system does not
// tell (headless keeps what was set).
bool PlatformWindowPosition(int* x, int* y);
void PlatformWindowMove(int x, int y);
// Whether the window has the keyboard focus (headless: always).
bool PlatformWindowHasFocus();

// Dropped files: the window accepts them only when asked; a drop posts WM_DROPFILES with the
// number of files in wparam and leaves their host paths here until taken.
void PlatformWindowAcceptDrops(bool on);
bool PlatformWindowAcceptsDrops();
void PlatformDropPush(const std::vector<std::string>& host_paths);
std::vector<std::string> PlatformDropTake();

// Headless: the mode list and the record of the last request (tests).
void PlatformDisplaySetModes(const std::vector<PlatformDisplayMode>& modes);
struct PlatformDisplayRecord {
  int enters = 0, leaves = 0;
  PlatformDisplayMode last;  // the last mode entered
  bool topmost = false;
};
PlatformDisplayRecord& PlatformDisplayHeadlessRecord();
void PlatformDisplayReset();
