// Dialog models shown by the SDL backend on SDL's display-less video driver: attaching the
// window installs the presenter, the modal loop paints until the player answers, a right click or the close box is Cancel, and destroying the window detaches it.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <memory>
#include <vector>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/sdl/sdl_dialogs.h"

namespace {

// Runs dialog models through the SDL backend's modal loop, with the answering event already in
// SDL's queue. Each fixture test has a started backend and a window, because the window brings the
// presenter that puts a dialog on screen. The clock decides who answers: on the real clock the
// pushed input does, on the virtual one the run is answered without any. The notice test stands
// apart and starts a backend without a main window.
class SdlDialogs : public testing::Test {
 protected:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    PlatformClockUseVirtual(false);
    PlatformDialogClearAnswers();
    backend_.reset(PlatformMakeSdlBackend());
    ASSERT_TRUE(backend_->Start()) << SDL_GetError();
    ASSERT_TRUE(backend_->WindowCreate("dialogs", 320, 240));
  }
  void TearDown() override {
    if (backend_) backend_->Stop();
    backend_.reset();
    PlatformDialogSetPresenter(nullptr);
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  }
  // The timer callback keeps the bare pointer, so the caller's counter must outlive the model.
  static DlgModel Model(int* timer_runs) {
    DlgModel d;
    d.name = "T";
    d.caption = "t";
    d.width = 100, d.height = 60;
    DlgControl ok;
    ok.id = kDlgIdOk;
    ok.kind = DlgKind::Button;
    ok.label = "OK";
    d.controls.push_back(ok);
    d.on_timer = [timer_runs](DlgModel&) { ++*timer_runs; };
    return d;
  }
  std::unique_ptr<PlatformBackendImpl> backend_;
};

TEST_F(SdlDialogs, RightClickAndCloseBoxCancel) {
  EXPECT_TRUE(PlatformDialogCanShow()) << "the window's presenter is installed";
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_RIGHT;
  // Pushed before the run, because PlatformDialogRun returns only once the dialog is answered. A
  // result of 2 is Cancel, 1 is OK.
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  int timer_runs = 0;
  DlgModel d = Model(&timer_runs);
  EXPECT_EQ(PlatformDialogRun(d), 2);

  SDL_Event c{};
  c.type = SDL_WINDOWEVENT;
  c.window.event = SDL_WINDOWEVENT_CLOSE;
  ASSERT_EQ(SDL_PushEvent(&c), 1);
  DlgModel d2 = Model(&timer_runs);
  EXPECT_EQ(PlatformDialogRun(d2), 2);

  backend_->WindowDestroy();
  EXPECT_FALSE(PlatformDialogCanShow()) << "no window, no presenter";
}

TEST_F(SdlDialogs, UnattendedRunsAreAnsweredByThePatientUser) {
  PlatformClockUseVirtual(true);
  int timer_runs = 0;
  DlgModel d = Model(&timer_runs);
  EXPECT_EQ(PlatformDialogRun(d), 1) << "OK, as headless answers";
  PlatformClockUseVirtual(false);
}

}  // namespace

TEST(SdlNotice, AWindowOfItsOwnWithTheCaptionUntilClosed) {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  std::unique_ptr<PlatformBackendImpl> backend(PlatformMakeSdlBackend());
  ASSERT_TRUE(backend->Start()) << SDL_GetError();
  backend->NoticeShow("BOOTING ZOLVAK...", "フォルダ情報の読み込み中…");
  ASSERT_TRUE(SdlNoticeIsShown()) << "shown before any main window exists";
  SDL_Window* w = nullptr;
  // NoticeShow hands back no window, so it is looked up by id; with no main window made, the first
  // one found is taken as the notice.
  for (Uint32 id = 1; id < 1000 && !w; ++id) w = SDL_GetWindowFromID(id);
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(SDL_GetWindowTitle(w), "BOOTING ZOLVAK...");
  // The text is painted: dark pixels on the light face.
  SDL_Renderer* r = SDL_GetRenderer(w);
  ASSERT_NE(r, nullptr);
  int rw = 0, rh = 0;
  SDL_GetRendererOutputSize(r, &rw, &rh);
  std::vector<uint8_t> rgb(static_cast<size_t>(rw) * rh * 3);
  ASSERT_EQ(SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(), rw * 3), 0);
  int dark = 0;
  // Looks only at the red byte of each three-byte pixel, which is enough to tell dark text from a
  // light face.
  for (size_t i = 0; i < rgb.size(); i += 3) dark += rgb[i] < 100;
  EXPECT_GT(dark, 50);
  backend->NoticeShow("BOOTING ZOLVAK...", "フォルダ情報の読み込み中…");  // painted again
  EXPECT_TRUE(SdlNoticeIsShown());
  backend->NoticeClose();
  EXPECT_FALSE(SdlNoticeIsShown());
  // Left open, so that it is Stop that has to close it.
  backend->NoticeShow("x", "y");
  backend->Stop();
  EXPECT_FALSE(SdlNoticeIsShown()) << "stopping the backend closes it";
  SDL_ResetHint(SDL_HINT_VIDEODRIVER);
}
