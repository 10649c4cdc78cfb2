// Sound: Ogg Vorbis decoding in megabytes of PCM a second, the engine's decoder (libvorbisfile
// behind bounded reads that open the file each time) beside libvorbisfile reading the same
// file by itself; and the software mixer with 40 playing voices, in CPU time per second of
// audio, beside SDL_MixAudioFormat mixing the same 40 buffers.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "demosounds.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "sound/dsound.h"
#include "sound/ogg.h"

namespace {

// 20 s of 44,100 Hz stereo music-like sound: chords with a little noise.
const std::string& OggFile() {
  static std::string path;
  if (path.empty()) {
    const uint32_t rate = 44100, frames = rate * 20;
    std::vector<int16_t> s(static_cast<size_t>(frames) * 2);
    uint32_t seed = 3;
    for (uint32_t i = 0; i < frames; i++) {
      double t = static_cast<double>(i) / rate;
      double v = 5000 * std::sin(2 * M_PI * 220 * t) + 3000 * std::sin(2 * M_PI * 330 * t + i / 40000.0) +
                 2000 * std::sin(2 * M_PI * 440 * t * (1 + 0.01 * std::sin(t)));
      seed = seed * 1103515245u + 12345u;
      s[2 * i] = static_cast<int16_t>(v + static_cast<int>(seed >> 22) - 512);
      s[2 * i + 1] = static_cast<int16_t>(v * 0.8);
    }
    path = "/tmp/zolvak_bench_" + std::to_string(getpid()) + ".ogg";
    demosounds::WriteFile(path, demosounds::Ogg(s, rate, 2, 0.4f));
  }
  return path;
}

void BM_OggEngine(benchmark::State& state) {
  const std::string& path = OggFile();
  int64_t bytes = 0;
  std::vector<uint8_t> pcm;
  for (auto _ : state) {
    TOggDecoder* d = OggOpenHostFile(path, 0);
    if (!d) {
      state.SkipWithError("cannot open");
      return;
    }
    while (!OggFinished(d)) bytes += OggRead(d, 35280, &pcm);
    OggClose(d);
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_OggEngine)->Unit(benchmark::kMillisecond);

void BM_OggLibvorbisfile(benchmark::State& state) {
  const std::string& path = OggFile();
  int64_t bytes = 0;
  char buf[4096];
  for (auto _ : state) {
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0) {
      state.SkipWithError("cannot open");
      return;
    }
    int link;
    long n;
    while ((n = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &link)) != 0)
      if (n > 0) bytes += n;
    ov_clear(&vf);
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_OggLibvorbisfile)->Unit(benchmark::kMillisecond);

constexpr int kVoices = 40;
constexpr uint32_t kOutRate = 44100;

std::vector<int16_t> VoiceData(int k) {
  return demosounds::Tone(200 + 37 * k, 1500, 22050, 1 + (k % 2), 22050 * 2);
}

// One second of the mix of 40 looping voices (mono and stereo at 22,050 Hz, each with its own
// volume and pan) into 44,100 Hz stereo. The time per iteration is the CPU share of a core.
void BM_MixEngine(benchmark::State& state) {
  static bool init = false;
  if (!init) {
    PlatformInit(PlatformBackend::Headless);
    PlatformClockUseVirtual(true);
    PlatformClockFreeze(true);
    init = true;
  }
  DsResetForTests();
  if (DsInit() != 0) {
    state.SkipWithError("no output");
    return;
  }
  for (int k = 0; k < kVoices; k++) {
    std::vector<int16_t> s = VoiceData(k);
    uint16_t ch = static_cast<uint16_t>(1 + (k % 2));
    TDsWaveFormat f{1, ch, 22050, 22050u * 2 * ch, static_cast<uint16_t>(2 * ch), 16, 0};
    TDsBuffer* b = DsBufferCreate(s.data(), static_cast<uint32_t>(s.size() * 2), &f);
    DsBufferSetVolume(b, -100 * k);
    DsBufferSetPan(b, k * 400 - 8000);
    DsBufferPlayFromStart(b, 1);
  }
  std::vector<int16_t> out(kOutRate * 2);
  for (auto _ : state) {
    PlatformAudioMix(out.data(), kOutRate);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["audio_s_per_iter"] = 1;
  DsResetForTests();
}
BENCHMARK(BM_MixEngine)->Unit(benchmark::kMillisecond);

void BM_MixSdl(benchmark::State& state) {
  // SDL mixes same-format buffers only: the 40 voices converted to the output format first
  // (not timed), then mixed with their volumes.
  std::vector<std::vector<int16_t>> voices;
  for (int k = 0; k < kVoices; k++) {
    std::vector<int16_t> s = VoiceData(k);
    std::vector<int16_t> conv(kOutRate * 2);
    int ch = 1 + (k % 2);
    size_t frames = s.size() / ch;
    for (uint32_t i = 0; i < kOutRate; i++) {
      size_t f = (i / 2) % frames;
      conv[2 * i] = s[f * ch];
      conv[2 * i + 1] = s[f * ch + ch - 1];
    }
    voices.push_back(std::move(conv));
  }
  std::vector<int16_t> out(kOutRate * 2);
  for (auto _ : state) {
    std::fill(out.begin(), out.end(), 0);
    for (int k = 0; k < kVoices; k++)
      SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data()), reinterpret_cast<const Uint8*>(voices[k].data()),
                         AUDIO_S16LSB, static_cast<Uint32>(out.size() * 2), SDL_MIX_MAXVOLUME - k);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["audio_s_per_iter"] = 1;
}
BENCHMARK(BM_MixSdl)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
