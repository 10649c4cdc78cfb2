// The SDL2 backend: one SDL window with a renderer and a streaming texture that shows the
// client surface, SDL events translated into window messages, the pointer and the game
// controllers, SDL message boxes, clipboard and desktop size, display modes and full screen,
// and the ImGui layer that draws the menu bar (a strip above the client area in window mode,
// over the top of the picture in full screen), the status strip below the client area (window
// mode only) and the modal text entry. An input script's
// events are pushed into SDL's queue and come out through the same translation as the
// player's; while a script drives the run the player's own input events are ignored.
#include <SDL2/SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/menubar.h"
#include "platform/sdl/sdl_ui.h"
#include "platform/msgbox.h"
#include "platform/sdl/sdl_box.h"
#include "platform/sdl/sdl_dialogs.h"
#include "platform/sdl/sdl_geometry.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/sdl_msgbox.h"
#include "platform/process.h"
#include "platform/winmsg.h"

namespace {

constexpr uint32_t kMenuSelectPopupHilite = 0x0090;  // MF_POPUP | MF_HILITE

class SdlBackend final : public PlatformBackendImpl {
 public:
  ~SdlBackend() override { Stop(); }

  bool Start() override {
    if (started_) return true;
    // Closing the window is a message for the engine to answer, never a quit by itself.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Losing the focus in full screen is the screen-mode logic's business (it leaves full
    // screen itself), not a reason for SDL to minimise the window.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
      std::fprintf(stderr, "SDL: cannot start the video system: %s\n", SDL_GetError());
      return false;
    }
    // Without joystick support the joystick reads as not attached.
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0)
      std::fprintf(stderr, "SDL: no joystick support: %s\n", SDL_GetError());
    started_ = true;
    return true;
  }

  void Stop() override {
    if (!started_) return;
    for (Stick& st : sticks_) st.Close();
    SdlNoticeClose();
    WindowDestroy();
    SDL_Quit();
    started_ = false;
  }

  bool WindowCreate(const std::string& title_utf8, int w, int h) override {
    if (!started_ || w <= 0 || h <= 0) return false;
    WindowDestroy();
    window_ = SDL_CreateWindow(title_utf8.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w,
                               h + BarStrip(w) + StatusStrip(), SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
      std::fprintf(stderr, "SDL: cannot create the window: %s\n", SDL_GetError());
      return false;
    }
    if (!MakeRenderer(w, h)) {
      std::fprintf(stderr, "SDL: cannot create a %dx%d renderer: %s\n", w, h, SDL_GetError());
      WindowDestroy();
      return false;
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
    translate_ = SdlTranslateState{};
    translate_.window_id = SDL_GetWindowID(window_);
    full_ = false;
    Self() = this;
    SDL_StopTextInput();
    SdlDialogsAttach(window_, renderer_, texture_);
    MenuChanged();  // the bar's rows are measured once its font is there
    return true;
  }

  void WindowDestroy() override {
    if (Self() == this) Self() = nullptr;
    SdlUiShutdown();
    SdlDialogsAttach(nullptr, nullptr, nullptr);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    tex_w_ = tex_h_ = 0;
  }

  void WindowSetTitle(const std::string& title_utf8) override {
    if (window_) SDL_SetWindowTitle(window_, title_utf8.c_str());
  }

  void WindowSetClientSize(int w, int h) override {
    if (!window_ || w <= 0 || h <= 0) return;
    if (!full_) SDL_SetWindowSize(window_, w, h + BarStrip(w) + StatusStrip());
    MakeTexture(w, h);
    SdlDialogsAttach(window_, renderer_, texture_);
  }

  void WindowSetStatus(const std::string& text_utf8, int height) override {
    status_text_ = text_utf8;
    status_h_ = height;
    MenuChanged();
  }

  void WindowShow(bool visible) override {
    if (!window_) return;
    if (visible)
      SDL_ShowWindow(window_);
    else
      SDL_HideWindow(window_);
  }

  void WindowRaise() override {
    if (window_) SDL_RaiseWindow(window_);
  }

  void PollEvents(std::deque<PlatformMsg>& queue) override {
    if (!started_) return;
    bool scripted = PlatformInputScriptActive();
    if (scripted) QueueScriptEvents();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (scripted && IsInput(e) && !SdlEventFromScriptMarked(e)) continue;
      // The menu bar and dialogs take what is theirs first (not a script's events).
      if (!SdlEventFromScriptMarked(e) && SdlUiProcessEvent(e)) {
        ui_dirty_ = true;
        continue;
      }
      Translate(e, queue);
    }
    // The bar answers the pointer even while the game draws nothing new.
    if ((ui_dirty_ || SdlUiMenuIsOpen()) && SDL_GetTicks() - last_ui_draw_ >= 16) RenderAll();
    for (const PlatformMsg& m : menu_posts_) queue.push_back(m);
    menu_posts_.clear();
  }

  // The input script's events that are due go into SDL's queue, marked as the script's.
  void QueueScriptEvents() {
    if (!window_) return;
    uint32_t now = PlatformTimeMs();
    for (const PlatformInputEvent& ev : PlatformInputScriptTakeDue(now)) {
      SDL_Event e;
      if (SdlEventFromScript(ev, now, translate_.window_id, script_, &e) && SDL_PushEvent(&e) < 0)
        std::fprintf(stderr, "SDL: cannot queue a scripted event: %s\n", SDL_GetError());
    }
  }

  void CursorSetHidden(bool hidden) override {
    if (started_) SDL_ShowCursor(hidden ? SDL_DISABLE : SDL_ENABLE);
  }

  // The engine's points are client pixels; SDL's warp and clip take window points.
  void CursorMove(int x, int y) override {
    if (!window_ || PlatformInputScriptActive()) return;
    int wx = 0, wy = 0;
    ToWindow(x, y, &wx, &wy);
    SDL_WarpMouseInWindow(window_, wx, wy);
  }

  void MouseCapture(bool on) override {
    if (window_) SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE);
  }

  void CursorClip(const PlatformRect* rect) override {
    if (!window_) return;
    if (!rect) {
      SDL_SetWindowMouseRect(window_, nullptr);
      return;
    }
    // The window points of the first and the last pixel inside the rectangle.
    int l = 0, t = 0, r = 0, b = 0;
    ToWindow(rect->left, rect->top, &l, &t);
    ToWindow(rect->right - 1, rect->bottom - 1, &r, &b);
    SDL_Rect area{l, t, r - l + 1, b - t + 1};
    if (rect->right > rect->left && rect->bottom > rect->top) SDL_SetWindowMouseRect(window_, &area);
  }

  bool JoystickRead(int device, PlatformJoyState* out) override {
    if (!started_ || device < 0 || device > 1 || !SDL_WasInit(SDL_INIT_JOYSTICK)) return false;
    Stick& st = sticks_[device];
    if (st.joy && !SDL_JoystickGetAttached(st.joy)) st.Close();
    if (!st.joy) {
      // The device-th joystick SDL lists, whatever kind it is; one SDL knows as a game
      // controller is read through its button mapping.
      if (device >= SDL_NumJoysticks()) return false;
      if (SDL_IsGameController(device)) st.pad = SDL_GameControllerOpen(device);
      st.joy = st.pad ? SDL_GameControllerGetJoystick(st.pad) : SDL_JoystickOpen(device);
      if (!st.joy) {
        st.Close();
        return false;
      }
    }
    *out = st.pad ? PadState(st.pad) : StickState(st.joy);
    return true;
  }

  // Axes 0 ... 65535 from SDL's -32768 ... 32767; a pad pressed towards one end is that end.
  static uint32_t Axis(int16_t v, bool minus, bool plus) {
    return minus ? 0u : plus ? 65535u : static_cast<uint32_t>(v + 32768);
  }
  static PlatformJoyState PadState(SDL_GameController* c) {
    PlatformJoyState s;
    s.x = Axis(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX),
               SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_LEFT),
               SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_RIGHT));
    s.y = Axis(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY),
               SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_UP),
               SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_DOWN));
    const SDL_GameControllerButton buttons[4] = {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B,
                                                 SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_Y};
    s.buttons = 0;
    for (int i = 0; i < 4; ++i)
      if (SDL_GameControllerGetButton(c, buttons[i])) s.buttons |= 1u << i;
    return s;
  }
  // A plain joystick: its first two axes, its first hat as a pad, its first four buttons.
  static PlatformJoyState StickState(SDL_Joystick* j) {
    PlatformJoyState s;
    int16_t ax = SDL_JoystickNumAxes(j) > 0 ? SDL_JoystickGetAxis(j, 0) : 0;
    int16_t ay = SDL_JoystickNumAxes(j) > 1 ? SDL_JoystickGetAxis(j, 1) : 0;
    uint8_t hat = SDL_JoystickNumHats(j) > 0 ? SDL_JoystickGetHat(j, 0) : SDL_HAT_CENTERED;
    s.x = Axis(ax, (hat & SDL_HAT_LEFT) != 0, (hat & SDL_HAT_RIGHT) != 0);
    s.y = Axis(ay, (hat & SDL_HAT_UP) != 0, (hat & SDL_HAT_DOWN) != 0);
    s.buttons = 0;
    for (int i = 0; i < 4 && i < SDL_JoystickNumButtons(j); ++i)
      if (SDL_JoystickGetButton(j, i)) s.buttons |= 1u << i;
    return s;
  }

  void ImeEnable(bool on) override {
    if (!started_) return;
    if (on)
      SDL_StartTextInput();
    else
      SDL_StopTextInput();
  }

  void Present(const uint32_t* pixels, int w, int h, int stride) override {
    if (!renderer_ || !pixels || w <= 0 || h <= 0 || stride < w) return;
    if ((w != tex_w_ || h != tex_h_) && !MakeTexture(w, h)) return;
    if (SDL_UpdateTexture(texture_, nullptr, pixels, stride * 4) != 0) return;
    RenderAll();
  }

  bool DisplayModes(std::vector<PlatformDisplayMode>* out) override {
    if (!started_) return false;
    int n = SDL_GetNumDisplayModes(0);
    if (n <= 0) return false;
    out->clear();
    for (int i = 0; i < n; ++i) {
      SDL_DisplayMode m;
      if (SDL_GetDisplayMode(0, i, &m) == 0)
        out->push_back(PlatformDisplayMode{m.w, m.h, static_cast<int>(SDL_BITSPERPIXEL(m.format)), m.refresh_rate});
    }
    return !out->empty();
  }

  // Full screen at w x h: a real mode change when the display lists the mode and it is not the
  // desktop's own, else desktop full screen with the picture scaled to fit.
  bool FullScreenEnter(int w, int h, int bits, int freq, bool listed) override {
    if (!window_) return false;
    SDL_DisplayMode desk;
    bool have_desk = SDL_GetDesktopDisplayMode(0, &desk) == 0;
    // Without a window manager (a bare X server) nobody honours the full-screen request: the
    // window is first given the desktop's place and size itself.
    SDL_GetWindowPosition(window_, &saved_x_, &saved_y_);
    if (have_desk) {
      SDL_SetWindowPosition(window_, 0, 0);
      SDL_SetWindowSize(window_, desk.w, desk.h);
    }
    if (listed && !(have_desk && desk.w == w && desk.h == h)) {
      SDL_DisplayMode want{SDL_PIXELFORMAT_UNKNOWN, w, h, freq, nullptr};
      SDL_DisplayMode got;
      if (SDL_GetClosestDisplayMode(0, &want, &got) && got.w == w && got.h == h &&
          (bits == 0 || static_cast<int>(SDL_BITSPERPIXEL(got.format)) == bits) &&
          SDL_SetWindowDisplayMode(window_, &got) == 0 && SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN) == 0) {
        full_ = true;
        MakeTexture(w, h);
        return true;
      }
    }
    if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
      std::fprintf(stderr, "SDL: cannot enter full screen: %s\n", SDL_GetError());
      return false;
    }
    full_ = true;
    MakeTexture(w, h);
    return true;
  }

  bool FullScreenLeave() override {
    if (!window_) return false;
    bool ok = SDL_SetWindowFullscreen(window_, 0) == 0;
    full_ = false;
    SDL_SetWindowPosition(window_, saved_x_, saved_y_);
    return ok;
  }

  void NoticeShow(const std::string& caption_utf8, const std::string& text_utf8) override {
    if (started_) SdlNoticeShow(caption_utf8, text_utf8);
  }
  void NoticeClose() override { SdlNoticeClose(); }

  void WindowSetTopmost(bool on) override {
    if (window_) SDL_SetWindowAlwaysOnTop(window_, on ? SDL_TRUE : SDL_FALSE);
  }

  bool WindowPosition(int* x, int* y) override {
    if (!window_) return false;
    SDL_GetWindowPosition(window_, x, y);
    return true;
  }

  void WindowMove(int x, int y) override {
    if (window_ && !full_) SDL_SetWindowPosition(window_, x, y);
  }

  bool MenuIsOpen() override { return SdlUiMenuIsOpen(); }
  void MenuOpenRequest() override {
    SdlUiMenuOpenRequest();
    ui_dirty_ = true;
  }

  bool WindowSnapshot(std::vector<uint32_t>* pixels, int* w, int* h) override {
    if (!renderer_) return false;
    // A popup takes a frame to find its size: draw twice, then read what was drawn.
    for (int i = 0; i < 3; ++i) RenderAllNoPresent(i == 2);
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    if (ow <= 0 || oh <= 0) return false;
    pixels->assign(static_cast<size_t>(ow) * oh, 0);
    bool ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB888, pixels->data(), ow * 4) == 0;
    SDL_RenderPresent(renderer_);
    *w = ow;
    *h = oh;
    return ok;
  }

  bool WindowHasFocus() override { return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0; }

  void WindowAcceptDrops(bool on) override { SDL_EventState(SDL_DROPFILE, on ? SDL_ENABLE : SDL_DISABLE); }


  bool TextEntry(const std::string& prompt, const std::string& initial, const std::string& caption,
                 std::string* out) override {
    if (!window_ || !SdlUiReady()) return false;
    // The field holds 511 bytes of the engine's text; UTF-8 needs up to 3 bytes a character.
    std::vector<char> buf(511 * 3 + 1, 0);
    std::snprintf(buf.data(), buf.size(), "%s", initial.c_str());
    bool first = true;
    // The strip begins the frame the entry is drawn into.
    SdlUiRunModal([this] {
      DrawSurface();
      DrawStatusStrip();
    }, [&] {
      int ww = 0, wh = 0;
      SDL_GetWindowSize(window_, &ww, &wh);
      ImGuiEntryFrame(caption, prompt, buf, ww, wh, first);
      first = false;
      return !entry_done_;
    });
    entry_done_ = false;
    *out = buf.data();
    return true;
  }

  // In the window with the dialogs' layer; SDL's own box only where the window cannot draw;
  // the negative answer when nothing can be shown. A fixed-frames run has nobody to answer: the
  // patient user answers, as headless (unless the boxes are being pictured).
  int MessageBox(const std::string& text_utf8, const std::string& caption_utf8, uint32_t style) override {
    if (PlatformClockIsVirtual() && PlatformGetEnv("ZOLVAK_DIALOG_SHOTS").empty()) return PlatformBoxDefaultAnswer(style);
    int answer = 0;
    // Drawn only in a window that is shown: in a hidden one nobody could see or answer it.
    if (window_ && !(SDL_GetWindowFlags(window_) & SDL_WINDOW_HIDDEN)) {
      SdlMsgBoxHooks hooks;
      const bool scripted = PlatformInputScriptActive();
      hooks.before = [this, scripted] {
        if (scripted) QueueScriptEvents();
      };
      hooks.ignore = [scripted](const SDL_Event& e) { return scripted && IsInput(e) && !SdlEventFromScriptMarked(e); };
      if (SdlMsgBoxRun(text_utf8, caption_utf8, style, hooks, &answer)) {
        ui_dirty_ = true;
        return answer;
      }
    }
    if (SdlBoxShow(text_utf8, caption_utf8, style, &answer)) return answer;
    answer = PlatformBoxNegativeAnswer(style);
    std::fprintf(stderr, "SDL: cannot show the message box (%s); answered %d\n", SDL_GetError(), answer);
    return answer;
  }

  // SDL's own box, owned by the window, else without an owner (SDL then tries other ways).
  bool SdlBoxShow(const std::string& text_utf8, const std::string& caption_utf8, uint32_t style, int* answer) {
    SdlBoxPlan plan = SdlBoxPlanFor(style);
    SDL_MessageBoxButtonData buttons[3] = {};
    int n = 0;
    for (const SdlBoxButton& b : plan.buttons) {
      if (n == 3) break;
      uint32_t flags = 0;
      if (b.id == plan.return_id) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
      if (b.id == plan.escape_id) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
      buttons[n++] = SDL_MessageBoxButtonData{flags, b.id, b.label};
    }
    SDL_MessageBoxData data = {};
    data.flags = plan.sdl_flags | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    data.window = window_;
    data.title = caption_utf8.c_str();
    data.message = text_utf8.c_str();
    data.numbuttons = n;
    data.buttons = buttons;
    int pressed = -1;
    bool shown = SDL_ShowMessageBox(&data, &pressed) == 0;
    if (!shown && data.window) {
      data.window = nullptr;
      pressed = -1;
      shown = SDL_ShowMessageBox(&data, &pressed) == 0;
    }
    if (shown) *answer = SdlBoxAnswer(plan, pressed);
    return shown;
  }

  bool ClipboardSet(const std::string& utf8) override {
    if (!started_) return false;
    return SDL_SetClipboardText(utf8.c_str()) == 0;
  }

  bool ClipboardGet(std::string* utf8) override {
    if (!started_) return false;
    char* text = SDL_GetClipboardText();
    if (!text) return false;
    if (utf8) *utf8 = text;
    SDL_free(text);
    return true;
  }

  void DesktopSize(int* w, int* h) override {
    SDL_DisplayMode mode = {};
    bool ok = started_ && SDL_GetDesktopDisplayMode(0, &mode) == 0;
    if (w) *w = ok ? mode.w : 0;
    if (h) *h = ok ? mode.h : 0;
  }

 private:
  // A renderer that cannot hold the surface's texture is no use: fall back to software. The
  // menu and dialog layer comes with the renderer; without it the game still runs.
  bool MakeRenderer(int w, int h) {
    for (Uint32 kind : {SDL_RENDERER_ACCELERATED, SDL_RENDERER_SOFTWARE}) {
      renderer_ = SDL_CreateRenderer(window_, -1, kind);
      if (renderer_ && MakeTexture(w, h)) break;
      if (renderer_) SDL_DestroyRenderer(renderer_);
      renderer_ = nullptr;
    }
    if (!renderer_) return false;
    SdlUiInit(window_, renderer_);
    return true;
  }

  // (Re)creates the texture at w x h (the client surface's size).
  bool MakeTexture(int w, int h) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (!texture_) {
      tex_w_ = tex_h_ = 0;
      return false;
    }
    tex_w_ = w;
    tex_h_ = h;
    return true;
  }

  // The strip the bar takes above the client area at a window width (window mode only): one
  // line per row of its wrapped items.
  int BarStrip(int width) const {
    return full_ || !PlatformMenuVisible() || PlatformMenuGet().children.empty()
               ? 0
               : PlatformMenuBarHeight() * SdlUiMenuBarRows(PlatformMenuGet(), width);
  }
  int BarStrip() const {
    int ww = 0, wh = 0;
    if (window_) SDL_GetWindowSize(window_, &ww, &wh);
    return BarStrip(ww);
  }

  // The status strip below the client area (window mode only: in full screen it would lie
  // below the screen).
  int StatusStrip() const { return full_ ? 0 : status_h_; }

  int MenuBarRows(const PlatformMenuNode& root, int width) override { return SdlUiMenuBarRows(root, width); }

  // Items that come, go or change their text may change the rows, and so the strip.
  void MenuRedraw() override { MenuChanged(); }

  // A menu or a status strip that comes or goes changes the window's height by its strip, never
  // the client's.
  void MenuChanged() override {
    ui_dirty_ = true;
    if (!window_ || full_ || tex_h_ <= 0) return;
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    int want = tex_h_ + BarStrip(ww) + StatusStrip();
    if (wh != want) SDL_SetWindowSize(window_, ww, want);
  }

  // Where the surface lies in the window, in window points (sdl_geometry.h).
  SDL_FRect SurfaceRect() const {
    int ww = 0, wh = 0;
    if (window_) SDL_GetWindowSize(window_, &ww, &wh);
    return SdlSurfaceRect(ww, wh, tex_w_, tex_h_, full_, full_ ? 0 : BarStrip(), StatusStrip());
  }

  void ToSurface(int wx, int wy, int* sx, int* sy) const { SdlWindowToSurface(SurfaceRect(), tex_w_, tex_h_, wx, wy, sx, sy); }
  void ToWindow(int sx, int sy, int* wx, int* wy) const { SdlSurfaceToWindow(SurfaceRect(), tex_w_, tex_h_, sx, sy, wx, wy); }

  // The surface texture at its place, in output pixels (HiDPI outputs have more pixels than
  // the window has points).
  void DrawSurface() {
    int ww = 1, wh = 1, ow = 1, oh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    float kx = ww > 0 ? static_cast<float>(ow) / ww : 1, ky = wh > 0 ? static_cast<float>(oh) / wh : 1;
    SDL_FRect r = SurfaceRect();
    SDL_FRect out{r.x * kx, r.y * ky, r.w * kx, r.h * ky};
    SDL_RenderCopyF(renderer_, texture_, nullptr, &out);
  }

  void RenderAll() {
    RenderAllNoPresent(true);
    SDL_RenderPresent(renderer_);
  }

  // Draws the picture and the bar; the last draw of a snapshot is read before it is presented.
  void RenderAllNoPresent(bool last) {
    if (!renderer_ || !texture_) return;
    // After a switch the output may have a new size before SDL has moved its viewport.
    SDL_RenderSetViewport(renderer_, nullptr);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    DrawSurface();
    DrawStatusStrip();
    if (SdlUiReady() && PlatformMenuVisible() && !PlatformMenuGet().children.empty()) {
      SdlUiBeginFrame();
      int ww = 0, wh = 0;
      SDL_GetWindowSize(window_, &ww, &wh);
      SdlUiDrawMenuBar(PlatformMenuGet(), ww, SdlUiMenuCallbacks{OnChoose, OnOpen, OnClose});
      SdlUiEndFrame();
    }
    SdlUiEndFrame();
    if (!last) SDL_RenderPresent(renderer_);
    ui_dirty_ = false;
    last_ui_draw_ = SDL_GetTicks();
  }

  // The status strip below the surface. It begins the frame's ImGui frame, which the menu bar
  // draws into as well (one frame per render: a popup not drawn in a frame would close).
  void DrawStatusStrip() {
    if (!SdlUiReady() || StatusStrip() <= 0) return;
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SdlUiBeginFrame();
    SdlUiDrawStatusStrip(status_text_, wh - StatusStrip(), ww, StatusStrip());
  }

  static void MenuPost(uint32_t id, uint64_t wparam) {
    if (Self()) Self()->menu_posts_.push_back(PlatformMsg{id, wparam, 0});
  }
  static void OnChoose(uint32_t id) { MenuPost(WM_COMMAND, id); }
  // Opening tells the engine twice, as the window system does: the menu's refresh, and a menu
  // selection (a popup highlighted), which suspends the joystick until the close.
  static void OnOpen() {
    MenuPost(WM_INITMENU, 0);
    MenuPost(WM_MENUSELECT, uint64_t(kMenuSelectPopupHilite) << 16);
  }
  static void OnClose() { MenuPost(WM_MENUSELECT, uint64_t(0xFFFF) << 16); }
  // The backend whose window the bar belongs to (set while it has a window).
  static SdlBackend*& Self() {
    static SdlBackend* self = nullptr;
    return self;
  }

  // Alt tapped alone or F10 is a menu key, as the window system's: its message is marked, and
  // the engine's default window procedure opens the bar unless a hook claimed the key.
  bool MenuKey(const SDL_KeyboardEvent& k, bool down) {
    bool alt = k.keysym.sym == SDLK_LALT || k.keysym.sym == SDLK_RALT;
    if (down && k.repeat) return false;
    if (down) {
      alt_alone_ = alt;
      return !alt && k.keysym.sym == SDLK_F10 && !(k.keysym.mod & (KMOD_CTRL | KMOD_SHIFT));
    }
    bool menu = alt && alt_alone_;
    alt_alone_ = false;
    return menu;
  }

  void ImGuiEntryFrame(const std::string& caption, const std::string& prompt, std::vector<char>& buf, int ww, int wh,
                       bool first);

  static void Post(std::deque<PlatformMsg>& queue, uint32_t id, uint64_t wparam, int64_t lparam) {
    queue.push_back(PlatformMsg{id, wparam, lparam});
  }

  static void Post(std::deque<PlatformMsg>& queue, const SdlMsg& m) {
    if (m.id != 0) Post(queue, m.id, m.wparam, m.lparam);
  }

  static bool IsInput(const SDL_Event& e) {
    switch (e.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP:
      case SDL_MOUSEMOTION:
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
      case SDL_MOUSEWHEEL: return true;
      case SDL_WINDOWEVENT:
        return e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
               e.window.event == SDL_WINDOWEVENT_LEAVE;
      default: return false;
    }
  }

  void Translate(const SDL_Event& event, std::deque<PlatformMsg>& queue) {
    // The player's pointer in window points becomes a position on the client surface (below
    // the bar strip, or inside the fitted picture in full screen); a script's events are in
    // client coordinates already.
    SDL_Event e = event;
    if (!SdlEventFromScriptMarked(e)) {
      if (e.type == SDL_MOUSEMOTION) ToSurface(e.motion.x, e.motion.y, &e.motion.x, &e.motion.y);
      if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) ToSurface(e.button.x, e.button.y, &e.button.x, &e.button.y);
    }
    const bool menu_key = (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) && !SdlEventFromScriptMarked(e) &&
                          MenuKey(e.key, e.type == SDL_KEYDOWN);
    std::vector<SdlMsg> msgs;
    if (SdlTranslateInput(e, translate_, &msgs)) {
      for (SdlMsg m : msgs) {
        if (menu_key && (m.id == WM_SYSKEYDOWN || m.id == WM_SYSKEYUP)) m.lparam |= kPlatformMenuKeyBit;
        Post(queue, m);
      }
      if (e.type != SDL_WINDOWEVENT) return;
    }
    switch (e.type) {
      case SDL_QUIT: Post(queue, WM_CLOSE, 0, 0); break;
      case SDL_WINDOWEVENT:
        if (!window_ || e.window.windowID != SDL_GetWindowID(window_)) break;
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) Post(queue, WM_CLOSE, 0, 0);
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) Post(queue, WM_PAINT, 0, 0);
        // Minimising from full screen or maximising the window asks for the other mode.
        if (e.window.event == SDL_WINDOWEVENT_MINIMIZED && full_) Post(queue, WM_WINDOWPOSCHANGED, SIZE_MINIMIZED, 0);
        if (e.window.event == SDL_WINDOWEVENT_MAXIMIZED && !full_) {
          SDL_RestoreWindow(window_);
          Post(queue, WM_WINDOWPOSCHANGED, SIZE_MAXIMIZED, 0);
        }
        break;
      case SDL_DISPLAYEVENT:
        // A screen plugged, unplugged or turned by someone else: the full-screen window gives
        // the screen back and the shell learns of it as of any display change from outside.
        if (e.display.event == SDL_DISPLAYEVENT_CONNECTED || e.display.event == SDL_DISPLAYEVENT_DISCONNECTED ||
            e.display.event == SDL_DISPLAYEVENT_ORIENTATION) {
          if (full_) FullScreenLeave();
          Post(queue, WM_DISPLAYCHANGE, 0, 0);
        }
        break;
      case SDL_DROPFILE:
        if (e.drop.file) PlatformDropPush({e.drop.file});
        SDL_free(e.drop.file);
        break;
      case SDL_DROPTEXT:
        SDL_free(e.drop.file);
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        // The texture's content (or the texture) is gone: make a new one and have the
        // surface shown again.
        if (renderer_ && tex_w_ > 0) MakeTexture(tex_w_, tex_h_);
        Post(queue, WM_PAINT, 0, 0);
        break;
      default: break;
    }
  }

  bool started_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int tex_w_ = 0;
  int tex_h_ = 0;
  SdlTranslateState translate_;
  SdlScriptState script_;
  // An opened joystick; pad is set when SDL knows it as a game controller (joy is then its joystick).
  struct Stick {
    SDL_GameController* pad = nullptr;
    SDL_Joystick* joy = nullptr;
    void Close() {
      if (pad) SDL_GameControllerClose(pad);
      else if (joy) SDL_JoystickClose(joy);
      pad = nullptr;
      joy = nullptr;
    }
  };
  Stick sticks_[2];
  int saved_x_ = 0, saved_y_ = 0;
  bool full_ = false;
  bool ui_dirty_ = false;
  bool alt_alone_ = false;
  bool entry_done_ = false;
  uint32_t last_ui_draw_ = 0;
  std::vector<PlatformMsg> menu_posts_;
  std::string status_text_;  // UTF-8
  int status_h_ = 0;
};

// The text-entry dialog: caption, prompt, one field with SDL text input (so an input method
// can compose Japanese) and OK; no Cancel, and Escape does not close it.
void SdlBackend::ImGuiEntryFrame(const std::string& caption, const std::string& prompt, std::vector<char>& buf, int ww,
                                 int wh, bool first) {
  ImGui::SetNextWindowPos(ImVec2(ww / 2.0f, wh / 2.0f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(380, 0));
  std::string title = (caption.empty() ? std::string("ENTER_STRING") : caption) + "##enter_string";
  ImGui::OpenPopup(title.c_str());
  if (ImGui::BeginPopupModal(title.c_str(), nullptr, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove)) {
    ImGui::TextWrapped("%s", prompt.c_str());
    if (first) ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(-1);
    bool enter = ImGui::InputText("##edit1011", buf.data(), buf.size(), ImGuiInputTextFlags_EnterReturnsTrue);
    ImVec2 p = ImGui::GetItemRectMin();
    SDL_Rect ime{static_cast<int>(p.x), static_cast<int>(p.y), 200, static_cast<int>(ImGui::GetItemRectSize().y)};
    SDL_SetTextInputRect(&ime);
    ImGui::SetCursorPosX(ImGui::GetWindowWidth() - 110);
    if (ImGui::Button("OK", ImVec2(100, 0)) || enter) {
      entry_done_ = true;
      ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
  }
}

}  // namespace

PlatformBackendImpl* PlatformMakeSdlBackend() { return new SdlBackend(); }
