// A small Dear ImGui layer over the SDL window: one ImGui context with the IPA Gothic font and
// the Japanese glyph ranges, SDL events routed to it first (what it takes does not reach the
// game), and frames drawn over the last composed picture with our own SDL_RenderGeometry
// renderer. The menu bar is its first user, the status strip below the client area its second; modal dialogs (text entry now, the load/save and
// settings dialogs later) run SdlUiRunModal, which keeps the window drawn and answering while
// the dialog is open. SDL backend only.
#pragma once
#include <SDL2/SDL.h>

#include <functional>
#include <string>
#include <vector>

struct PlatformMenuNode;

// Starts the context for the window and renderer (false when the font or the font texture
// cannot be made; the window then runs without menus and dialogs).
bool SdlUiInit(SDL_Window* window, SDL_Renderer* renderer);
void SdlUiShutdown();
bool SdlUiReady();
// Hands an event to ImGui; true when ImGui takes it (keys while a menu or dialog has the
// keyboard, mouse over the bar or an open popup), so the game must not see it.
bool SdlUiProcessEvent(const SDL_Event& e);
// One frame: NewFrame ... Render. Between the two the callers draw their windows.
void SdlUiBeginFrame();
void SdlUiEndFrame();

// The menu bar: drawn at the top of the window (y 0 ... height) while shown, its top-level
// items wrapped onto as many rows as the width needs. Choosing an item calls on_choose with
// its id; opening the bar calls on_open (for the menu's refresh) and closing it on_close. The
// keyboard walks the top-level items in reading order across the rows (Left, Right, wrapping
// at the ends); Enter or Down chooses a command on the bar, Escape leaves it.
struct SdlUiMenuCallbacks {
  void (*on_choose)(uint32_t id);
  void (*on_open)();
  void (*on_close)();
};
void SdlUiDrawMenuBar(const PlatformMenuNode& root, int width, const SdlUiMenuCallbacks& cb);
// Asks the bar to open its first popup at the next frame (Alt tapped, F10).
void SdlUiMenuOpenRequest();
bool SdlUiMenuIsOpen();
// Rows the bar takes at a window width, its items measured with the bar's font (1 while the
// layer is not ready).
int SdlUiMenuBarRows(const PlatformMenuNode& root, int width);
// Tests: the window rectangles of the top-level items as last drawn (bar closed), and the
// item the keyboard has selected (-1 when the bar is not in use).
std::vector<SDL_Rect> SdlUiMenuBarItemRects();
int SdlUiMenuBarSelected();

// The status strip: a one-line text (UTF-8) on the window's own background in the strip at
// y ... y + height across the window, drawn inside a frame. It keeps the pointer over it: a
// click on the strip is not the game's (as with the menu bar).
void SdlUiDrawStatusStrip(const std::string& text_utf8, int y, int width, int height);

// Runs a modal dialog: draws the background and the dialog each frame until frame() returns
// false, or a termination signal arrives (it stays pending for the message pump). Events go to
// ImGui only; a close request of the window is ignored while it runs.
void SdlUiRunModal(const std::function<void()>& background, const std::function<bool()>& frame);
