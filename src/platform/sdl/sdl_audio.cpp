// SDL audio output: one device whose callback pulls the software mixer.
#include "platform/sdl/sdl_audio.h"

#include <SDL2/SDL.h>

#include "platform/audio.h"

namespace {

SDL_AudioDeviceID g_device = 0;
bool g_subsystem = false;

uint16_t g_channels = 2;

void MixCallback(void*, Uint8* stream, int len) {
  // A sample takes 2 bytes, so 4096 stereo bytes make 1024 frames.
  uint32_t frames = static_cast<uint32_t>(len) / (2u * g_channels);
  PlatformAudioMix(reinterpret_cast<int16_t*>(stream), frames);
}

}  // namespace

bool SdlAudioOpen(uint32_t rate, uint16_t channels) {
  SdlAudioClose();
  // SdlAudioClose leaves the subsystem up, so reopening skips this.
  if (!g_subsystem) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    g_subsystem = true;
  }
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(rate);
  want.format = AUDIO_S16SYS;
  want.channels = static_cast<Uint8>(channels);
  want.samples = 1024;
  want.callback = MixCallback;
  SDL_AudioSpec have{};
  // Set while no device is open, so no running callback sees it change.
  g_channels = channels;
  // With no changes allowed, SDL converts if needed and the callback keeps this format.
  g_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  return g_device != 0;
}

void SdlAudioResume() {
  if (g_device) SDL_PauseAudioDevice(g_device, 0);
}

void SdlAudioClose() {
  if (g_device) {
    SDL_CloseAudioDevice(g_device);
    // Makes a repeated close or a later resume do nothing.
    g_device = 0;
  }
}
