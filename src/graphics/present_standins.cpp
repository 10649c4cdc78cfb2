// STAND-INS for the full-screen display-mode search (see present_standins.h). Replaced when
// that area is built.
#include "graphics/present_standins.h"

int32_t DisplayModeWidth(int32_t w, int32_t) { return w; }
int32_t DisplayModeHeight(int32_t, int32_t h) { return h; }
