// Start-up wiring of the movie player and the screen capture: connects the graphics area's
// media hooks to the sound model, the screen-mode logic and the input state. Called once by
// start-up (whose message pump of the pass also steps the movie player).
#pragma once

void MediaHooksInstall();
