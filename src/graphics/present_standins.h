// Services of the full-screen modes that presentation calls. Until that area lands,
// present_standins.cpp gives the smallest working form behind the final names: no display-mode
// search. (WindowSetup and FsMenuHeightInit come from the shell's stand-ins.)
#pragma once
#include <cstdint>

// Size of the full-screen display mode chosen for a game size (none is searched: the size).
int32_t DisplayModeWidth(int32_t w, int32_t h);
int32_t DisplayModeHeight(int32_t w, int32_t h);
