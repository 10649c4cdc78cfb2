// Services of the window and full-screen modes and of the movie player that presentation
// calls. Until those areas land, present_standins.cpp gives the smallest working forms behind
// the final names: window mode only, no display-mode search, no movie.
#pragma once
#include <cstdint>

// Sizes the window's client area for a game size (window mode, real size).
void WindowSetup(int32_t game_width, int32_t game_height, int development);
// Measures the full-screen menu bar (nothing to measure in window mode).
void FsMenuHeightInit();
// Size of the full-screen display mode chosen for a game size (none is searched: the size).
int32_t DisplayModeWidth(int32_t w, int32_t h);
int32_t DisplayModeHeight(int32_t w, int32_t h);
// Keeps a playing movie's area out of the paint (no movie: nothing).
void MovieExcludePaint();
