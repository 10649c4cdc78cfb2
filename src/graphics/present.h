// Presentation: how the front page (the page the window shows) reaches the window's client
// area. The picture may be scaled per mille by the bilinear scaler into an intermediate page,
// moved by a view shift, a picture offset and a full-screen offset, and framed by black
// borders. Composition hands redrawn page cells to PresentInvalidate, which turns them into
// window invalidation; PresentPaintHook paints the invalid region on WM_PAINT as a hook of the
// main window. Mouse input, click areas, movies and screen capture use the coordinate
// conversions; the screen-mode logic sets the full-screen and screen-mode offsets and the
// menu-bar height. Main thread only; all state is in one TPresentState.
#pragma once
#include <cstdint>
#include <optional>

#include "base/window.h"
#include "graphics/page.h"

// Scaler cells: the front page is rescaled in 3 rows of 4 blocks.
constexpr int kPresentCellRows = 3;
constexpr int kPresentCellColumns = 4;
// Scales are per mille.
constexpr int32_t kPresentScaleOne = 1000;
// Colours the paint fills with (0x00RRGGBB): stock black, light grey and white brushes.
constexpr uint32_t kPresentBlack = 0x000000;
constexpr uint32_t kPresentLightGrey = 0xC0C0C0;
constexpr uint32_t kPresentWhite = 0xFFFFFF;
// The "everything" edge the paint uses for open-ended rectangles.
constexpr int32_t kPresentFar = 9999;

struct TPresentState {
  TPage* front = nullptr;  // the shown page, or none
  int32_t front_width = 0, front_height = 0;
  int32_t shown_width = 0, shown_height = 0;  // picture area in page pixels
  int32_t view_width = 0, view_height = 0;    // page region copied when not scaling
  int32_t scale_x = kPresentScaleOne, scale_y = kPresentScaleOne;
  int32_t scaled_width = 0, scaled_height = 0;
  int32_t shift_x = 0, shift_y = 0;                // view shift (minus the view position)
  int32_t scaled_shift_x = 0, scaled_shift_y = 0;  // view shift in client pixels
  int32_t offset_x = 0, offset_y = 0;              // picture offset
  int32_t fs_offset_x = 0, fs_offset_y = 0;        // full-screen offset
  int offset_flag = 0;            // picture + full-screen offset is not 0 on some axis
  int32_t menu_height = 0;        // full-screen menu bar while shown
  TPage* intermediate = nullptr;  // the scaled front page; only when the scale is not 1:1
  uint8_t cells[kPresentCellRows][kPresentCellColumns] = {};  // still to be rescaled
  int32_t zoom_centre_x = 0, zoom_centre_y = 0;
  int32_t stored_view_w = 0, stored_view_h = 0, stored_view_x = 0, stored_view_y = 0;
  int32_t mode_offset_x = 0, mode_offset_y = 0;  // screen-mode centring (0 in window mode)
  int movie_active = 0;
  int initialised = 0;  // PresentInit ran
};

const TPresentState& PresentState();
// Frees the intermediate page, forgets every setting and takes the paint hook out (tests and
// program end).
void PresentReset();
// Start-up: links the scaler to the pages and the graphics error report. The first front
// page runs it when start-up has not.
void PresentInit();

// Makes the page (or none) the front page; registers the paint hook.
void PresentSetFrontPage(TPage* page);
TPage* PresentFrontPage();
// Scales the picture area width x height by scale_x, scale_y per mille (below 2: 1:1).
void PresentSetScale(int32_t width, int32_t height, int32_t scale_x, int32_t scale_y);
// Shows the page region at (x, y) of width x height; scale_x -1 keeps the current scales.
void PresentSetView(int32_t x, int32_t y, int32_t width, int32_t height, int32_t scale_x,
                    int32_t scale_y);
void PresentSetOffset(int32_t x, int32_t y);
void PresentSetFullScreenOffset(int32_t x, int32_t y);
// Setters for the screen-mode logic: the centring it applied and the menu-bar height.
void PresentSetScreenModeOffset(int32_t x, int32_t y);
void PresentSetMenuHeight(int32_t height);
// Hands a changed front-page rectangle (null: the whole page) to the window.
void PresentInvalidate(const TRect* rect = nullptr);
// Main-window hook: WM_SETFOCUS repaints everything, WM_PAINT paints. Always 0.
int PresentPaintHook(TWindow window, uint32_t msg, uint64_t wparam, int64_t lparam);
// Paints at once when part of the window is invalid (what updating a window does).
void PresentUpdateWindow();

TPage* FrontBufferGet();
// Sets every pixel byte of the front page to 0.
void FrontBufferClear();

// Front-page and window client coordinates.
int32_t PageToClientX(int32_t x);
int32_t PageToClientY(int32_t y);  // without the menu height
int32_t ClientToPageX(int32_t x);
int32_t ClientToPageY(int32_t y);
// 1 when the client point lies on the shown picture.
int PresentPointVisible(int32_t x, int32_t y);
// The part of the front page that the window shows.
void PresentVisibleRect(TRect* out);

int32_t ScreenModeOffsetX();
int32_t ScreenModeOffsetY();
void MovieSetActiveFlag(int flag);
int MovieActiveFlag();
// Run reset: forgets the zoom centring.
void ScreenOffsetReset();
// The view the screen commands last gave, and the centring of the last zoom.
void PresentStoreView(int32_t w, int32_t h, int32_t x, int32_t y);
void PresentSetZoomCentre(int32_t x, int32_t y);

// Writes the client surface, brought up to date first, as a PNG file (host path); false when
// there is no surface or the file cannot be written.
bool PresentScreenshot(const char* host_path);

// Script commands (plain functions over the script's arguments); each returns its result.
int screen_set_offset(int32_t x, int32_t y);
int screen_zoom(float factor);
int screen_set_view(int32_t w, int32_t h, std::optional<int> x = std::nullopt,
                    std::optional<int> y = std::nullopt);
int screen_set_zoom(int32_t w, int32_t h, std::optional<int> sx = std::nullopt,
                    std::optional<int> sy = std::nullopt);
int display_mode_width(int32_t w, int32_t h);
int display_mode_height(int32_t w, int32_t h);
