// Surface placement in the SDL window (see sdl_geometry.h).
#include "platform/sdl/sdl_geometry.h"

#include <algorithm>
#include <cmath>

SDL_FRect SdlSurfaceRect(int ww, int wh, int tex_w, int tex_h, bool full, int top_strip, int bottom_strip) {
  if (tex_w <= 0 || tex_h <= 0 || ww <= 0 || wh <= 0) return SDL_FRect{0, 0, 0, 0};
  if (!full) {
    float top = static_cast<float>(top_strip);
    return SDL_FRect{0, top, static_cast<float>(ww), static_cast<float>(wh) - top - static_cast<float>(bottom_strip)};
  }
  float scale = std::min(static_cast<float>(ww) / tex_w, static_cast<float>(wh) / tex_h);
  float w = tex_w * scale, h = tex_h * scale;
  return SDL_FRect{(ww - w) / 2, (wh - h) / 2, w, h};
}

namespace {

// One axis: the surface pixel under window point p, and the first window point on pixel s
// (checked with the forward conversion, so rounding cannot put it on the neighbour).
int Forward(float origin, float size, int tex, int p) {
  return static_cast<int>(std::floor((p - origin) * tex / size));
}
int Inverse(float origin, float size, int tex, int s) {
  int first = static_cast<int>(std::ceil(origin + static_cast<double>(s) * size / tex));
  for (int p : {first - 1, first, first + 1})
    if (Forward(origin, size, tex, p) == s) return p;
  return static_cast<int>(std::floor(origin + (s + 0.5) * size / tex));  // shown smaller than 1:1
}

}  // namespace

void SdlWindowToSurface(const SDL_FRect& r, int tex_w, int tex_h, int wx, int wy, int* sx, int* sy) {
  if (r.w <= 0 || r.h <= 0) {
    *sx = wx;
    *sy = wy;
    return;
  }
  *sx = Forward(r.x, r.w, tex_w, wx);
  *sy = Forward(r.y, r.h, tex_h, wy);
}

void SdlSurfaceToWindow(const SDL_FRect& r, int tex_w, int tex_h, int sx, int sy, int* wx, int* wy) {
  if (r.w <= 0 || r.h <= 0 || tex_w <= 0 || tex_h <= 0) {
    *wx = sx;
    *wy = sy;
    return;
  }
  *wx = Inverse(r.x, r.w, tex_w, sx);
  *wy = Inverse(r.y, r.h, tex_h, sy);
}
