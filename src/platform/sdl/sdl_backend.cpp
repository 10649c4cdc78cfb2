// The SDL2 backend: one SDL window with a renderer and a streaming texture that shows the
// client surface, SDL events translated into window messages, the pointer and the game
// controllers, SDL message boxes, clipboard and desktop size. An input script's events are
// pushed into SDL's queue and come out through the same translation as the player's; while a
// script drives the run the player's own input events are ignored.
#include <SDL2/SDL.h>

#include <cstdio>
#include <vector>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/msgbox.h"
#include "platform/sdl/sdl_box.h"
#include "platform/sdl/sdl_dialogs.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/winmsg.h"

namespace {

class SdlBackend final : public PlatformBackendImpl {
 public:
  ~SdlBackend() override { Stop(); }

  bool Start() override {
    if (started_) return true;
    // Closing the window is a message for the engine to answer, never a quit by itself.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
      std::fprintf(stderr, "SDL: cannot start the video system: %s\n", SDL_GetError());
      return false;
    }
    // Without game controllers the joystick reads as not attached.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
      std::fprintf(stderr, "SDL: no game controller support: %s\n", SDL_GetError());
    started_ = true;
    return true;
  }

  void Stop() override {
    if (!started_) return;
    for (SDL_GameController*& c : controllers_) {
      if (c) SDL_GameControllerClose(c);
      c = nullptr;
    }
    WindowDestroy();
    SDL_Quit();
    started_ = false;
  }

  bool WindowCreate(const std::string& title_utf8, int w, int h) override {
    if (!started_ || w <= 0 || h <= 0) return false;
    WindowDestroy();
    window_ = SDL_CreateWindow(title_utf8.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                               SDL_WINDOW_SHOWN);
    if (!window_) {
      std::fprintf(stderr, "SDL: cannot create the window: %s\n", SDL_GetError());
      return false;
    }
    // A renderer that cannot hold the surface's texture is no use: fall back to software.
    for (Uint32 kind : {SDL_RENDERER_ACCELERATED, SDL_RENDERER_SOFTWARE}) {
      renderer_ = SDL_CreateRenderer(window_, -1, kind);
      if (renderer_ && MakeTexture(w, h)) break;
      if (renderer_) SDL_DestroyRenderer(renderer_);
      renderer_ = nullptr;
    }
    if (!renderer_) {
      std::fprintf(stderr, "SDL: cannot create a %dx%d renderer: %s\n", w, h, SDL_GetError());
      WindowDestroy();
      return false;
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
    translate_ = SdlTranslateState{};
    translate_.window_id = SDL_GetWindowID(window_);
    SdlDialogsAttach(window_, renderer_, texture_);
    return true;
  }

  void WindowDestroy() override {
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
    SDL_SetWindowSize(window_, w, h);
    MakeTexture(w, h);
    SdlDialogsAttach(window_, renderer_, texture_);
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
    if (scripted && window_) {
      uint32_t now = PlatformTimeMs();
      for (const PlatformInputEvent& ev : PlatformInputScriptTakeDue(now)) {
        SDL_Event e;
        if (SdlEventFromScript(ev, now, translate_.window_id, script_, &e) && SDL_PushEvent(&e) < 0)
          std::fprintf(stderr, "SDL: cannot queue a scripted event: %s\n", SDL_GetError());
      }
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (scripted && IsInput(e) && !SdlEventFromScriptMarked(e)) continue;
      Translate(e, queue);
    }
  }

  void CursorSetHidden(bool hidden) override {
    if (started_) SDL_ShowCursor(hidden ? SDL_DISABLE : SDL_ENABLE);
  }

  void CursorMove(int x, int y) override {
    if (window_ && !PlatformInputScriptActive()) SDL_WarpMouseInWindow(window_, x, y);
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
    SDL_Rect r{rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top};
    if (r.w > 0 && r.h > 0) SDL_SetWindowMouseRect(window_, &r);
  }

  bool JoystickRead(int device, PlatformJoyState* out) override {
    if (!started_ || device < 0 || device > 1 || !SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return false;
    SDL_GameController*& c = controllers_[device];
    if (c && !SDL_GameControllerGetAttached(c)) {
      SDL_GameControllerClose(c);
      c = nullptr;
    }
    if (!c) {
      // The device-th attached game controller.
      int seen = 0;
      for (int i = 0; i < SDL_NumJoysticks() && !c; ++i) {
        if (!SDL_IsGameController(i)) continue;
        if (seen++ == device) c = SDL_GameControllerOpen(i);
      }
      if (!c) return false;
    }
    auto axis = [&](SDL_GameControllerAxis a, SDL_GameControllerButton minus, SDL_GameControllerButton plus) {
      int v = SDL_GameControllerGetAxis(c, a) + 32768;
      if (SDL_GameControllerGetButton(c, minus)) v = 0;
      if (SDL_GameControllerGetButton(c, plus)) v = 65535;
      return static_cast<uint32_t>(v);
    };
    out->x = axis(SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    out->y = axis(SDL_CONTROLLER_AXIS_LEFTY, SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    const SDL_GameControllerButton buttons[4] = {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B,
                                                 SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_Y};
    out->buttons = 0;
    for (int i = 0; i < 4; ++i)
      if (SDL_GameControllerGetButton(c, buttons[i])) out->buttons |= 1u << i;
    return true;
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
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  }

  int MessageBox(const std::string& text_utf8, const std::string& caption_utf8, uint32_t style) override {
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
      // Without a parent SDL may try other ways (a desktop helper) where the one that matches
      // the window failed, for instance for want of fonts.
      data.window = nullptr;
      pressed = -1;
      shown = SDL_ShowMessageBox(&data, &pressed) == 0;
    }
    if (!shown) {
      std::fprintf(stderr, "SDL: cannot show the message box: %s\n", SDL_GetError());
      return PlatformBoxDefaultAnswer(style);
    }
    return SdlBoxAnswer(plan, pressed);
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
  // (Re)creates the texture at w x h and scales the renderer's output to it, so that mouse
  // positions arrive in surface coordinates even when the window manager stretches the window.
  bool MakeTexture(int w, int h) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (!texture_) {
      tex_w_ = tex_h_ = 0;
      return false;
    }
    tex_w_ = w;
    tex_h_ = h;
    SDL_RenderSetLogicalSize(renderer_, w, h);
    return true;
  }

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

  void Translate(const SDL_Event& e, std::deque<PlatformMsg>& queue) {
    std::vector<SdlMsg> msgs;
    if (SdlTranslateInput(e, translate_, &msgs)) {
      for (const SdlMsg& m : msgs) Post(queue, m);
      if (e.type != SDL_WINDOWEVENT) return;
    }
    switch (e.type) {
      case SDL_QUIT: Post(queue, WM_CLOSE, 0, 0); break;
      case SDL_WINDOWEVENT:
        if (!window_ || e.window.windowID != SDL_GetWindowID(window_)) break;
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) Post(queue, WM_CLOSE, 0, 0);
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) Post(queue, WM_PAINT, 0, 0);
        break;
      case SDL_DROPFILE:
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
  SDL_GameController* controllers_[2] = {nullptr, nullptr};
};

}  // namespace

PlatformBackendImpl* PlatformMakeSdlBackend() { return new SdlBackend(); }
