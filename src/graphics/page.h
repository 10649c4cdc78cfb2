// Pages: the engine's drawing surfaces. Script pages, the front page, the text renderer's
// glyph pages, the picture cache's copies and the readers' one-entry caches are all pages.
// This header owns the page record, the list of all pages, creation and freeing with the
// engine lock, the two clipping operations every pixel operation uses, and the page commands
// (plain functions with typed arguments; the command dispatcher wraps them). Pages live on
// the main thread; scripts hold them as ids from the shared handle table.
#pragma once
#include <cstdint>
#include <vector>
#include <optional>

struct TRect {
  int32_t x = 0, y = 0, w = 0, h = 0;
};

struct TPage;
// Makes alpha (or none) the page's alpha page and keeps the users' list of both alpha pages.
void PageSetAlpha(TPage* page, TPage* alpha);

// A page's link to its alpha page: read as a plain pointer, written only by PageSetAlpha,
// which keeps the alpha page's list of users (so freeing a page need not walk every page).
class TAlphaLink {
 public:
  TAlphaLink() = default;
  TAlphaLink(const TAlphaLink&) = delete;
  TAlphaLink& operator=(const TAlphaLink&) = delete;
  operator TPage*() const { return p_; }
  TPage* operator->() const { return p_; }
  TPage* get() const { return p_; }

 private:
  friend void PageSetAlpha(TPage* page, TPage* alpha);
  TPage* p_ = nullptr;
};

struct TPage {
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;      // bytes per row (width or 3 x width, raised to a multiple of 4)
  int32_t locked = 0;      // engine-owned: a non-forced free leaves it
  int32_t eight_bit = 0;   // 1: palette indices; 0: B, G, R bytes
  int32_t owns_alpha = 0;  // the alpha page was made for this page and goes with it
  int32_t draw_mode = 0;   // 1 additive, 3 multiply, else normal
  TAlphaLink alpha;  // 8-bit page of the same size with transparency (0 opaque)
  std::vector<TPage*> alpha_users;  // the pages whose alpha page this one is
  uint8_t* bitmap_info = nullptr;  // 40-byte header, then 256 x (B, G, R, 0) for 8-bit pages
  uint8_t* palette = nullptr;      // inside bitmap_info; null for 24-bit pages
  uint8_t* pixels = nullptr;       // 64-byte aligned, stride x height bytes
  void* pixel_block = nullptr;     // the allocation behind pixels
  uint32_t handle = 0;             // id in the shared handle table
  int32_t pins = 0;                // readers holding a cached page (picture cache)
  int32_t evicted = 0;             // left the picture cache while pinned: freed on the last unpin
  TPage* prev = nullptr;
  TPage* next = nullptr;
};

// Layout constants of the bitmap info block.
constexpr int kPageInfoHeaderSize = 40;
constexpr int kPagePaletteBytes = 1024;
// Largest page the engine makes (bytes of pixels); bigger requests give no page.
constexpr int64_t kPageMaxBytes = int64_t(1) << 30;

int32_t PageStrideFor(int32_t width, bool eight_bit);


// Creation: each returns the new page at the head of the list, or null when the size is not
// positive or the memory cannot be had (the allocator shows its box).
TPage* PageCreate(int32_t width, int32_t height, int eight_bit, int locked);  // pixels zeroed
TPage* PageCreate24(int32_t width, int32_t height, int locked = 0);
TPage* PageCreate24Raw(int32_t width, int32_t height, int locked = 0);  // pixels not cleared
TPage* PageCreate8(int32_t width, int32_t height, int locked = 0);      // grey palette
TPage* PageCreate8Raw(int32_t width, int32_t height, int locked = 0);
void PageSetGreyPalette(TPage* page);

// 0 when freed or null; 1 for a locked page without force (left alone). Pages that borrow the
// freed page as alpha page lose it, and a freed front page stops being the front page.
int PageFree(TPage* page, int force);
void PageFreeUnlocked();
void PageLockAll();
void PageFreeAll();
void PageRegisterAtExit();

// Ids: 1 when value is not a live page.
int PageIsInvalid(int32_t value);
TPage* PageFromHandle(int32_t value);
int32_t PageHandle(const TPage* page);  // 0 for null
int PageCount();
TPage* PageListHead();

// Clipping: 0 when something is left, 1 when nothing is (rectangles then set to 0).
int PageClipRect(const TPage* page, TRect* rect);
int PageClipCopy(const TPage* src, TRect* src_rect, const TPage* dst, TRect* dst_rect);

// Pixel access helpers.
inline uint8_t* PageRow(TPage* page, int32_t y) { return page->pixels + int64_t(y) * page->stride; }
inline const uint8_t* PageRow(const TPage* page, int32_t y) {
  return page->pixels + int64_t(y) * page->stride;
}
// A new unlocked/locked page of the same size and depth with the pixels (and palette) copied.
TPage* PageDuplicate(const TPage* page, int locked);
// 1 when another page uses this page as its alpha page.
int PageIsAlphaOfOther(const TPage* page);

// Script commands.
int page_create(int width, int height, std::optional<int> colour = std::nullopt);
int page_create_withalfa(int width, int height, std::optional<int> colour = std::nullopt);
int page_create_file(const char* name);
int page_create_file_noalfa(const char* name);
int page_release(int page);
int page_drawmode(int page, int mode);
int page_len_x(int page);
int page_len_y(int page);
int page_exist(int page);
int grp_point_get(int page, int x, int y);
int grp_point_set(int page, int x, int y, int colour);
int set_antidata(int page, int alpha_page);
int get_alfapage(int page_or_sprite);
