// Clipping of a same-size copy between two pictures, shared by the page operations and the
// scaler. Coordinates are 64-bit because scripts may pass anything in int32.
#pragma once
#include <cstdint>

struct TClipBox {
  int64_t x = 0, y = 0, w = 0, h = 0;
};

// Clips the copy of s (w x h taken from s) to d's position so that both lie inside their
// pictures; on return both boxes have the same size. False (both boxes empty) when nothing is
// left.
inline bool ClipCopyBoxes(int64_t src_w, int64_t src_h, int64_t dst_w, int64_t dst_h, TClipBox* s, TClipBox* d) {
  int64_t sx = s->x, sy = s->y, w = s->w, h = s->h, dx = d->x, dy = d->y;
  if (sx < 0) {
    dx -= sx;
    w += sx;
    sx = 0;
  }
  if (sy < 0) {
    dy -= sy;
    h += sy;
    sy = 0;
  }
  if (sx + w > src_w) w = src_w - sx;
  if (sy + h > src_h) h = src_h - sy;
  if (dx < 0) {
    sx -= dx;
    w += dx;
    dx = 0;
  }
  if (dy < 0) {
    sy -= dy;
    h += dy;
    dy = 0;
  }
  if (dx + w > dst_w) w = dst_w - dx;
  if (dy + h > dst_h) h = dst_h - dy;
  if (w <= 0 || h <= 0 || sx >= src_w || sy >= src_h) {
    *s = TClipBox{};
    *d = TClipBox{};
    return false;
  }
  *s = TClipBox{sx, sy, w, h};
  *d = TClipBox{dx, dy, w, h};
  return true;
}
