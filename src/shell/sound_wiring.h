// Connects the sound model to the shell at start-up: the player's volumes and switches, the
// keep-once request of the thread commands, and the console's voice markers. (The pass's sleep
// in start-up steps the feeder on the virtual clock.)
#pragma once

void SoundWireHooks();
