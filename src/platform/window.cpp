// The window's message queue and client surface, common to both backends.
#include "platform/window.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <mutex>

#include "platform/backend.h"
#include "platform/input.h"
#include "platform/process.h"
#include "platform/cp932.h"
#include "platform/winmsg.h"

namespace {
// Holds the window's state in one instance, g_win. The surface has w * h pixels stored row by row,
// so surface, w and h must change together. g_queue_lock guards the queue; other fields are
// changed by functions that do not take it, so those calls belong on one thread.
struct WindowState {
  bool exists = false;
  std::string title;  // CP932
  int w = 0, h = 0;
  std::vector<uint32_t> surface;
  std::deque<PlatformMsg> queue;
  std::vector<PlatformRect> invalid;  // main thread only
  bool paint_armed = false;
};
WindowState g_win;
std::mutex g_queue_lock;  // posts may come from other threads

// More rectangles than this are merged into their bounding box.
constexpr size_t kInvalidRectsMax = 32;

// Right and bottom are exclusive, so equal edges mean no pixels. Reversed edges count as empty
// too, which ClipToClient relies on: with a width of 640, a rectangle from 700 to 800 clips to 700
// ... 640.
bool RectEmpty(const PlatformRect& r) { return r.left >= r.right || r.top >= r.bottom; }

bool RectContains(const PlatformRect& outer, const PlatformRect& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
         outer.bottom >= inner.bottom;
}

PlatformRect ClipToClient(PlatformRect r) {
  r.left = std::max(r.left, 0);
  r.top = std::max(r.top, 0);
  r.right = std::min(r.right, g_win.w);
  r.bottom = std::min(r.bottom, g_win.h);
  return r;
}

// Needed after the client size changes: parts now outside are cut off, and rectangles wholly
// outside are dropped.
void ClipRegionToClient() {
  std::vector<PlatformRect> kept;
  for (const PlatformRect& r : g_win.invalid) {
    PlatformRect c = ClipToClient(r);
    if (!RectEmpty(c)) kept.push_back(c);
  }
  g_win.invalid.swap(kept);
}

// The status strip below the client area: what the backend draws there.
struct StatusStrip {
  std::string text;  // CP932
  int height = 0;
};
StatusStrip g_status;

// Without a window the text and height are only kept in g_status; PlatformWindowCreate sends them
// once the window exists.
void StatusToBackend() {
  if (g_win.exists) PlatformBackendImplGet()->WindowSetStatus(Cp932ToUtf8(g_status.text), g_status.height);
}
}  // namespace

bool PlatformWindowCreate(const char* title_cp932, int client_w, int client_h) {
  if (client_w <= 0 || client_h <= 0) return false;
  // A second create replaces the window. The message queue is left alone, so messages posted
  // before creation are still delivered.
  if (g_win.exists) PlatformWindowDestroy();
  g_win.title = title_cp932 ? title_cp932 : "";
  if (!PlatformBackendImplGet()->WindowCreate(Cp932ToUtf8(g_win.title), client_w, client_h)) return false;
  g_win.exists = true;
  g_win.w = client_w;
  g_win.h = client_h;
  g_win.surface.assign(static_cast<size_t>(client_w) * client_h, 0);
  // A new window starts with nothing invalid, so no WM_PAINT comes until something calls
  // PlatformWindowInvalidate.
  g_win.invalid.clear();
  g_win.paint_armed = false;
  StatusToBackend();
  return true;
}

void PlatformWindowDestroy() {
  if (!g_win.exists) return;
  PlatformBackendImplGet()->WindowDestroy();
  g_win.exists = false;
  g_win.invalid.clear();
  g_win.paint_armed = false;
}

bool PlatformWindowExists() { return g_win.exists; }

void PlatformWindowSetTitle(const char* title_cp932) {
  g_win.title = title_cp932 ? title_cp932 : "";
  if (g_win.exists) PlatformBackendImplGet()->WindowSetTitle(Cp932ToUtf8(g_win.title));
}

std::string PlatformWindowTitle() { return g_win.title; }

void PlatformWindowSetStatusText(const char* text_cp932) {
  std::string text = text_cp932 ? text_cp932 : "";
  // An unchanged text stops here, so setting it repeatedly costs no backend call.
  if (text == g_status.text) return;
  g_status.text.swap(text);
  StatusToBackend();
}
std::string PlatformWindowStatusText() { return g_status.text; }

void PlatformWindowSetStatusHeight(int height) {
  height = std::max(height, 0);
  if (height == g_status.height) return;
  g_status.height = height;
  StatusToBackend();
}
int PlatformWindowStatusHeight() { return g_status.height; }

void PlatformWindowSetClientSize(int w, int h) {
  if (w <= 0 || h <= 0) return;
  if (g_win.exists) PlatformBackendImplGet()->WindowSetClientSize(w, h);
  // Old and new rows differ in length, so pixels are copied by position into a fresh buffer. Going
  // from 640 to 800 wide, the first pixel of row 1 moves from index 640 to 800. Pixels beyond the
  // old size start as 0.
  std::vector<uint32_t> next(static_cast<size_t>(w) * h, 0);
  for (int y = 0; y < std::min(h, g_win.h); ++y)
    for (int x = 0; x < std::min(w, g_win.w); ++x) next[static_cast<size_t>(y) * w + x] = g_win.surface[static_cast<size_t>(y) * g_win.w + x];
  g_win.surface.swap(next);
  g_win.w = w;
  g_win.h = h;
  // Must follow the new w and h, which the clipping reads. Growing the window invalidates nothing
  // by itself.
  ClipRegionToClient();
}

void PlatformWindowClientSize(int* w, int* h) {
  if (w) *w = g_win.w;
  if (h) *h = g_win.h;
}

void PlatformWindowShow(bool visible) {
  if (g_win.exists) PlatformBackendImplGet()->WindowShow(visible);
}

void PlatformWindowRaise() {
  if (g_win.exists) PlatformBackendImplGet()->WindowRaise();
}

void PlatformPostMessage(uint32_t id, uint64_t wparam, int64_t lparam) {
  std::lock_guard<std::mutex> lock(g_queue_lock);
  g_win.queue.push_back({id, wparam, lparam});
}

bool PlatformPeekMessage(PlatformMsg* out) {
  // Native events are gathered in a local queue before the lock is taken. The mutex is not
  // recursive, so a post made from inside PollEvents on this thread would otherwise block.
  std::deque<PlatformMsg> native;
  PlatformBackendImplGet()->PollEvents(native);
  std::lock_guard<std::mutex> lock(g_queue_lock);
  for (auto& m : native) g_win.queue.push_back(m);
  // A termination signal asks for the end of the session once, ahead of everything queued.
  if (PlatformTermSignalTake()) g_win.queue.push_front(PlatformMsg{WM_ENDSESSION, 1, 0});
  if (g_win.queue.empty()) {
    // Like the system's paint message: made up when nothing else is waiting.
    if (!g_win.paint_armed || g_win.invalid.empty()) return false;
    // Disarming hands the paint out once, while the region stays for BeginPaint to collect. If it
    // stayed armed, a caller looping until false would get WM_PAINT endlessly whenever the region
    // was not emptied.
    g_win.paint_armed = false;
    if (out) *out = PlatformMsg{WM_PAINT, 0, 0};
    return true;
  }
  PlatformMsg m = g_win.queue.front();
  g_win.queue.pop_front();
  // Input is told of a message when it leaves the queue, not when it arrives, so it keeps step
  // with what the caller handles. This runs under g_queue_lock, so it must not post or peek.
  PlatformInputNoteMessage(m);
  if (out) *out = m;
  return true;
}

size_t PlatformQueueSize() {
  std::lock_guard<std::mutex> lock(g_queue_lock);
  return g_win.queue.size();
}

void PlatformQueueClear() {
  std::lock_guard<std::mutex> lock(g_queue_lock);
  g_win.queue.clear();
}

// The pointer holds only until the surface is replaced by a resize or a new create; fetch it again
// after either.
uint32_t* PlatformSurfacePixels() { return g_win.surface.empty() ? nullptr : g_win.surface.data(); }
int PlatformSurfaceWidth() { return g_win.w; }
int PlatformSurfaceHeight() { return g_win.h; }

void PlatformSurfaceBlitBgr24(int dx, int dy, int w, int h, const uint8_t* src, int src_stride) {
  if (!src || g_win.surface.empty()) return;
  int x0 = std::max(dx, 0), y0 = std::max(dy, 0);
  int x1 = std::min(dx + w, g_win.w), y1 = std::min(dy + h, g_win.h);
  for (int y = y0; y < y1; ++y) {
    // Source positions count from the unclipped corner, so clipped rows and columns are skipped,
    // not shifted. With dx = -2 the first visible pixel, x = 0, reads from byte 6 of its row.
    const uint8_t* row = src + static_cast<ptrdiff_t>(y - dy) * src_stride;
    uint32_t* out = &g_win.surface[static_cast<size_t>(y) * g_win.w];
    for (int x = x0; x < x1; ++x) {
      const uint8_t* p = row + (x - dx) * 3;
      // Bytes 0x10, 0x20, 0x30 in B, G, R order become 0x00302010.
      out[x] = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    }
  }
}

void PlatformSurfaceFill(int x, int y, int w, int h, uint32_t rgb) {
  int x0 = std::max(x, 0), y0 = std::max(y, 0);
  int x1 = std::min(x + w, g_win.w), y1 = std::min(y + h, g_win.h);
  for (int yy = y0; yy < y1; ++yy)
    for (int xx = x0; xx < x1; ++xx) g_win.surface[static_cast<size_t>(yy) * g_win.w + xx] = rgb & 0xFFFFFF;
}

void PlatformSurfacePresent() {
  if (g_win.exists) PlatformBackendImplGet()->Present(g_win.surface.data(), g_win.w, g_win.h, g_win.w);
}

namespace {

// Writes w x h pixels (0x00RRGGBB, stride w) as a 24-bit PNG file.
bool SavePixelsPng(const std::string& host_path, const std::vector<uint32_t>& pixels, int w, int h) {
  if (pixels.empty() || w <= 0 || h <= 0 || pixels.size() < static_cast<size_t>(w) * h) return false;
  FILE* f = std::fopen(host_path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
  bool ok = false;
  // libpng reports errors by jumping back to this setjmp, which then skips the block and leaves ok
  // false. The row buffer is built before it, so the jump passes over no destructor.
  if (png && info && !setjmp(png_jmpbuf(png))) {
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        uint32_t p = pixels[static_cast<size_t>(y) * w + x];
        row[x * 3] = (p >> 16) & 0xFF;
        row[x * 3 + 1] = (p >> 8) & 0xFF;
        row[x * 3 + 2] = p & 0xFF;
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  // Closing flushes buffered data, so a full disk may show up only here and must turn the result
  // to false.
  if (std::fclose(f) != 0) ok = false;
  return ok;
}

}  // namespace

bool PlatformSurfaceSavePng(const std::string& host_path) { return SavePixelsPng(host_path, g_win.surface, g_win.w, g_win.h); }

bool PlatformWindowSavePng(const std::string& host_path) {
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  if (!PlatformBackendImplGet()->WindowSnapshot(&pixels, &w, &h)) return PlatformSurfaceSavePng(host_path);
  return SavePixelsPng(host_path, pixels, w, h);
}

void PlatformWindowInvalidate(const PlatformRect* rect) {
  PlatformRect r = ClipToClient(rect ? *rect : PlatformRect{0, 0, g_win.w, g_win.h});
  if (RectEmpty(r)) return;
  // Arms even when the area is already covered below: an earlier WM_PAINT may have been handed out
  // without a BeginPaint, and this call must bring another.
  g_win.paint_armed = true;
  for (const PlatformRect& a : g_win.invalid)
    if (RectContains(a, r)) return;
  // Only rectangles wholly inside the new one go; partly overlapping ones stay, so the region may
  // list a pixel twice.
  std::erase_if(g_win.invalid, [&](const PlatformRect& a) { return RectContains(r, a); });
  g_win.invalid.push_back(r);
  // The 33rd rectangle triggers the merge. The box can include areas nobody invalidated, which
  // means more repainting but never a missed part.
  if (g_win.invalid.size() > kInvalidRectsMax) {
    PlatformRect box = g_win.invalid.front();
    for (const PlatformRect& a : g_win.invalid) {
      box.left = std::min(box.left, a.left);
      box.top = std::min(box.top, a.top);
      box.right = std::max(box.right, a.right);
      box.bottom = std::max(box.bottom, a.bottom);
    }
    g_win.invalid.assign(1, box);
  }
}

void PlatformWindowValidate(const PlatformRect* rect) {
  if (!rect) {
    // The armed flag may stay set, but PlatformPeekMessage also checks the region, so no WM_PAINT
    // results.
    g_win.invalid.clear();
    return;
  }
  const PlatformRect& v = *rect;
  if (RectEmpty(v)) return;
  std::vector<PlatformRect> kept;
  for (const PlatformRect& a : g_win.invalid) {
    // Edges are exclusive, so rectangles that merely touch do not overlap and a is kept whole.
    if (v.left >= a.right || v.right <= a.left || v.top >= a.bottom || v.bottom <= a.top) {
      kept.push_back(a);
      continue;
    }
    // What is left of a around v: full-width bands above and below, then the sides.
    int top = std::max(a.top, v.top), bottom = std::min(a.bottom, v.bottom);
    // Example: a = (0, 0, 100, 100) and v = (20, 30, 60, 70) leave (0, 0, 100, 30), (0, 70, 100,
    // 100), (0, 30, 20, 70) and (60, 30, 100, 70). The sides span only top ... bottom, so the
    // pieces never overlap.
    if (v.top > a.top) kept.push_back({a.left, a.top, a.right, v.top});
    if (v.bottom < a.bottom) kept.push_back({a.left, v.bottom, a.right, a.bottom});
    if (v.left > a.left) kept.push_back({a.left, top, v.left, bottom});
    if (v.right < a.right) kept.push_back({v.right, top, a.right, bottom});
  }
  g_win.invalid.swap(kept);
}

bool PlatformWindowHasInvalid() { return !g_win.invalid.empty(); }

std::vector<PlatformRect> PlatformWindowInvalidRegion() { return g_win.invalid; }

std::vector<PlatformRect> PlatformWindowBeginPaint() {
  std::vector<PlatformRect> region;
  // Emptied before the caller draws, so an invalidation made during the paint starts a new region
  // and arms another WM_PAINT.
  region.swap(g_win.invalid);
  return region;
}

namespace {
std::string g_notice_text;
bool g_notice_shown = false;
}  // namespace

void PlatformNoticeShow(const char* caption_cp932, const char* text_cp932) {
  g_notice_shown = true;
  g_notice_text = text_cp932 ? text_cp932 : "";
  PlatformBackendImplGet()->NoticeShow(Cp932ToUtf8(caption_cp932 ? caption_cp932 : ""), Cp932ToUtf8(g_notice_text));
}

void PlatformNoticeClose() {
  // The flag lets a close through only after a show, so repeated closes do not reach the backend.
  if (!g_notice_shown) return;
  g_notice_shown = false;
  g_notice_text.clear();
  PlatformBackendImplGet()->NoticeClose();
}

bool PlatformNoticeIsShown() { return g_notice_shown; }
std::string PlatformNoticeText() { return g_notice_text; }
