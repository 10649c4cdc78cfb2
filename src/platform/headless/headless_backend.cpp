// The headless backend: no window system. The window surface lives in memory, boxes are
// answered as a patient user would, and the clipboard is a string.
#include "platform/backend.h"
#include "platform/msgbox.h"
#include "platform/probes.h"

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
  void PollEvents(std::deque<PlatformMsg>&) override {}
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
};

}  // namespace

PlatformBackendImpl* PlatformMakeHeadlessBackend() { return new HeadlessBackend(); }
