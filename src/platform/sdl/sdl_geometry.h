// Where the client surface lies in the SDL window, and the two conversions between window
// points and surface (client) pixels: the one incoming pointer events go through and its
// inverse, used for the pointer warp and the pointer's clip rectangle. SDL backend only.
#pragma once
#include <SDL2/SDL.h>

// The surface of tex_w x tex_h in a window of ww x wh points: in window mode between the bar
// strip at the top and the status strip at the bottom; in full screen scaled to fit, aspect
// kept, centred. Empty when a size is not positive.
SDL_FRect SdlSurfaceRect(int ww, int wh, int tex_w, int tex_h, bool full, int top_strip, int bottom_strip);
// The surface pixel under a window point (outside the surface as well).
void SdlWindowToSurface(const SDL_FRect& r, int tex_w, int tex_h, int wx, int wy, int* sx, int* sy);
// A window point whose surface pixel is (sx, sy): the inverse of SdlWindowToSurface wherever
// the surface is not shown smaller than 1:1 (else the point nearest the pixel's middle).
void SdlSurfaceToWindow(const SDL_FRect& r, int tex_w, int tex_h, int sx, int sy, int* wx, int* wy);
