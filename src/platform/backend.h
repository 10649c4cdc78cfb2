// Internal: what a backend provides to the common platform code. The common code (queue,
// surface, clock, box queue and records) lives in src/platform/*.cpp; a backend only does the
// native part. Not for engine code.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/display.h"

#include "platform/input.h"
#include "platform/menubar.h"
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
  // The status strip below the client area (window.h): its text and height (0: none).
  virtual void WindowSetStatus(const std::string&, int) {}
  // The notice window of window.h (headless: nothing to show).
  virtual void NoticeShow(const std::string&, const std::string&) {}
  virtual void NoticeClose() {}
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
  // Display modes and full screen (platform/display.h). The defaults are headless: the common
  // code's fixed mode list, every request granted.
  virtual bool DisplayModes(std::vector<PlatformDisplayMode>*) { return false; }
  virtual bool FullScreenEnter(int, int, int, int, bool) { return true; }
  virtual bool FullScreenLeave() { return true; }
  virtual void WindowSetTopmost(bool) {}
  virtual bool WindowPosition(int*, int*) { return false; }
  virtual void WindowMove(int, int) {}
  virtual bool WindowHasFocus() { return true; }
  virtual void WindowAcceptDrops(bool) {}
  virtual bool MenuIsOpen() { return false; }
  virtual void MenuOpenRequest() {}
  virtual void MenuChanged() {}
  virtual void MenuRedraw() {}
  // Rows the bar's top-level items take at a window width (1 where no text is measured).
  virtual int MenuBarRows(const PlatformMenuNode&, int) { return 1; }
  // What the window shows, as 0x00RRGGBB pixels; false where there is no window system.
  virtual bool WindowSnapshot(std::vector<uint32_t>*, int*, int*) { return false; }
  // Modal text entry (platform/textentry.h): false when the backend cannot show one.
  virtual bool TextEntry(const std::string&, const std::string&, const std::string&, std::string*) { return false; }
};

// Backend factories.
PlatformBackendImpl* PlatformMakeHeadlessBackend();
PlatformBackendImpl* PlatformMakeSdlBackend();
// The backend in use (never null after PlatformInit).
PlatformBackendImpl* PlatformBackendImplGet();
