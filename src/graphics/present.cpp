// Presentation: front page, scale and view, invalidation, the paint hook and the coordinate
// conversions. Arithmetic on sizes, shifts and offsets is done in 64 bits and saturated to
// 32, so that no script value can overflow it.
#include "graphics/present.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "graphics/movie.h"
#include "graphics/page_views.h"
#include "graphics/scaler.h"
#include "platform/window.h"
#include "platform/winmsg.h"

namespace {

// PresentState hands out a const reference to this object, so a caller that keeps the reference
// sees later setter calls take effect in it.
TPresentState g_present;

// Callers do their sums in 64 bits and clamp once at the end. Negating the lowest 32-bit value,
// for instance, gives the highest one instead of wrapping.
int32_t Sat(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                     std::numeric_limits<int32_t>::max()));
}

// v x scale / 1000, truncating toward zero.
int64_t Scaled(int64_t v, int64_t scale) { return v * scale / kPresentScaleOne; }

// A scale below 2 on either axis shows the picture 1:1.
bool Unscaled() { return g_present.scale_x < 2 || g_present.scale_y < 2; }
// Both axes fall back together: scales 1500 and 1 give 1000 for x as well. The result is at least
// 2, so the conversions can divide by it.
int32_t ScaleXInUse() { return Unscaled() ? kPresentScaleOne : g_present.scale_x; }
int32_t ScaleYInUse() { return Unscaled() ? kPresentScaleOne : g_present.scale_y; }

// Tests the sums, so a picture offset of 40 and a full-screen offset of -40 cancel out. Paint and
// PresentInvalidate branch on the flag, hence each setter of these offsets calls this before it
// invalidates.
void UpdateOffsetFlag() {
  TPresentState& s = g_present;
  s.offset_flag =
      (int64_t(s.offset_x) + s.fs_offset_x != 0 || int64_t(s.offset_y) + s.fs_offset_y != 0) ? 1
                                                                                             : 0;
}

// The marks go together with the page, since they tell which cells of that page are out of date.
void FreeIntermediate() {
  TPage* page = g_present.intermediate;
  g_present.intermediate = nullptr;
  std::memset(g_present.cells, 0, sizeof(g_present.cells));
  if (page) PageFree(page, 1);
}

// Cell (row i, column j) of the front page. The last column and row reach the page's edge,
// so that the pixels left over by the division are rescaled with them.
struct TCellSpan {
  // Page pixels; x1 and y1 lie just past the cell.
  int64_t x0, x1, y0, y1;
};
// A page 642 wide has a cell width of 160: columns 0 to 2 take 160 pixels each and column 3 runs
// from 480 to 642. On a page narrower than 4 pixels the first three columns are empty and the last
// holds everything.
TCellSpan CellSpan(int i, int j) {
  const TPresentState& s = g_present;
  int64_t cw = s.front_width / kPresentCellColumns, ch = s.front_height / kPresentCellRows;
  TCellSpan c;
  c.x0 = j * cw;
  c.x1 = j == kPresentCellColumns - 1 ? s.front_width : (j + 1) * cw;
  c.y0 = i * ch;
  c.y1 = i == kPresentCellRows - 1 ? s.front_height : (i + 1) * ch;
  return c;
}

void InvalidateWindowEdges(int64_t left, int64_t top, int64_t right, int64_t bottom) {
  PlatformRect r{Sat(left), Sat(top), Sat(right), Sat(bottom)};
  PlatformWindowInvalidate(&r);
}

// Drawing into the part of the client surface that the paint may touch.
class TPaint {
 public:
  // The region is fetched once, here, and the surface is presented when the object goes out of
  // scope, so every return from Paint presents what was drawn.
  TPaint() : region_(PlatformWindowBeginPaint()) {}
  ~TPaint() { PlatformSurfacePresent(); }

  // Draws only where the rectangle overlaps the region. An empty or inverted rectangle draws
  // nothing, so Paint can pass its border bands without checking them first.
  void Fill(int64_t left, int64_t top, int64_t right, int64_t bottom, uint32_t rgb) const {
    for (const PlatformRect& r : region_) {
      int64_t l = std::max<int64_t>(left, r.left), t = std::max<int64_t>(top, r.top);
      int64_t rr = std::min<int64_t>(right, r.right), b = std::min<int64_t>(bottom, r.bottom);
      if (l < rr && t < b) PlatformSurfaceFill(int(l), int(t), int(rr - l), int(b - t), rgb);
    }
  }

  // Copies the top-left w x h of the page (as far as the page reaches) 1:1 to (dx, dy).
  void Copy(const TPage* page, int64_t w, int64_t h, int64_t dx, int64_t dy) {
    // Keeps the reads inside the page when the view is larger than the page.
    w = std::min<int64_t>(w, page->width);
    h = std::min<int64_t>(h, page->height);
    if (w <= 0 || h <= 0) return;
    for (const PlatformRect& r : region_) {
      int64_t l = std::max<int64_t>(dx, r.left), t = std::max<int64_t>(dy, r.top);
      int64_t rr = std::min<int64_t>(dx + w, r.right), b = std::min<int64_t>(dy + h, r.bottom);
      if (l >= rr || t >= b) continue;
      int cw = int(rr - l);
      if (!page->eight_bit) {
        // The clipped corner is mapped back into the page: with dx -20 and a region starting at 0,
        // copying starts at source pixel 20, 60 bytes into the row.
        const uint8_t* src = PageRow(page, int32_t(t - dy)) + (l - dx) * 3;
        PlatformSurfaceBlitBgr24(int(l), int(t), cw, int(b - t), src, page->stride);
        continue;
      }
      // Palette pages go through one converted row at a time.
      row_.resize(size_t(cw) * 3);
      for (int64_t y = t; y < b; ++y) {
        const uint8_t* src = PageRow(page, int32_t(y - dy)) + (l - dx);
        for (int x = 0; x < cw; ++x) {
          // Palette entries are 4 bytes wide and their first three go out in blue, green, red
          // order. Without a palette the index itself fills all three channels, which shows as
          // grey.
          const uint8_t* c = page->palette ? page->palette + src[x] * 4 : nullptr;
          row_[size_t(x) * 3] = c ? c[0] : src[x];
          row_[size_t(x) * 3 + 1] = c ? c[1] : src[x];
          row_[size_t(x) * 3 + 2] = c ? c[2] : src[x];
        }
        PlatformSurfaceBlitBgr24(int(l), int(y), cw, 1, row_.data(), cw * 3);
      }
    }
  }

 private:
  std::vector<PlatformRect> region_;
  std::vector<uint8_t> row_;
};

// The bilinear filter leaves alone the few destination pixels along the page's outer edges
// whose sample has no neighbour inside the page. Those of a cell on the edge are first given
// their nearest source pixel, which the filter then overwrites wherever it can draw.
void FillOuterEdges(const TPixelView& src, TPixelView& dst, const TCellSpan& c) {
  const TPresentState& s = g_present;
  if (src.bpp != 24 || dst.bpp != 24) return;
  const int64_t cw = Scaled(s.front_width, s.scale_x), ch = Scaled(s.front_height, s.scale_y);
  // The border band grows with the scale, because one source pixel covers more destination pixels:
  // at 1500 it is 3 pixels wide, at 2500 it is 4.
  const int64_t mx = 2 + s.scale_x / kPresentScaleOne, my = 2 + s.scale_y / kPresentScaleOne;
  // The cell's end is limited by the scaled page and by the destination, which can differ in size.
  const int64_t x0 = Scaled(c.x0, s.scale_x), x1 = std::min<int64_t>(Scaled(c.x1, s.scale_x), std::min<int64_t>(cw, dst.width));
  const int64_t y0 = Scaled(c.y0, s.scale_y), y1 = std::min<int64_t>(Scaled(c.y1, s.scale_y), std::min<int64_t>(ch, dst.height));
  for (int64_t y = std::max<int64_t>(y0, 0); y < y1; ++y) {
    const bool edge_row = y < my || y >= ch - my;
    // Maps a destination row back to its source row: at scale 1500, row 4 comes from source row 2.
    // The limit keeps rounding from reaching past the last row.
    const int64_t sy = std::min<int64_t>(y * kPresentScaleOne / s.scale_y, src.height - 1);
    const uint8_t* srow = src.bits + sy * src.stride;
    uint8_t* drow = dst.bits + y * dst.stride;
    for (int64_t x = std::max<int64_t>(x0, 0); x < x1; ++x) {
      if (!edge_row && x >= mx && x < cw - mx) {
        // Skips the interior, which the filter draws. With cw 960 and mx 3, pixels 0 to 2 are
        // copied, x jumps from 3 to 956, and the loop's increment resumes at 957.
        x = std::max(x, cw - mx - 1);  // on to the right edge
        continue;
      }
      const int64_t sx = std::min<int64_t>(x * kPresentScaleOne / s.scale_x, src.width - 1);
      std::memcpy(drow + x * 3, srow + sx * 3, 3);
    }
  }
}

// Brings the marked cells of the intermediate page up to date, each with a 2-pixel margin so
// that the filter has its neighbours.
void RescaleCells() {
  TPresentState& s = g_present;
  TPixelView src = PageView(s.front);
  TPixelView dst = PageView(s.intermediate);
  float fx = float(s.scale_x) * 0.001f, fy = float(s.scale_y) * 0.001f;
  for (int i = 0; i < kPresentCellRows; ++i) {
    for (int j = 0; j < kPresentCellColumns; ++j) {
      if (!s.cells[i][j]) continue;
      TCellSpan c = CellSpan(i, j);
      // The 4 extra pixels are the margin of 2 on both sides. At scale 1500 a cell from 0 to 160
      // gives a source start of -2 and width 164, and a destination start of -3 and width 246.
      int64_t w = c.x1 - c.x0 + 4, h = c.y1 - c.y0 + 4;
      TRect from{Sat(c.x0 - 2), Sat(c.y0 - 2), Sat(w), Sat(h)};
      TRect to{Sat(Scaled(c.x0 - 2, s.scale_x)), Sat(Scaled(c.y0 - 2, s.scale_y)),
               Sat(Scaled(w, s.scale_x)), Sat(Scaled(h, s.scale_y))};
      // Has to run before the filter: the other way round, the plain copies would overwrite
      // filtered pixels.
      if (i == 0 || j == 0 || i == kPresentCellRows - 1 || j == kPresentCellColumns - 1) FillOuterEdges(src, dst, c);
      HQGrpModifyCopy(src, from, dst, to, fx, fy);
      // The cell now stays as it is until PresentInvalidate marks it again, so a repaint without
      // page changes costs no rescaling.
      s.cells[i][j] = 0;
    }
  }
}

void Paint() {
  TPresentState& s = g_present;
  // Comes before TPaint is constructed, because the constructor takes its copy of the region and a
  // later exclusion would not reach it.
  MovieExcludePaint();
  TPaint paint;
  if (!s.front) {
    paint.Fill(0, 0, kPresentFar, kPresentFar, kPresentWhite);
    return;
  }
  // Cells are brought up to date before any copy below reads the intermediate page.
  if (s.intermediate) RescaleCells();
  int64_t menu = s.menu_height;
  if (s.offset_flag) {
    // The offsets move the picture left and up when positive. With offset_x -80 and a shown width
    // of 640 the picture spans 80 to 720, black on both sides; with a positive offset d is
    // negative and the left band is empty.
    int64_t d = -(int64_t(s.offset_x) + s.fs_offset_x);
    int64_t e = int64_t(s.offset_y) + s.fs_offset_y;
    int64_t right = d + s.shown_width;
    paint.Fill(0, 0, d, kPresentFar, kPresentBlack);
    paint.Fill(right, 0, kPresentFar, kPresentFar, kPresentBlack);
    // These two bands cover only the picture's columns, as the side bands already run the full
    // height.
    paint.Fill(d, 0, right, -menu - e, kPresentBlack);
    paint.Fill(d, s.shown_height - menu - e, right, kPresentFar, kPresentBlack);
    if (s.intermediate)
      paint.Copy(s.intermediate, s.scaled_width, s.scaled_height, d + s.scaled_shift_x,
                 s.scaled_shift_y - menu - e);
    else
      paint.Copy(s.front, s.view_width, s.view_height, d + s.shift_x, s.shift_y - menu - e);
    return;
  }
  // The picture is drawn menu pixels higher, which bares a strip below it. With a shown height of
  // 480 and a menu of 20, rows 460 to 500 turn grey; without a menu the strip is empty. Filling
  // first lets the picture cover any overlap.
  paint.Fill(0, s.shown_height - menu, s.shown_width, s.shown_height + menu, kPresentLightGrey);
  if (s.intermediate)
    paint.Copy(s.intermediate, s.scaled_width, s.scaled_height, s.scaled_shift_x,
               s.scaled_shift_y - menu);
  else
    paint.Copy(s.front, s.view_width, s.view_height, s.shift_x, s.shift_y - menu);
}

}  // namespace

const TPresentState& PresentState() { return g_present; }

// The intermediate page is freed before the state is overwritten, or its pointer would be lost.
// The front page is only forgotten, not freed.
void PresentReset() {
  FreeIntermediate();
  HookRemove(PresentPaintHook);
  g_present = TPresentState{};
}

void PresentInit() {
  PageConnectScaler();
  g_present.initialised = 1;
}

void PresentSetFrontPage(TPage* page) {
  TPresentState& s = g_present;
  // Remembered because the first page after none has to take the full setup below, even if its
  // size equals the sizes still stored.
  TPage* previous = s.front;
  s.front = page;
  // Sizes, scales and offsets stay as they were, and with no front page PresentSetView and
  // PresentInvalidate do nothing.
  if (!page) {
    FreeIntermediate();
    return;
  }
  if (!s.initialised) PresentInit();
  HookAdd(PresentPaintHook);  // once: a hook already in the chain stays where it is
  // A page of the same size keeps view, scale and offsets. Nothing is invalidated on this path, so
  // the new pixels show once PresentInvalidate is called for them.
  if (previous && s.front_width == page->width && s.front_height == page->height) return;
  s.front_width = s.shown_width = s.view_width = page->width;
  s.front_height = s.shown_height = s.view_height = page->height;
  s.shift_x = s.shift_y = 0;
  s.offset_x = s.offset_y = 0;
  // The full-screen offset is kept across pages, so the flag can still come out as 1 here.
  UpdateOffsetFlag();
  PresentInvalidate(nullptr);
  PlatformWindowInvalidate(nullptr);
  // Comes after the shifts are zeroed, because the scaled shifts are derived from them.
  PresentSetScale(page->width, page->height, kPresentScaleOne, kPresentScaleOne);
}

TPage* PresentFrontPage() { return g_present.front; }
TPage* FrontBufferGet() { return g_present.front; }

// Derives everything that depends on the scale. The view shift must already be set, as
// PresentSetView does, because the shift in client pixels is computed from it here.
void PresentSetScale(int32_t width, int32_t height, int32_t scale_x, int32_t scale_y) {
  TPresentState& s = g_present;
  FreeIntermediate();
  s.scale_x = scale_x;
  s.scale_y = scale_y;
  s.shown_width = width;
  s.shown_height = height;
  if (Unscaled()) {
    // Shown 1:1, so the shift in client pixels is the view shift itself (the conversions
    // rely on it).
    s.scaled_width = width;
    s.scaled_height = height;
    s.scaled_shift_x = s.shift_x;
    s.scaled_shift_y = s.shift_y;
  } else {
    // A width of 640 at scale 1500 becomes 960 client pixels.
    s.scaled_width = Sat(Scaled(width, scale_x));
    s.scaled_height = Sat(Scaled(height, scale_y));
    s.scaled_shift_x = Sat(Scaled(s.shift_x, scale_x));
    s.scaled_shift_y = Sat(Scaled(s.shift_y, scale_y));
    // At exactly 1000 on both axes no intermediate page is made, and Paint copies straight from
    // the front page.
    if (scale_x != kPresentScaleOne || scale_y != kPresentScaleOne) {
      int64_t w = int64_t(s.scaled_width) + std::max<int64_t>(0, -int64_t(s.scaled_shift_x));
      int64_t h = int64_t(s.scaled_height) + std::max<int64_t>(0, -int64_t(s.scaled_shift_y));
      // An empty size or one beyond 32 bits leaves the intermediate pointer null, which Paint and
      // PresentInvalidate take as copying the front page directly.
      if (w > 0 && h > 0 && w <= std::numeric_limits<int32_t>::max() &&
          h <= std::numeric_limits<int32_t>::max())
        s.intermediate = PageCreate24(int32_t(w), int32_t(h), 1);
    }
  }
  // Runs after the intermediate page exists, so that its cells are marked and the next paint fills
  // them.
  PresentInvalidate(nullptr);
}

void PresentSetView(int32_t x, int32_t y, int32_t width, int32_t height, int32_t scale_x,
                    int32_t scale_y) {
  TPresentState& s = g_present;
  if (!s.front) return;
  // A view at page x 100 becomes a shift of -100: the page moves left so that this column meets
  // the picture's left edge.
  s.shift_x = Sat(-int64_t(x));
  s.shift_y = Sat(-int64_t(y));
  s.view_width = s.shown_width = width;
  s.view_height = s.shown_height = height;
  // Only scale_x is tested; scale_y is ignored in that case.
  if (scale_x == -1)
    PresentSetScale(width, height, s.scale_x, s.scale_y);
  else
    PresentSetScale(width, height, scale_x, scale_y);
}

// The flag is refreshed before PresentInvalidate reads it. The whole window is invalidated as
// well, because moving the picture also changes the borders outside it.
void PresentSetOffset(int32_t x, int32_t y) {
  g_present.offset_x = x;
  g_present.offset_y = y;
  UpdateOffsetFlag();
  PresentInvalidate(nullptr);
  PlatformWindowInvalidate(nullptr);
}

void PresentSetFullScreenOffset(int32_t x, int32_t y) {
  g_present.fs_offset_x = x;
  g_present.fs_offset_y = y;
  UpdateOffsetFlag();
  PresentInvalidate(nullptr);
  PlatformWindowInvalidate(nullptr);
}

// Only stored, with no repaint: screen_set_offset adds these values the next time it runs.
void PresentSetScreenModeOffset(int32_t x, int32_t y) {
  g_present.mode_offset_x = x;
  g_present.mode_offset_y = y;
}

void PresentSetMenuHeight(int32_t height) { g_present.menu_height = height; }

void PresentInvalidate(const TRect* rect) {
  TPresentState& s = g_present;
  if (!s.front) return;
  int64_t x = rect ? rect->x : 0, y = rect ? rect->y : 0;
  int64_t w = rect ? rect->w : s.front_width, h = rect ? rect->h : s.front_height;
  int64_t left, top, right, bottom;
  if (s.intermediate) {
    // A cell counts when the rectangle reaches into it or touches its left or top edge.
    for (int i = 0; i < kPresentCellRows; ++i) {
      for (int j = 0; j < kPresentCellColumns; ++j) {
        TCellSpan c = CellSpan(i, j);
        // Touching counts because the filter near a cell's edge samples across it. On a page 640
        // wide, a change from 100 to 160 marks column 0 and also column 1, which starts at 160.
        if (x < c.x1 && x + w >= c.x0 && y < c.y1 && y + h >= c.y0) s.cells[i][j] = 1;
      }
    }
    // One client pixel is added on each side to make up for truncation. At scale 1500 a change
    // from 101 to 111 covers 151.5 to 166.5 and invalidates 150 to 167, before the shift.
    left = Scaled(x, s.scale_x) - 1 + s.scaled_shift_x;
    top = Scaled(y, s.scale_y) - 1 + s.scaled_shift_y;
    right = left + Scaled(w, s.scale_x) + 2;
    bottom = top + Scaled(h, s.scale_y) + 2;
  } else {
    left = x + s.shift_x;
    top = y + s.shift_y;
    right = left + w;
    bottom = top + h;
  }
  top -= s.menu_height;  // the picture moves up under the menu bar
  if (s.offset_flag) {
    // Mirrors the placement in Paint. The two must stay in step, or the invalid area would miss
    // the pixels that changed.
    int64_t ox = int64_t(s.offset_x) + s.fs_offset_x, oy = int64_t(s.offset_y) + s.fs_offset_y;
    left -= ox;
    right -= ox;
    top -= oy;
    bottom -= oy;
  }
  InvalidateWindowEdges(left, top, right, bottom);
}

int PresentPaintHook(TWindow, uint32_t msg, uint64_t, int64_t) {
  if (msg == WM_SETFOCUS)
    PlatformWindowInvalidate(nullptr);
  else if (msg == WM_PAINT)
    Paint();
  return 0;
}

// Sends WM_PAINT straight to the window procedure, so painting is done by the time this returns
// instead of waiting in the message queue.
void PresentUpdateWindow() {
  if (PlatformWindowHasInvalid()) MainClassWndProc(MainWndGet(), WM_PAINT, 0, 0);
}

// Clears row padding too. Neither the window nor the cells are marked, so the change shows only
// after an invalidation.
void FrontBufferClear() {
  TPage* page = g_present.front;
  if (page) std::memset(page->pixels, 0, size_t(page->stride) * size_t(page->height));
}

// With scale 1500, scaled shift -30 and offset_x -80, page x 100 gives 150 - 30 + 80 = 200.
int32_t PageToClientX(int32_t x) {
  const TPresentState& s = g_present;
  return Sat(Scaled(x, ScaleXInUse()) + s.scaled_shift_x - s.fs_offset_x - s.offset_x);
}

int32_t PageToClientY(int32_t y) {
  const TPresentState& s = g_present;
  return Sat(Scaled(y, ScaleYInUse()) + s.scaled_shift_y - s.fs_offset_y - s.offset_y);
}

// The inverse of PageToClientX: with the same settings client x 200 gives 150 x 1000 / 1500 = 100.
// Division truncates toward zero, so a point one pixel left of the page also maps to 0.
int32_t ClientToPageX(int32_t x) {
  const TPresentState& s = g_present;
  int64_t v = int64_t(s.fs_offset_x) + s.offset_x + x - s.scaled_shift_x;
  return Sat(v * kPresentScaleOne / ScaleXInUse());
}

// Leaves the menu height out, as PageToClientY does, so the two stay inverse to each other.
int32_t ClientToPageY(int32_t y) {
  const TPresentState& s = g_present;
  int64_t v = int64_t(s.fs_offset_y) + s.offset_y + y - s.scaled_shift_y;
  return Sat(v * kPresentScaleOne / ScaleYInUse());
}

// Adds the offsets back so that the picture's corner is at 0. With offset_x -80, client x 79
// becomes -1 and lies outside.
int PresentPointVisible(int32_t x, int32_t y) {
  const TPresentState& s = g_present;
  int64_t px = int64_t(x) + s.offset_x + s.fs_offset_x;
  int64_t py = int64_t(y) + s.offset_y + s.fs_offset_y;
  return px >= 0 && py >= 0 && px <= s.shown_width && py <= s.shown_height ? 1 : 0;
}

void PresentVisibleRect(TRect* out) {
  if (!out) return;
  const TPresentState& s = g_present;
  // A negative shift is the number of page pixels hidden on the left: shift -100 on a page 640
  // wide gives x 100 and w 540. A positive shift hides none and gives x 0.
  out->x = Sat(std::max<int64_t>(0, -int64_t(s.shift_x)));
  out->y = Sat(std::max<int64_t>(0, -int64_t(s.shift_y)));
  out->w = Sat(int64_t(s.front_width) - out->x);
  out->h = Sat(int64_t(s.front_height) - out->y);
}

int32_t ScreenModeOffsetX() { return g_present.mode_offset_x; }
int32_t ScreenModeOffsetY() { return g_present.mode_offset_y; }
void MovieSetActiveFlag(int flag) { g_present.movie_active = flag; }
int MovieActiveFlag() { return g_present.movie_active; }

// The zoom centre is what screen_set_offset adds when IGNORESCREENMODE is set, so clearing it
// makes that offset plain again.
void ScreenOffsetReset() {
  g_present.zoom_centre_x = 0;
  g_present.zoom_centre_y = 0;
}

// Only remembered here; screen_set_zoom reads it back to show the same region at a new scale.
void PresentStoreView(int32_t w, int32_t h, int32_t x, int32_t y) {
  g_present.stored_view_w = w;
  g_present.stored_view_h = h;
  g_present.stored_view_x = x;
  g_present.stored_view_y = y;
}

void PresentSetZoomCentre(int32_t x, int32_t y) {
  g_present.zoom_centre_x = x;
  g_present.zoom_centre_y = y;
}

bool PresentScreenshot(const char* host_path) {
  if (!host_path || !*host_path) return false;
  // Pending changes are painted first, or the file would show the surface as it was before them.
  PresentUpdateWindow();
  return PlatformSurfaceSavePng(host_path);
}
