// Constants of the sound file formats and of the stream ring: the RIFF WAVE layout, the wave
// format tags, the MS ADPCM adaptation table, the chunk sizes the stream player reads and
// produces, and the ring buffer's size and refill threshold.
#pragma once
#include <cstdint>

// RIFF WAVE.
constexpr uint32_t kRiffHeaderBytes = 12;     // "RIFF", size, "WAVE"
constexpr uint32_t kRiffChunkHeaderBytes = 8; // identifier, uint32 size
constexpr char kWavChunkFmt[] = "fmt ";
constexpr char kWavChunkData[] = "data";
constexpr uint32_t kWavFormatBytes = 16;      // WAVEFORMAT without cbSize: what "fmt " must hold
constexpr uint16_t kWaveFormatPcm = 1;
constexpr uint16_t kWaveFormatAdpcm = 2;
// MS ADPCM extension of the format body: samples per block, coefficient count, pairs.
constexpr uint32_t kAdpcmSamplesPerBlockAt = 18;
constexpr uint32_t kAdpcmCoefCountAt = 20;
constexpr uint32_t kAdpcmCoefsAt = 22;
constexpr uint32_t kAdpcmBlockHeaderBytes = 7;  // per channel: index, delta, sample 1, sample 2
constexpr int32_t kAdpcmMinDelta = 16;
constexpr int32_t kAdpcmAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                          768, 614, 512, 409, 307, 230, 230, 230};

// Chunk sizes (0.2 s of 44,100 Hz 16-bit stereo for PCM and Ogg).
constexpr uint32_t kChunkPcmBytes = 35280;
constexpr uint32_t kChunkAdpcmInputBytes = 8820;
constexpr uint32_t kAdpcmExpansion = 4;  // output bytes per input byte, at most
constexpr uint32_t kChunkOggBytes = 35280;
constexpr uint32_t kOggPieceBytes = 4096;  // compressed bytes read at a time

// The ring buffer of every stream: 4 s of 44,100 Hz 16-bit stereo.
constexpr uint32_t kStreamRingBytes = 705600;
// Free space at which the feeder writes another chunk (fewer than 211,681 bytes queued).
constexpr uint32_t kStreamRefillFreeBytes = 493920;

// Voice speed-up: periods of 256 ... 511 samples, looked for in windows of 512 samples.
constexpr uint32_t kSpeedUpMinPeriod = 256;
constexpr uint32_t kSpeedUpMaxLag = 510;
constexpr uint32_t kSpeedUpWindow = 512;
