// The one program window and its message queue. Native events (keys, mouse, focus, close,
// dropped files) arrive as messages {id, wparam, lparam} with the numbers of winmsg.h; the
// window keeps a persistent client surface of 0x00RRGGBB pixels that presentation writes by
// rectangles and the backend shows. Headless keeps the surface in memory for tests to read.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct PlatformMsg {
  uint32_t id = 0;
  uint64_t wparam = 0;
  int64_t lparam = 0;
};

// Creates the window with a client area of w x h; the title is CP932.
bool PlatformWindowCreate(const char* title_cp932, int client_w, int client_h);
void PlatformWindowDestroy();
bool PlatformWindowExists();
// A small notice window of its own, centred on the screen (start-up's "please wait" while the
// folders are indexed, before the main window exists): the caption and one line of text. A
// second call with the same texts paints it again. Headless keeps the texts only.
void PlatformNoticeShow(const char* caption_cp932, const char* text_cp932);
void PlatformNoticeClose();
bool PlatformNoticeIsShown();
std::string PlatformNoticeText();  // CP932; "" when none is shown

void PlatformWindowSetTitle(const char* title_cp932);
std::string PlatformWindowTitle();  // CP932
// The status strip at the bottom of the window (development mode's watch line): a one-line
// text (CP932) in a strip of the given height below the client area (0: no strip). The window
// grows by the strip; the client surface keeps its size and place. The sdl backend draws it in
// window mode (in full screen it lies below the screen and is not shown); headless keeps both
// for tests to read.
void PlatformWindowSetStatusText(const char* text_cp932);
std::string PlatformWindowStatusText();
void PlatformWindowSetStatusHeight(int height);
int PlatformWindowStatusHeight();
void PlatformWindowSetClientSize(int w, int h);
void PlatformWindowClientSize(int* w, int* h);
void PlatformWindowShow(bool visible);
// Makes the window the foreground window (boxes do so before they show).
void PlatformWindowRaise();

// Queue. Post appends to the queue; Peek first gathers pending native events, then removes
// and returns the oldest message (false when empty).
void PlatformPostMessage(uint32_t id, uint64_t wparam, int64_t lparam);
bool PlatformPeekMessage(PlatformMsg* out);
size_t PlatformQueueSize();
void PlatformQueueClear();

// Client surface (w x h pixels, 0x00RRGGBB, stride = width).
uint32_t* PlatformSurfacePixels();
int PlatformSurfaceWidth();
int PlatformSurfaceHeight();
// Copies a rectangle of 24-bit B,G,R rows (rows top-down, src_stride bytes apart) to the
// surface at (dx, dy), clipped to the surface.
void PlatformSurfaceBlitBgr24(int dx, int dy, int w, int h, const uint8_t* src, int src_stride);
void PlatformSurfaceFill(int x, int y, int w, int h, uint32_t rgb);
// Shows the surface in the window (no-op headless).
void PlatformSurfacePresent();
// Writes the surface as a 24-bit PNG file (host path); false on failure.
bool PlatformSurfaceSavePng(const std::string& host_path);
// Writes what the window shows: the surface with the menu bar and any dialog drawn over it
// (sdl), or the surface itself (headless).
bool PlatformWindowSavePng(const std::string& host_path);

// The invalid region of the client area: what the next paint must redraw, kept as rectangles
// (right and bottom exclusive) clipped to the client area. Invalidating arms one WM_PAINT,
// which PlatformPeekMessage hands out once the queue is otherwise empty; a WM_PAINT nobody
// answers with a BeginPaint is not repeated until something is invalidated again.
struct PlatformRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};
// Adds a rectangle (null: the whole client area) to the invalid region.
void PlatformWindowInvalidate(const PlatformRect* rect);
// Removes a rectangle (null: everything) from the invalid region.
void PlatformWindowValidate(const PlatformRect* rect);
bool PlatformWindowHasInvalid();
std::vector<PlatformRect> PlatformWindowInvalidRegion();
// Hands out the invalid region and empties it (the rectangles a paint may draw into).
std::vector<PlatformRect> PlatformWindowBeginPaint();
