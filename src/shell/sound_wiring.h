// Connects the sound model to the shell at start-up: the player's volumes and switches, the
// keep-once request of the thread commands, and the stepped feeder after every pass's sleep
// (on the virtual clock; the feeder thread paces itself otherwise).
#pragma once

void SoundWireHooks();
