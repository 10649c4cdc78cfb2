// The screen commands: picture offset, zoom and view, and the display-mode size queries.
#include <cmath>
#include <cstdint>
#include <limits>

#include "base/env.h"
#include "graphics/grp_error.h"
#include "graphics/present.h"
#include "graphics/screen_hooks.h"

namespace {

int32_t WrapAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

int32_t Sat(int64_t v) {
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return int32_t(v);
}

// Float to int as the scripts' processor converts: NaN and values out of range give INT_MIN.
int32_t TruncToInt(double v) {
  if (!std::isfinite(v) || v <= -2147483649.0 || v >= 2147483648.0)
    return std::numeric_limits<int32_t>::min();
  return int32_t(v);
}

}  // namespace

int screen_set_offset(int32_t x, int32_t y) {
  const TPresentState& s = PresentState();
  if (EnvKeyInt("IGNORESCREENMODE"))
    PresentSetOffset(WrapAdd(x, s.zoom_centre_x), WrapAdd(y, s.zoom_centre_y));
  else
    PresentSetOffset(WrapAdd(x, ScreenModeOffsetX()), WrapAdd(y, ScreenModeOffsetY()));
  return 0;
}

int screen_zoom(float factor) {
  int32_t f = TruncToInt(double(factor) * 1000.0);
  if (f % 2 != 0) f -= 1;
  int64_t cw = EnvClientWidth(), ch = EnvClientHeight();
  // Centre the zoomed game area: the picture starts (game size - zoomed size) / 2 client
  // pixels from the left and top. A scale below 2 is shown 1:1 and never divides.
  int64_t in_use = f < 2 ? 1000 : f;
  int64_t lead_x = (cw - cw * in_use / 1000) / 2, lead_y = (ch - ch * in_use / 1000) / 2;
  PresentSetView(Sat(-lead_x * 1000 / in_use), Sat(-lead_y * 1000 / in_use), Sat(cw), Sat(ch), f,
                 f);
  return 0;
}

int screen_set_view(int32_t w, int32_t h, std::optional<int> x, std::optional<int> y) {
  PresentStoreView(w, h, x.value_or(0), y.value_or(0));
  PresentSetView(x.value_or(0), y.value_or(0), w, h, -1, -1);
  FrontBufferClear();
  return 0;
}

int screen_set_zoom(int32_t w, int32_t h, std::optional<int> sx, std::optional<int> sy) {
  int32_t scale_x = sx.value_or(1000), scale_y = sy.value_or(1000);
  const TPresentState& s = PresentState();
  PresentSetView(s.stored_view_x, s.stored_view_y, s.stored_view_w, s.stored_view_h, scale_x,
                 scale_y);
  FrontBufferClear();
  int64_t zx = -((int64_t(w) - int64_t(scale_x) * s.stored_view_w / 1000) / 2);
  int64_t zy = -((int64_t(h) - int64_t(scale_y) * s.stored_view_h / 1000) / 2);
  PresentSetZoomCentre(Sat(zx), Sat(zy));
  PresentSetOffset(Sat(zx), Sat(zy));
  // Fit the window to a w x h game area (the window-size rules give it its size).
  ScreenHooks().window_setup(w, h, GrpRunMode() != 1 ? 1 : 0);
  ScreenHooks().fs_menu_height_init();
  return 0;
}

int display_mode_width(int32_t w, int32_t h) { return ScreenHooks().display_mode_width(w, h); }
int display_mode_height(int32_t w, int32_t h) { return ScreenHooks().display_mode_height(w, h); }
