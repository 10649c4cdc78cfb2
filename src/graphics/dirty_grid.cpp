// Dirty grids, marks carried through sprites, the frame gate, composition and the blit.
#include "graphics/dirty_grid.h"

#include <cstdlib>
#include <cstring>

#include "base/env.h"
#include "graphics/grp_error.h"
#include "graphics/pixel_ops.h"
#include "graphics/sprite.h"
#include "graphics/page_marks.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "script/vm_hooks.h"

TSpriteState g_sprites;

namespace {

TDirtyMarkLog g_mark_log;

TPage* Pg(uint32_t id) { return id ? PageFromHandle(int32_t(id)) : nullptr; }

int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) q--;
  return q;
}

void MarkCells(TDirtyGrid* g, int64_t x, int64_t y, int64_t w, int64_t h) {
  g->dirty = 1;
  int64_t c0 = FloorDiv(x, g->cell_w), r0 = FloorDiv(y, g->cell_h);
  int64_t c1 = FloorDiv(x + w - 1, g->cell_w), r1 = FloorDiv(y + h - 1, g->cell_h);
  if (c0 < 0) c0 = 0;
  if (r0 < 0) r0 = 0;
  if (c1 > g->columns - 1) c1 = g->columns - 1;
  if (r1 > g->rows - 1) r1 = g->rows - 1;
  for (int64_t r = r0; r <= r1; r++)
    for (int64_t c = c0; c <= c1; c++) {
      uint8_t& cell = g->cells[r * g->columns + c];
      if (!cell) {
        cell = 1;
        g->marked++;
      }
    }
}

// Every cell of the page's grid is marked already and the page is shown by no sprite: a
// further mark on it changes nothing.
bool MarkIsSpent(const TPage* page) {
  const TDirtyGrid* g = DirtyGridFind(page);
  if (!g || g->marked < g->columns * g->rows || !g->dirty) return false;
  if (!page->alpha_users.empty()) return false;
  return SpriteShowsOf(page->handle) == nullptr;
}

int32_t Sat32(int64_t v) {
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
}

bool InChain(const TPage* p) {
  for (int i = 0; i < g_sprites.mark_depth; i++)
    if (g_sprites.mark_chain[i] == p) return true;
  return false;
}

// Clips a source rectangle at a position to a cell; false when nothing is left.
bool ClipToCell(TRect* sr, int64_t px, int64_t py, const TRect& cell, TRect* dr) {
  int64_t sx = sr->x, sy = sr->y, w = sr->w, h = sr->h;
  if (px < cell.x) {
    sx += cell.x - px;
    w -= cell.x - px;
    px = cell.x;
  }
  if (py < cell.y) {
    sy += cell.y - py;
    h -= cell.y - py;
    py = cell.y;
  }
  if (px + w > int64_t(cell.x) + cell.w) w = int64_t(cell.x) + cell.w - px;
  if (py + h > int64_t(cell.y) + cell.h) h = int64_t(cell.y) + cell.h - py;
  if (w <= 0 || h <= 0) return false;
  *sr = TRect{int32_t(sx), int32_t(sy), int32_t(w), int32_t(h)};
  *dr = TRect{int32_t(px), int32_t(py), int32_t(w), int32_t(h)};
  return true;
}

void DrawSpriteInCell(TSprite* s, TPage* page, const TRect& cell) {
  if (s->hide != 0 || s->transparency == 255) return;
  TPage* src = nullptr;
  TRect sr;
  int64_t px, py;
  if (s->transformable && Pg(s->transform)) {
    src = Pg(s->transform);
    sr = TRect{0, 0, s->tw, s->th};
    px = s->tx;
    py = s->ty;
  } else if (s->transformable) {
    src = Pg(s->source);
    sr = TRect{0, 0, s->w, s->h};
    px = int64_t(s->x) - s->w / 2;
    py = int64_t(s->y) - s->h / 2;
  } else if (s->fade.on && Pg(s->fade.blend_page)) {
    src = Pg(s->fade.blend_page);
    sr = TRect{0, 0, s->w, s->h};
    px = s->x;
    py = s->y;
  } else {
    src = Pg(s->source);
    sr = TRect{s->sx, s->sy, s->w, s->h};
    px = s->x;
    py = s->y;
  }
  if (!src) return;
  // The source rectangle within its page; the position moves with a clipped start.
  int64_t ox = sr.x, oy = sr.y;
  if (PageClipRect(src, &sr)) return;
  px += sr.x - ox;
  py += sr.y - oy;
  TRect dr;
  if (!ClipToCell(&sr, px, py, cell, &dr)) return;
  SpriteBlit(src, sr, page, dr, s->transparency);
}

void FreeUnusedGrids() {
  TDirtyGrid* g = g_sprites.grid_head;
  while (g) {
    TDirtyGrid* next = g->next;
    if (g->sprite_count <= 0 && !g->keep) DirtyGridFree(g);
    g = next;
  }
}

bool GateHook(int redraw) { return FrameGate(redraw) != 0; }

}  // namespace

int32_t DirtyCellWidth() {
  int32_t w = EnvClientWidth() / 4;
  return w < 1 ? 1 : w;
}
int32_t DirtyCellHeight() {
  int32_t h = EnvClientHeight() / 3;
  return h < 1 ? 1 : h;
}

TDirtyGrid* DirtyGridCreate(TPage* page, int32_t sprite_count, bool at_tail) {
  if (!page) return nullptr;
  auto* g = new TDirtyGrid{};
  g->page = uint32_t(PageHandle(page));
  g->sprite_count = sprite_count;
  g->cell_w = DirtyCellWidth();
  g->cell_h = DirtyCellHeight();
  g->columns = int32_t((int64_t(g->cell_w) + page->width - 1) / g->cell_w);
  g->rows = int32_t((int64_t(g->cell_h) + page->height - 1) / g->cell_h);
  if (g->columns < 1) g->columns = 1;
  if (g->rows < 1) g->rows = 1;
  g->cells = new uint8_t[size_t(g->columns) * size_t(g->rows)]();
  if (at_tail) {
    g->prev = g_sprites.grid_tail;
    if (g_sprites.grid_tail)
      g_sprites.grid_tail->next = g;
    else
      g_sprites.grid_head = g;
    g_sprites.grid_tail = g;
  } else {
    g->next = g_sprites.grid_head;
    if (g_sprites.grid_head)
      g_sprites.grid_head->prev = g;
    else
      g_sprites.grid_tail = g;
    g_sprites.grid_head = g;
  }
  g_sprites.grid_count++;
  return g;
}

TDirtyGrid* DirtyGridCreateScreen(int32_t sprite_count) {
  return DirtyGridCreate(PresentFrontPage(), sprite_count, true);
}

TDirtyGrid* DirtyGridFind(const TPage* page) {
  if (!page) return nullptr;
  for (TDirtyGrid* g = g_sprites.grid_head; g; g = g->next)
    if (g->page == page->handle) return g;
  return nullptr;
}

void DirtyGridFree(TDirtyGrid* g) {
  if (!g) return;
  if (g->prev)
    g->prev->next = g->next;
  else
    g_sprites.grid_head = g->next;
  if (g->next)
    g->next->prev = g->prev;
  else
    g_sprites.grid_tail = g->prev;
  g_sprites.grid_count--;
  delete[] g->cells;
  delete g;
}

int DirtyGridCount() { return g_sprites.grid_count; }

namespace {
// Carries a mark on page (id) through one sprite that reads it onto its destination d.
void MarkThrough(TSprite* s, const TPage* page, TPage* d, const TRect& rect) {
  const uint32_t id = page->handle;
  if (!d || s->dest == id) return;
  TPage* src = Pg(s->source);
  const bool from_source = s->source == id || (src && src->alpha == page);
  if (!s->transformable) {
    if (from_source)
      PageMarkDirty(d, TRect{Sat32(int64_t(rect.x) + s->x - s->sx),
                             Sat32(int64_t(rect.y) + s->y - s->sy), rect.w, rect.h});
  } else if (s->transform == id) {
    PageMarkDirty(
        d, TRect{Sat32(int64_t(s->tx) + rect.x), Sat32(int64_t(s->ty) + rect.y), rect.w, rect.h});
  } else if (from_source) {
    PageMarkDirty(d, TRect{0, 0, 9999, 9999});
    s->transform_stamp = 0;
  }
}
// Carries a mark on page through the sprites of each source group (of page itself, or of a
// page whose alpha page it is: then a sprite whose transform buffer is page was visited as such).
void MarkSourceGroups(const TPageShows* shows, const TPage* page, const TRect& rect,
                      bool via_alpha) {
  const uint32_t id = page->handle;
  for (const TSpriteShowGroup& g : shows->by_source) {
    if (g.dest == id) continue;
    TPage* d = Pg(g.dest);
    if (!d || (g.transformable == 0 && MarkIsSpent(d))) continue;
    for (TSprite* s : g.sprites)
      if (!via_alpha || s->transform != id) MarkThrough(s, page, d, rect);
  }
}
}  // namespace

void PageMarkDirty(TPage* page, const TRect& rect) {
  if (g_sprites.lock != 0 || !page) return;
  if (g_sprites.mark_depth == 0) {
    g_mark_log.count++;
    g_mark_log.last_page = page;
    g_mark_log.x = rect.x;
    g_mark_log.y = rect.y;
    g_mark_log.w = rect.w;
    g_mark_log.h = rect.h;
  }
  if (rect.w <= 0 || rect.h <= 0) return;
  // A page already being marked further up this chain is not marked again (cycles end).
  if (InChain(page) || g_sprites.mark_depth >= kDirtyMaxChainDepth) return;
  if (TDirtyGrid* g = DirtyGridFind(page)) MarkCells(g, rect.x, rect.y, rect.w, rect.h);
  g_sprites.mark_chain[g_sprites.mark_depth++] = page;
  const uint32_t id = page->handle;
  // Only the sprites that read this page: as source, as transform buffer, or through a page
  // whose alpha page it is. The marks only set cells, so the order of the visits is free.
  if (const TPageShows* shows = SpriteShowsOf(id)) {
    MarkSourceGroups(shows, page, rect, false);
    for (TSprite* s : shows->by_transform)
      if (s->source != id) MarkThrough(s, page, Pg(s->dest), rect);
  }
  for (const TPage* user : page->alpha_users) {
    if (user == page) continue;
    if (const TPageShows* shows = SpriteShowsOf(user->handle))
      MarkSourceGroups(shows, page, rect, true);
  }
  g_sprites.mark_depth--;
}

void SpriteBlit(const TPage* src, TRect sr, TPage* dst, TRect dr, int t) {
  if (!src || !dst) return;
  if (src->draw_mode == 1) {
    GrpAddCopy(src, sr, dst, dr, t);
  } else if (src->draw_mode == 3) {
    GrpMulBlendCopy(src, sr, dst, dr, t);
  } else if (src->alpha) {
    GrpAlphaCopy(src, sr, dst, dr, t);
  } else {
    if (t != 0)
      GrpBlendCopy(src, sr, dst, dr, t);
    else
      GrpCopy(src, sr, dst, dr);
    if (dst->alpha) {
      if (t != 0)
        PageBlendFillRect(dst->alpha, dr, 0, t + 1);
      else
        PageFillRect(dst->alpha, dr, 0);
    }
  }
}

namespace {

// An alpha page smaller than its page makes the alpha copy skip whole rectangles, which
// depends on how the area is cut.
bool AlphaCoversPage(const TPage* p) {
  const TPage* a = p->alpha;
  return !a || !a->eight_bit || (a->width >= p->width && a->height >= p->height);
}

// True when the sprites drawing onto `page` read nothing of the page itself and their alpha
// pages cover their pages, so that drawing a run of neighbouring cells at once gives every
// pixel exactly the draws of cell by cell.
bool DrawsFromOtherPages(const TPage* page) {
  if (!AlphaCoversPage(page)) return false;
  for (TSprite* s = g_sprites.tail; s; s = s->prev) {
    if (s->dest != page->handle) continue;
    for (uint32_t id : {s->source, s->transform, s->fade.blend_page}) {
      const TPage* p = Pg(id);
      if (!p) continue;
      if (p == page || !AlphaCoversPage(p) ||
          (page->alpha && (p == page->alpha || p->alpha == page->alpha)))
        return false;
    }
  }
  return true;
}

}  // namespace

void DirtyGridRedraw(TDirtyGrid* g) {
  if (!g || !g->dirty) return;
  g->dirty = 0;
  TPage* page = Pg(g->page);
  const bool runs = page && DrawsFromOtherPages(page);
  for (int32_t r = 0; r < g->rows; r++) {
    for (int32_t c = 0; c < g->columns; c++) {
      uint8_t* row = &g->cells[size_t(r) * g->columns];
      if (!row[c]) continue;
      if (!page) {
        row[c] = 0;
        g->marked--;
        continue;
      }
      // The dirty cells from c on in this row (one cell when sprites read the page itself).
      int32_t end = c + 1;
      if (runs)
        while (end < g->columns && row[end]) end++;
      TRect span{c * g->cell_w, r * g->cell_h, 0, 0};
      const int32_t right = end * g->cell_w < page->width ? end * g->cell_w : page->width;
      span.w = right - span.x;
      span.h = page->height - span.y < g->cell_h ? page->height - span.y : g->cell_h;
      if (span.w > 0 && span.h > 0)
        for (TSprite* s = g_sprites.tail; s; s = s->prev)
          if (s->dest == g->page) DrawSpriteInCell(s, page, span);
      for (int32_t k = c; k < end; k++) {
        if (row[k]) g->marked--;
        row[k] = 0;
        TRect rect{k * g->cell_w, r * g->cell_h, 0, 0};
        rect.w = page->width - rect.x < g->cell_w ? page->width - rect.x : g->cell_w;
        rect.h = span.h;
        if (rect.w > 0 && rect.h > 0) PresentInvalidate(&rect);
      }
      c = end - 1;
    }
  }
}

int FrameGate(int force) {
  if (g_sprites.lock != 0) return 0;
  if (g_sprites.max_fps < 0) {
    int fps = EnvGetInt("MAX_FPS", kFrameMaxFpsDefault);
    g_sprites.max_fps = fps < 1 ? 1 : fps > kFrameMaxFps ? kFrameMaxFps : fps;
  }
  const uint32_t now = PlatformTimeMs();
  if (!force) {
    int64_t since = std::llabs(int64_t(int32_t(now - g_sprites.last_frame)));
    if (since < 1000 / g_sprites.max_fps) return 0;
  }
  g_sprites.last_frame = now;
  return 1;
}

void FrameCompose() {
  const TPage* front = PresentFrontPage();
  const uint32_t front_id = front ? front->handle : 0;
  // Sprites may be freed by nothing here; the list is stable during the walk.
  for (TSprite* s = g_sprites.head; s; s = s->next)
    if (s->dest != front_id || !front_id) SpriteUpdate(s);
  if (g_sprites.lock == 0)
    for (TDirtyGrid* g = g_sprites.grid_head; g; g = g->next)
      if (g->page != front_id || !front_id) DirtyGridRedraw(g);
  if (front_id) {
    for (TSprite* s = g_sprites.head; s; s = s->next)
      if (s->dest == front_id) SpriteUpdate(s);
    if (g_sprites.lock == 0) DirtyGridRedraw(DirtyGridFind(front));
  }
  if (!g_sprites.grid_head) return;
  FreeUnusedGrids();
}

int ScreenUpdateLockCount() { return g_sprites.lock; }

void SpriteInstallVmHooks() {
  TVmHooks& h = VmHooks();
  h.frame_gate = GateHook;
  h.frame_compose = FrameCompose;
  h.screen_update_lock_count = ScreenUpdateLockCount;
}

const TDirtyMarkLog& DirtyMarkLog() { return g_mark_log; }
void DirtyMarkLogClear() { g_mark_log = TDirtyMarkLog{}; }

int screen_update_lock() {
  g_sprites.lock = int32_t(uint32_t(g_sprites.lock) + 1);
  return 0;
}

int screen_update_unlock() {
  g_sprites.lock = int32_t(uint32_t(g_sprites.lock) - 1);
  return 0;
}

int invalidate_rect(int32_t page_id, std::optional<int> x, std::optional<int> y,
                    std::optional<int> w, std::optional<int> h) {
  TPage* page = PageFromHandle(page_id);
  if (!page) {
    GrpReportError("%s", Cp932Lit("invalidate_rect : ページが存在しません"));
    return 0;
  }
  if (x && y && w && h)
    PageMarkDirty(page, TRect{*x, *y, *w, *h});
  else
    PageMarkDirty(page, TRect{0, 0, page->width, page->height});
  return 0;
}
