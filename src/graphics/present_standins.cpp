// STAND-INS for the window and full-screen modes and the movie player (see
// present_standins.h). Replaced when those areas are built.
#include "graphics/present_standins.h"

#include "platform/window.h"

void WindowSetup(int32_t game_width, int32_t game_height, int) {
  if (game_width > 0 && game_height > 0) PlatformWindowSetClientSize(game_width, game_height);
  PlatformWindowInvalidate(nullptr);
}

void FsMenuHeightInit() {}

int32_t DisplayModeWidth(int32_t w, int32_t) { return w; }
int32_t DisplayModeHeight(int32_t, int32_t h) { return h; }

void MovieExcludePaint() {}
