// Internal: what a backend provides to the common platform code. The common code (queue,
// surface, clock, box queue and records) lives in src/platform/*.cpp; a backend only does the
// native part. Not for engine code.
#pragma once
#include <cstdint>
#include <deque>
#include <string>

#include "platform/input.h"
#include "platform/window.h"

class PlatformBackendImpl {
 public:
  virtual ~PlatformBackendImpl() = default;
  virtual bool Start() = 0;
  virtual void Stop() = 0;
  virtual bool WindowCreate(const std::string& title_utf8, int w, int h) = 0;
  virtual void WindowDestroy() = 0;
  virtual void WindowSetTitle(const std::string& title_utf8) = 0;
  virtual void WindowSetClientSize(int w, int h) = 0;
  virtual void WindowShow(bool visible) = 0;
  // Makes the window the foreground window (nothing where there is no window system).
  virtual void WindowRaise() {}
  // Translates pending native events into messages appended to queue.
  virtual void PollEvents(std::deque<PlatformMsg>& queue) = 0;
  // Shows the client surface (w x h, 0x00RRGGBB, stride in pixels).
  virtual void Present(const uint32_t* pixels, int w, int h, int stride) = 0;
  // Shows a box and returns the button pressed.
  virtual int MessageBox(const std::string& text_utf8, const std::string& caption_utf8, uint32_t style) = 0;
  virtual bool ClipboardSet(const std::string& utf8) = 0;
  virtual bool ClipboardGet(std::string* utf8) = 0;
  virtual void DesktopSize(int* w, int* h) = 0;
  // Pointer and joystick services (input.h); headless keeps only the common state.
  virtual void CursorSetHidden(bool) {}
  virtual void CursorMove(int, int) {}
  virtual void MouseCapture(bool) {}
  virtual void CursorClip(const PlatformRect*) {}
  virtual bool JoystickRead(int, PlatformJoyState*) { return false; }
  virtual void ImeEnable(bool) {}
};

// Backend factories.
PlatformBackendImpl* PlatformMakeHeadlessBackend();
PlatformBackendImpl* PlatformMakeSdlBackend();
// The backend in use (never null after PlatformInit).
PlatformBackendImpl* PlatformBackendImplGet();
