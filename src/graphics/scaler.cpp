// Rotation, scaling and the bilinear scaler over pixel views.
//
// Fixed-point positions are kept in 64 bits (the start positions of a job in 128): at small
// scales the step times a centre distance no longer fits 32 bits, and the products must not
// wrap into pixels read outside the clipped source.
#include "graphics/scaler.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/probes.h"
#include "graphics/clip.h"
#include "graphics/scaler_pool.h"
#include "platform/cp932.h"

namespace {

constexpr int64_t kNearOne = 65536;  // one pixel in the nearest-neighbour transform (16.16)
constexpr int64_t kHqOne = 16384;    // one pixel in the bilinear scaler (18.14)
constexpr int64_t kHqHalf = 8192;
constexpr int64_t kHqFracMask = kHqOne - 1;
constexpr int kRowBufSlack = 256;  // bytes after each row buffer

// A rectangle in 64 bits so that clipping script coordinates never wraps.
struct TBox {
  int64_t x = 0, y = 0, w = 0, h = 0;
};

TBox BoxOf(const TRect& r) { return TBox{r.x, r.y, r.w, r.h}; }

int BytesOf(const TPixelView& v) { return v.bpp == 8 ? 1 : 3; }

bool ViewUsable(const TPixelView& v) {
  if (!v.bits || v.width <= 0 || v.height <= 0) return false;
  if (v.bpp != 8 && v.bpp != 24) return false;
  return int64_t(v.stride) >= int64_t(v.width) * BytesOf(v);
}

uint8_t* RowOf(const TPixelView& v, int64_t y) { return v.bits + y * int64_t(v.stride); }

// The two views' bytes share memory (one page scaled into itself).
bool ViewsOverlap(const TPixelView& a, const TPixelView& b) {
  const uintptr_t a0 = reinterpret_cast<uintptr_t>(a.bits), b0 = reinterpret_cast<uintptr_t>(b.bits);
  const uintptr_t a1 = a0 + uintptr_t(a.stride) * uintptr_t(a.height);
  const uintptr_t b1 = b0 + uintptr_t(b.stride) * uintptr_t(b.height);
  return a0 < b1 && b0 < a1;
}

// x86 conversion of a double to int32: NaN and values out of range give INT32_MIN.
int32_t TruncToInt32(double v) {
  if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Clips to the view like PageClipRect; false when nothing is left.
bool BoxClip(const TPixelView& v, TBox* r) {
  if (r->x < 0) {
    r->w += r->x;
    r->x = 0;
  }
  if (r->y < 0) {
    r->h += r->y;
    r->y = 0;
  }
  if (r->x + r->w > v.width) r->w = v.width - r->x;
  if (r->y + r->h > v.height) r->h = v.height - r->y;
  if (r->w <= 0 || r->h <= 0) {
    *r = TBox{};
    return false;
  }
  return true;
}

// Clips a same-size copy like PageClipCopy: only the source size matters on entry, and both
// rectangles come out the same size; false when nothing is left.
bool BoxClipCopy(const TPixelView& src, TBox* s, const TPixelView& dst, TBox* d) {
  TClipBox sb{s->x, s->y, s->w, s->h}, db{d->x, d->y, 0, 0};
  bool any = ClipCopyBoxes(src.width, src.height, dst.width, dst.height, &sb, &db);
  *s = TBox{sb.x, sb.y, sb.w, sb.h};
  *d = TBox{db.x, db.y, db.w, db.h};
  return any;
}

const uint8_t* PaletteEntry(const TPixelView& v, uint8_t index, uint8_t grey[4]) {
  if (v.palette) return v.palette + 4 * index;
  grey[0] = grey[1] = grey[2] = index;
  grey[3] = 0;
  return grey;
}

// Same-size copy of clipped rectangles: 8 -> 8 and 24 -> 24 move bytes (rows ordered so that
// a copy within one surface is right in every direction), 8 -> 24 writes palette colours.
void CopyBox(const TPixelView& src, const TBox& s, TPixelView& dst, const TBox& d) {
  if (src.bpp == 24 && dst.bpp == 8) return;
  if (src.bpp == dst.bpp) {
    const int64_t bytes = s.w * BytesOf(src);
    const bool top_down = !(src.bits == dst.bits && d.y > s.y);
    for (int64_t k = 0; k < s.h; ++k) {
      int64_t i = top_down ? k : s.h - 1 - k;
      std::memmove(RowOf(dst, d.y + i) + d.x * BytesOf(dst),
                   RowOf(src, s.y + i) + s.x * BytesOf(src), size_t(bytes));
    }
    return;
  }
  uint8_t grey[4];
  for (int64_t i = 0; i < s.h; ++i) {
    const uint8_t* in = RowOf(src, s.y + i) + s.x;
    uint8_t* out = RowOf(dst, d.y + i) + d.x * 3;
    for (int64_t j = 0; j < s.w; ++j) {
      const uint8_t* c = PaletteEntry(src, in[j], grey);
      out[3 * j] = c[0];
      out[3 * j + 1] = c[1];
      out[3 * j + 2] = c[2];
    }
  }
}

// Sets an 8-bit view to 0 (opaque) over a rectangle, clipped to the view.
void ClearAlpha(TPixelView& alpha, const TRect& rect) {
  if (!ViewUsable(alpha) || alpha.bpp != 8) return;
  TBox r = BoxOf(rect);
  if (!BoxClip(alpha, &r)) return;
  for (int64_t i = 0; i < r.h; ++i) std::memset(RowOf(alpha, r.y + i) + r.x, 0, size_t(r.w));
}

void DefaultTextSink(const char* text) { std::fputs(text, stderr); }

// Seams and test controls.
TScalerPageLink g_link;
ScalerTextSink g_report = DefaultTextSink;
ScalerTextSink g_debug_out = DefaultTextSink;
int g_forced_bands = 0;
int g_last_bands = 0;

// The job shared by the workers; written by the caller before the bands start.
struct THqJob {
  const TPixelView* src = nullptr;
  TPixelView* dst = nullptr;
  int bytes = 3;
  int64_t step_x = 0, step_y = 0;      // F, K
  int64_t start_x = 0, start_y = 0;    // sample positions of the first column and row
  int64_t x = 0, y = 0, w = 0, h = 0;  // destination rectangle actually written
};
std::mutex g_job_mutex;
THqJob g_job;
std::vector<uint8_t> g_row_buffers[kScalerMaxBands];

// Fits one axis of the bilinear job: the first sample moves in until it lies in the clipped
// source, then the count shrinks until the last sample's right (lower) neighbour lies in it
// too. pos/len are the clipped destination's, src_pos/src_len the clipped source's.
bool HqFitAxis(int64_t src_centre, int64_t dst_centre, int64_t step, int64_t src_pos,
               int64_t src_len, int64_t* pos, int64_t* len, int64_t* start) {
  using I128 = __int128;
  I128 s = I128(src_centre) * kHqOne + step / 2 - I128(step) * (dst_centre - *pos) - kHqHalf;
  const I128 lo = I128(src_pos) * kHqOne;
  const I128 hi = I128(src_pos + src_len - 1) * kHqOne;
  if (s < lo) {
    if (step <= 0) return false;
    I128 n = (lo - s + step - 1) / step;
    if (n >= *len) return false;
    *pos += int64_t(n);
    *len -= int64_t(n);
    s += n * step;
  }
  if (s >= hi) return false;
  if (step > 0) {
    I128 keep = (hi - s - 1) / step + 1;
    if (keep < *len) *len = int64_t(keep);
  }
  *start = int64_t(s);
  return true;
}

// out = (a * (w + 1) + b * (256 - w)) >> 8, byte by byte.
void RowLerp8(uint8_t* out, const uint8_t* a, const uint8_t* b, int64_t count, int w) {
  const uint16_t wa = uint16_t(w + 1), wb = uint16_t(256 - w);
  int64_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i va = _mm_set1_epi16(int16_t(wa));
  const __m128i vb = _mm_set1_epi16(int16_t(wb));
  for (; i + 16 <= count; i += 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    // The sum is at most 255 * 257 = 65,535: it fits 16 unsigned bits.
    __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(x, zero), va),
                               _mm_mullo_epi16(_mm_unpacklo_epi8(y, zero), vb));
    __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(x, zero), va),
                               _mm_mullo_epi16(_mm_unpackhi_epi8(y, zero), vb));
    lo = _mm_srli_epi16(lo, 8);
    hi = _mm_srli_epi16(hi, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; i < count; ++i) out[i] = uint8_t((a[i] * wa + b[i] * wb) >> 8);
}

// The thread body: writes destination rows first … end - 1 of the job. slot picks the row
// buffers (each band has its own).
void HQGrpModifyCopyWorker(int slot, int64_t first, int64_t end) {
  const THqJob& job = g_job;
  const TPixelView& src = *job.src;
  const TPixelView& dst = *job.dst;
  const int bytes = job.bytes;
  const int64_t count = job.w * bytes;
  if (job.step_x == kHqOne) {
    // No horizontal scaling: samples fall on whole pixels; blend the two rows directly.
    const int64_t offset = (job.start_x >> 14) * bytes;
    for (int64_t r = first; r < end; ++r) {
      const int64_t t = job.start_y + r * job.step_y;
      const int64_t y0 = t >> 14;
      const int w = int((t >> 6) & 255);
      RowLerp8(RowOf(dst, job.y + r) + job.x * bytes, RowOf(src, y0 + 1) + offset,
               RowOf(src, y0) + offset, count, w);
    }
    return;
  }
  const int64_t buf_bytes = 3 * job.w + kRowBufSlack;
  uint8_t* upper = g_row_buffers[slot].data();
  uint8_t* lower = upper + buf_bytes;
  int64_t upper_row = -1, lower_row = -1;
  auto scale = bytes == 3 ? HQScaleRow24 : HQScaleRow8;
  for (int64_t r = first; r < end; ++r) {
    const int64_t t = job.start_y + r * job.step_y;
    const int64_t y0 = t >> 14;
    const int64_t y1 = y0 + 1;
    const int w = int((t >> 6) & 255);
    if (upper_row != y0) {
      if (lower_row == y0) {
        std::swap(upper, lower);
        std::swap(upper_row, lower_row);
      } else {
        scale(upper, RowOf(src, y0), job.start_x, job.step_x, int32_t(job.w));
        upper_row = y0;
      }
    }
    if (lower_row != y1) {
      scale(lower, RowOf(src, y1), job.start_x, job.step_x, int32_t(job.w));
      lower_row = y1;
    }
    RowLerp8(RowOf(dst, job.y + r) + job.x * bytes, lower, upper, count, w);
  }
}

}  // namespace

void HQScaleRow24(uint8_t* out, const uint8_t* row, int64_t start, int64_t step, int32_t count) {
  int64_t x = start;
  for (int32_t j = 0; j < count; ++j, x += step, out += 3) {
    const uint8_t* p = row + (x >> 14) * 3;
    const uint32_t f = uint32_t(x & kHqFracMask);
    const uint32_t g = uint32_t(kHqOne) - f;
    out[0] = uint8_t((p[0] * g + p[3] * f) >> 14);
    out[1] = uint8_t((p[1] * g + p[4] * f) >> 14);
    out[2] = uint8_t((p[2] * g + p[5] * f) >> 14);
  }
}

void HQScaleRow8(uint8_t* out, const uint8_t* row, int64_t start, int64_t step, int32_t count) {
  int64_t x = start;
  for (int32_t j = 0; j < count; ++j, x += step) {
    const uint8_t* p = row + (x >> 14);
    const uint32_t f = uint32_t(x & kHqFracMask);
    out[j] = uint8_t((p[0] * (uint32_t(kHqOne) - f) + p[1] * f) >> 14);
  }
}

int ScalerBandCountFor(int32_t src_rows, int processors) {
  if (src_rows < kScalerSplitMinRows || processors < 2) return 1;
  if (processors >= 8) return 8;
  if (processors >= 4) return 4;
  return 2;
}

void HQGrpModifyCopy(const TPixelView& src, const TRect& src_rect, TPixelView& dst,
                     const TRect& dst_rect, double x_scale, double y_scale) {
  std::lock_guard<std::mutex> lock(g_job_mutex);
  g_last_bands = 0;
  if (!ViewUsable(src) || !ViewUsable(dst)) return;
  const int64_t src_cx = int64_t(src_rect.x) + src_rect.w / 2;
  const int64_t src_cy = int64_t(src_rect.y) + src_rect.h / 2;
  const int64_t dst_cx = int64_t(dst_rect.x) + dst_rect.w / 2;
  const int64_t dst_cy = int64_t(dst_rect.y) + dst_rect.h / 2;
  TBox s = BoxOf(src_rect), d = BoxOf(dst_rect);
  if (!BoxClip(src, &s) || !BoxClip(dst, &d)) return;
  // Positive finite scales only: a step that is negative (or not a number) would walk out
  // of the source.
  if (!(x_scale > 0.0) || !(y_scale > 0.0)) return;
  const int32_t step_x = TruncToInt32(double(kHqOne) / x_scale);
  const int32_t step_y = TruncToInt32(double(kHqOne) / y_scale);
  if (step_x < 0 || step_y < 0) return;

  THqJob job;
  job.src = &src;
  job.dst = &dst;
  job.bytes = BytesOf(src);
  job.step_x = step_x;
  job.step_y = step_y;
  job.x = d.x;
  job.y = d.y;
  job.w = d.w;
  job.h = d.h;
  if (!HqFitAxis(src_cx, dst_cx, step_x, s.x, s.w, &job.x, &job.w, &job.start_x)) return;
  if (!HqFitAxis(src_cy, dst_cy, step_y, s.y, s.h, &job.y, &job.h, &job.start_y)) return;
  const int processors = g_forced_bands > 0 ? g_forced_bands : ProcessorCount();
  const int bands = ScalerBandCountFor(int32_t(s.h), processors);
  if (src.bpp != dst.bpp) {
    // Each band's worker finds the depths it cannot scale and says so.
    for (int i = 0; i < bands; ++i) g_debug_out("HQGrpModifyCopy NotSupportFormat\n");
    return;
  }

  // Source and destination in the same memory: the clipped source rectangle (which holds every
  // sample and its neighbours) is read from a copy, so that no band reads rows another band or
  // an earlier row has already written.
  TPixelView copy;
  std::vector<uint8_t> copy_bytes;
  if (ViewsOverlap(src, dst)) {
    copy.width = int32_t(s.w);
    copy.height = int32_t(s.h);
    copy.bpp = src.bpp;
    copy.stride = int32_t(s.w * job.bytes);
    copy_bytes.resize(size_t(copy.stride) * size_t(s.h));
    copy.bits = copy_bytes.data();
    for (int64_t i = 0; i < s.h; ++i)
      std::memcpy(RowOf(copy, i), RowOf(src, s.y + i) + s.x * job.bytes, size_t(copy.stride));
    job.src = &copy;
    job.start_x -= s.x * kHqOne;
    job.start_y -= s.y * kHqOne;
  }

  if (job.step_x != kHqOne) {
    const size_t need = size_t(2 * (3 * job.w + kRowBufSlack));
    for (int i = 0; i < bands; ++i)
      if (g_row_buffers[i].size() < need) g_row_buffers[i].resize(need);
  }
  g_job = job;
  if (bands == 1) {
    HQGrpModifyCopyWorker(0, 0, job.h);
  } else {
    int64_t first[kScalerMaxBands], end[kScalerMaxBands];
    const int64_t rows = job.h / bands;
    for (int i = 0; i < bands; ++i) {
      first[i] = i * rows;
      end[i] = i == bands - 1 ? job.h : (i + 1) * rows;
    }
    ScalerPoolRun(bands, first, end, HQGrpModifyCopyWorker);
  }
  g_last_bands = bands;
}

namespace {

// The nearest-neighbour transform for rotations and mirrors (16.16 fixed point).
void NearestTransform(const TPixelView& src, const TRect& src_rect, TPixelView& dst,
                      const TRect& dst_rect, double angle, double x_scale, double y_scale) {
  TBox s = BoxOf(src_rect), d = BoxOf(dst_rect);
  if (!BoxClip(src, &s) || !BoxClip(dst, &d)) return;
  const int64_t src_cx = int64_t(src_rect.x) + src_rect.w / 2;
  const int64_t src_cy = int64_t(src_rect.y) + src_rect.h / 2;
  const int64_t dst_cx = int64_t(dst_rect.x) + dst_rect.w / 2;
  const int64_t dst_cy = int64_t(dst_rect.y) + dst_rect.h / 2;
  const double a = -angle * kScalerRadiansPerDegree;
  // With finite values and |scale| > 0.002 each step is below 2^25 in magnitude, so every
  // position below stays far inside 64 bits.
  const int64_t step_h = TruncToInt32(std::cos(a) * double(kNearOne) / x_scale);
  const int64_t step_g = TruncToInt32(-std::sin(a) * double(kNearOne) / x_scale);
  const int64_t step_d = TruncToInt32(std::sin(a) * double(kNearOne) / y_scale);
  const int64_t step_v = TruncToInt32(std::cos(a) * double(kNearOne) / y_scale);
  const int64_t l0 = src_cx * kNearOne - step_h * (dst_cx - d.x) - step_g * (dst_cy - d.y);
  const int64_t m0 = src_cy * kNearOne - step_d * (dst_cx - d.x) - step_v * (dst_cy - d.y);
  const int64_t left = s.x * kNearOne, right = (s.x + s.w) * kNearOne;
  const int64_t top = s.y * kNearOne, bottom = (s.y + s.h) * kNearOne;
  auto inside = [&](int64_t l, int64_t m) {
    return l >= left && l < right && m >= top && m < bottom;
  };

  TPixelView* dst_alpha =
      dst.alpha && ViewUsable(*dst.alpha) && dst.alpha->bpp == 8 ? dst.alpha : nullptr;
  const TPixelView* src_alpha =
      src.alpha && ViewUsable(*src.alpha) && src.alpha->bpp == 8 ? src.alpha : nullptr;
  const int out_bytes = BytesOf(dst);
  uint8_t grey[4];
  for (int64_t i = 0; i < d.h; ++i) {
    int64_t l = l0 + i * step_g;
    int64_t m = m0 + i * step_v;
    int64_t j = 0;
    while (j < d.w && !inside(l, m)) {
      l += step_h;
      m += step_d;
      ++j;
    }
    const int64_t y = d.y + i;
    uint8_t* out = RowOf(dst, y);
    for (; j < d.w && inside(l, m); ++j, l += step_h, m += step_d) {
      const int64_t px = l >> 16, py = m >> 16;
      const int64_t x = d.x + j;
      const uint8_t* in = RowOf(src, py);
      if (src.bpp == 24) {
        std::memcpy(out + x * 3, in + px * 3, 3);
      } else if (out_bytes == 3) {
        const uint8_t* c = PaletteEntry(src, in[px], grey);
        out[x * 3] = c[0];
        out[x * 3 + 1] = c[1];
        out[x * 3 + 2] = c[2];
      } else {
        out[x] = in[px];
      }
      if (dst_alpha && x < dst_alpha->width && y < dst_alpha->height) {
        uint8_t value = 0;
        if (src_alpha && px < src_alpha->width && py < src_alpha->height)
          value = RowOf(*src_alpha, py)[px];
        RowOf(*dst_alpha, y)[x] = value;
      }
    }
  }
}

}  // namespace

void GrpModifyCopy(const TPixelView& src, const TRect& src_rect, TPixelView& dst,
                   const TRect& dst_rect, double angle, double x_scale, double y_scale) {
  if ((x_scale >= -kScalerMinScale && x_scale <= kScalerMinScale) ||
      (y_scale >= -kScalerMinScale && y_scale <= kScalerMinScale))
    return;
  if (src.bpp == 24 && dst.bpp == 8) return;
  if (!ViewUsable(src) || !ViewUsable(dst)) return;
  // Angles or scales that are not finite have no picture to draw.
  if (!std::isfinite(angle) || !std::isfinite(x_scale) || !std::isfinite(y_scale)) return;

  if (TruncToInt32(angle * 1000.0) % 360000 == 0) {
    if (x_scale == 1.0 && y_scale == 1.0) {
      // Unscaled: the source keeps its size, centred in the destination rectangle.
      const TBox s0 = BoxOf(src_rect);
      const TBox d0{int64_t(dst_rect.x) + (int64_t(dst_rect.w) - src_rect.w + 1) / 2,
                    int64_t(dst_rect.y) + (int64_t(dst_rect.h) - src_rect.h + 1) / 2, 0, 0};
      TBox s = s0, d = d0;
      if (BoxClipCopy(src, &s, dst, &d)) CopyBox(src, s, dst, d);
      if (dst.alpha) {
        if (src.alpha) {
          s = s0;
          d = d0;
          if (ViewUsable(*src.alpha) && ViewUsable(*dst.alpha) &&
              BoxClipCopy(*src.alpha, &s, *dst.alpha, &d))
            CopyBox(*src.alpha, s, *dst.alpha, d);
        } else {
          ClearAlpha(*dst.alpha, dst_rect);
        }
      }
      return;
    }
    if (x_scale > 0.0 && y_scale > 0.0) {
      HQGrpModifyCopy(src, src_rect, dst, dst_rect, x_scale, y_scale);
      if (dst.alpha) {
        if (src.alpha)
          HQGrpModifyCopy(*src.alpha, src_rect, *dst.alpha, dst_rect, x_scale, y_scale);
        else
          ClearAlpha(*dst.alpha, dst_rect);
      }
      return;
    }
  }
  NearestTransform(src, src_rect, dst, dst_rect, angle, x_scale, y_scale);
}

int grp_modify_copy(int32_t source, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                    int32_t destination, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
                    double angle, double x_scale, double y_scale) {
  TPixelView src, src_alpha, dst, dst_alpha;
  if (!g_link.lookup || !g_link.lookup(source, &src, &src_alpha)) {
    g_report(Cp932Lit("grp_modify_copy : 転送元ページが存在しません"));
    return 0;
  }
  if (!g_link.lookup(destination, &dst, &dst_alpha)) {
    g_report(Cp932Lit("grp_modify_copy : 転送先ページが存在しません"));
    return 0;
  }
  const TRect dst_rect{dx, dy, dw, dh};
  GrpModifyCopy(src, TRect{sx, sy, sw, sh}, dst, dst_rect, angle, x_scale, y_scale);
  if (g_link.mark_dirty) g_link.mark_dirty(destination, dst_rect);
  return 0;
}

void ScalerSetPageLink(const TScalerPageLink& link) { g_link = link; }
void ScalerSetReportSink(ScalerTextSink sink) { g_report = sink ? sink : DefaultTextSink; }
void ScalerSetDebugOutput(ScalerTextSink sink) { g_debug_out = sink ? sink : DefaultTextSink; }

void ScalerForceBands(int bands) {
  g_forced_bands = (bands == 1 || bands == 2 || bands == 4 || bands == 8) ? bands : 0;
}

int ScalerLastJobBands() { return g_last_bands; }

void ScalerReset() {
  g_forced_bands = 0;
  g_last_bands = 0;
}
