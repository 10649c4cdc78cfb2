// Internal: the SDL audio output behind the mixer of platform/audio.h. Not for engine code.
#pragma once
#include <cstdint>

// Opens the default output device (16-bit, channels 1 or 2) pulling from PlatformAudioMix,
// paused; false when SDL audio or the device is not available.
bool SdlAudioOpen(uint32_t rate, uint16_t channels);
void SdlAudioResume();
// Closes the device (waits for a running callback).
void SdlAudioClose();
