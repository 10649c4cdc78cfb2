// STAND-IN for the movie player (see
// present_standins.h). Replaced when those areas are built.
#include "graphics/present_standins.h"

void MovieExcludePaint() {}
