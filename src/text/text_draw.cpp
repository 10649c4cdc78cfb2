// The text renderer and the fontout commands.
#include "text/text_draw.h"

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "base/env.h"
#include "graphics/pixel_ops.h"
#include "graphics/page_marks.h"
#include "platform/cp932.h"
#include "platform/font.h"
#include "script/error.h"
#include "script/thread.h"
#include "script/vm_clock.h"
#include "text/font_cache.h"
#include "text/glyph_filter.h"
#include "text/text_hooks.h"

namespace {

struct TDrawState {
  int32_t mode = 1;
  // The text font as created for a face and LOGFONT height and width.
  PlatformFont* font = nullptr;
  char font_face[kFontFaceBytes] = {};
  int32_t font_h = -1, font_w = -1;
  // The glyph raster of characters drawn at their own size (glyphs at four times the size are
  // reduced straight from their rows): all paper between characters (a draw's ink is wiped
  // after use), so it only grows and is never cleared whole.
  std::vector<uint8_t> glyph;
  // The coverage line: an 8-bit page CLIENT_WIDTH wide and the size high.
  TPage* work = nullptr;
  uint32_t work_id = 0;
  std::vector<int32_t> widths;  // of each character of the last TextMeasure
  int32_t justify = 0;
};
TDrawState& D() {
  static auto* d = new TDrawState;
  return *d;
}

bool WorkAlive() {
  TDrawState& d = D();
  return d.work && PageFromHandle(int32_t(d.work_id)) == d.work;
}

// Makes the coverage line CLIENT_WIDTH x height and fills it with paper; null when no page.
TPage* WorkPrepare(int32_t height) {
  TDrawState& d = D();
  int32_t w = EnvClientWidth() > 0 ? EnvClientWidth() : 640;
  if (!WorkAlive() || d.work->width != w || d.work->height != height) {
    if (WorkAlive()) PageFree(d.work, 1);
    d.work = PageCreate8(w, height, 1);
    d.work_id = d.work ? d.work->handle : 0;
  }
  if (!d.work) return nullptr;
  for (int32_t y = 0; y < d.work->height; y++) memset(PageRow(d.work, y), 255, size_t(d.work->width));
  return d.work;
}

// The cache serves the record when the record is cache-usable and the cache's glyphs have
// the record's height.
bool CacheServes(const TFontRecord* r) {
  return r->cache_usable && FontCacheRows(FontCacheOpenState()) == r->size;
}

int32_t Advance(const char* ch, size_t len) {
  return D().font ? PlatformFontAdvance(D().font, TextGlyphKey(ch, len)) : 0;
}

// The glyph raster for w x h pixels (stride w), all paper.
uint8_t* GlyphRaster(int32_t w, int32_t h) {
  std::vector<uint8_t>& g = D().glyph;
  const size_t n = size_t(w) * size_t(h);
  if (g.size() < n) g.resize(n, 255);
  return g.data();
}

// Back to paper where a draw inked the raster (stride w).
void GlyphRasterWipe(uint8_t* g, int32_t w, const PlatformInkBox& box) {
  if (box.x0 >= box.x1) return;
  for (int32_t y = box.y0; y < box.y1; y++) memset(g + int64_t(y) * w + box.x0, 255, size_t(box.x1 - box.x0));
}

// The eight copies of an outline at distance a.
struct TOffset {
  int dx, dy;
};

}  // namespace

const TFontRecord& FontRecordDefault() {
  static const TFontRecord r = [] {
    TFontRecord d;
    FontRecordSetFace(&d, Cp932Lit("ＭＳ ゴシック"));
    return d;
  }();
  return r;
}

void FontRecordSetFace(TFontRecord* r, const char* face) {
  std::string_view s = face ? face : "";
  memset(r->face, 0, sizeof r->face);
  memcpy(r->face, s.data(), Cp932CutLength(s, size_t(kFontFaceBytes - 1)));
  r->mincho = Cp932FindStr(r->face, Cp932Lit("明朝")) != std::string::npos ? 1 : 0;
}

int32_t TextOversampleFactor() {
  int32_t m = D().mode;
  if (m == 0) return 1;
  if (m == 2) return VmSkipNow() ? 1 : 4;
  return 4;
}

int32_t FontSelect(const TFontRecord* r, int32_t k) {
  TDrawState& d = D();
  // Sizes beyond the 32-bit range give no font (and never wrap).
  const int64_t h64 = int64_t(k) * r->size;
  const int64_t w64 = int64_t(k) * r->width + (r->size % 2 ? k / 2 : 0);
  const int32_t h = h64 > 0 && h64 <= INT32_MAX ? int32_t(h64) : 0;
  const int32_t w = w64 >= 0 && w64 <= INT32_MAX ? int32_t(w64) : 0;
  // The same face and sizes keep the font, also when none could be made for them.
  if (d.font_h == h && d.font_w == w && strcmp(d.font_face, r->face) == 0) return r->cache_usable;
  TextFontRelease();
  d.font = h > 0 ? PlatformFontCreate(r->face, h, w) : nullptr;
  memcpy(d.font_face, r->face, sizeof d.font_face);
  d.font_h = h;
  d.font_w = w;
  return r->cache_usable;
}

int32_t TextCharWidth(const TFontRecord* r, const char* ch, size_t len, int32_t k, int32_t usable) {
  if (usable && r->cache_usable && CacheServes(r)) {
    if (int32_t w = FontCacheWidth(TextGlyphKey(ch, len))) return w;
  }
  int32_t cx = Advance(ch, len);
  return k == 4 ? (cx + 3) / 4 : cx;
}

void TextMeasure(const TFontRecord* r, const char* text, int32_t* width, int32_t* height) {
  if (!r) r = &FontRecordDefault();
  TDrawState& d = D();
  int32_t k = TextOversampleFactor();
  FontSelect(r, k);
  const bool serves = CacheServes(r);
  std::string_view s(text ? text : "");
  d.widths.clear();
  int32_t total = 0;
  for (size_t i = 0; i < s.size();) {
    size_t n = Cp932CharLen(s, i);
    int32_t w = serves ? FontCacheWidth(TextGlyphKey(s.data() + i, n)) : 0;
    if (w == 0) {
      int32_t cx = Advance(s.data() + i, n);
      w = k == 4 ? (cx + 3) / 4 : cx;
      if (n == 1) w -= 1;
      if (w < 0) w = 0;
    }
    d.widths.push_back(w);
    total += w;
    i += n;
  }
  if (width) *width = total;
  if (height) *height = r->size;
}

void TextJustifySet(int32_t width) { D().justify = width; }

int32_t TextDraw(const TFontRecord* r, TPage* page, const char* text, TRect* out) {
  if (!r) r = &FontRecordDefault();
  if (out) *out = TRect{r->x, r->y, 0, 0};
  if (!text || !*text || r->size <= 0) return 0;
  TDrawState& d = D();
  TPage* work = WorkPrepare(r->size);
  if (!work) return 0;
  int32_t total = 0, height = 0;
  TextMeasure(r, text, &total, &height);
  TRect rect{r->x, r->y, total, height};
  if (d.justify) {
    rect.w = d.justify + 1;
    d.justify = 0;
  }
  if (out) *out = rect;
  const int32_t k = TextOversampleFactor();
  const bool usable = FontSelect(r, k) != 0 && CacheServes(r);
  // Glyphs enter the cache only when they were drawn at the cache's own factor.
  const bool may_put = usable && k == 4 && FontCacheUsable(r->face, r->size, r->width, k);
  const bool heavy = r->mincho && EnvFontCacheSmart() == 0;

  std::string_view s(text);
  int32_t x = 0;
  size_t idx = 0;
  for (size_t i = 0; i < s.size() && x < work->width; idx++) {
    size_t n = Cp932CharLen(s, i);
    const char* ch = s.data() + i;
    i += n;
    const int32_t w = idx < d.widths.size() ? d.widths[idx] : 0;
    if (w <= 0) continue;
    const uint32_t key = TextGlyphKey(ch, n);
    uint8_t* dst = PageRow(work, 0) + x;
    const int32_t cols = w < work->width - x ? w : work->width - x;
    const bool fits = r->size <= work->height && x + w <= work->width;
    const bool cached = usable && FontCacheWidth(key) == w;
    if (cached && fits) {
      FontCacheGet(key, dst, work->stride);
    } else if (d.font) {
      if (k == 4) {
        // Reduced straight from the glyph's monochrome rows; a heavy face is the glyph four
        // times, one pixel apart.
        const int32_t gw = 4 * d.font_w > 8 * w + 8 ? 4 * d.font_w : 8 * w + 8;
        const PlatformGlyphSpot spots[4] = {{4 * w + 1, 1}, {4 * w - 1, 1}, {4 * w + 1, -1}, {4 * w - 1, -1}};
        PlatformGlyphBits bits;
        const bool drawn = PlatformFontGlyphBits(d.font, key, &bits);
        TextReduce4xBits(drawn ? &bits : nullptr, spots, heavy ? 4 : 1, gw, d.font_h, 2 * w, r->size, cols, dst,
                         work->stride);
      } else {
        int32_t gw = 4 * d.font_w > 2 * w + 4 ? 4 * d.font_w : 2 * w + 4;
        uint8_t* g = GlyphRaster(gw, d.font_h);
        const PlatformGlyphSpot spots[2] = {{w, 0}, {w + 1, 0}};
        PlatformInkBox ink;
        PlatformFontDrawSpots(d.font, key, g, gw, gw, d.font_h, spots, heavy ? 2 : 1, &ink);
        for (int32_t row = 0; row < r->size && row < d.font_h; row++)
          memcpy(dst + int64_t(row) * work->stride, g + int64_t(row) * gw + w / 2, size_t(cols));
        GlyphRasterWipe(g, gw, ink);
      }
      if (may_put && !cached && fits && FontCacheWidth(key) == 0) FontCachePut(key, w, dst, work->stride);
    }
    x += w;
  }

  // Effects by the style in the edge's top byte.
  const int32_t e = r->edge;
  const int style = (e & 0x7F000000) >> 24;
  const int32_t a = r->size / 18 > 1 ? r->size / 18 : 1;
  const int32_t b = r->size / 9 > 1 ? r->size / 9 : 1;
  const bool bold = TextHooks().font_bold() != 0;
  const int32_t m = bold ? a + 1 : a;
  auto copy = [&](int32_t dx, int32_t dy, int32_t colour) {
    if (!page) return;
    TRect cr{0, 0, rect.w, rect.h};
    TRect dr{PenAdd(r->x, dx), PenAdd(r->y, dy), rect.w, rect.h};
    if (PageClipCopy(work, &cr, page, &dr) == 0) GrpAlphaFill(work, cr, page, dr, uint32_t(colour));
  };
  const TOffset eight[8] = {{a, a}, {-a, a}, {a, -a}, {-a, -a}, {a, 0}, {-a, 0}, {0, -a}, {0, a}};
  auto outline = [&](int32_t colour) {
    for (const TOffset& o : eight) copy(o.dx, o.dy, colour);
  };
  int32_t grow_w = 0, grow_h = 0;
  if (style <= 1) {
    grow_w = b + 1;
    grow_h = a;
  } else if (style <= 6) {
    grow_w = 2 * b + 1;
    grow_h = 2 * a;
  }
  switch (style) {
    case 0:
      copy(b, a, e);
      break;
    case 1:
      outline(e);
      break;
    case 2:
      outline(e);
      copy(2 * a, 2 * a, e);
      copy(2 * a, a, e);
      break;
    case 3:
      copy(2 * a, 2 * a, e | 0x808080);
      copy(2 * a, a, e | 0x808080);
      outline(e);
      break;
    case 4:
    case 5:
    case 6: {
      const int32_t f = style == 6 ? (e & 0xFFFFFF) : (e | 0x505050);
      const int32_t sx = style == 5 ? m + a + 1 : m + a;
      if (TextHooks().font_shadow()) {
        copy(sx, 2 * a, f);
        copy(sx, 2 * a, f);
      }
      if (TextHooks().fuchidori()) {
        const TOffset ring[8] = {{m, a}, {-a, a}, {m, -a}, {-a, -a}, {m, 0}, {-a, 0}, {0, -a}, {0, m}};
        for (const TOffset& o : ring) copy(o.dx, o.dy, e);
      }
      if (bold) copy(1, 0, r->colour);
      break;
    }
    default:
      break;
  }
  copy(0, 0, r->colour);
  if (page) PageMarkDirty(page, TRect{rect.x, rect.y, rect.w + grow_w, rect.h + grow_h});
  return total;
}

void TextWorkPageFree() {
  TDrawState& d = D();
  if (WorkAlive()) PageFree(d.work, 1);
  d.work = nullptr;
  d.work_id = 0;
}

void TextFontRelease() {
  TDrawState& d = D();
  PlatformFontFree(d.font);
  d.font = nullptr;
  d.font_face[0] = 0;
  d.font_h = d.font_w = -1;
}

const TPage* TextWorkPage() { return WorkAlive() ? D().work : nullptr; }

size_t TextGlyphRasterBytes() { return D().glyph.size(); }

int text_oversample(int mode) {
  D().mode = mode;
  return 0;
}

// ---- fontout

namespace {

TFontRecord* StackTop() {
  TThread* t = VmCurrentThread();
  return t ? static_cast<TFontRecord*>(t->font_stack) : nullptr;
}

TFontRecord* PushRecord() {
  TThread* t = VmCurrentThread();
  if (!t) return nullptr;
  auto* r = new TFontRecord(FontRecordDefault());
  r->page = PageHandle(PresentFrontPage());
  r->link = static_cast<TFontRecord*>(t->font_stack);
  t->font_stack = r;
  return r;
}

// The top record, pushed first when the stack is empty.
TFontRecord* Top() {
  TFontRecord* r = StackTop();
  return r ? r : PushRecord();
}

}  // namespace

void FontoutStackFree(TThread* t) {
  if (!t) return;
  auto* r = static_cast<TFontRecord*>(t->font_stack);
  while (r) {
    TFontRecord* next = r->link;
    delete r;
    r = next;
  }
  t->font_stack = nullptr;
}

// Like every other fontout command, push first pins a record to the current front page when the
// stack is empty; then it pushes its own.
int fontout_push() {
  Top();
  PushRecord();
  return 0;
}

int fontout_pop() {
  TThread* t = VmCurrentThread();
  TFontRecord* r = StackTop();
  if (!t || !r) return 0;
  t->font_stack = r->link;
  delete r;
  return 0;
}

int fontout_locate(int page, int x, int y) {
  TFontRecord* r = Top();
  if (!r) return 0;
  if (PageIsInvalid(page)) {
    VmReportError("%s", Cp932Lit("fontout_locate: 出力先ページが存在しません"));
    page = PageHandle(PresentFrontPage());
  }
  r->page = page;
  r->x = x;
  r->y = y;
  return 0;
}

int fontout_color(int colour, std::optional<int> edge) {
  TFontRecord* r = Top();
  if (!r) return 0;
  r->colour = colour;
  r->edge = edge.value_or(-1);
  return 0;
}

int fontout_font(const char* face, std::optional<int> size, std::optional<int> width, std::optional<int> pitch,
                 std::optional<int> justify) {
  TFontRecord* r = Top();
  if (!r) return 0;
  FontRecordSetFace(r, face);
  r->size = size.value_or(20);
  r->width = width.value_or(r->size / 2);
  r->pitch = pitch.value_or(int32_t(int64_t(r->size) * 5 / 4));
  r->justify = justify.value_or(0);
  r->cache_usable = FontCacheUsable(r->face, r->size, r->width, TextOversampleFactor());
  return 0;
}

int fontout(const char* text, std::optional<int> w, std::optional<int> h, std::optional<int> align) {
  TFontRecord* r = Top();
  if (!r) return 0;
  TPage* page = PageFromHandle(r->page);
  if (!page) {
    VmReportError("%s", Cp932Lit("fontout: 出力先ページが存在しません"));
    return 0;
  }
  int32_t saved_y = r->y;
  if (w && h) {
    int32_t width = 0, height = 0;
    TextMeasure(r, text, &width, &height);
    int32_t al = align.value_or(0);
    if (al == -2) r->x = PenAdd(r->x, PenSub(*w, width));
    else if (al != -1) r->x = PenAdd(r->x, PenSub(*w, width) / 2);
    r->y = PenAdd(r->y, PenSub(*h, r->size) / 2);
  }
  TRect out;
  int32_t drawn = TextDraw(r, page, text, &out);
  r->y = saved_y;
  r->x = PenAdd(r->x, drawn);
  return 0;
}

void TextDrawStateReset() {
  TextWorkPageFree();
  TextFontRelease();
  D().mode = 1;
  D().justify = 0;
  D().widths.clear();
  std::vector<uint8_t>().swap(D().glyph);
}
