// Start-up wiring of the movie player and the screen capture: connects the graphics area's
// media hooks to the sound model, the screen-mode logic and the input state, and steps the
// movie player once a pass after the message pump. Called once by start-up.
#pragma once

void MediaHooksInstall();
