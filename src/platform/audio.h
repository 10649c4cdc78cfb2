// Audio output: a software mixer of voices (PCM clips with volume, pan, frequency, a play
// cursor and looping) feeding one output. The sdl backend plays the mix through SDL audio; the
// headless backend, and any backend whose audio device does not open, uses a null device that
// consumes the mix by the platform clock, so play cursors move deterministically with the
// virtual clock. On the virtual clock every backend uses the null device. The sound device
// layer (src/sound/dsound.h) is the only caller.
#pragma once
#include <cstdint>

// A PCM format: 8-bit unsigned or 16-bit signed samples, 1 or 2 channels interleaved.
struct PlatformAudioFormat {
  uint32_t rate;
  uint16_t bits;
  uint16_t channels;
};

// Volume range in hundredths of a decibel (0 full, -10000 silence) and pan range
// (-10000 left only ... 10000 right only); values outside are clamped by the mixer.
constexpr int32_t kAudioVolumeMin = -10000;
constexpr int32_t kAudioVolumeMax = 0;
constexpr int32_t kAudioPanMax = 10000;
// Playback rates the mixer accepts; others are clamped (0 means the voice's own rate).
constexpr uint32_t kAudioFrequencyMin = 100;
constexpr uint32_t kAudioFrequencyMax = 200000;

// Opens the output with this mix format (16-bit, 1 or 2 channels). False when the format is
// refused; an output already open is closed first. Falls back to the null device silently.
bool PlatformAudioOpen(const PlatformAudioFormat& format);
// Closes the output and destroys every voice.
void PlatformAudioClose();
bool PlatformAudioIsOpen();
// True when the open output is the null device.
bool PlatformAudioIsNull();

// Voices. Ids are > 0; 0 means failure. Calls with an unknown id do nothing.
int PlatformAudioVoiceCreate(const PlatformAudioFormat& format, uint32_t bytes);
void PlatformAudioVoiceDestroy(int id);
// Copies bytes into the voice's data at offset (clipped to its size); false when out of range.
bool PlatformAudioVoiceWrite(int id, uint32_t offset, const void* data, uint32_t bytes);
void PlatformAudioVoicePlay(int id, bool loop);
void PlatformAudioVoiceStop(int id);
bool PlatformAudioVoiceIsPlaying(int id);
// Play cursor in bytes from the start of the voice's data.
void PlatformAudioVoiceSetPosition(int id, uint32_t byte_offset);
uint32_t PlatformAudioVoiceGetPosition(int id);
void PlatformAudioVoiceSetVolume(int id, int32_t hundredths_db);
void PlatformAudioVoiceSetPan(int id, int32_t pan);
void PlatformAudioVoiceSetFrequency(int id, uint32_t hz);

// Mixes the next frames of the output into out (interleaved in the open format) and moves the
// play cursors. The output callbacks call it; tests call it to read exact samples.
void PlatformAudioMix(int16_t* out, uint32_t frames);

// Test hook for the null device: rates it refuses to open (0 ends the list; at most 4).
void PlatformAudioNullRefuseRates(const uint32_t* rates, int count);
// Closes the output and clears every setting (tests and the run loop's reset).
void PlatformAudioReset();
