// The SDL backend's window in the tests of this folder (the only window SDL has).
#pragma once
#include <SDL2/SDL.h>

inline SDL_Window* SdlTestWindow() {
  for (Uint32 id = 1; id < 1000; ++id)
    if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
  return nullptr;
}
