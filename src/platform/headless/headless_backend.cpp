// The headless backend: no window system. The window surface lives in memory, boxes are
// answered as a patient user would, the clipboard is a string, and input comes from an input
// script, through the same SDL event translation as the sdl backend's (no SDL state is used).
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/msgbox.h"
#include "platform/probes.h"
#include "platform/sdl/sdl_keys.h"

namespace {

class HeadlessBackend final : public PlatformBackendImpl {
 public:
  bool Start() override { return true; }
  void Stop() override {}
  bool WindowCreate(const std::string&, int, int) override { return true; }
  void WindowDestroy() override {}
  void WindowSetTitle(const std::string&) override {}
  void WindowSetClientSize(int, int) override {}
  void WindowShow(bool) override {}
  void PollEvents(std::deque<PlatformMsg>& queue) override {
    if (!PlatformInputScriptActive()) return;
    uint32_t now = PlatformTimeMs();
    for (const PlatformInputEvent& ev : PlatformInputScriptTakeDue(now)) {
      SDL_Event e;
      if (!SdlEventFromScript(ev, now, 0, script_, &e)) continue;
      std::vector<SdlMsg> msgs;
      SdlTranslateInput(e, translate_, &msgs);
      for (const SdlMsg& m : msgs) queue.push_back(PlatformMsg{m.id, m.wparam, m.lparam});
    }
  }
  void Present(const uint32_t*, int, int, int) override {}
  int MessageBox(const std::string&, const std::string&, uint32_t style) override {
    return PlatformBoxDefaultAnswer(style);
  }
  bool ClipboardSet(const std::string& utf8) override {
    clip_ = utf8;
    return true;
  }
  bool ClipboardGet(std::string* utf8) override {
    *utf8 = clip_;
    return true;
  }
  void DesktopSize(int* w, int* h) override { *w = *h = 0; }

 private:
  std::string clip_;
  SdlTranslateState translate_;
  SdlScriptState script_;
};

}  // namespace

PlatformBackendImpl* PlatformMakeHeadlessBackend() { return new HeadlessBackend(); }
