// WAV reader: the RIFF chunk walk of plain PCM and Microsoft ADPCM files, the MS ADPCM block
// decoder and the voice speed-up (time compression of spoken lines at their own pitch). The
// stream player (stream.h) opens files with WavOpen and decodes chunks with AdpcmDecode; the
// fuzz target and the tests call WavParse directly.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sound/dsound.h"

struct TStream;

// What the chunk walk found.
struct TWavInfo {
  std::vector<uint8_t> fmt;  // the whole "fmt " body
  TDsWaveFormat format{};    // its first 16 bytes (cb_size 0)
  uint32_t data_offset = 0;  // position of the data in the open file (ftell)
  uint32_t data_size = 0;    // whole blocks only, and never past the file's end
};

// Walks the chunks of a file positioned at its first byte: 0 found "fmt " then "data", 1 not
// a usable WAV (short read, no format before the data, block align 0, a format that the
// output cannot take).
int WavParse(FILE* f, TWavInfo* out);

// The MS ADPCM part of a format body.
struct TAdpcmFormat {
  uint16_t channels = 0;  // 1 or 2
  uint16_t samples_per_block = 0;
  std::vector<int16_t> coefs;  // pairs: coef1, coef2, ...
};
// Reads channels, samples per block and the coefficient pairs; false when the body is too
// short for them or the channel count is not 1 or 2.
bool AdpcmFormatRead(const std::vector<uint8_t>& fmt, TAdpcmFormat* out);
// Decodes tightly packed blocks from in (in_size bytes) into out (room for 4 * in_size bytes)
// as 16-bit PCM; the bytes produced, 0 for a predictor index outside the coefficient table.
uint32_t AdpcmDecode(const TAdpcmFormat& format, const uint8_t* in, uint32_t in_size, uint8_t* out);

// Voice speed-up of 16-bit mono bytes: keeps one period and skips the next in turn. Returns
// the shortened bytes, or the input unchanged when it is shorter than one window.
std::vector<uint8_t> VoiceSpeedUp(const uint8_t* bytes, uint32_t count);

// Opens a stream's file: 0 opened (formats, chunk sizes, data position set, container path
// filled); -1 the name holds no ".wav"; 1 not a usable WAV or not found.
int WavOpen(TStream* s, const std::string& name, std::string* container);
