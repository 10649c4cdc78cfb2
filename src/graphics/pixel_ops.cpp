/*
 * Fills, copies and blends rectangles of 8-bit and 24-bit pages and offers this as script
 * commands. The drawing commands turn ids into pages, report unsuitable ones, clip, call a kernel
 * and mark the changed area. The Grp page kernels silently skip sizes or depths they cannot
 * handle, but neither clip rectangles nor mark pages, so their callers must do both; PageFillRect
 * and PageBlendFillRect do it themselves. ForEachRow picks a row order that suits overlapping
 * copies, and much of the row arithmetic comes from the PixelRows table. Transparency runs from 0,
 * which takes the source, to 255, which keeps the destination.
 */
#include "graphics/pixel_ops.h"

#include <cstring>
#include <vector>

#include "graphics/grp_error.h"
#include "graphics/pixel_rows.h"
#include "graphics/page_marks.h"
#include "platform/cp932.h"

namespace {

inline int ClampInt(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }
// A colour holds red in its low byte, then green, then blue: 0x102030 gives B 16, G 32 and R 48.
inline uint8_t KB(uint32_t k) { return uint8_t(k >> 16); }
inline uint8_t KG(uint32_t k) { return uint8_t(k >> 8); }
inline uint8_t KR(uint32_t k) { return uint8_t(k); }

// The transparency rule of the alpha copies: T >= 254 keeps d, T <= 1 takes s, else
// (d * (T + 1) + s * (256 - T)) >> 8. The blend itself gives exactly d at T = 255 and s at
// T = 0, so clamping T first leaves one branch-free formula.
inline int AlphaWeight(int T) { return T >= 254 ? 255 : T <= 1 ? 0 : T; }
// The weights add up to 257, and 255 * 257 >> 8 is 255, so the result fits a byte. With d 200, s
// 100 and w 127 it is (25600 + 12900) >> 8 = 150.
inline uint8_t AlphaMixW(uint8_t d, uint8_t s, int w) {
  return uint8_t((d * (w + 1) + s * (256 - w)) >> 8);
}
inline uint8_t AlphaMix(uint8_t d, uint8_t s, int T) { return AlphaMixW(d, s, AlphaWeight(T)); }

// Bytes per pixel, not bits.
inline int Bpp(const TPage* p) { return p->eight_bit ? 1 : 3; }

// True when an 8-bit page covers the rectangle (alpha pages are read at the page's coordinates).
bool Covers(const TPage* alpha, const TRect& r) {
  // The sums are 64 bits wide so that a large x or y cannot overflow and pass the test.
  return alpha && alpha->eight_bit && r.x >= 0 && r.y >= 0 &&
         int64_t(r.x) + r.w <= alpha->width && int64_t(r.y) + r.h <= alpha->height;
}

// Walks the rows of two equal rectangles. Within one page the rows go top to bottom when the
// destination is above the source, else bottom to top, and a source row on the destination's
// own row is read from a copy: every direction of an overlapping copy reads unchanged pixels.
template <class F>
void ForEachRow(const TPage* src, const TRect& sr, TPage* dst, const TRect& dr, F&& f) {
  const int sb = Bpp(src), db = Bpp(dst);
  const bool same = src == dst;
  std::vector<uint8_t> tmp;
  // A row kernel writes while it reads, so on a shared row it could meet pixels it has already
  // changed. Other row pairs do not overlap.
  if (same && sr.y == dr.y) tmp.resize(size_t(sr.w) * sb);
  auto one = [&](int32_t i) {
    const uint8_t* s = PageRow(src, sr.y + i) + size_t(sr.x) * sb;
    uint8_t* d = PageRow(dst, dr.y + i) + size_t(dr.x) * db;
    if (!tmp.empty()) {
      memcpy(tmp.data(), s, tmp.size());
      s = tmp.data();
    }
    // The row number goes along because rows may come in reverse; GrpAlphaCopy finds its
    // transparency row by it.
    f(d, s, i);
  };
  if (!same || dr.y < sr.y) {
    for (int32_t i = 0; i < dr.h; i++) one(i);
  } else {
    // Moving a block down by one row would overwrite row 1 before it is read if row 0 went first.
    for (int32_t i = dr.h - 1; i >= 0; i--) one(i);
  }
}

// Checks that both sizes are equal and not empty, not that they lie inside the pages; that is left
// to the caller's clipping.
bool Usable(const TPage* src, const TRect& sr, const TPage* dst, const TRect& dr) {
  return src && dst && sr.w > 0 && sr.h > 0 && sr.w == dr.w && sr.h == dr.h;
}

// Fills: the first row pixel by pixel, the others copied from it.
void FillRows(TPage* page, const TRect& r, const uint8_t* pixel, int bpp) {
  // The first row is written without a look at r.h, so r must be clipped and not empty.
  uint8_t* first = PageRow(page, r.y) + size_t(r.x) * bpp;
  for (int32_t x = 0; x < r.w; x++) memcpy(first + size_t(x) * bpp, pixel, size_t(bpp));
  for (int32_t y = 1; y < r.h; y++)
    memcpy(PageRow(page, r.y + y) + size_t(r.x) * bpp, first, size_t(r.w) * bpp);
}

// The rectangle must lie inside a 24-bit page. f gets a pointer to B, G, R and changes the bytes
// in place.
template <class F>
void ForEachPixelByte24(TPage* page, const TRect& r, F&& f) {
  for (int32_t y = 0; y < r.h; y++) {
    uint8_t* p = PageRow(page, r.y + y) + size_t(r.x) * 3;
    for (int32_t x = 0; x < r.w; x++, p += 3) f(p);
  }
}


// The text goes through "%s" so that a percent sign in it is not taken as a format.
void Report(const char* utf8) { GrpReportError("%s", Cp932Lit(utf8)); }

}  // namespace

// ---------------------------------------------------------------- row kernels

void GrpRowAlpha24(uint8_t* d, const uint8_t* s, int32_t count, const uint8_t* trans, int t) {
  PixelRows().alpha24(d, s, count, trans, t);
}

void GrpRowAlphaPal(uint8_t* d, const uint8_t* index, const uint8_t* pal, int32_t count,
                    const uint8_t* trans, int t) {
  for (int32_t x = 0; x < count; x++) {
    // The sum may leave 0 to 255, and AlphaMix clamps it: trans 200 with t 60 gives 260, which
    // keeps d.
    int T = trans[x] + t;
    // Palette entries are four bytes apart; the first three are B, G, R.
    const uint8_t* s = pal + index[x] * 4;
    d[x * 3 + 0] = AlphaMix(d[x * 3 + 0], s[0], T);
    d[x * 3 + 1] = AlphaMix(d[x * 3 + 1], s[1], T);
    d[x * 3 + 2] = AlphaMix(d[x * 3 + 2], s[2], T);
  }
}

void GrpRowAlpha8(uint8_t* d, const uint8_t* s, int32_t count, const uint8_t* trans, int t) {
  PixelRows().alpha8(d, s, count, trans, t);
}

void GrpRowAlphaFill(uint8_t* d, const uint8_t* cov, int32_t count, uint32_t k) {
  // The coverage is the transparency of a source row of the colour: the alpha kernel, a chunk
  // of the row at a time.
  constexpr int32_t kChunk = 64;
  // One chunk of the colour serves the whole row, so the buffer stays small whatever count is.
  // Coverage 0 paints the colour and 255 keeps the pixel.
  uint8_t colour[kChunk * 3];
  for (int32_t i = 0; i < kChunk; i++) {
    colour[i * 3 + 0] = uint8_t(KB(k));
    colour[i * 3 + 1] = uint8_t(KG(k));
    colour[i * 3 + 2] = uint8_t(KR(k));
  }
  // A count of 150 runs as chunks of 64, 64 and 22.
  for (int32_t x = 0; x < count; x += kChunk)
    PixelRows().alpha24(d + size_t(x) * 3, colour, count - x < kChunk ? count - x : kChunk, cov + x, 0);
}

void GrpRowLerp8(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t count, int w) {
  PixelRows().lerp8(out, a, b, count, ClampInt(w, 0, 255));
}

void GrpRowLerp24(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t count, int w) {
  // A 24-bit row is mixed as three times as many independent bytes.
  GrpRowLerp8(out, a, b, count * 3, w);
}

void GrpRowLerpPal(uint8_t* out, const uint8_t* a, const uint8_t* index, const uint8_t* pal,
                   int32_t count, int w) {
  w = ClampInt(w, 0, 255);
  uint8_t ta[256], tb[256];
  for (int i = 0; i < 256; i++) {
    // The products are tabled so that the loop just looks up and adds. They are shifted
    // separately, which can give one less than a joint shift: at w 127, a and b of 1 give 0 + 0,
    // where (128 + 129) >> 8 would be 1.
    ta[i] = uint8_t((i * (w + 1)) >> 8);
    tb[i] = uint8_t((i * (256 - w)) >> 8);
  }
  for (int32_t x = 0; x < count; x++) {
    const uint8_t* s = pal + index[x] * 4;
    // out may be the same row as a, as in GrpBlendCopy, because a byte is read before it is
    // written.
    out[x * 3 + 0] = uint8_t(ta[a[x * 3 + 0]] + tb[s[0]]);
    out[x * 3 + 1] = uint8_t(ta[a[x * 3 + 1]] + tb[s[1]]);
    out[x * 3 + 2] = uint8_t(ta[a[x * 3 + 2]] + tb[s[2]]);
  }
}

// ---------------------------------------------------------------- page kernels

void PageFillRect(TPage* page, TRect r, uint32_t k) {
  if (!page || PageClipRect(page, &r)) return;
  if (page->eight_bit) {
    // On an 8-bit page the low byte of k is the value written.
    uint8_t v = uint8_t(k);
    FillRows(page, r, &v, 1);
  } else {
    uint8_t px[3] = {KB(k), KG(k), KR(k)};
    FillRows(page, r, px, 3);
  }
  PageMarkDirty(page, r);
}

void PageBlendFillRect(TPage* page, TRect r, uint32_t k, int b) {
  if (!page || PageClipRect(page, &r)) return;
  // b is the old pixel's weight out of 257. At 256 the colour adds less than one step and the
  // pixel stays; at 1 the result is the colour itself.
  b = ClampInt(b, 1, 256);
  if (page->eight_bit) {
    const int kv = int(k & 255);
    for (int32_t y = 0; y < r.h; y++) {
      uint8_t* p = PageRow(page, r.y + y) + r.x;
      for (int32_t x = 0; x < r.w; x++) p[x] = uint8_t((p[x] * b + (257 - b) * kv) >> 8);
    }
  } else {
    // The colour's share is the same for all pixels, so it is multiplied once outside the loop.
    const int cb = KB(k) * (257 - b), cg = KG(k) * (257 - b), cr = KR(k) * (257 - b);
    ForEachPixelByte24(page, r, [&](uint8_t* p) {
      p[0] = uint8_t((cb + p[0] * b) >> 8);
      p[1] = uint8_t((cg + p[1] * b) >> 8);
      p[2] = uint8_t((cr + p[2] * b) >> 8);
    });
  }
  PageMarkDirty(page, r);
}

void GrpCopy24(const TPage* src, TRect sr, TPage* dst, TRect dr) {
  if (!Usable(src, sr, dst, dr) || src->eight_bit || dst->eight_bit) return;
  const size_t n = size_t(sr.w) * 3;
  ForEachRow(src, sr, dst, dr, [&](uint8_t* d, const uint8_t* s, int32_t) { memmove(d, s, n); });
}

void GrpCopy(const TPage* src, TRect sr, TPage* dst, TRect dr) {
  if (!Usable(src, sr, dst, dr)) return;
  if (!src->eight_bit && !dst->eight_bit) return GrpCopy24(src, sr, dst, dr);
  if (!src->eight_bit) return;  // 24 -> 8: nothing
  // Index values are copied as they are; neither palette is changed or compared.
  if (dst->eight_bit) {
    const size_t n = size_t(sr.w);
    ForEachRow(src, sr, dst, dr, [&](uint8_t* d, const uint8_t* s, int32_t) { memmove(d, s, n); });
    return;
  }
  const uint8_t* pal = src->palette;
  ForEachRow(src, sr, dst, dr, [&](uint8_t* d, const uint8_t* s, int32_t) {
    for (int32_t x = 0; x < sr.w; x++) {
      const uint8_t* c = pal + s[x] * 4;
      d[x * 3 + 0] = c[0];
      d[x * 3 + 1] = c[1];
      d[x * 3 + 2] = c[2];
    }
  });
}

// Exchanges one row at a time through a buffer of that length. Between 8-bit pages the values
// change places and the palettes stay.
void GrpSwap(TPage* a, TRect ar, TPage* b, TRect br) {
  if (!Usable(a, ar, b, br) || a->eight_bit != b->eight_bit) return;
  const size_t n = size_t(ar.w) * Bpp(a);
  std::vector<uint8_t> row(n);
  for (int32_t y = 0; y < ar.h; y++) {
    uint8_t* pa = PageRow(a, ar.y + y) + size_t(ar.x) * Bpp(a);
    uint8_t* pb = PageRow(b, br.y + y) + size_t(br.x) * Bpp(b);
    memcpy(row.data(), pa, n);
    // Within one page the two rows may overlap, hence memmove; the buffer overlaps neither of
    // them.
    memmove(pa, pb, n);
    memcpy(pb, row.data(), n);
  }
}

void GrpSwap24(TPage* a, TRect ar, TPage* b, TRect br) {
  // GrpSwap also accepts two 8-bit pages, so the depth is tested here.
  if (a && b && !a->eight_bit && !b->eight_bit) GrpSwap(a, ar, b, br);
}

void GrpBlendCopy(const TPage* src, TRect sr, TPage* dst, TRect dr, int t) {
  if (!Usable(src, sr, dst, dr)) return;
  t = ClampInt(t, 0, 255);
  if (!src->eight_bit && dst->eight_bit) return;
  if (src->eight_bit && !dst->eight_bit) {
    const uint8_t* pal = src->palette;
    ForEachRow(src, sr, dst, dr, [&](uint8_t* d, const uint8_t* s, int32_t) {
      // The destination row is both input and output. t 255 leaves it as it is and t 0 gives the
      // palette colour.
      GrpRowLerpPal(d, d, s, pal, sr.w, t);
    });
    return;
  }
  // Between 8-bit pages the stored values themselves are mixed, whatever the palettes hold.
  const int32_t n = src->eight_bit ? sr.w : sr.w * 3;
  const TPixelRows& rows = PixelRows();
  ForEachRow(src, sr, dst, dr,
             [&](uint8_t* d, const uint8_t* s, int32_t) { rows.lerp8(d, d, s, n, t); });
}

// A pixel's transparency is the source's alpha value plus t, so a negative t makes the copy more
// opaque. A source without an alpha page counts as 0 throughout, which leaves t alone to decide.
void GrpAlphaCopy(const TPage* src, TRect sr, TPage* dst, TRect dr, int t) {
  if (!Usable(src, sr, dst, dr)) return;
  if (!src->eight_bit && dst->eight_bit) return;
  const TPage* sa = src->alpha;
  if (sa && !Covers(sa, sr)) return;  // a wrong-sized alpha page is never read past its end
  std::vector<uint8_t> zeros;
  if (!sa) zeros.assign(size_t(sr.w), 0);
  // A page alpha-copied into its own alpha page: the transparencies are read from a copy taken
  // before the first row is written, as a copy through a second page would read them.
  std::vector<uint8_t> trans_copy;
  if (sa && sa == dst) {
    trans_copy.resize(size_t(sr.w) * size_t(sr.h));
    for (int32_t i = 0; i < sr.h; i++)
      memcpy(trans_copy.data() + size_t(i) * sr.w, PageRow(sa, sr.y + i) + sr.x, size_t(sr.w));
  }
  auto trans_row = [&](int32_t i) -> const uint8_t* {
    if (!trans_copy.empty()) return trans_copy.data() + size_t(i) * sr.w;
    return sa ? PageRow(sa, sr.y + i) + sr.x : zeros.data();
  };
  // From 255 on, no pixel could change, as alpha values are not negative. The colours are skipped,
  // but the destination's alpha page is still updated below.
  if (t < 255) {
    // 255 - 512 is already negative and takes the source in full, so the floor changes no result
    // and keeps the later sum small.
    const int tt = t < -512 ? -512 : t;
    const TPixelRows& rows = PixelRows();
    ForEachRow(src, sr, dst, dr, [&](uint8_t* d, const uint8_t* s, int32_t i) {
      if (dst->eight_bit) rows.alpha8(d, s, sr.w, trans_row(i), tt);
      else if (src->eight_bit) GrpRowAlphaPal(d, s, src->palette, sr.w, trans_row(i), tt);
      else rows.alpha24(d, s, sr.w, trans_row(i), tt);
    });
  }
  TPage* da = dst->alpha;
  // The destination's alpha page is combined with the source's transparencies, without t. An alpha
  // page shared by both is left out, since it would be combined with itself.
  if (da && Covers(da, dr) && da != sa) {
    for (int32_t i = 0; i < dr.h; i++)
      PixelRows().mul8(PageRow(da, dr.y + i) + dr.x, trans_row(i), dr.w);
  }
}

void GrpMulCopy(const TPage* src, TRect sr, TPage* dst, TRect dr) {
  if (!Usable(src, sr, dst, dr) || !src->eight_bit || !dst->eight_bit) return;
  const TPixelRows& rows = PixelRows();
  ForEachRow(src, sr, dst, dr,
             [&](uint8_t* d, const uint8_t* s, int32_t) { rows.mul8(d, s, sr.w); });
}

void GrpRevMulCopy(const TPage* src, TRect sr, TPage* dst, TRect dr) {
  if (!Usable(src, sr, dst, dr) || !src->eight_bit || !dst->eight_bit) return;
  ForEachRow(src, sr, dst, dr, [&](uint8_t* d, const uint8_t* s, int32_t) {
    // The inverses are multiplied, so s 0 leaves d and s 255 gives 255. With d 100 and s 128 it is
    // 255 - (155 * 128 >> 8) = 255 - 77 = 178.
    for (int32_t x = 0; x < sr.w; x++)
      d[x] = uint8_t(255 - (((255 - d[x]) * (256 - s[x])) >> 8));
  });
}

void GrpAddCopy(const TPage* src, TRect sr, TPage* dst, TRect dr, int t) {
  if (!Usable(src, sr, dst, dr) || src->eight_bit || dst->eight_bit) return;
  // The weight would be 0 here, so there is nothing to add.
  if (t == 255) return;
  const int n = sr.w * 3;
  // t 0 adds the source itself: (256 * s) >> 8 is s.
  const int wt = t == 0 ? 256 : 255 - ClampInt(t, 0, 255);
  const TPixelRows& rows = PixelRows();
  ForEachRow(src, sr, dst, dr,
             [&](uint8_t* d, const uint8_t* s, int32_t) { rows.add8(d, s, n, wt); });
}

void GrpMulBlendCopy(const TPage* src, TRect sr, TPage* dst, TRect dr, int t) {
  if (!Usable(src, sr, dst, dr) || src->eight_bit || dst->eight_bit) return;
  // The weight runs from 1 to 256: t 0 gives 1, t 254 gives 255, and 255 or more gives 256.
  const int b = ClampInt(t < 0 ? 0 : t > 255 ? 256 : t + 1, 1, 256);
  const int n = sr.w * 3;
  const TPixelRows& rows = PixelRows();
  ForEachRow(src, sr, dst, dr,
             [&](uint8_t* d, const uint8_t* s, int32_t) { rows.mulblend8(d, s, n, b); });
}

void GrpAlphaFill(const TPage* cov, TRect cr, TPage* dst, TRect dr, uint32_t k) {
  // The pages must differ in depth, so they cannot be one page, and the rows can go from top to
  // bottom without ForEachRow.
  if (!Usable(cov, cr, dst, dr) || !cov->eight_bit || dst->eight_bit) return;
  for (int32_t i = 0; i < dr.h; i++)
    GrpRowAlphaFill(PageRow(dst, dr.y + i) + size_t(dr.x) * 3, PageRow(cov, cr.y + i) + cr.x,
                    dr.w, k);
  TPage* da = dst->alpha;
  // As in GrpAlphaCopy, the alpha page follows what was painted, unless it is the coverage page
  // itself.
  if (da && Covers(da, dr) && da != cov) {
    for (int32_t i = 0; i < dr.h; i++)
      PixelRows().mul8(PageRow(da, dr.y + i) + dr.x, PageRow(cov, cr.y + i) + cr.x, dr.w);
  }
}

void GrpAlphaTableRemap(const TPage* alpha, TPage* page8, const uint8_t table[256]) {
  if (!alpha || !page8 || !alpha->eight_bit || !page8->eight_bit) return;
  // Where page8 is larger than alpha, the rest of it keeps its values.
  const int32_t w = alpha->width < page8->width ? alpha->width : page8->width;
  const int32_t h = alpha->height < page8->height ? alpha->height : page8->height;
  for (int32_t y = 0; y < h; y++) {
    const uint8_t* s = PageRow(alpha, y);
    uint8_t* d = PageRow(page8, y);
    // Reads and writes the same position, so both arguments may be one page.
    for (int32_t x = 0; x < w; x++) d[x] = table[s[x]];
  }
}

// The new page belongs to the caller. If PageCreate8 gives null, the remap ignores it and null is
// returned.
TPage* GrpAlphaTabledPage(const TPage* alpha, const uint8_t table[256]) {
  if (!alpha) return nullptr;
  TPage* page = PageCreate8(alpha->width, alpha->height);
  GrpAlphaTableRemap(alpha, page, table);
  return page;
}

// Reads 256 elements without a count, so callers check the array's length first. -5 becomes 0 and
// 300 becomes 255.
void GrpAlphaTableFromArray(const int32_t* e, uint8_t table[256]) {
  for (int i = 0; i < 256; i++) table[i] = uint8_t(ClampInt(e[i], 0, 255));
}

// ---------------------------------------------------------------- script commands

namespace {

// A missing page is reported here, so callers just return on null.
TPage* PageArg(int id, const char* not_a_page_utf8) {
  TPage* p = PageFromHandle(id);
  if (!p) Report(not_a_page_utf8);
  return p;
}

}  // namespace

int grp_boxfill(int id, int x, int y, int w, int h, int colour) {
  if (TPage* p = PageArg(id, "grp_boxfill : ページが存在しません"))
    PageFillRect(p, TRect{x, y, w, h}, uint32_t(colour));
  return 0;
}

int grp_extboxfill(int id, int x, int y, int w, int h, int colour, int t) {
  if (TPage* p = PageArg(id, "grp_extboxfill : ページが存在しません")) {
    // t 128 gives b 129: the old pixel weighs 129 and the colour 257 - 129 = 128.
    int b = t > 255 ? 256 : t < 0 ? 1 : t + 1;
    PageBlendFillRect(p, TRect{x, y, w, h}, uint32_t(colour), b);
  }
  return 0;
}

namespace {

// The two 24-bit-only tone fills share their messages.
template <class F>
int ToneFill(int id, int x, int y, int w, int h, F&& f) {
  TPage* p = PageArg(id, "grp_mulboxfill : ページが存在しません");
  if (!p) return 0;
  if (p->eight_bit) {
    Report("grp_mulboxfill : 256色には対応していません。");
    return 0;
  }
  TRect r{x, y, w, h};
  // A nonzero result means that nothing of the rectangle is left on the page.
  if (PageClipRect(p, &r)) return 0;
  ForEachPixelByte24(p, r, f);
  PageMarkDirty(p, r);
  return 0;
}

inline uint8_t Overlay(int p, int q) {
  // Dark pixels are multiplied and bright ones screened. With q 128, p 100 gives 25600 / 255 =
  // 100, and p 200 gives 2 * (200 + 128 - 100) - 255 = 201.
  if (p < 128) return uint8_t(2 * p * q / 255);
  return uint8_t(2 * (p + q - p * q / 255) - 255);
}

}  // namespace

int grp_mulboxfill(int id, int x, int y, int w, int h, int colour) {
  uint32_t k = uint32_t(colour);
  // The added 1 makes 255 neutral, as 256 * p >> 8 is p, while a component of 0 still gives 0.
  const int mb = KB(k) + 1, mg = KG(k) + 1, mr = KR(k) + 1;
  return ToneFill(id, x, y, w, h, [&](uint8_t* p) {
    p[0] = uint8_t((mb * p[0]) >> 8);
    p[1] = uint8_t((mg * p[1]) >> 8);
    p[2] = uint8_t((mr * p[2]) >> 8);
  });
}

int grp_overlayboxfill(int id, int x, int y, int w, int h, int colour) {
  uint32_t k = uint32_t(colour);
  const int qb = KB(k), qg = KG(k), qr = KR(k);
  return ToneFill(id, x, y, w, h, [&](uint8_t* p) {
    p[0] = Overlay(p[0], qb);
    p[1] = Overlay(p[1], qg);
    p[2] = Overlay(p[2], qr);
  });
}

int grp_reverse(int id, int x, int y, int w, int h) {
  TPage* p = PageArg(id, "grp_reverse : ページが存在しません");
  if (!p) return 0;
  if (p->eight_bit) {
    Report("grp_reverse : 256色には対応していません。");
    return 0;
  }
  TRect r{x, y, w, h};
  if (PageClipRect(p, &r)) return 0;
  ForEachPixelByte24(p, r, [](uint8_t* q) {
    // Doing this twice restores the pixel.
    q[0] = uint8_t(255 - q[0]);
    q[1] = uint8_t(255 - q[1]);
    q[2] = uint8_t(255 - q[2]);
  });
  PageMarkDirty(p, r);
  return 0;
}

int grp_sepia(int id, int x, int y, int w, int h, int dark, int light,
              std::optional<int> strength) {
  TPage* p = PageArg(id, "grp_sepia : ページが存在しません");
  if (!p) return 0;
  TRect r{x, y, w, h};
  if (PageClipRect(p, &r)) return 0;
  const uint32_t kd = uint32_t(dark), kl = uint32_t(light);
  const int s = strength ? ClampInt(*strength, 0, 255) : 0;
  auto tone = [&](uint8_t* c) {  // c: B, G, R
    // Brightness with green weighted 4, red 2 and blue 1, plus 1: black gives 1 and white 255 * 7
    // + 1 = 1786.
    int o = c[0] + 4 * c[1] + 2 * c[2] + 1;
    int t = 2049 - o;
    // o and t add up to 2049 and the shift divides by 2048. Black gives exactly the dark colour;
    // white stops short of the light one, at 222 for dark 0 and light 255.
    int tb = (t * KB(kd) + o * KB(kl)) >> 11;
    int tg = (t * KG(kd) + o * KG(kl)) >> 11;
    int tr = (t * KR(kd) + o * KR(kl)) >> 11;
    // strength works as a transparency: 0 gives the full tone, as leaving it out does, and 255
    // keeps the old colour.
    if (strength) {
      tb = (c[0] * (s + 1) + tb * (256 - s)) / 256;
      tg = (c[1] * (s + 1) + tg * (256 - s)) / 256;
      tr = (c[2] * (s + 1) + tr * (256 - s)) / 256;
    }
    c[0] = uint8_t(tb);
    c[1] = uint8_t(tg);
    c[2] = uint8_t(tr);
  };
  if (p->eight_bit) {
    // The tone goes into all 256 palette entries and the index values stay, so the change is not
    // limited to r.
    for (int i = 0; i < 256; i++) tone(p->palette + i * 4);
  } else {
    ForEachPixelByte24(p, r, tone);
  }
  PageMarkDirty(p, r);
  return 0;
}

namespace {

// What a two-page command works on. Both rectangles start with the same w and h and are clipped
// together by PageClipCopy.
struct CopyArgs {
  TPage* src;
  TPage* dst;
  TRect sr, dr;
};

// Validates both pages with the command's messages; false when either is missing.
bool TwoPages(int src, int dst, const char* src_msg, const char* dst_msg, CopyArgs* a) {
  // The source is looked up first, so when both are missing just its message appears.
  a->src = PageArg(src, src_msg);
  if (!a->src) return false;
  a->dst = PageArg(dst, dst_msg);
  return a->dst != nullptr;
}

}  // namespace

int grp_copy(int src, int x, int y, int w, int h, int dst, std::optional<int> dx,
             std::optional<int> dy) {
  CopyArgs a;
  if (!TwoPages(src, dst, "grp_copy : 転送元ページが存在しません",
                "grp_copy : 転送先ページが存在しません", &a))
    return 0;
  // Reported here because GrpCopy does nothing with this pair of depths and gives no sign of it.
  if (!a.src->eight_bit && a.dst->eight_bit) {
    Report("grp_copy : 24Bit->8Bitのコピーです");
    return 0;
  }
  a.sr = TRect{x, y, w, h};
  // Without dx or dy the copy lands at the source's own coordinates.
  a.dr = TRect{dx.value_or(x), dy.value_or(y), w, h};
  if (PageClipCopy(a.src, &a.sr, a.dst, &a.dr)) return 0;
  GrpCopy(a.src, a.sr, a.dst, a.dr);
  if (a.src->alpha && a.dst->alpha) {
    // The alpha pages may have other sizes, so they are clipped again, on copies of the
    // rectangles: a.dr is still needed for the mark below.
    TRect s = a.sr, d = a.dr;
    if (!PageClipCopy(a.src->alpha, &s, a.dst->alpha, &d)) GrpCopy(a.src->alpha, s, a.dst->alpha, d);
  }
  PageMarkDirty(a.dst, a.dr);
  return 0;
}

int grp_swap(int src, int x, int y, int w, int h, int dst, std::optional<int> dx,
             std::optional<int> dy) {
  CopyArgs a;
  if (!TwoPages(src, dst, "grp_swap : 転送元ページが存在しません",
                "grp_swap : 転送先ページが存在しません", &a))
    return 0;
  if (!a.src->eight_bit && a.dst->eight_bit) {
    Report("grp_swap : 24Bit->8Bitのコピーです");
    return 0;
  }
  // The depths must match in both directions, since a swap writes to both pages.
  if (a.src->eight_bit && !a.dst->eight_bit) {
    Report("grp_swap : 8Bit->24Bitのコピーです");
    return 0;
  }
  a.sr = TRect{x, y, w, h};
  a.dr = TRect{dx.value_or(x), dy.value_or(y), w, h};
  if (PageClipCopy(a.src, &a.sr, a.dst, &a.dr)) return 0;
  GrpSwap(a.src, a.sr, a.dst, a.dr);
  // A shared alpha page is not swapped with itself.
  if (a.src->alpha && a.dst->alpha && a.src->alpha != a.dst->alpha) {
    TRect s = a.sr, d = a.dr;
    if (!PageClipCopy(a.src->alpha, &s, a.dst->alpha, &d)) GrpSwap(a.src->alpha, s, a.dst->alpha, d);
  }
  // Both pages have changed, so both areas are marked.
  PageMarkDirty(a.src, a.sr);
  PageMarkDirty(a.dst, a.dr);
  return 0;
}

int grp_extcopy(int src, int x, int y, int w, int h, int dst, std::optional<int> dx,
                std::optional<int> dy, std::optional<int> t) {
  CopyArgs a;
  if (!TwoPages(src, dst, "grp_extcopy : 転送元ページが存在しません",
                "grp_extcopy : 転送先ページが存在しません", &a))
    return 0;
  // An 8-bit destination is allowed just for an 8-bit source without an alpha page, where the
  // values can be mixed directly.
  bool allowed = !a.dst->eight_bit || (a.src->eight_bit && !a.src->alpha);
  if (!allowed) {
    Report("grp_extcopy : 転送先に8ビットは指定できません");
    return 0;
  }
  a.sr = TRect{x, y, w, h};
  a.dr = TRect{dx.value_or(x), dy.value_or(y), w, h};
  if (PageClipCopy(a.src, &a.sr, a.dst, &a.dr)) return 0;
  // Left out, t is 0; without an alpha page that is a plain copy of the source.
  const int tt = ClampInt(t.value_or(0), 0, 255);
  if (a.src->alpha) GrpAlphaCopy(a.src, a.sr, a.dst, a.dr, tt);
  else GrpBlendCopy(a.src, a.sr, a.dst, a.dr, tt);
  PageMarkDirty(a.dst, a.dr);
  return 0;
}

namespace {

int MulLike(int src, int x, int y, int w, int h, int dst, std::optional<int> dx,
            std::optional<int> dy, bool reverse) {
  CopyArgs a;
  bool ok = reverse ? TwoPages(src, dst, "grp_revmulcopy : 転送元ページが存在しません",
                               "grp_revmulcopy : 転送先ページが存在しません", &a)
                    : TwoPages(src, dst, "grp_mulcopy : 転送元ページが存在しません",
                               "grp_mulcopy : 転送先ページが存在しません", &a);
  if (!ok) return 0;
  // The two kernels do nothing for other depths, so the script is told here.
  if (!a.src->eight_bit || !a.dst->eight_bit) {
    Report(reverse ? "grp_revmulcopy : 転送元、転送先共にに8ビットしか指定できません"
                   : "grp_mulcopy : 転送元、転送先共にに8ビットしか指定できません");
    return 0;
  }
  a.sr = TRect{x, y, w, h};
  a.dr = TRect{dx.value_or(x), dy.value_or(y), w, h};
  if (PageClipCopy(a.src, &a.sr, a.dst, &a.dr)) return 0;
  if (reverse) GrpRevMulCopy(a.src, a.sr, a.dst, a.dr);
  else GrpMulCopy(a.src, a.sr, a.dst, a.dr);
  PageMarkDirty(a.dst, a.dr);
  return 0;
}

}  // namespace

int grp_mulcopy(int src, int x, int y, int w, int h, int dst, std::optional<int> dx,
                std::optional<int> dy) {
  return MulLike(src, x, y, w, h, dst, dx, dy, false);
}

int grp_revmulcopy(int src, int x, int y, int w, int h, int dst, std::optional<int> dx,
                   std::optional<int> dy) {
  return MulLike(src, x, y, w, h, dst, dx, dy, true);
}

int grp_rgb(int r, int g, int b) {
  // Clamping comes first so that a large component cannot spill into its neighbour. 255, 128, 0
  // gives 0x0080FF.
  return ClampInt(r, 0, 255) | ClampInt(g, 0, 255) << 8 | ClampInt(b, 0, 255) << 16;
}

int grp_rgba(int r, int g, int b, int a) {
  // Built as unsigned because an alpha of 128 or more sets the top bit; the script then gets a
  // negative number, such as -16777216 for 0, 0, 0, 255.
  uint32_t v = uint32_t(ClampInt(r, 0, 255)) | uint32_t(ClampInt(g, 0, 255)) << 8 |
               uint32_t(ClampInt(b, 0, 255)) << 16 | uint32_t(ClampInt(a, 0, 255)) << 24;
  return int(v);
}

int grp_alfa_tabled_copy(int src, int x, int y, int w, int h, int dst, int dx, int dy,
                         int alpha_id, const int32_t* elements, int32_t count) {
  CopyArgs a;
  if (!TwoPages(src, dst, "grp_alfa_tabled_copy : 転送元ページが存在しません",
                "grp_alfa_tabled_copy : 転送先ページが存在しません", &a))
    return 0;
  TPage* alpha = PageArg(alpha_id, "grp_alfa_tabled_copy : αのベースページが存在しません");
  if (!alpha) return 0;
  if (!alpha->eight_bit) {
    Report("grp_alfa_tabled_copy : αのページが８ビットでは有りません");
    return 0;
  }
  if (!a.src->eight_bit && a.dst->eight_bit) {
    Report("grp_alfa_tabled_copy : 24Bit->8Bitのコピーです");
    return 0;
  }
  if (!elements || count < 256) {
    Report("grp_alfa_tabled_copy : 配列の要素が不足しています。");
    return 0;
  }
  a.sr = TRect{x, y, w, h};
  a.dr = TRect{dx, dy, w, h};
  if (PageClipCopy(a.src, &a.sr, a.dst, &a.dr)) return 0;
  // Tested after clipping, so just the part that is read has to be covered. GrpAlphaCopy would
  // skip a page that is too small without a message.
  if (!Covers(alpha, a.sr)) {
    Report("grp_alfa_tabled_copy : αのページが転送元より小さいです");
    return 0;
  }
  uint8_t table[256];
  GrpAlphaTableFromArray(elements, table);
  // The table is applied to a page of its own, so the script's alpha page stays as it was.
  TPage* temp = GrpAlphaTabledPage(alpha, table);
  if (!temp) return 0;
  TPage* own = a.src->alpha;
  PageSetAlpha(a.src, temp);
  GrpAlphaCopy(a.src, a.sr, a.dst, a.dr, 0);
  // Put back before temp is freed, or the source would be left pointing at a freed page.
  PageSetAlpha(a.src, own);
  PageFree(temp, 1);
  PageMarkDirty(a.dst, a.dr);
  return 0;
}

int make_alfa_table(int alpha_id, int dst, const int32_t* elements, int32_t count) {
  TPage* alpha = PageArg(alpha_id, "make_alfa_table : 転送元ページが存在しません");
  if (!alpha) return 0;
  TPage* d = PageArg(dst, "make_alfa_table : 転送先ページが存在しません");
  if (!d) return 0;
  if (!alpha->eight_bit) {
    Report("make_alfa_table : 転送元αのページが８ビットでは有りません");
    return 0;
  }
  if (!d->eight_bit) {
    Report("make_alfa_table : 転送先αのページが８ビットでは有りません");
    return 0;
  }
  if (!elements || count < 256) {
    Report("make_alfa_table : 配列の要素が不足しています。");
    return 0;
  }
  uint8_t table[256];
  GrpAlphaTableFromArray(elements, table);
  // The two ids may name the same page, which is then remapped in place.
  GrpAlphaTableRemap(alpha, d, table);
  // Marks all of d, including parts that a smaller alpha page left unchanged.
  PageMarkDirty(d, TRect{0, 0, d->width, d->height});
  return 0;
}
