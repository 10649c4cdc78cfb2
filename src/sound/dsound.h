// Sound device layer: the sound system's only contact with audio output. It owns the output
// (opened in the first accepted format of a fixed list), a silent looping keep-alive buffer,
// and the list of secondary buffers, one per playing stream, with locked wrappers to create,
// play, stop and adjust them, and the conversion of per-mille volumes to attenuation in
// hundredths of a decibel. The stream player, the movie player and start-up call it.
#pragma once
#include <cstdint>

// A PCM wave format, field for field as sound files store it.
struct TDsWaveFormat {
  uint16_t format_tag;        // 1 = PCM
  uint16_t channels;
  uint32_t samples_per_sec;
  uint32_t avg_bytes_per_sec;
  uint16_t block_align;
  uint16_t bits_per_sample;
  uint16_t cb_size;
};

// One secondary buffer of the list.
struct TDsBuffer {
  int buffer;           // the output's voice id, owned by the node
  int32_t last_volume;  // last value sent to the voice, hundredths of dB
  TDsBuffer* prev;
  TDsBuffer* next;
};

// Output formats tried in order; the keep-alive buffer always uses the first.
extern const TDsWaveFormat kDsOutputFormats[3];
constexpr uint32_t kDsKeepAliveBytes = 176400;

// 0 ready; 1 this call failed; -1 an earlier call failed (no new attempt).
int DsInit();
// Releases every buffer and the output; the next DsInit builds them again. Waits for a feeder
// pass that is working on buffers (takes the feeder lock, then the buffer-list lock).
void DsRelease();
int DsIsReady();
// Creates a buffer of size bytes in format holding data (size bytes); null on failure.
TDsBuffer* DsBufferCreate(const void* data, uint32_t size, const TDsWaveFormat* format);
void DsBufferRelease(TDsBuffer* node);
void DsBufferPlayFromStart(TDsBuffer* node, int loop);
void DsBufferStop(TDsBuffer* node);
// Plays from where the buffer stands (resumes after DsBufferStop).
void DsBufferPlay(TDsBuffer* node, int loop);
// Never sends the same value twice in a row (the output always sees a change).
void DsBufferSetVolume(TDsBuffer* node, int32_t hundredths_db);
void DsBufferSetPan(TDsBuffer* node, int32_t pan);
void DsBufferSetFrequency(TDsBuffer* node, uint32_t hz);
// Play cursor in bytes; 0 for a null node or without the output.
uint32_t DsBufferGetPosition(TDsBuffer* node);
// Copies bytes into the buffer at offset (the region must lie inside it); false when the
// output is absent or the region does not fit (what a failed Lock of the buffer means).
bool DsBufferWrite(TDsBuffer* node, uint32_t offset, const void* data, uint32_t bytes);
// Moves on with every output built or released: nodes of an earlier generation are gone.
uint32_t DsGeneration();
// Per-mille (or any full scale) level to hundredths of dB, -10000 ... 0.
int DsVolumeToAttenuation(int level, int full);
// The feeder thread's lock (taken before the buffer-list lock).
void StreamFeederLock();
void StreamFeederUnlock();

// Tests: the head of the buffer list, the keep-alive node, and a full reset (releases the
// output and clears the failed flag).
TDsBuffer* DsBufferListHead();
TDsBuffer* DsKeepAliveBuffer();
void DsResetForTests();
