// The SDL audio output: an audio driver that is not there is refused (the mixer then falls back
// to the null device), SDL's dummy driver opens for each output format.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "platform/sdl/sdl_audio.h"

namespace {

TEST(SdlAudio, MissingDriverIsRefusedAndDummyDriverOpens) {
  SDL_SetHint(SDL_HINT_AUDIODRIVER, "no-such-driver");
  EXPECT_FALSE(SdlAudioOpen(44100, 2));
  SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  const struct {
    uint32_t rate;
    uint16_t channels;
  } formats[] = {{44100, 2}, {22050, 2}, {22050, 1}};
  for (const auto& f : formats) {
    EXPECT_TRUE(SdlAudioOpen(f.rate, f.channels)) << f.rate << " " << SDL_GetError();
    SdlAudioResume();
    SdlAudioClose();
  }
  SDL_ResetHint(SDL_HINT_AUDIODRIVER);
}

}  // namespace
