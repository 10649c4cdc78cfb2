// Services of the full-screen modes and of the movie player that presentation calls. Until
// those areas land, present_standins.cpp gives the smallest working forms behind the final
// names: no display-mode search, no movie. (WindowSetup and FsMenuHeightInit come from the
// shell's stand-ins.)
#pragma once
#include <cstdint>

// Size of the full-screen display mode chosen for a game size (none is searched: the size).
int32_t DisplayModeWidth(int32_t w, int32_t h);
int32_t DisplayModeHeight(int32_t w, int32_t h);
// Keeps a playing movie's area out of the paint (no movie: nothing).
void MovieExcludePaint();
