// Window and full-screen modes: the arithmetic, the state machine, the menu bar in full screen.
#include "shell/screen_modes.h"

#include <algorithm>

#include "base/env.h"
#include "graphics/movie.h"
#include "graphics/present.h"
#include "graphics/screen_hooks.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/menubar.h"
#include "platform/probes.h"
#include "platform/window.h"
#include "platform/winmsg.h"
#include "script/interp.h"
#include "script/vm_hooks.h"
#include "shell/devtools.h"
#include "shell/system_commands.h"
#include "shell/user_settings.h"

namespace {

// The window system's metrics as this platform has them: the menu bar is ours (one line of
// the ImGui bar, which wraps onto more rows where the window is narrower than its items); the
// caption and frame belong to the window manager, outside the client.
int MetricMenu() { return PlatformMenuBarHeight(); }
// The bar's whole height at a window width.
int MenuStripAt(int width) { return PlatformMenuBarStripHeight(width); }
constexpr int kMetricCaption = 0;
constexpr int kMetricFrame = 0;
constexpr uint32_t kToggleDebounceMs = 1000;

struct TRectI {
  int left = 0, top = 0, right = 0, bottom = 0;
};

struct TScreenModes {
  int game_w = 0, game_h = 0;
  int client_w = 0, client_h = 0;
  int pres_w = 0, pres_h = 0;
  int mode_w = 0, mode_h = 0;
  int cache_w = 0, cache_h = 0;
  int found = 0;
  int row = 0;
  int reduction = 0;
  int fit = 0;
  int freq = 0, bits = 0;
  int full = 0;
  int switching = 0;
  int forced = 0;
  bool toggled = false;
  uint32_t last_toggle = 0;
  int toggle_key = static_cast<int>(VK_F1 + 3);  // F4
  TScreenCallback window_request = nullptr;
  TScreenCallback full_request = nullptr;
  TAfterLeaveCallback after_leave = nullptr;
  int status_space = 0;
  int menu_wrap = 0;
  TRectI rect_window, rect_full, rect_full_menu;
  int fit_x0 = 0, fit_y0 = 0;
  int menu_full = 0, menu_shown = 0, menu_offset = 0, menu_height = 0;
  int topmost = 0;
  bool hook_added = false;
  TRectI remembered;
};
TScreenModes g_sm;

void StampToggle() {
  g_sm.toggled = true;
  g_sm.last_toggle = PlatformTimeMs();
}

// Width of the bar over the picture in full screen: the display mode's (the game's before a
// mode is known).
int FullMenuWidth() { return g_sm.mode_w > 0 ? g_sm.mode_w : g_sm.game_w; }

bool ToggleDue() { return ScreenToggleDue(g_sm.toggled, g_sm.last_toggle, PlatformTimeMs()); }

void FillModeCaches() {
  g_sm.mode_w = DisplayModeWidth(g_sm.game_w, g_sm.game_h);
  g_sm.mode_h = DisplayModeHeight(g_sm.game_w, g_sm.game_h);
}

// The switch under its guard: rectangles, pump, apply, pump.
void SwitchNow(int enter) {
  if (g_sm.switching) return;
  g_sm.switching++;
  WindowRectsCompute();
  PumpMessages();
  FullScreenApply(enter);
  PumpMessages();
  g_sm.switching--;
}

// A debounced request from a message: the callback of that direction, else the switch itself.
void DebouncedSwitch(int enter) {
  if (!ToggleDue()) return;
  StampToggle();
  TScreenCallback cb = enter ? g_sm.full_request : g_sm.window_request;
  if (cb)
    cb();
  else
    SwitchNow(enter);
}

void ApplyWindowClient() {
  if (!g_sm.full && g_sm.client_w > 0 && g_sm.client_h > 0) PlatformWindowSetClientSize(g_sm.client_w, g_sm.client_h);
}

void ViewByReduction() {
  TReduction r = ScreenReduction(g_sm.reduction, g_sm.game_w, g_sm.game_h);
  if (!r.known) return;
  PresentSetView(0, 0, g_sm.game_w, g_sm.game_h, r.scale, r.scale);
  PresentSetOffset(0, 0);
}

// The display-mode fallbacks in order; true when one was granted.
bool ChangeDisplayMode() {
  if (DisplayModeChange() == 0) return true;
  if (PlatformDisplayEnter(g_sm.mode_w, g_sm.mode_h, 24, 0)) return true;
  if (DisplayModeTryBits(32) == 0 || DisplayModeTryBits(16) == 0) return true;
  return PlatformDisplayEnter(g_sm.mode_w, g_sm.mode_h, 0, 0);
}

void Finish() {
  if (g_sm.full)
    FsMenuMoveWindow();
  else
    FsMenuShow(0);
  g_sm.forced = 0;
  // The layout changed: a movie goes back over its rectangle.
  MovieReposition();
}

void DropToWindow() {
  ImeDisable();
  g_sm.full = 0;
  FsMenuSetFullScreen(0);
  PresentSetFullScreenOffset(0, 0);
  RestoreWindowPlacements();
  PlatformMenuSetVisible(true);
}

void AfterFramePoll() {
  if (g_sm.full) FsMenuPollCursor();
}

}  // namespace

// ---- Pure arithmetic ----

int ScreenAspectClass(int w, int h) {
  if (h <= 0) return 0;
  int64_t k = int64_t(w) * 100 / h;
  return k <= 135 ? 0 : k >= 175 ? 2 : 1;
}

const int* DisplayModeRowClasses(int row) {
  static const int kRows[3][4] = {{0, -1, -1, -1}, {1, 2, 0, -1}, {2, 1, 0, -1}};
  return kRows[row >= 0 && row <= 2 ? row : 0];
}

TDisplayModeChoice DisplayModeSearch(const std::vector<PlatformDisplayMode>& modes, int row, int w, int h) {
  TDisplayModeChoice c;
  c.w = w;
  c.h = h;
  const int* classes = DisplayModeRowClasses(row);
  for (int i = 0; i < 4 && classes[i] != -1; ++i) {
    int best_w = 10000, best_h = 10000;
    bool have = false;
    for (const PlatformDisplayMode& m : modes) {
      if (m.bits < 15 || ScreenAspectClass(m.w, m.h) != classes[i] || m.w < w || m.h < h) continue;
      if (m.w <= best_w && m.h <= best_h) {
        best_w = m.w;
        best_h = m.h;
        have = true;
      }
    }
    if (have) {
      c.found = true;
      c.w = best_w;
      c.h = best_h;
      return c;
    }
  }
  return c;
}

TFitResult ScreenFitCompute(int fit, int reduction, int gw, int gh, int mw, int mh) {
  TFitResult r;
  // Without a game or a mode size there is nothing to fit (a failed probe keeps the picture 1:1).
  if (gw <= 0 || gh <= 0 || mw <= 0 || mh <= 0) return r;
  if (fit == 0 && reduction != 0) fit = 1;
  int64_t e = std::min(int64_t(mw) * 50 / gw, int64_t(mh) * 50 / gh);
  int64_t f = int64_t(mh) * 50 / gh;
  int64_t w, h, sx, sy;
  switch (fit) {
    case 1:
      w = gw * e * 1000 / 50 / 1000;
      h = gh * e * 1000 / 50 / 1000;
      sx = sy = e * 1000 / 50;
      break;
    case 2: {
      int64_t k = gw == 1024 ? 65 : 60;
      w = gw;
      h = gh * k * 1000 / 50 / 1000;
      sx = 1000;
      sy = k * 1000 / 50;
      break;
    }
    case 3:
      w = gw;
      h = gh * f * 1000 / 50 / 1000;
      sx = 1000;
      sy = f * 1000 / 50;
      break;
    case 4:
      w = int64_t(gw) * 53000 / 50 / 1000;
      h = gh * f * 1000 / 50 / 1000;
      sx = 1060;
      sy = f * 1000 / 50;
      break;
    default: return r;
  }
  r.applies = true;
  r.w = static_cast<int>(w);
  r.h = static_cast<int>(h);
  r.sx = static_cast<int>(sx);
  r.sy = static_cast<int>(sy);
  r.x0 = -((gw - r.w) / 2);
  r.y0 = -((gh - r.h) / 2);
  return r;
}

TReduction ScreenReduction(int mode, int gw, int gh) {
  switch (mode) {
    case 0: return TReduction{gw, gh, 1000, true};
    case 1: return TReduction{1024, 576, 800, true};
    case 2: return TReduction{800, 450, 625, true};
    default: return TReduction{gw, gh, 1000, false};
  }
}

bool ScreenToggleDue(bool toggled_before, uint32_t last, uint32_t now) {
  return !toggled_before || now - last >= kToggleDebounceMs;
}

// ---- The state machine ----

void FullScreenSet(int enter) { SwitchNow(enter ? 1 : 0); }

void FullScreenRequest(int enter) { DebouncedSwitch(enter ? 1 : 0); }

void FullScreenApply(int enter) {
  const int gw = g_sm.game_w, gh = g_sm.game_h;
  if (enter) {
    if (g_sm.full && !g_sm.forced) return;
    if (g_sm.after_leave) PlatformWindowSetTopmost(true);
    FillModeCaches();
    TFitResult fit = ScreenFitCompute(g_sm.fit, g_sm.reduction, gw, gh, g_sm.mode_w, g_sm.mode_h);
    if (fit.applies) {
      g_sm.pres_w = fit.w;
      g_sm.pres_h = fit.h;
      PresentSetView(0, 0, fit.w, fit.h, fit.sx, fit.sy);
      g_sm.fit_x0 = fit.x0;
      g_sm.fit_y0 = fit.y0;
      PresentSetOffset(fit.x0, fit.y0);
    }
    if (!g_sm.forced) {
      PlatformWindowPosition(&g_sm.remembered.left, &g_sm.remembered.top);
      SaveWindowPlacements();
      ImeDisable();
      if (ChangeDisplayMode()) {
        FsMenuShow(0);
        g_sm.full = 1;
        FsMenuSetFullScreen(1);
        PlatformMenuSetVisible(false);
        PresentSetFullScreenOffset(-((g_sm.mode_w - gw) / 2), -((g_sm.mode_h - gh) / 2));
      } else {
        g_sm.full = 0;
        FsMenuSetFullScreen(0);
        ApplyWindowClient();
        PlatformWindowMove(g_sm.remembered.left, g_sm.remembered.top);
      }
    }
    PresentInvalidate();
    Finish();
    return;
  }
  if (!g_sm.full && !g_sm.forced) return;
  if (g_sm.after_leave) g_sm.after_leave(-1);
  ViewByReduction();
  g_sm.fit_x0 = g_sm.fit_y0 = 0;
  if (!g_sm.forced) {
    int x = 0, y = 0;
    PlatformWindowPosition(&x, &y);
    if (!PlatformDisplayLeave(g_sm.client_w, g_sm.client_h)) {
      g_sm.full = 0;
      FsMenuSetFullScreen(0);
      PlatformWindowMove(g_sm.remembered.left, g_sm.remembered.top);
    }
    DropToWindow();
  }
  PresentInvalidate();
  Finish();
}

void FullScreenReapply() {
  g_sm.forced = 1;
  TReduction r = ScreenReduction(g_sm.reduction, g_sm.game_w, g_sm.game_h);
  if (r.known) {
    g_sm.client_w = r.w;
    g_sm.client_h = r.h;
    if (g_sm.reduction != 0) {
      PresentSetView(0, 0, g_sm.game_w, g_sm.game_h, r.scale, r.scale);
      PresentSetOffset(0, 0);
    }
    ApplyWindowClient();
  }
  WindowRectsCompute();
  FullScreenApply(g_sm.full);
}

void WindowRectsCompute() {
  if (!g_sm.hook_added) {
    HookAdd(FullScreenHook);
    g_sm.hook_added = true;
  }
  int x = 0, y = 0;
  PlatformWindowPosition(&x, &y);
  // A client rectangle grown by the menu bar (the frame and caption are the window manager's).
  const int menu = MetricMenu();
  g_sm.rect_window = {x, y, x + g_sm.client_w, y + g_sm.status_space + g_sm.menu_wrap + g_sm.client_h + menu};
  g_sm.rect_full = {0, -g_sm.menu_wrap, g_sm.mode_w, g_sm.mode_h + g_sm.status_space + 8 + menu};
  g_sm.rect_full_menu = {0, menu + kMetricCaption, g_sm.mode_w, g_sm.mode_h + g_sm.status_space + 8 + menu};
}

void WindowSetup(int game_w, int game_h, int development) {
  // A side of 0 or below leaves a window that has a size as it is; a side beyond the desktop's
  // (or 2560 on a smaller desktop) is cut to it, so that no script asks for a window (and its
  // surface) that no display holds. The first setup, without a size yet, is cut likewise.
  if ((game_w <= 0 || game_h <= 0) && g_sm.game_w > 0 && g_sm.game_h > 0) return;
  int desk_w = 0, desk_h = 0;
  PlatformDesktopSize(&desk_w, &desk_h);
  game_w = std::min(game_w, std::max(desk_w, 2560));
  game_h = std::min(game_h, std::max(desk_h, 2560));
  // The status line's strip below the picture; the client area keeps the game's size.
  g_sm.status_space = development ? DevStatusBarSpace() : 0;
  PlatformWindowSetStatusHeight(g_sm.status_space);
  g_sm.game_w = g_sm.pres_w = game_w;
  g_sm.game_h = g_sm.pres_h = game_h;
  FillModeCaches();
  TReduction r = ScreenReduction(g_sm.reduction, game_w, game_h);
  g_sm.client_w = r.known ? r.w : game_w;
  g_sm.client_h = r.known ? r.h : game_h;
  // What the bar takes beyond one line over the client width, at most one more line.
  g_sm.menu_wrap = std::clamp(MenuStripAt(g_sm.client_w) - MetricMenu(), 0, MetricMenu());
  FsMenuSetHeight(MenuStripAt(FullMenuWidth()) + kMetricCaption);
  if (g_sm.reduction == 1 || g_sm.reduction == 2) {
    PresentSetView(0, 0, game_w, game_h, r.scale, r.scale);
    PresentSetOffset(0, 0);
  }
  ApplyWindowClient();
  WindowRectsCompute();
  PumpMessages();
  PlatformWindowInvalidate(nullptr);
  PumpMessages();
}

int FullScreenHook(TWindow, uint32_t msg, uint64_t wparam, int64_t lparam) {
  switch (msg) {
    case WM_WINDOWPOSCHANGED:
      // wparam carries the show state: minimised in full screen or maximised in either mode asks
      // for the other mode.
      if ((g_sm.full && wparam == SIZE_MINIMIZED) || wparam == SIZE_MAXIMIZED) DebouncedSwitch(g_sm.full ? 0 : 1);
      MovieReposition();
      return 0;
    case WM_KEYDOWN:
      if (static_cast<int>(wparam) == g_sm.toggle_key) DebouncedSwitch(g_sm.full ? 0 : 1);
      return 0;
    case WM_SYSKEYDOWN:
      if (wparam == VK_RETURN) DebouncedSwitch(g_sm.full ? 0 : 1);
      return 0;
    default: break;
  }
  if (!g_sm.full) return 0;
  switch (msg) {
    case WM_KILLFOCUS:
      if (MovieActiveFlag()) return 0;
      if (ToggleDue() && !PlatformWindowHasFocus()) DebouncedSwitch(0);
      return 0;
    case WM_DISPLAYCHANGE:
      PlatformWindowPosition(&g_sm.remembered.left, &g_sm.remembered.top);
      DropToWindow();
      return 0;
    case WM_SYSCOMMAND:
      if ((wparam & 0xFFF0) == SC_KEYMENU) FsMenuShow(1);
      return 0;
    case WM_MENUSELECT:
      // Flags 0xFFFF with no menu: the menu has closed.
      if (((wparam >> 16) & 0xFFFF) == 0xFFFF && lparam == 0) FsMenuShow(0);
      return 0;
    case WM_POWERBROADCAST:
      if (wparam == PBT_APMQUERYSUSPEND) DebouncedSwitch(0);
      HookSetResult(1);
      return 1;
    default: return 0;
  }
}

int IsFullScreen() { return g_sm.full; }

void SetFullScreenKey(int key) { g_sm.toggle_key = key; }
void SetAfterLeaveCallback(TAfterLeaveCallback f) { g_sm.after_leave = f; }
void SetWindowRequestCallback(TScreenCallback f) { g_sm.window_request = f; }
void SetFullScreenRequestCallback(TScreenCallback f) { g_sm.full_request = f; }
void SetFullScreenBits(int frequency, int depth) {
  g_sm.freq = frequency;
  g_sm.bits = depth;
}
void SetFitMode(int mode) { g_sm.fit = mode; }
void SetDisplayModeRow(int row) { g_sm.row = row; }
void SetDisplayModeWidth(int w) { g_sm.cache_w = w; }
void SetDisplayModeHeight(int h) { g_sm.cache_h = h; }
void SetReductionMode(int mode) { g_sm.reduction = mode; }

namespace {

// The search for w x h, noting whether it found a mode; the chosen mode.
TDisplayModeChoice Pick(int w, int h) {
  TDisplayModeChoice c = DisplayModeSearch(PlatformDisplayModes(), g_sm.row, w, h);
  g_sm.found = c.found ? 1 : 0;
  return c;
}

// The cached search of one side (cache: the width or the height cache, side: that member of
// the choice): the cache when set; else the search, and when it found nothing in a reduction
// mode the search for the reduced size.
int CachedPick(int* cache, int TDisplayModeChoice::*side, int w, int h) {
  if (*cache) return *cache;
  *cache = Pick(w, h).*side;
  if (!g_sm.found && (g_sm.reduction == 1 || g_sm.reduction == 2)) {
    TReduction r = ScreenReduction(g_sm.reduction, w, h);
    *cache = Pick(r.w, r.h).*side;
  }
  return *cache;
}

}  // namespace

int DisplayModePickWidth(int w, int h) { return Pick(w, h).w; }
int DisplayModePickHeight(int w, int h) { return Pick(w, h).h; }
int DisplayModeWidth(int w, int h) { return CachedPick(&g_sm.cache_w, &TDisplayModeChoice::w, w, h); }
int DisplayModeHeight(int w, int h) { return CachedPick(&g_sm.cache_h, &TDisplayModeChoice::h, w, h); }

int DisplayModeChange() {
  if (g_sm.freq != 0) return PlatformDisplayEnter(g_sm.mode_w, g_sm.mode_h, g_sm.bits, g_sm.freq) ? 0 : 1;
  if (g_sm.bits == 16 || g_sm.bits == 24 || g_sm.bits == 32)
    return PlatformDisplayEnter(g_sm.cache_w, g_sm.cache_h, g_sm.bits, 0) ? 0 : 1;
  return 1;
}

int DisplayModeTryBits(int depth) { return PlatformDisplayEnter(g_sm.mode_w, g_sm.mode_h, depth, 0) ? 0 : 1; }

void FsMenuSetFullScreen(int flag) {
  g_sm.menu_full = flag;
  g_sm.menu_shown = 0;
  g_sm.menu_offset = 0;
  PresentSetMenuHeight(0);
}
int FsMenuIsFullScreen() { return g_sm.menu_full; }
int FsMenuIsShown() { return g_sm.menu_shown; }

void FsMenuShow(int show) {
  if (!g_sm.menu_full || (show != 0) == (g_sm.menu_shown != 0)) return;
  g_sm.menu_shown = show ? 1 : 0;
  g_sm.menu_offset = show ? g_sm.menu_height : 0;
  // The full-screen window does not move down for the bar (it is drawn over the top of the
  // picture), so the picture keeps its place: no offset for the presentation to take back.
  PresentSetMenuHeight(0);
  PresentInvalidate();
  FsMenuMoveWindow();
}

void FsMenuPoll(int, int y) {
  if (!g_sm.menu_shown && y <= 3)
    FsMenuShow(1);
  else if (g_sm.menu_shown && y > g_sm.menu_height && !PlatformMenuIsOpen())
    FsMenuShow(0);
}

void FsMenuPollCursor() {
  int x = 0, y = 0;
  if (PlatformCursorPos(&x, &y)) FsMenuPoll(x, y);
}

void FsMenuSetHeight(int h) {
  if (h > 0) g_sm.menu_height = h;
}

void FsMenuHeightInit() {
  int dw = 0, dh = 0;
  PlatformDesktopSize(&dw, &dh);
  if (dh > 0 && g_sm.client_h < dh) FsMenuSetHeight(MenuStripAt(FullMenuWidth()) + kMetricCaption);
}

void FsMenuMoveWindow() {
  if (!g_sm.full) {
    FsMenuShow(0);
    return;
  }
  // The full-screen window keeps its place; the bar is shown over the top of the picture.
  PlatformMenuSetVisible(g_sm.menu_shown != 0);
}

void SaveWindowPlacements() {}
void RestoreWindowPlacements() {}

void ScreenToWindowCallback() { ScreenModeRequest(0); }
void ScreenToFullCallback() { ScreenModeRequest(1); }

int SetTopmost(int flag) {
  int was = g_sm.topmost;
  if (flag != -1) g_sm.topmost = flag;
  PlatformWindowSetTopmost(g_sm.topmost != 0);
  return was;
}

int GetTopmost() { return g_sm.topmost; }

int GetDefaultIsWide() {
  static int cached = -1;
  if (cached == -1) {
    int w = EnvClientWidth(), h = EnvClientHeight();
    int def = h > 0 && int64_t(w) * 100 / h <= 135 ? 1 : 0;
    cached = EnvGetInt("DEFAULTISWIDE", def);
  }
  return cached;
}

int GetFullScWide() {
  int dw = 0, dh = 0;
  PlatformDesktopSize(&dw, &dh);
  int cls = ScreenAspectClass(dw, dh);
  if (cls == 0) return 0;
  return UserRegReadInt("FullScWide5", GetDefaultIsWide() ? 0 : cls);
}

int GetRegWidth() {
  int v = UserRegReadInt("RegWidth3", 0);
  return v == 0 ? 0 : std::clamp(v, 640, 2560);
}

int GetRegHeight() {
  int v = UserRegReadInt("RegHeight3", 0);
  return v == 0 ? 0 : std::clamp(v, 480, 2560);
}

void ScreenModesInstallHooks() {
  TScreenHooks& s = ScreenHooks();
  s.window_setup = WindowSetup;
  s.fs_menu_height_init = FsMenuHeightInit;
  s.display_mode_width = DisplayModeWidth;
  s.display_mode_height = DisplayModeHeight;
  TVmHooks& h = VmHooks();
  h.full_screen_set = FullScreenSet;
  h.after_frame = AfterFramePoll;
}

void ScreenModesReset() {
  if (g_sm.hook_added) HookRemove(FullScreenHook);
  g_sm = TScreenModes{};
  PlatformMenuSetVisible(true);
  PlatformWindowSetStatusHeight(0);
}
