// Stretch copy, mosaic and outline copy.
#include "graphics/stretch.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/grp_error.h"
#include "graphics/page_marks.h"
#include "platform/cp932.h"
#include "platform/random.h"

namespace {

void Report(const char* utf8) { GrpReportError("%s", Cp932Lit(utf8)); }

// The page of a script's page number, or null after the message.
TPage* PageArg(int id, const char* missing_utf8) {
  TPage* page = PageFromHandle(id);
  if (!page) Report(missing_utf8);
  return page;
}

// ---- stretch copy: the three format cases as pixel movers, the three width cases (equal,
// shrink, enlarge) as row kernels over them (nine row kernels in all).

struct TCopy24 {  // 24 -> 24
  static constexpr int kIn = 3, kOut = 3;
  const uint8_t* palette;
  void Put(uint8_t* d, const uint8_t* s) const {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
  }
};
struct TCopyPal {  // 8 -> 24 through the palette's blue, green and red
  static constexpr int kIn = 1, kOut = 3;
  const uint8_t* palette;
  void Put(uint8_t* d, const uint8_t* s) const {
    const uint8_t* c = palette + size_t(*s) * 4;
    d[0] = c[0];
    d[1] = c[1];
    d[2] = c[2];
  }
};
struct TCopy8 {  // 8 -> 8
  static constexpr int kIn = 1, kOut = 1;
  const uint8_t* palette;
  void Put(uint8_t* d, const uint8_t* s) const { d[0] = s[0]; }
};

template <typename P>
void RowEqual(const P& p, uint8_t* d, const uint8_t* s, int32_t n) {
  if constexpr (P::kIn == P::kOut) {
    std::memcpy(d, s, size_t(n) * P::kOut);
  } else {
    for (int32_t i = 0; i < n; ++i) p.Put(d + i * P::kOut, s + i * P::kIn);
  }
}

// The source column of every destination column. sw > dw (shrink): every source pixel lowers the
// error by dw and a negative error emits it. sw < dw (enlarge): destination pixel 0 is source
// pixel 0, every further one lowers the error by sw and a negative error moves on one source
// pixel. The walk runs once per copy; the rows then gather through the map.
std::vector<int32_t> ColumnMap(int32_t sw, int32_t dw) {
  std::vector<int32_t> map(static_cast<size_t>(dw));
  if (sw > dw) {
    int64_t e = sw / 2;
    int32_t out = 0;
    for (int32_t i = 0; i < sw && out < dw; ++i) {
      e -= dw;
      if (e < 0) {
        map[size_t(out++)] = i;
        e += sw;
      }
    }
  } else {
    int64_t e = dw - 1;
    int32_t i = 0;
    map[0] = 0;
    for (int32_t out = 1; out < dw; ++out) {
      e -= sw;
      if (e < 0) {
        if (i + 1 < sw) ++i;
        e += dw;
      }
      map[size_t(out)] = i;
    }
  }
  return map;
}

template <typename P>
void RowMapped(const P& p, uint8_t* d, const uint8_t* s, const std::vector<int32_t>& map) {
  const int32_t n = int32_t(map.size());
  for (int32_t out = 0; out < n; ++out) p.Put(d + out * P::kOut, s + map[size_t(out)] * P::kIn);
}


template <typename P>
void Stretch(const P& p, const TPage* src, const TRect& s, TPage* dst, const TRect& d) {
  auto src_row = [&](int32_t y) { return PageRow(src, s.y + y) + int64_t(s.x) * P::kIn; };
  auto dst_row = [&](int32_t y) { return PageRow(dst, d.y + y) + int64_t(d.x) * P::kOut; };
  const size_t row_bytes = size_t(d.w) * P::kOut;
  // Equal widths copy the row as it is (an empty map says so).
  const std::vector<int32_t> map = s.w == d.w ? std::vector<int32_t>() : ColumnMap(s.w, d.w);
  auto row = [&](uint8_t* to, const uint8_t* from) {
    if (map.empty()) RowEqual(p, to, from, d.w);
    else RowMapped(p, to, from, map);
  };
  if (s.h >= d.h) {
    int64_t e = s.h / 2;
    int32_t out = 0;
    for (int32_t y = 0; y < s.h && out < d.h; ++y) {
      e -= d.h;
      if (e < 0) {
        row(dst_row(out), src_row(y));
        ++out;
        e += s.h;
      }
    }
    return;
  }
  row(dst_row(0), src_row(0));
  int64_t e = d.h - 1;
  int32_t y = 0;
  for (int32_t out = 1; out < d.h; ++out) {
    e -= s.h;
    if (e < 0) {
      if (y + 1 < s.h) ++y;
      e += d.h;
      row(dst_row(out), src_row(y));
    } else {
      std::memmove(dst_row(out), dst_row(out - 1), row_bytes);
    }
  }
}

// Steps 2 and 4 of the clipping: the other rectangle follows a clip of one axis so that the two
// still map onto each other. given_pos and given_len are the clipped rectangle's values before
// the clip, other_pos and other_len the other rectangle's on the same axis.
void Follow(int64_t given_pos, int64_t given_len, int64_t clipped_len, int64_t* other_pos,
            int64_t* other_len) {
  if (clipped_len == given_len || given_len <= 0) return;
  if (given_pos < 0) *other_pos += -given_pos * *other_len / given_len;
  *other_len = clipped_len * *other_len / given_len;
}

// ---- outline copy

// What a table word does with one pixel.
enum class TOutlineOp : uint8_t {
  kCopy,       // d = s, dA = sA
  kBlend,      // d = (d v + s (15 - v)) / 15, dA = sA
  kAddSrc,     // d = min(255, s + k), dA = sA
  kSubSrc,     // d = max(0, s - k), dA = sA
  kAddDst,     // d = min(255, d + k)
  kSubDst,     // d = max(0, d - k)
  kFillMul,    // d = k, dA = dA sA >> 8
  kFillMin,    // d = k, dA = min(dA, sA, v x 17)
  kKeep,       // unchanged
};

struct TOutlineEntry {
  TOutlineOp op;
  uint8_t v;        // M & 15
  uint8_t k[3];     // B, G, R
};

TOutlineEntry Decode(uint32_t word) {
  TOutlineEntry e{};
  uint32_t m = word >> 24;
  e.v = uint8_t(m & 15);
  e.k[0] = uint8_t(word >> 16);
  e.k[1] = uint8_t(word >> 8);
  e.k[2] = uint8_t(word);
  uint32_t sel = m & 0x30;
  if (m == 0) e.op = TOutlineOp::kCopy;
  else if (m < 64) e.op = sel == 0 ? TOutlineOp::kBlend : sel == 0x10 ? TOutlineOp::kAddSrc
                        : sel == 0x20 ? TOutlineOp::kSubSrc : TOutlineOp::kKeep;
  else if (m < 128) e.op = sel == 0x10 ? TOutlineOp::kAddDst : sel == 0x20 ? TOutlineOp::kSubDst
                         : TOutlineOp::kKeep;
  else if (m == 128) e.op = TOutlineOp::kFillMul;
  else if (m < 192) e.op = TOutlineOp::kFillMin;
  else e.op = TOutlineOp::kKeep;
  return e;
}

void OutlinePixel(const TOutlineEntry& e, uint8_t* d, const uint8_t* s, uint8_t* da, uint8_t sa) {
  switch (e.op) {
    case TOutlineOp::kCopy:
      d[0] = s[0], d[1] = s[1], d[2] = s[2];
      if (da) *da = sa;
      return;
    case TOutlineOp::kBlend:
      for (int c = 0; c < 3; ++c) d[c] = uint8_t((d[c] * e.v + s[c] * (15 - e.v)) / 15);
      if (da) *da = sa;
      return;
    case TOutlineOp::kAddSrc:
      for (int c = 0; c < 3; ++c) d[c] = uint8_t(std::min(255, s[c] + e.k[c]));
      if (da) *da = sa;
      return;
    case TOutlineOp::kSubSrc:
      for (int c = 0; c < 3; ++c) d[c] = uint8_t(std::max(0, s[c] - e.k[c]));
      if (da) *da = sa;
      return;
    case TOutlineOp::kAddDst:
      for (int c = 0; c < 3; ++c) d[c] = uint8_t(std::min(255, d[c] + e.k[c]));
      return;
    case TOutlineOp::kSubDst:
      for (int c = 0; c < 3; ++c) d[c] = uint8_t(std::max(0, d[c] - e.k[c]));
      return;
    case TOutlineOp::kFillMul:
      d[0] = e.k[0], d[1] = e.k[1], d[2] = e.k[2];
      if (da) *da = uint8_t((*da * sa) >> 8);
      return;
    case TOutlineOp::kFillMin:
      d[0] = e.k[0], d[1] = e.k[1], d[2] = e.k[2];
      if (da) *da = std::min<uint8_t>(std::min(*da, sa), uint8_t(e.v * 17));
      return;
    case TOutlineOp::kKeep:
      return;
  }
}

void Outline(const TPage* src, TPage* dst, const TPage* mode, TRect sr, TRect dr,
             const int32_t* table, bool with_alpha) {
  TOutlineEntry entries[kOutlineTableSize];
  for (int i = 0; i < kOutlineTableSize; ++i) entries[i] = Decode(uint32_t(table[i]));
  // The mode page lies over the source: only the part of the copy inside both is run.
  int32_t w = std::min<int64_t>(sr.w, std::max<int64_t>(0, int64_t(mode->width) - sr.x));
  int32_t h = std::min<int64_t>(sr.h, std::max<int64_t>(0, int64_t(mode->height) - sr.y));
  w = std::min(w, dr.w);
  h = std::min(h, dr.h);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* s = PageRow(src, sr.y + y) + int64_t(sr.x) * 3;
    const uint8_t* m = PageRow(mode, sr.y + y) + sr.x;
    uint8_t* d = PageRow(dst, dr.y + y) + int64_t(dr.x) * 3;
    const uint8_t* sa = with_alpha ? PageRow(src->alpha, sr.y + y) + sr.x : nullptr;
    uint8_t* da = with_alpha ? PageRow(dst->alpha, dr.y + y) + dr.x : nullptr;
    for (int32_t x = 0; x < w; ++x)
      OutlinePixel(entries[m[x]], d + x * 3, s + x * 3, da ? da + x : nullptr, sa ? sa[x] : 0);
  }
}

bool AlphaPagesFit(const TPage* src, const TPage* dst) {
  return src->alpha && dst->alpha && src->alpha->width == src->width &&
         src->alpha->height == src->height && dst->alpha->width == dst->width &&
         dst->alpha->height == dst->height;
}

}  // namespace

void GrpModCopy(const TPage* src, TRect sr, TPage* dst, TRect dr) {
  if (!src || !dst) return;
  // 1-2. The source clip; the destination follows it in proportion (given values).
  TRect s = sr;
  if (PageClipRect(src, &s)) return;
  int64_t dx = dr.x, dy = dr.y, dw = dr.w, dh = dr.h;
  Follow(sr.x, sr.w, s.w, &dx, &dw);
  Follow(sr.y, sr.h, s.h, &dy, &dh);
  // 3-4. The destination clip; the source follows it.
  if (dx < INT32_MIN || dx > INT32_MAX || dy < INT32_MIN || dy > INT32_MAX || dw > INT32_MAX ||
      dh > INT32_MAX)
    return;
  TRect d{int32_t(dx), int32_t(dy), int32_t(dw), int32_t(dh)};
  if (PageClipRect(dst, &d)) return;
  int64_t sx = s.x, sy = s.y, sw = s.w, sh = s.h;
  Follow(dx, dw, d.w, &sx, &sw);
  Follow(dy, dh, d.h, &sy, &sh);
  // Truncation may leave a source of nothing; it never reaches past the page.
  sw = std::min<int64_t>(sw, src->width - sx);
  sh = std::min<int64_t>(sh, src->height - sy);
  if (sw <= 0 || sh <= 0 || sx < 0 || sy < 0) return;
  s = TRect{int32_t(sx), int32_t(sy), int32_t(sw), int32_t(sh)};
  // 5. Formats.
  if (!src->eight_bit && !dst->eight_bit) Stretch(TCopy24{nullptr}, src, s, dst, d);
  else if (src->eight_bit && dst->eight_bit) Stretch(TCopy8{nullptr}, src, s, dst, d);
  else if (src->eight_bit && src->palette) Stretch(TCopyPal{src->palette}, src, s, dst, d);
}

void GrpFuchidoriCopy(const TPage* src, TPage* dst, const TPage* mode, TRect sr, TRect dr,
                      const int32_t* table) {
  if (!AlphaPagesFit(src, dst)) {
    GrpFuchidoriCopyPlain(src, dst, mode, sr, dr, table);
    return;
  }
  Outline(src, dst, mode, sr, dr, table, true);
}

void GrpFuchidoriCopyPlain(const TPage* src, TPage* dst, const TPage* mode, TRect sr, TRect dr,
                           const int32_t* table) {
  Outline(src, dst, mode, sr, dr, table, false);
}

void GrpMosaic(const TPage* src, int32_t sx, int32_t sy, int32_t w, int32_t h, TPage* dst,
               int32_t dx, int32_t dy, int32_t block) {
  TRect s{sx, sy, w, h}, r{dx, dy, w, h};
  if (PageClipCopy(src, &s, dst, &r)) return;
  const int64_t d = block, X = r.x, Y = r.y, W = r.w, H = r.h;
  const int64_t x0 = X + (W % d) / 2 - d, y0 = Y + (H % d) / 2 - d;
  for (int64_t gx = x0; gx < X + W; gx += d) {
    int64_t ox = std::max(gx, X);
    int64_t cw = gx < X ? gx + d - X : d;
    cw = std::min(cw, X + W - ox);
    for (int64_t gy = y0; gy < Y + H; gy += d) {
      int64_t oy = std::max(gy, Y);
      int64_t ch = gy < Y ? gy + d - Y : d;
      ch = std::min(ch, Y + H - oy);
      if (cw <= 0 || ch <= 0) continue;
      const int64_t bx = s.x + ox - X, by = s.y + oy - Y;
      int sum[3] = {0, 0, 0};
      for (int k = 0; k < 3; ++k) {
        int64_t row = RandomNext() % ch;
        int64_t col = RandomNext() % cw;
        const uint8_t* p = PageRow(src, int32_t(by + row)) + (bx + col) * 3;
        for (int c = 0; c < 3; ++c) sum[c] += p[c];
      }
      uint8_t* first = PageRow(dst, int32_t(oy)) + ox * 3;
      for (int64_t x = 0; x < cw; ++x)
        for (int c = 0; c < 3; ++c) first[x * 3 + c] = uint8_t(sum[c] / 3);
      for (int64_t y = 1; y < ch; ++y)
        std::memcpy(PageRow(dst, int32_t(oy + y)) + ox * 3, first, size_t(cw) * 3);
    }
  }
  PageMarkDirty(dst, r);
}

int grp_modcopy(int src, int sx, int sy, int sw, int sh, int dst, int dx, int dy, int dw, int dh) {
  TPage* s = PageArg(src, "grp_modcopy : 転送元ページが存在しません");
  if (!s) return 0;
  TPage* d = PageArg(dst, "grp_modcopy : 転送先ページが存在しません");
  if (!d) return 0;
  // A 24-bit source into an 8-bit destination changes nothing and says nothing.
  if (!s->eight_bit && d->eight_bit) return 0;
  const TRect sr{sx, sy, sw, sh}, dr{dx, dy, dw, dh};
  GrpModCopy(s, sr, d, dr);
  if (s->alpha && d->alpha) GrpModCopy(s->alpha, sr, d->alpha, dr);
  PageMarkDirty(d, dr);
  return 0;
}

int make_mosaic(int src, int sx, int sy, int w, int h, int dst, int dx, int dy, int block) {
  if (w <= 0) w = 1;
  if (h <= 0) h = 1;
  TPage* s = PageArg(src, "make_mosaic : 転送元ページが存在しません");
  if (!s) return 0;
  TPage* d = PageArg(dst, "make_mosaic : 転送先ページが存在しません");
  if (!d) return 0;
  if (s->eight_bit || d->eight_bit) {
    Report("make_mosaic : 8Bitには対応していません");
    return 0;
  }
  // A block size below 1 would divide by it: such blocks are one pixel, as a width or height
  // below 1 is.
  GrpMosaic(s, sx, sy, w, h, d, dx, dy, block < 1 ? 1 : block);
  return 0;
}

int fuchidori_copy(int src, int dst, int mode_page, int x, int y, const int32_t* table,
                   int32_t count) {
  // Every page is validated before its size is read.
  TPage* s = PageArg(src, "fuchidori_copy : 転送元ページが存在しません");
  if (!s) return 0;
  TPage* d = PageArg(dst, "fuchidori_copy : 転送先ページが存在しません");
  if (!d) return 0;
  TPage* m = PageArg(mode_page, "fuchidori_copy : αテーブルページが存在しません");
  if (!m) return 0;
  if (!m->eight_bit) {
    Report("fuchidori_copy : αテーブルページが８ビットでは有りません");
    return 0;
  }
  if (s->eight_bit || d->eight_bit) {
    Report("fuchidori_copy : 8bitには対応していません");
    return 0;
  }
  if (!table || count < kOutlineTableSize) {
    Report("fuchidori_copy : 配列の要素が不足しています。");
    return 0;
  }
  TRect sr{0, 0, std::min(s->width, m->width), std::min(s->height, m->height)};
  TRect dr{x, y, sr.w, sr.h};
  if (PageClipCopy(s, &sr, d, &dr)) return 0;
  GrpFuchidoriCopy(s, d, m, sr, dr, table);
  PageMarkDirty(d, dr);
  return 0;
}
