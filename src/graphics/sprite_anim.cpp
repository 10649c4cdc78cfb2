// The per-frame step of sprites: eased moves, frame tables, cross-fades, transparency tables,
// rotation, scale tables and the rebuild of the rotated and scaled copy.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/env.h"
#include "graphics/dirty_grid.h"
#include "graphics/page_views.h"
#include "graphics/pixel_ops.h"
#include "graphics/scaler.h"
#include "graphics/sprite.h"
#include "graphics/page_marks.h"

namespace {

// The circle constant of the easing curves, as the engine has always written it.
constexpr double kEasePi = 3.1415926535;
// Scales are held below this when sizing the transform square (any larger is off-screen).
constexpr double kTransformMaxExtent = 1 << 24;

// Id 0 stands for no page. Steps look the page up again through here instead of keeping a TPage
// pointer across updates.
TPage* Pg(uint32_t id) { return id ? PageFromHandle(int32_t(id)) : nullptr; }

// The unsigned subtraction survives a wrap of the 32-bit clock: since 0xFFFFFFF0 and now 0x10 give
// 32. A start later than now counts by its distance, so the result is never negative.
int64_t Elapsed(uint32_t now, uint32_t since) { return std::llabs(int64_t(int32_t(now - since))); }

// The change reached after t of T (0 <= t <= T) by the easing bits of one axis.
double EaseCurve(double d, int64_t t, int64_t T, uint32_t easing, uint32_t slow_start,
                 uint32_t slow_end) {
  if (T <= 0) return d;
  // Halfway through a change of 100 the slow start has covered about 29 and the slow end about 71.
  // With both bits set, the slow start wins.
  if (easing & slow_start) return d - d * std::sin(double(T - t) * kEasePi / double(T) * 0.5);
  if (easing & slow_end) return d * std::sin(double(t) * kEasePi / double(T) * 0.5);
  return d * double(t) / double(T);
}

// Converting NaN or an out-of-range double to int32_t is undefined, so NaN becomes 0 and the rest
// is held at the limits.
int32_t TruncSat(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return int32_t(v);
}

// The flag limits a sprite to one mark per update, however many steps change it; SpriteUpdate
// clears it first, and a move that changed the position has already set it.
void MarkSprite(TSprite* s) {
  if (s->marked) return;
  s->marked = 1;
  PageMarkDirty(Pg(s->source), TRect{s->sx, s->sy, s->w, s->h});
}

void MarkTransform(TSprite* s) { PageMarkDirty(Pg(s->transform), TRect{0, 0, s->tw, s->th}); }

// Clipped copy of a rectangle of src to (0, 0) of dst with the kernel given.
template <class F>
void CopyTo(const TPage* src, TRect sr, TPage* dst, F&& kernel) {
  if (!src || !dst) return;
  TRect dr{0, 0, sr.w, sr.h};
  if (PageClipCopy(src, &sr, dst, &dr)) return;
  kernel(src, sr, dst, dr);
}

// Moves a table animation (frames or transparency) past the entries whose time e has used up,
// at most kSpriteMaxStepsPerFrame of them in one frame; a negative duration ends it. on_leave
// sees the animation before each step. Returns the time spent in the entry reached.
template <class A, class Leave>
int64_t TableAdvance(A& a, int64_t e, Leave&& on_leave) {
  // With cur_duration 100, e 250 and following entries of 100 each, two steps are taken and 50 is
  // returned. The cap also ends the walk over a table whose durations are all 0, which would
  // otherwise never stop.
  for (int i = 0; i < kSpriteMaxStepsPerFrame; i++) {
    on_leave(a);
    a.index++;
    if (a.index >= a.count) {
      a.index = 0;
      a.state = 2;
    }
    const int32_t d = a.table[a.index][1];
    // The index stays on the final entry, so the caller still applies its value once after the
    // state has gone to 0.
    if (d < 0) {
      a.state = 0;
      return 0;
    }
    const int32_t prev = a.cur_duration;
    a.cur_duration = d;
    // The time taken off is that of the entry just left, not of the one reached.
    e -= prev;
    if (e < d) break;
  }
  return e;
}

void FrameStep(TSprite* s, uint32_t now) {
  TSpriteFrameAnim& a = s->frames;
  if (a.count <= 0 || a.count > kSpriteFrameEntries) {
    a.state = 0;
    return;
  }
  int64_t e = Elapsed(now, a.entry_start);
  if (e < a.cur_duration) return;
  // Before the first step there is no valid old entry to compare with, so the redraw below is
  // forced.
  const bool first = a.index < 0 || a.index >= a.count;
  const int32_t old_frame = first ? 0 : a.table[a.index][0];
  e = TableAdvance(a, e, [](TSpriteFrameAnim&) {});
  // The start is set back by the time already spent in the new entry, so late frames do not add up
  // to a drift: now 1000 with 50 left over gives 950.
  a.entry_start = uint32_t(now - uint32_t(e));
  s->fade.last_blend = a.entry_start;
  // Tells FadeStep, which runs later in the same update, to pick the next frame and blend at once.
  s->fade.new_entry = 1;
  const int32_t f = a.table[a.index][0];
  SpriteFramePosition(s, f, &s->sx, &s->sy);
  if (first || f != old_frame) {
    s->transform_stamp = 0;
    MarkSprite(s);
  }
}

void FadeStep(TSprite* s, uint32_t now) {
  TSpriteCrossFade& c = s->fade;
  // A new entry is blended immediately; otherwise the interval limits how often the pixels are
  // mixed again.
  if (!c.new_entry && Elapsed(now, c.last_blend) < kSpriteFadeIntervalMs) return;
  c.last_blend = now;
  const TSpriteFrameAnim& a = s->frames;
  const bool was_new = c.new_entry != 0;
  if (was_new) {
    int32_t next = a.index + 1;
    if (next < 0 || next >= a.count) next = 0;
    if (a.count > 0 && a.count <= kSpriteFrameEntries)
      SpriteFramePosition(s, a.table[next][0], &c.next_x, &c.next_y);
    else {
      c.next_x = s->sx;
      c.next_y = s->sy;
    }
    s->transform_stamp = 0;
  }
  // Two equal positions would blend to the same picture. A new entry still goes on, because the
  // blend page must receive its frame at least once.
  if (!was_new && c.next_x == s->sx && c.next_y == s->sy) return;
  c.new_entry = 0;
  int64_t dur = a.cur_duration < 1 ? 1 : a.cur_duration;
  // The weight falls from 255, current frame only, to 0 at the end of the entry: 50 ms into 200 ms
  // gives 255 - 63 = 192.
  int64_t w = 255 - Elapsed(now, a.entry_start) * 255 / dur;
  if (w < 0) w = 0;
  if (w > 255) w = 255;
  TPage* blend = Pg(c.blend_page);
  TPage* src = Pg(s->source);
  if (blend && src) {
    const TRect cur{s->sx, s->sy, s->w, s->h};
    // The current frame is laid down first and the next one mixed over it, in the alpha pages too
    // when both pages have one.
    CopyTo(src, cur, blend, GrpCopy);
    if (src->alpha && blend->alpha) CopyTo(src->alpha, cur, blend->alpha, GrpCopy);
    if (a.state != 0 && w != 255) {
      const TRect nx{c.next_x, c.next_y, s->w, s->h};
      auto blend_kernel = [w](const TPage* ps, TRect r, TPage* pd, TRect dr) {
        GrpBlendCopy(ps, r, pd, dr, int(w));
      };
      CopyTo(src, nx, blend, blend_kernel);
      if (src->alpha && blend->alpha) CopyTo(src->alpha, nx, blend->alpha, blend_kernel);
    }
  }
  MarkSprite(s);
}

void AlphaStep(TSprite* s, uint32_t now) {
  TSpriteAlphaAnim& a = s->alpha;
  if (a.count <= 0 || a.count > kSpriteAlphaEntries) {
    a.state = 0;
    return;
  }
  int64_t e = Elapsed(now, a.entry_start);
  if (e >= a.cur_duration) {
    e = TableAdvance(a, e, [](TSpriteAlphaAnim& t) {
      // Each entry left behind becomes the starting value of the next ramp, including entries
      // skipped within one frame.
      if (t.index >= 0 && t.index < t.count) t.from = t.table[t.index][0];
    });
    a.entry_start = uint32_t(now - uint32_t(e));
  }
  if (a.index < 0) return;
  const int32_t value = a.table[a.index][0];
  int64_t v;
  if (a.table[a.index][1] < 1 || a.cur_duration < 1) {
    v = value;
  } else {
    const int64_t d = a.cur_duration;
    // From 0 to 200 over 100 ms, 25 ms in: (25 * 200 + 75 * 0) / 100 = 50.
    v = (e * value + (d - e) * int64_t(a.from)) / d;
  }
  if (v > 254) v = 255;
  if (v < 0) v = 0;
  if (v != s->transparency) {
    s->transparency = int32_t(v);
    // A transformable sprite is shown through its copy, so the copy's area is marked. The pixels
    // do not change, hence no rebuild.
    if (s->transformable)
      MarkTransform(s);
    else
      MarkSprite(s);
  }
}

void RotationStep(TSprite* s, uint32_t now) {
  TSpriteRotation& r = s->rotation;
  int64_t e = Elapsed(now, r.start);
  float angle;
  if (r.duration <= 0) {
    angle = r.to;
    r.mode = 0;
  } else {
    // Only mode 1 stops at the target. Mode 2 keeps the same speed past it: 0 to 90 in 1000 ms
    // stands at 225 after 2500 ms.
    if (r.mode == 1 && e >= r.duration) {
      r.mode = 0;
      e = r.duration;
    }
    angle = (r.to - r.from) / float(r.duration) * float(e) + r.from;
  }
  if (angle != r.angle) {
    r.angle = angle;
    s->transform_stamp = 0;
  }
}

void ScaleStep(TSprite* s, TSpriteScale& a, uint32_t slow_start, uint32_t slow_end) {
  if (a.state == 0) return;
  if (a.count <= 0 || a.count > kSpriteScaleEntries) {
    a.state = 0;
    return;
  }
  const uint32_t now = SpriteNow();
  int64_t e = Elapsed(now, a.start);
  if (e >= a.cur_duration) {
    for (int i = 0; i < kSpriteMaxStepsPerFrame; i++) {
      if (a.index >= 0 && a.index < a.count) a.from = a.table[a.index].value;
      a.index++;
      if (a.index >= a.count) {
        a.index = 0;
        a.state = 2;
      }
      const uint32_t word = uint32_t(a.table[a.index].word);
      // The mask drops the easing bits but keeps the sign, so a negative word still ends the
      // table. 0x400003E8 becomes 1000 ms with the slow start bit of x.
      const int32_t d = int32_t(word & kEaseDurationMask);
      if (d < 0) {
        a.state = 0;
        e = 0;
        break;
      }
      const int32_t prev = a.cur_duration;
      a.cur_duration = d;
      a.easing = word & kEaseMask;
      e -= prev;
      if (e < d) break;
    }
    a.start = uint32_t(now - uint32_t(e));
  }
  if (a.index < 0) return;
  const float value = a.table[a.index].value;
  float v;
  const int64_t T = a.cur_duration;
  // The word itself is tested because a final negative entry leaves cur_duration at the previous
  // entry's value.
  if (a.table[a.index].word < 1 || T <= 0) {
    v = value;
  } else {
    // The step cap can leave more time than the entry lasts, and EaseCurve needs t within 0 to T.
    const int64_t t = e < 0 ? 0 : e > T ? T : e;
    if (a.easing & (slow_start | slow_end)) {
      v = float(double(a.from) +
                EaseCurve(double(value) - double(a.from), t, T, a.easing, slow_start, slow_end));
    } else {
      v = float((double(a.from) * double(T - t) + double(value) * double(t)) / double(T));
    }
  }
  if (v != a.scale) {
    a.scale = v;
    s->transform_stamp = 0;
  }
}

void TransformRebuild(TSprite* s, uint32_t now) {
  TPage* src = Pg(s->source);
  // The old copy is marked while tx, ty, tw and th still describe it; they are overwritten below.
  if (Pg(s->transform)) MarkTransform(s);
  // 0 is reserved for "rebuild", so a clock of 0 is stored as 1. Stamping before the early returns
  // keeps a failed rebuild from being repeated every frame.
  s->transform_stamp = now ? now : 1;
  if (!src) return;
  const int64_t hw = (s->w < 0 ? 0 : s->w) / 2, hh = (s->h < 0 ? 0 : s->h) / 2;
  // Half the diagonal is the farthest a corner gets from the centre at any angle. A 120 x 90
  // sprite at scale 1 gives 75, so A is 76, K is 2 and the side 200. Steps of 100 let small scale
  // changes reuse the buffer.
  const double F = std::sqrt(double(hw * hw + hh * hh));
  const double ea = std::fmin(F * std::fabs(double(s->xscale.scale)), kTransformMaxExtent);
  const double eb = std::fmin(F * std::fabs(double(s->yscale.scale)), kTransformMaxExtent);
  const int64_t A = (ea == ea ? int64_t(ea) : 0) + 1, B = (eb == eb ? int64_t(eb) : 0) + 1;
  const int64_t K = ((A > B ? A : B) + 50) / 50;
  const int64_t side = 100 * K;
  // The square is centred on x and y, so for a transformable sprite the position is the centre,
  // not the top left corner.
  int64_t tx = int64_t(s->x) - 50 * K, ty = int64_t(s->y) - 50 * K, tw = side, th = side;
  // A square starting left of or above the client area is placed at 0 and drawn further up
  // or left inside the buffer; only the right and bottom edges cut its size.
  int64_t ox = 0, oy = 0;
  if (tx < 0) {
    ox = tx;
    tx = 0;
  }
  if (ty < 0) {
    oy = ty;
    ty = 0;
  }
  const int64_t cw = EnvClientWidth(), ch = EnvClientHeight();
  if (tx + tw >= cw) tw = cw - tx;
  if (ty + th >= ch) th = ch - ty;
  s->tx = int32_t(tx > INT32_MAX ? INT32_MAX : tx);
  s->ty = int32_t(ty > INT32_MAX ? INT32_MAX : ty);
  s->tw = int32_t(tw < 0 ? 0 : tw);
  s->th = int32_t(th < 0 ? 0 : th);
  // Nothing falls inside the client area; the existing buffer is left as it is.
  if (tw <= 0 || th <= 0 || tx >= cw || ty >= ch) return;

  TPage* buf = Pg(s->transform);
  const bool want_alpha = src->alpha != nullptr;
  if (buf && buf->width == tw && buf->height == th && buf->eight_bit == src->eight_bit &&
      (buf->alpha != nullptr) == want_alpha) {
    if (buf->alpha) memset(buf->alpha->pixels, 255, size_t(buf->alpha->stride) * buf->height);
  } else {
    if (buf) {
      // The sprite gives up the id through the setter, which the page index follows, before the
      // page is freed. An owned alpha page goes first, while buf can still be read.
      const uint32_t old = s->transform;
      SpriteSetTransform(s, 0);
      TPage* a = buf->owns_alpha ? buf->alpha.get() : nullptr;
      if (a) PageFree(a, 0);
      PageFree(Pg(old), 0);
    }
    buf = src->eight_bit ? PageCreate8Raw(int32_t(tw), int32_t(th))
                         : PageCreate24Raw(int32_t(tw), int32_t(th));
    if (!buf) return;
    if (src->eight_bit) memcpy(buf->palette, src->palette, kPagePaletteBytes);
    if (want_alpha) {
      // If no alpha page can be made, the copy goes on without one, and the format test above
      // fails at the next rebuild, which tries again.
      if (TPage* a = PageCreate8Raw(int32_t(tw), int32_t(th))) {
        memset(a->pixels, 255, size_t(a->stride) * a->height);
        PageSetAlpha(buf, a);
        buf->owns_alpha = 1;
      }
    }
    SpriteSetTransform(s, uint32_t(PageHandle(buf)));
  }
  // Background: the source page's first pixel.
  const uint8_t* p0 = src->pixels;
  if (src->eight_bit)
    memset(buf->pixels, p0[0], size_t(buf->stride) * buf->height);
  else
    for (int32_t y = 0; y < buf->height; y++) {
      uint8_t* row = PageRow(buf, y);
      for (int32_t x = 0; x < buf->width; x++) memcpy(row + x * 3, p0, 3);
    }
  buf->draw_mode = src->draw_mode;

  TPage* from = src;
  TRect fr{s->sx, s->sy, s->w, s->h};
  // FadeStep has already mixed the frames at (0, 0) of the blend page, so that is read instead of
  // the source rectangle.
  if (s->fade.on && Pg(s->fade.blend_page)) {
    from = Pg(s->fade.blend_page);
    fr = TRect{0, 0, s->w, s->h};
  }
  TPixelView sa, da;
  TPixelView sv = PageView(from, &sa);
  TPixelView dv = PageView(buf, &da);
  // The full side with its negative offset is passed, not tw and th, so that clipping at an edge
  // does not shift the centre or alter the scale.
  const TRect square{int32_t(ox), int32_t(oy), int32_t(side), int32_t(side)};
  GrpModifyCopy(sv, fr, dv, square, double(s->rotation.angle), double(s->xscale.scale),
                double(s->yscale.scale));
  MarkTransform(s);
}

}  // namespace

void SpriteFramePosition(const TSprite* s, int32_t f, int32_t* sx, int32_t* sy) {
  // Frame -2 returns to the source position kept in init_sx and init_sy.
  if (f == -2) {
    *sx = s->init_sx;
    *sy = s->init_sy;
    return;
  }
  const TPage* src = Pg(s->source);
  // Frames are counted row by row from the page's top left corner. On a page 640 wide with w 100
  // there are 6 per row, so frame 8 is at x 200, y h. Sizes below 1 are raised to avoid dividing
  // by 0.
  const int32_t w = s->w < 1 ? 1 : s->w, h = s->h < 1 ? 1 : s->h;
  int32_t n = src ? src->width / w : 1;
  if (n < 1) n = 1;
  *sx = int32_t(int64_t(w) * (f % n));
  *sy = int32_t(int64_t(f / n) * h);
}

void SpriteUpdateMove(TSprite* s) {
  TSpriteMove& m = s->move;
  if (m.state != 1) return;
  const uint32_t now = SpriteNow();
  int64_t T = m.duration < 0 ? 0 : m.duration;
  // Unlike Elapsed, the sign is kept: a start still ahead of the clock holds the sprite at its
  // starting point.
  int64_t t = int64_t(int32_t(now - m.start));
  if (t >= T) {
    m.state = 2;
    t = T;
  }
  if (t < 0) t = 0;
  int32_t nx, ny, old_x = s->x, old_y = s->y;
  if (T == 0) {
    nx = int32_t(uint32_t(m.start_x) + uint32_t(m.dist_x));
    ny = int32_t(uint32_t(m.start_y) + uint32_t(m.dist_y));
    old_x = m.start_x;
    old_y = m.start_y;
  } else {
    // Start plus curve, truncated toward zero as a whole.
    nx = TruncSat(double(m.start_x) +
                  EaseCurve(m.dist_x, t, T, m.easing, kEaseXSlowStart, kEaseXSlowEnd));
    ny = TruncSat(double(m.start_y) +
                  EaseCurve(m.dist_y, t, T, m.easing, kEaseYSlowStart, kEaseYSlowEnd));
  }
  if (nx == s->x && ny == s->y) return;
  s->x = nx;
  s->y = ny;
  if (!s->transformable) {
    TPage* d = Pg(s->dest);
    // Both the rectangle left and the one entered must be redrawn, or the old image would stay on
    // the page.
    PageMarkDirty(d, TRect{old_x, old_y, s->w, s->h});
    PageMarkDirty(d, TRect{nx, ny, s->w, s->h});
  } else {
    s->transform_stamp = 0;
  }
  s->marked = 1;
}

void SpriteUpdateXScale(TSprite* s) { ScaleStep(s, s->xscale, kEaseXSlowStart, kEaseXSlowEnd); }
void SpriteUpdateYScale(TSprite* s) { ScaleStep(s, s->yscale, kEaseYSlowStart, kEaseYSlowEnd); }

// The order matters: frames run before the fade that reads their entry, and the rebuild comes last
// so that one pass takes in every change of this update.
void SpriteUpdate(TSprite* s) {
  const uint32_t now = SpriteNow();
  s->marked = 0;
  SpriteUpdateMove(s);
  if (s->frames.state != 0) FrameStep(s, now);
  if (s->fade.on) FadeStep(s, now);
  if (s->alpha.state != 0) AlphaStep(s, now);
  if (!s->transformable) return;
  if (s->rotation.mode != 0) RotationStep(s, now);
  SpriteUpdateXScale(s);
  SpriteUpdateYScale(s);
  // While the sprite is hidden or at transparency 255 the stamp stays 0, so the postponed rebuild
  // happens in the first update after it shows again.
  if (s->transform_stamp == 0 && s->transparency != 255 && s->hide == 0) TransformRebuild(s, now);
}
