/*
 * Creates, links, clips and frees the drawing pages, and gives scripts their commands over them.
 * CreateImpl allocates the record, bitmap header and pixels, takes a handle and puts the page on
 * the g_gfx list, while FreeRecord undoes this and first cuts the alpha and front-page links that
 * still point at the page. Script commands turn an id into a page with PageFromHandle, report a
 * bad id through GrpReportError and return a plain int. Alpha links change through PageSetAlpha,
 * which keeps alpha_users in step, and owns_alpha records whether releasing a page should take its
 * alpha page too.
 */
#include "graphics/page.h"

#include <cstdlib>
#include <cstring>

#include "base/handles.h"
#include "base/memory.h"
#include "graphics/clip.h"
#include "graphics/graphics_state.h"
#include "graphics/grp_error.h"
#include "graphics/picture_cache.h"
#include "graphics/page_marks.h"
#include "platform/cp932.h"

namespace {

// Must stay a power of two, because CreateImpl rounds the pixel address up with a bit mask.
constexpr uint32_t kPixelAlign = 64;

// Writes byte by byte, so the header comes out little-endian whatever the host order or the
// alignment of p.
void PutLe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// The tail changes only when the list was empty; otherwise the old head merely gains a prev link.
void LinkAtHead(TPage* page) {
  page->prev = nullptr;
  page->next = g_gfx.page_head;
  if (g_gfx.page_head) g_gfx.page_head->prev = page;
  g_gfx.page_head = page;
  if (!g_gfx.page_tail) g_gfx.page_tail = page;
  g_gfx.page_count++;
}

// A missing neighbour means the page is at that end of the list, so the head or tail moves
// instead. The page's own links are cleared, so a walk that still needs the next page must read it
// beforehand.
void Unlink(TPage* page) {
  if (page->prev) page->prev->next = page->next;
  else g_gfx.page_head = page->next;
  if (page->next) page->next->prev = page->prev;
  else g_gfx.page_tail = page->prev;
  page->prev = page->next = nullptr;
  g_gfx.page_count--;
}

// A negative height is taken as its absolute value, while a zero height or a width below 1 gives
// null. With clear false the pixels hold whatever the allocator left, so the caller has to fill
// them all.
TPage* CreateImpl(int32_t width, int32_t height, int eight_bit, int locked, bool clear) {
  if (width <= 0 || height == 0) return nullptr;
  if (height < 0) height = -height;
  if (height <= 0) return nullptr;
  // Computed in 64 bits, since three bytes per pixel can pass int32: a width of 800,000,000 needs
  // 2,400,000,000 bytes a row.
  int64_t row = eight_bit ? int64_t(width) : int64_t(width) * 3;
  // Rounds the row up to a multiple of 4: a 24-bit page 5 wide has 15 bytes of pixels and a stride
  // of 16.
  int64_t stride = (row + 3) & ~int64_t(3);
  int64_t bytes = stride * height;
  // A 24-bit page of 20,000 x 20,000 needs 1,200,000,000 bytes, above the limit of 1,073,741,824,
  // and is refused before anything is allocated.
  if (stride > INT32_MAX || bytes > kPageMaxBytes) return nullptr;

  auto* page = static_cast<TPage*>(MemAlloc(sizeof(TPage)));
  if (!page) return nullptr;
  // The record holds a std::vector, so the raw memory must be constructed before use; FreeRecord
  // calls the destructor by hand to match.
  new (page) TPage{};
  page->width = width;
  page->height = height;
  page->stride = int32_t(stride);
  page->locked = locked ? 1 : 0;
  page->eight_bit = eight_bit ? 1 : 0;

  size_t info_size = kPageInfoHeaderSize + (eight_bit ? kPagePaletteBytes : 0);
  page->bitmap_info = static_cast<uint8_t*>(MemAlloc(info_size));
  // The extra kPixelAlign bytes leave room to move the start up by at most 63 bytes. If the header
  // allocation failed, the pixels are not tried and the one failure path below serves both cases.
  void* block = page->bitmap_info ? MemAlloc(size_t(bytes) + kPixelAlign) : nullptr;
  if (!block) {
    MemFree(page->bitmap_info);
    MemFree(page);
    return nullptr;
  }
  memset(page->bitmap_info, 0, info_size);
  uint8_t* h = page->bitmap_info;
  PutLe32(h + 0, 40);
  PutLe32(h + 4, uint32_t(width));
  // A negative height in a bitmap header means top-down rows, which matches PageRow, where row 0
  // is at the start of pixels.
  PutLe32(h + 8, uint32_t(-height));
  // Plane count and bits per pixel are 16-bit fields; their high bytes are already zero from the
  // memset.
  h[12] = 1;
  h[14] = eight_bit ? 8 : 24;
  if (eight_bit) {
    PutLe32(h + 32, 256);
    page->palette = h + kPageInfoHeaderSize;
  }
  page->pixel_block = block;
  uintptr_t p = reinterpret_cast<uintptr_t>(block);
  // Rounds up to the next multiple of 64: an address ending in 0x10 moves up 48 bytes to 0x40. The
  // unrounded block is kept in pixel_block because that is the pointer to free.
  p = (p + kPixelAlign - 1) & ~uintptr_t(kPixelAlign - 1);
  page->pixels = reinterpret_cast<uint8_t*>(p);
  if (clear) memset(page->pixels, 0, size_t(bytes));
  page->handle = HandleAlloc(HandleKind::Page, page);
  LinkAtHead(page);
  return page;
}

// Frees without looking at the lock, so callers decide that first. The page's own alpha page is
// only detached here, not freed; page_release and set_antidata handle an owned one.
void FreeRecord(TPage* page) {
  Unlink(page);
  // Nothing may keep pointing at a freed page.
  PageSetAlpha(page, nullptr);
  // The list is swapped out first because PageSetAlpha removes entries from alpha_users, which
  // would disturb a loop running over it.
  std::vector<TPage*> users;
  users.swap(page->alpha_users);
  for (TPage* p : users) {
    PageSetAlpha(p, nullptr);
    p->owns_alpha = 0;
  }
  if (PresentFrontPage() == page) PresentSetFrontPage(nullptr);
  HandleFree(page->handle);
  MemFree(page->pixel_block);
  MemFree(page->bitmap_info);
  page->~TPage();
  MemFree(page);
}

void AtExitFreeAll() { PageFreeAll(); }

// A 1 x 1 stand-in for a picture that could not be had.
TPage* MissingPicturePage(const std::string& base) {
  // The depth follows the name, so a missing alpha picture still yields an 8-bit page that
  // set_antidata can accept by depth.
  return ImageNameIsAlpha(base.c_str()) ? PageCreate8(1, 1) : PageCreate24(1, 1);
}

// A size below 1 is reported and raised to 1, so 0 x 50 becomes 1 x 50. The result is 0 only if
// even the 1 x 1 fallback cannot be made.
int CreateForScript(int width, int height, std::optional<int> colour, const char* cmd) {
  if (width <= 0 || height <= 0) {
    GrpReportError(Cp932Lit("%s : 大きさが０以下のページは作成できません"), cmd);
    if (width < 1) width = 1;
    if (height < 1) height = 1;
  }
  // An omitted colour argument counts as 1 and gives a 24-bit page; only an explicit 0 gives an
  // 8-bit one.
  bool colour_page = colour.value_or(1) != 0;
  TPage* page = colour_page ? PageCreate24(width, height) : PageCreate8(width, height);
  if (!page) {
    // Too large to make: the script is told, and still gets a page it can draw on.
    GrpReportError(Cp932Lit("%s : %d x %d のページは大きすぎて作成できません"), cmd, width, height);
    page = colour_page ? PageCreate24(1, 1) : PageCreate8(1, 1);
  }
  return PageHandle(page);
}

// Loads a private copy of the picture and, when asked, its alpha picture, named by the base name
// plus an underscore. A missing alpha file is not an error: the page simply has no alpha page.
int CreateFromFile(const char* name, bool with_alpha, const char* cmd) {
  std::string file;
  std::string base = ImageBaseName(name ? name : "");
  if (ImageLookup(name ? name : "", &file) != 0) {
    GrpReportError(Cp932Lit("%s : ファイル[%s]が存在しません"), cmd, base.c_str());
    return PageHandle(MissingPicturePage(base));
  }
  TPage* page = ImageLoadCopy(file.c_str());
  if (!page) return PageHandle(MissingPicturePage(base));
  if (with_alpha) {
    std::string alpha_name = base + "_";
    std::string alpha_file;
    if (ImageLookup(alpha_name.c_str(), &alpha_file) == 0) {
      TPage* alpha = ImageLoadCopy(alpha_file.c_str());
      if (alpha && (!alpha->eight_bit || alpha->width != page->width ||
                    alpha->height != page->height)) {
        // The kernels read the alpha page at the picture's coordinates: it must match.
        GrpReportError(Cp932Lit("%s : αファイル[%s]が８ビットでないか、大きさが画像と違います"),
                       cmd, alpha_name.c_str());
        // The rejected copy is not linked to any page yet, so it is freed here or it would stay on
        // the list unused.
        PageFree(alpha, 1);
        alpha = nullptr;
      }
      if (alpha) {
        PageSetAlpha(page, alpha);
        page->owns_alpha = 1;
      }
    }
  }
  return PageHandle(page);
}

}  // namespace

// Same rounding as in CreateImpl, for callers that need the stride without a page: 24-bit width 10
// gives 30, then 32.
int32_t PageStrideFor(int32_t width, bool eight_bit) {
  int32_t row = eight_bit ? width : width * 3;
  return (row + 3) & ~3;
}

TPage* PageCreate(int32_t width, int32_t height, int eight_bit, int locked) {
  return CreateImpl(width, height, eight_bit, locked, true);
}
TPage* PageCreate24(int32_t width, int32_t height, int locked) {
  return CreateImpl(width, height, 0, locked, true);
}
TPage* PageCreate24Raw(int32_t width, int32_t height, int locked) {
  return CreateImpl(width, height, 0, locked, false);
}
TPage* PageCreate8(int32_t width, int32_t height, int locked) {
  TPage* page = CreateImpl(width, height, 1, locked, true);
  if (page) PageSetGreyPalette(page);
  return page;
}
// Raw applies to the pixels only; the grey palette is still set.
TPage* PageCreate8Raw(int32_t width, int32_t height, int locked) {
  TPage* page = CreateImpl(width, height, 1, locked, false);
  if (page) PageSetGreyPalette(page);
  return page;
}

void PageSetGreyPalette(TPage* page) {
  if (!page || !page->palette) return;
  for (int i = 0; i < 256; i++) {
    page->palette[i * 4 + 0] = uint8_t(i);
    page->palette[i * 4 + 1] = uint8_t(i);
    page->palette[i * 4 + 2] = uint8_t(i);
    page->palette[i * 4 + 3] = 0;
  }
}

// Null counts as freed and returns 0, so only a locked page without force returns 1.
int PageFree(TPage* page, int force) {
  if (!page) return 0;
  if (page->locked && !force) return 1;
  FreeRecord(page);
  return 0;
}

void PageFreeUnlocked() {
  TPage* p = g_gfx.page_head;
  while (p) {
    TPage* next = p->next;
    if (!p->locked) {
      // Freeing may clear links of other pages but never unlinks anything but p.
      FreeRecord(p);
    }
    p = next;
  }
}

void PageLockAll() {
  for (TPage* p = g_gfx.page_head; p; p = p->next) p->locked = 1;
}

// Frees locked pages too. The front page is dropped first, so it is not left set while the list is
// emptied from the head.
void PageFreeAll() {
  PresentSetFrontPage(nullptr);
  while (g_gfx.page_head) FreeRecord(g_gfx.page_head);
}

void PageRegisterAtExit() {
  // The flag keeps repeated calls from registering the exit handler more than once.
  if (g_gfx.page_exit_registered) return;
  g_gfx.page_exit_registered = true;
  atexit(AtExitFreeAll);
}

int PageIsInvalid(int32_t value) { return PageFromHandle(value) ? 0 : 1; }

TPage* PageFromHandle(int32_t value) {
  if (value == 0) return nullptr;
  return static_cast<TPage*>(HandleGet(uint32_t(value), HandleKind::Page));
}

int32_t PageHandle(const TPage* page) { return page ? int32_t(page->handle) : 0; }
int PageCount() { return g_gfx.page_count; }
TPage* PageListHead() { return g_gfx.page_head; }

// Cuts the rectangle to the page in place. On a page 100 wide, x = -10 with w = 30 becomes x = 0,
// w = 20, and x = 90 with w = 30 becomes w = 10.
int PageClipRect(const TPage* page, TRect* r) {
  // 64-bit arithmetic: script coordinates may be anywhere in int32.
  int64_t x = r->x, y = r->y, w = r->w, h = r->h;
  if (x < 0) {
    w += x;
    x = 0;
  }
  if (y < 0) {
    h += y;
    y = 0;
  }
  // For a start beyond the edge this makes w negative, for instance x = 120 on width 100 gives
  // -20, which the test below treats as empty.
  if (x + w > page->width) w = page->width - x;
  if (y + h > page->height) h = page->height - y;
  if (w <= 0 || h <= 0) {
    *r = TRect{};
    return 1;
  }
  *r = TRect{int32_t(x), int32_t(y), int32_t(w), int32_t(h)};
  return 0;
}

int PageClipCopy(const TPage* src, TRect* s, const TPage* dst, TRect* d) {
  // The caller's destination w and h are ignored; both rectangles are overwritten with the clipped
  // boxes.
  TClipBox sb{s->x, s->y, s->w, s->h}, db{d->x, d->y, 0, 0};
  bool any = ClipCopyBoxes(src->width, src->height, dst->width, dst->height, &sb, &db);
  *s = TRect{int32_t(sb.x), int32_t(sb.y), int32_t(sb.w), int32_t(sb.h)};
  *d = TRect{int32_t(db.x), int32_t(db.y), int32_t(db.w), int32_t(db.h)};
  return any ? 0 : 1;
}

// Copies pixels and palette only: the alpha link, draw mode and lock of the source do not carry
// over.
TPage* PageDuplicate(const TPage* page, int locked) {
  TPage* copy = page->eight_bit ? PageCreate8Raw(page->width, page->height, locked)
                                : PageCreate24Raw(page->width, page->height, locked);
  if (!copy) return nullptr;
  if (page->eight_bit) memcpy(copy->palette, page->palette, kPagePaletteBytes);
  // One block copy suffices because equal width and depth give both pages the same stride.
  memcpy(copy->pixels, page->pixels, size_t(page->stride) * page->height);
  return copy;
}

// The page itself is skipped because set_antidata lets an 8-bit page be its own alpha page, and
// that must not block its release.
int PageIsAlphaOfOther(const TPage* page) {
  for (const TPage* p : page->alpha_users)
    if (p != page) return 1;
  return 0;
}

void PageSetAlpha(TPage* page, TPage* alpha) {
  // Returning early also keeps the page from being listed twice among the users of the same alpha
  // page.
  if (page->alpha == alpha) return;
  if (TPage* old = page->alpha) {
    auto& u = old->alpha_users;
    for (size_t i = 0; i < u.size(); i++) {
      if (u[i] == page) {
        // The last entry fills the gap, so removal is cheap but the order of users is not kept.
        u[i] = u.back();
        u.pop_back();
        break;
      }
    }
  }
  page->alpha.p_ = alpha;
  if (alpha) alpha->alpha_users.push_back(page);
}

// ---- script commands ----

int page_create(int width, int height, std::optional<int> colour) {
  return CreateForScript(width, height, colour, "page_create");
}

int page_create_withalfa(int width, int height, std::optional<int> colour) {
  int id = CreateForScript(width, height, colour, "page_create_withalfa");
  TPage* page = PageFromHandle(id);
  if (!page) return id;
  // The size comes from the page, not the arguments, because CreateForScript may have changed it.
  // The zeroed pixels mean fully opaque.
  TPage* alpha = PageCreate8(page->width, page->height);
  if (alpha) {
    PageSetAlpha(page, alpha);
    page->owns_alpha = 1;
  }
  return id;
}

int page_create_file(const char* name) { return CreateFromFile(name, true, "page_create_file"); }

// Its reports are those of page_create_file.
int page_create_file_noalfa(const char* name) { return CreateFromFile(name, false, "page_create_file"); }

// Returns 0 whether or not the page was freed. Pages still used by a sprite, shown as the front
// page or serving as another page's alpha page are reported and kept.
int page_release(int id) {
  TPage* page = PageFromHandle(id);
  if (!page) {
    GrpReportError("%s", Cp932Lit("page_release : ページが存在しません"));
    return 0;
  }
  if (SpritePageInUse(page) || SpritePageIsTarget(page)) {
    GrpReportError("%s", Cp932Lit("page_release : 指定されたページはスプライトに参照されています\n"
                                  "先にスプライトを解放してください"));
    return 0;
  }
  if (page->locked) return 0;  // engine-owned: silently kept
  if (PresentFrontPage() == page) {
    GrpReportError("%s", Cp932Lit("page_release : 指定されたページは表示中です"));
    return 0;
  }
  if (PageIsAlphaOfOther(page)) {
    GrpReportError("%s",
                   Cp932Lit("page_release : 指定されたページは他のページのαページに使われています"));
    return 0;
  }
  // Read before anything is freed, because freeing either page clears this link.
  TPage* alpha = page->owns_alpha ? page->alpha.get() : nullptr;
  if (alpha && !PageIsInvalid(PageHandle(alpha))) {
    // Still someone else's alpha page too: leave it to its other user.
    bool shared = false;
    for (const TPage* p : alpha->alpha_users)
      if (p != page) shared = true;
    if (!shared) PageFree(alpha, 0);
  }
  PageFree(page, 0);
  return 0;
}

int page_drawmode(int id, int mode) {
  TPage* page = PageFromHandle(id);
  if (!page) {
    GrpReportError("%s", Cp932Lit("page_drawmode : ページが存在しません"));
    return 0;
  }
  if (page->eight_bit) {
    GrpReportError("%s", Cp932Lit("page_drawmode : ８ビットページは変更できません"));
    return 0;
  }
  if (page->draw_mode != mode) {
    // The mode affects how the whole page is drawn, so the full area is marked dirty, but only on
    // a real change.
    page->draw_mode = mode;
    PageMarkDirty(page, TRect{0, 0, page->width, page->height});
  }
  return 0;
}

int page_len_x(int id) {
  TPage* page = PageFromHandle(id);
  if (!page) {
    GrpReportError("%s", Cp932Lit("page_len_x : ページが存在しません"));
    return 0;
  }
  return page->width;
}

int page_len_y(int id) {
  TPage* page = PageFromHandle(id);
  if (!page) {
    GrpReportError("%s", Cp932Lit("page_len_y : ページが存在しません"));
    return 0;
  }
  return page->height;
}

int page_exist(int id) { return PageIsInvalid(id) ? 0 : 1; }

// Returns the colour as 0xBBGGRR, so B = 0x10, G = 0x20, R = 0x30 reads as 0x102030. A point
// outside gives -1, while a missing page gives 0, the same value as black.
int grp_point_get(int id, int x, int y) {
  TPage* page = PageFromHandle(id);
  if (!page) {
    GrpReportError("%s", Cp932Lit("grp_point_get : ページが存在しません"));
    return 0;
  }
  if (x < 0 || y < 0 || x >= page->width || y >= page->height) return -1;
  const uint8_t* row = PageRow(page, y);
  const uint8_t* px;
  // An 8-bit pixel is an index, so its palette colour is returned, not the stored byte.
  if (page->eight_bit) px = page->palette + row[x] * 4;
  else px = row + x * 3;
  return int(uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2]);
}

int grp_point_set(int id, int x, int y, int colour) {
  TPage* page = PageFromHandle(id);
  if (!page) {
    GrpReportError("%s", Cp932Lit("grp_point_set : ページが存在しません"));
    return 0;
  }
  TRect r{x, y, 1, 1};
  if (PageClipRect(page, &r)) return 0;
  uint8_t* row = PageRow(page, r.y);
  uint32_t k = uint32_t(colour);
  if (page->eight_bit) {
    // Only the low byte is stored, as a palette index: with the grey palette, writing 0x80 reads
    // back as 0x808080.
    row[r.x] = uint8_t(k);
  } else {
    row[r.x * 3 + 0] = uint8_t(k >> 16);
    row[r.x * 3 + 1] = uint8_t(k >> 8);
    row[r.x * 3 + 2] = uint8_t(k);
  }
  PageMarkDirty(page, r);
  return 0;
}

// An alpha id of 0 removes the alpha page. The checks come before any change, so a refused call
// leaves the old link as it was.
int set_antidata(int id, int alpha_id) {
  TPage* page = PageFromHandle(id);
  if (!page) {
    GrpReportError("%s", Cp932Lit("set_antidata : 設定の親ページが存在しません"));
    return 0;
  }
  TPage* alpha = nullptr;
  if (alpha_id != 0) {
    alpha = PageFromHandle(alpha_id);
    if (!alpha) {
      GrpReportError("%s", Cp932Lit("set_antidata : αページが存在しません"));
      return 0;
    }
    if (!alpha->eight_bit) {
      GrpReportError("%s",
                     Cp932Lit("page_set_antidata : αデータのページは８ビットで無いといけません"));
      return 0;
    }
    if (alpha->width != page->width || alpha->height != page->height) {
      GrpReportError("%s", Cp932Lit("page_set_antidata : ページの大きさをそろえる必要が有ります。"));
      return 0;
    }
  }
  TPage* old = page->owns_alpha ? page->alpha.get() : nullptr;
  // A page handed in by the script stays the script's to release, so ownership is dropped even
  // when the same alpha page is given again.
  page->owns_alpha = 0;
  PageSetAlpha(page, alpha);
  // The page's own alpha page given back as the new one stays alive (now not owned).
  if (old && old != alpha && old != page && !PageIsAlphaOfOther(old)) PageFree(old, 0);
  return 0;
}

int get_alfapage(int id) {
  TPage* page = PageFromHandle(id);
  // The id is tried as a page first, and only then as a sprite, whose source page is used.
  if (!page && !SpriteIsInvalid(id)) page = SpriteSourcePage(id);
  if (!page) {
    GrpReportError("%s", Cp932Lit("get_alfapage : 指定ページが存在しません"));
    return 0;
  }
  // Gives 0 when the page has no alpha page, the same result as for a bad id but without a report.
  return PageHandle(page->alpha);
}
