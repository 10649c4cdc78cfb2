// Services of the movie player that presentation calls. Until that area lands,
// present_standins.cpp gives the smallest working form behind the final name: no movie.
#pragma once
#include <cstdint>

// Keeps a playing movie's area out of the paint (no movie: nothing).
void MovieExcludePaint();
