// The presentation on the SDL backend (SDL's display-less video driver): a paint reaches the
// real window, read back from its renderer.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "base/window.h"
#include "graphics/graphics_state.h"
#include "graphics/present.h"
#include "platform/platform.h"
#include "platform/window.h"

namespace {

class SdlPresent : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL chooses its video driver when video starts, so the hint has to be set before
    // PlatformInit.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    WindowCoreReset();
    PresentReset();
    GraphicsStateReset();
    ASSERT_TRUE(PlatformInit(PlatformBackend::Sdl)) << SDL_GetError();
    ASSERT_TRUE(PlatformWindowCreate("present", 32, 24));
    MainWndSet(1);
  }
  void TearDown() override {
    PresentReset();
    GraphicsStateReset();
    PlatformWindowDestroy();
    PlatformQueueClear();
    WindowCoreReset();
    // Selected only after the window is destroyed under SDL, so that later tests in the same
    // process run headless again.
    PlatformInit(PlatformBackend::Headless);
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  }
  static SDL_Renderer* Renderer() {
    // SDL window ids rise from 1, so this finds the lowest-numbered live window.
    for (Uint32 id = 1; id < 1000; ++id)
      if (SDL_Window* w = SDL_GetWindowFromID(id)) return SDL_GetRenderer(w);
    return nullptr;
  }
};

TEST_F(SdlPresent, PaintShowsTheFrontPageInTheWindow) {
  TPage* page = PageCreate24(32, 24);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 32; ++x) {
      uint8_t* p = PageRow(page, y) + x * 3;
      p[0] = uint8_t(x * 8);  // B
      p[1] = uint8_t(y * 10);
      p[2] = 0x55;
    }
  PresentSetFrontPage(page);
  PresentSetOffset(4, 0);  // a black band at the right
  PumpMessages();
  SDL_Renderer* r = Renderer();
  ASSERT_NE(r, nullptr);
  std::vector<uint32_t> shown(32 * 24);
  ASSERT_EQ(SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGB888, shown.data(), 32 * 4), 0)
      << SDL_GetError();
  // The top byte of RGB888 carries no colour, so it is masked off.
  auto at = [&](int x, int y) { return shown[size_t(y) * 32 + x] & 0xFFFFFF; };
  // The offset of 4 makes window x show page x + 4: (10, 7) reads page (14, 7), with blue 112 and
  // green 70. From x = 28 on that is past the 32-pixel page, hence black.
  EXPECT_EQ(at(0, 0), 0x550000u | uint32_t(4 * 8));
  EXPECT_EQ(at(10, 7), 0x550000u | uint32_t(70) << 8 | uint32_t(14 * 8));
  EXPECT_EQ(at(28, 5), 0u);
  EXPECT_EQ(at(31, 23), 0u);
}

}  // namespace
