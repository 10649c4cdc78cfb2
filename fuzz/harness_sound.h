// Shared bodies of the sound fuzz targets and of their seed-replay test. The WAV body walks the
// chunks of the input, then decodes its data as the stream player does, chunk by chunk
// (MS ADPCM blocks, the voice speed-up of 16-bit mono); the Ogg body decodes the input as a
// file, once through and looping, for a bounded number of chunks. Every call must return
// without a crash or a hang.
#pragma once
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sound/ogg.h"
#include "sound/sound_format.h"
#include "sound/wav.h"

namespace fuzz_sound {

inline int Wav(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!f) return 0;
  TWavInfo info;
  int r = WavParse(f, &info);
  fclose(f);
  if (r != 0) return 0;
  if (info.data_offset > size || info.data_size > size - info.data_offset) __builtin_trap();
  const uint8_t* body = data + info.data_offset;
  TAdpcmFormat adpcm;
  bool is_adpcm = info.format.format_tag == kWaveFormatAdpcm && AdpcmFormatRead(info.fmt, &adpcm);
  uint32_t chunk = is_adpcm ? kChunkAdpcmInputBytes : kChunkPcmBytes;
  std::vector<uint8_t> out;
  for (uint32_t at = 0; at < info.data_size; at += chunk) {
    uint32_t n = std::min(chunk, info.data_size - at);
    if (is_adpcm) {
      out.assign(static_cast<size_t>(n) * kAdpcmExpansion, 0);
      uint32_t made = AdpcmDecode(adpcm, body + at, n, out.data());
      if (made > out.size()) __builtin_trap();
      out.resize(made);
    } else {
      out.assign(body + at, body + at + n);
    }
    std::vector<uint8_t> fast = VoiceSpeedUp(out.data(), static_cast<uint32_t>(out.size()));
    if (fast.size() > out.size()) __builtin_trap();
  }
  return 0;
}

inline std::string TempPath() {
  return "/tmp/zolvak_fuzz_ogg_" + std::to_string(getpid()) + ".ogg";
}

inline int Ogg(const uint8_t* data, size_t size) {
  std::string path = TempPath();
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  for (int loop : {0, 1}) {
    TOggDecoder* d = OggOpenHostFile(path, loop);
    if (!d) continue;
    TDsWaveFormat fmt;
    OggGetFormat(d, &fmt);
    if (fmt.channels != 1 && fmt.channels != 2) __builtin_trap();
    std::vector<uint8_t> pcm;
    for (int i = 0; i < 12; i++) {
      uint32_t n = OggRead(d, kChunkOggBytes, &pcm);
      if (n != pcm.size() || n > 4 * kChunkOggBytes) __builtin_trap();
      if (OggFinished(d)) break;
    }
    OggClose(d);
  }
  remove(path.c_str());
  return 0;
}

}  // namespace fuzz_sound
