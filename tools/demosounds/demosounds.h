// Sound file writers over generated tones: 8/16-bit PCM WAV, MS ADPCM WAV (a small encoder of
// our own) and Ogg Vorbis (libvorbisenc). Used by the demo's build and by the sound tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace demosounds {

// A sine tone of hz at amplitude (0 ... 32767), frames long, the same in every channel.
std::vector<int16_t> Tone(double hz, double amplitude, uint32_t rate, uint16_t channels, uint32_t frames);
// Fades the last `frames` frames down to 0 and the first `frames` up (no clicks).
void Soften(std::vector<int16_t>* samples, uint16_t channels, uint32_t frames);

// A RIFF WAVE file with one "fmt " and one "data" chunk (16-bit PCM, or 8-bit when bits == 8).
std::string WavPcm(const std::vector<int16_t>& samples, uint32_t rate, uint16_t channels, uint16_t bits = 16);
// Any chunk layout: the raw "fmt " body, the data bytes and chunks placed before the data.
struct Chunk {
  std::string id;
  std::string body;
};
std::string WavChunks(const std::vector<Chunk>& chunks);
std::string FmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t block_align, uint16_t bits,
                    const std::string& extra = "");

// MS ADPCM with the seven standard coefficient pairs and blocks of block_align bytes.
std::string WavAdpcm(const std::vector<int16_t>& samples, uint32_t rate, uint16_t channels,
                     uint16_t block_align = 1024);

// Ogg Vorbis at a VBR quality (-0.1 ... 1.0); empty on failure.
std::string Ogg(const std::vector<int16_t>& samples, uint32_t rate, uint16_t channels, float quality = 0.3f);

bool WriteFile(const std::string& path, const std::string& bytes);

}  // namespace demosounds
