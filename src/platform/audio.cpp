// Software mixer and the null output. See audio.h.
#include "platform/audio.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <vector>

#include "platform/clock.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_audio.h"

namespace {

// Mixes voices, each a PCM clip with its own format and play cursor, into one 16-bit output. The
// voice calls and the mix share one state behind a mutex, because the output callback may pull a
// mix while other calls change voices. A mix turns volume and pan into fixed-point gains, runs the
// loop made for the voice's sample format, sums into 32-bit integers and clamps at the end. On the
// null device, calls that read or change playback first move the cursors to where the clock puts
// them. Voices can be created only while an output is open, and closing it drops them.
struct Voice {
  PlatformAudioFormat format{};
  std::vector<uint8_t> data;
  uint32_t frames = 0;       // whole frames in data
  uint32_t block = 1;        // bytes per frame
  uint64_t pos = 0;          // play cursor in frames, 16.16 fixed point
  bool playing = false;
  bool loop = false;
  int32_t volume = 0;
  int32_t pan = 0;
  uint32_t frequency = 0;    // 0: the format's own rate
};

struct AudioState {
  std::recursive_mutex mutex;
  bool open = false;
  bool null_device = false;
  PlatformAudioFormat format{};
  std::map<int, Voice> voices;
  int next_id = 1;
  uint32_t null_start = 0;     // clock at open (null device)
  uint64_t null_frames = 0;    // frames consumed since open (null device)
  // Rates that make PlatformAudioOpen fail when SDL is not in use; 0 marks an empty slot.
  uint32_t refused[4] = {};
  std::vector<int32_t> acc;    // mix accumulator, reused
};

AudioState& S() {
  static AudioState s;
  return s;
}

// The divisor 2000 is the 20 of the amplitude formula times 100, so -2000 gives 0.1 and -600 about
// 0.5. The lowest volume returns a true 0, where the formula would still leave 0.00001.
double DbGain(int32_t hundredths) {
  if (hundredths <= kAudioVolumeMin) return 0.0;
  if (hundredths >= 0) return 1.0;
  return std::pow(10.0, hundredths / 2000.0);
}

// Cursor movement per output frame in 16.16: a 22050 Hz voice on a 44100 Hz output gets 32768,
// half a frame, so each source frame is heard twice. The cast comes before the shift because
// 200000 << 16 does not fit 32 bits.
uint64_t Step(const Voice& v, uint32_t out_rate) {
  uint32_t hz = v.frequency ? v.frequency : v.format.rate;
  return (static_cast<uint64_t>(hz) << 16) / out_rate;
}

// Moves a voice's cursor by frames of output without producing samples.
void Advance(Voice& v, uint64_t out_frames, uint32_t out_rate) {
  if (!v.playing || v.frames == 0) return;
  uint64_t end = static_cast<uint64_t>(v.frames) << 16;
  uint64_t step = Step(v, out_rate);
  // Split to avoid overflow on very long gaps.
  while (out_frames > 0 && v.playing) {
    // With the largest step, 200000 << 16 at an output rate of 1, 2^24 frames move the cursor by
    // less than 2^58, so the sum below fits 64 bits.
    uint64_t n = std::min<uint64_t>(out_frames, 1ull << 24);
    out_frames -= n;
    uint64_t pos = v.pos + step * n;
    if (pos >= end) {
      if (v.loop) {
        // The remainder keeps the overshoot and copes with a gap of several loops, so the cursor
        // lands where MixLoop would have brought it frame by frame.
        pos %= end;
      } else {
        v.playing = false;
        pos = 0;
      }
    }
    v.pos = pos;
  }
}

// Sample of channel c at frame f, as a signed 16-bit value.
template <int Bits, int Channels>
inline int Sample(const uint8_t* d, uint32_t f, int c) {
  // Unsigned 8-bit samples rest at 128: 128 becomes 0, 255 becomes 32512 and 0 becomes -32768.
  if constexpr (Bits == 8) return (static_cast<int>(d[f * Channels + c]) - 128) << 8;
  else {
    // Built from single bytes, low byte first, so neither the host's byte order nor the alignment
    // of the data matters.
    const uint8_t* p = d + (static_cast<size_t>(f) * Channels + c) * 2;
    return static_cast<int16_t>(p[0] | (p[1] << 8));
  }
}

// The mixing loop of one voice format; gains are 16.16 fixed point.
template <int Bits, int Channels>
void MixLoop(Voice& v, int32_t* acc, uint32_t frames, uint32_t out_channels, int64_t gl, int64_t gr, int64_t gm,
             uint64_t step) {
  const uint8_t* d = v.data.data();
  const uint64_t end = static_cast<uint64_t>(v.frames) << 16;
  uint64_t pos = v.pos;
  for (uint32_t i = 0; i < frames; ++i) {
    // Dropping the fraction picks the source frame without interpolation. The index stays inside
    // the data because the cursor is below end on entry and is wrapped or reset after each step.
    uint32_t f = static_cast<uint32_t>(pos >> 16);
    int l = Sample<Bits, Channels>(d, f, 0);
    int r = Channels == 2 ? Sample<Bits, Channels>(d, f, 1) : l;
    if (out_channels == 2) {
      // Adding 32768, half of 65536, rounds to nearest instead of down.
      acc[i * 2] += static_cast<int32_t>((l * gl + 32768) >> 16);
      acc[i * 2 + 1] += static_cast<int32_t>((r * gr + 32768) >> 16);
    } else {
      // One shift more than for stereo halves l + r, so a mono output gets the average of both
      // channels. It uses the gain without pan.
      acc[i] += static_cast<int32_t>(((l + r) * gm + 65536) >> 17);
    }
    pos += step;
    if (pos >= end) {
      if (v.loop) {
        pos %= end;
      } else {
        // A voice that runs out rewinds, so the next play starts at the beginning; the remaining
        // output frames get nothing from it.
        v.playing = false;
        pos = 0;
        break;
      }
    }
  }
  v.pos = pos;
}

void MixVoice(Voice& v, int32_t* acc, uint32_t frames, const PlatformAudioFormat& out) {
  if (!v.playing || v.frames == 0) return;
  double gain = DbGain(std::clamp(v.volume, kAudioVolumeMin, kAudioVolumeMax));
  int32_t pan = std::clamp(v.pan, -kAudioPanMax, kAudioPanMax);
  // Pan only weakens the opposite side: +600 leaves the right at full gain and brings the left to
  // about half, and 10000 silences the left.
  double gl = gain * (pan > 0 ? DbGain(-pan) : 1.0);
  double gr = gain * (pan < 0 ? DbGain(pan) : 1.0);
  auto fixed = [](double g) { return static_cast<int64_t>(std::llround(g * 65536.0)); };
  int64_t l = fixed(gl), r = fixed(gr), m = fixed(gain);
  uint64_t step = Step(v, out.rate);
  uint32_t oc = out.channels;
  if (v.format.bits == 8) {
    if (v.format.channels == 2) MixLoop<8, 2>(v, acc, frames, oc, l, r, m, step);
    else MixLoop<8, 1>(v, acc, frames, oc, l, r, m, step);
  } else {
    if (v.format.channels == 2) MixLoop<16, 2>(v, acc, frames, oc, l, r, m, step);
    else MixLoop<16, 1>(v, acc, frames, oc, l, r, m, step);
  }
}

// The null device consumes the mix by the clock: every call first catches the cursors up.
void NullPump(AudioState& s) {
  if (!s.open || !s.null_device) return;
  // Unsigned subtraction stays right when the millisecond clock wraps past 0 between the two
  // readings.
  uint32_t elapsed = PlatformTimeMs() - s.null_start;
  // Counting from the start rather than from the last call keeps rounding from adding up: at 44100
  // Hz, 1 ms gives 44 frames, but 10 ms gives 441, not 440.
  uint64_t target = static_cast<uint64_t>(elapsed) * s.format.rate / 1000;
  if (target <= s.null_frames) return;
  uint64_t n = target - s.null_frames;
  s.null_frames = target;
  for (auto& [id, v] : s.voices) Advance(v, n, s.format.rate);
}

Voice* Find(AudioState& s, int id) {
  auto it = s.voices.find(id);
  return it == s.voices.end() ? nullptr : &it->second;
}

bool FormatValid(const PlatformAudioFormat& f) {
  return f.rate > 0 && f.rate <= kAudioFrequencyMax && (f.bits == 8 || f.bits == 16) &&
         (f.channels == 1 || f.channels == 2);
}

}  // namespace

bool PlatformAudioOpen(const PlatformAudioFormat& format) {
  PlatformAudioClose();
  if (format.bits != 16 || !FormatValid(format)) return false;
  AudioState& s = S();
  bool sdl = false;
  // On the virtual clock (fixed-frame runs) the output is the null device on every backend, so
  // that play cursors, and with them what the stream player writes, follow that clock alone.
  if (PlatformBackendGet() == PlatformBackend::Sdl && !PlatformClockIsVirtual()) {
    sdl = SdlAudioOpen(format.rate, format.channels);
  }
  // The refused rates also apply when SDL was tried and did not open, since the null device would
  // then take over.
  if (!sdl) {
    for (uint32_t r : s.refused) {
      if (r != 0 && r == format.rate) return false;
    }
  }
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  s.open = true;
  s.null_device = !sdl;
  s.format = format;
  s.null_start = PlatformTimeMs();
  s.null_frames = 0;
  // Resumed last, with the format and the open flag already set for the first mix.
  if (sdl) SdlAudioResume();
  return true;
}

void PlatformAudioClose() {
  AudioState& s = S();
  bool sdl = false;
  {
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    // Must be read before open is cleared, or the SDL output would never be closed.
    sdl = s.open && !s.null_device;
    s.open = false;
    s.voices.clear();
  }
  // Closing waits for the callback, which takes the mutex: do it unlocked.
  if (sdl) SdlAudioClose();
}

bool PlatformAudioIsOpen() {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  return S().open;
}

bool PlatformAudioIsNull() {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  return S().open && S().null_device;
}

int PlatformAudioVoiceCreate(const PlatformAudioFormat& format, uint32_t bytes) {
  AudioState& s = S();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  if (!s.open || !FormatValid(format) || bytes == 0) return 0;
  NullPump(s);
  Voice v;
  v.format = format;
  v.block = static_cast<uint32_t>(format.bits / 8) * format.channels;
  try {
    // Fills with silence, which is the midpoint 0x80 for unsigned 8-bit data.
    v.data.assign(bytes, format.bits == 8 ? 0x80 : 0);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  // Rounds down, so a partial last frame is never played: 10 bytes of 16-bit stereo make 2 frames.
  v.frames = bytes / v.block;
  int id = s.next_id++;
  if (s.next_id <= 0) s.next_id = 1;
  s.voices.emplace(id, std::move(v));
  return id;
}

void PlatformAudioVoiceDestroy(int id) {
  AudioState& s = S();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  s.voices.erase(id);
}

bool PlatformAudioVoiceWrite(int id, uint32_t offset, const void* data, uint32_t bytes) {
  AudioState& s = S();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  Voice* v = Find(s, id);
  // Comparing with the space left avoids overflow in offset + bytes. A write that would pass the
  // end is rejected whole, with nothing copied.
  if (!v || offset > v->data.size() || bytes > v->data.size() - offset) return false;
  if (bytes) std::copy_n(static_cast<const uint8_t*>(data), bytes, v->data.begin() + offset);
  return true;
}

void PlatformAudioVoicePlay(int id, bool loop) {
  AudioState& s = S();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  // Catching up before the change charges the time gone by to the old state; otherwise the next
  // call would move this voice by time from before it started. The other setters do it for the
  // same reason.
  NullPump(s);
  if (Voice* v = Find(s, id)) {
    v->playing = true;
    v->loop = loop;
  }
}

void PlatformAudioVoiceStop(int id) {
  AudioState& s = S();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  NullPump(s);
  // The cursor stays where it is, so a later play resumes from there.
  if (Voice* v = Find(s, id)) v->playing = false;
}

bool PlatformAudioVoiceIsPlaying(int id) {
  AudioState& s = S();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  // The catch-up is what lets a voice without looping end on the null device, so polling this sees
  // it finish.
  NullPump(s);
  Voice* v = Find(s, id);
  return v && v->playing;
}

void PlatformAudioVoiceSetPosition(int id, uint32_t byte_offset) {
  AudioState& s = S();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  NullPump(s);
  if (Voice* v = Find(s, id)) {
    // Rounds down to a whole frame and stops at the last one, keeping the cursor below the end as
    // MixLoop needs. In 16-bit stereo, offset 10 becomes frame 2 and reads back as 8.
    uint32_t frame = std::min(byte_offset / v->block, v->frames ? v->frames - 1 : 0);
    v->pos = static_cast<uint64_t>(frame) << 16;
  }
}

uint32_t PlatformAudioVoiceGetPosition(int id) {
  AudioState& s = S();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  NullPump(s);
  Voice* v = Find(s, id);
  return v ? static_cast<uint32_t>(v->pos >> 16) * v->block : 0;
}

void PlatformAudioVoiceSetVolume(int id, int32_t hundredths_db) {
  AudioState& s = S();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  NullPump(s);
  if (Voice* v = Find(s, id)) v->volume = std::clamp(hundredths_db, kAudioVolumeMin, kAudioVolumeMax);
}

void PlatformAudioVoiceSetPan(int id, int32_t pan) {
  AudioState& s = S();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  NullPump(s);
  if (Voice* v = Find(s, id)) v->pan = std::clamp(pan, -kAudioPanMax, kAudioPanMax);
}

void PlatformAudioVoiceSetFrequency(int id, uint32_t hz) {
  AudioState& s = S();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  NullPump(s);
  if (Voice* v = Find(s, id)) {
    // 0 must escape the clamp, which would turn it into 100 Hz instead of the voice's own rate.
    v->frequency = hz == 0 ? 0 : std::clamp(hz, kAudioFrequencyMin, kAudioFrequencyMax);
  }
}

void PlatformAudioMix(int16_t* out, uint32_t frames) {
  AudioState& s = S();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  NullPump(s);
  // With no output open there is no format to go by, so only one sample per frame is cleared.
  uint32_t channels = s.open ? s.format.channels : 1;
  std::fill(out, out + static_cast<size_t>(frames) * channels, int16_t{0});
  if (!s.open || frames == 0) return;
  size_t samples = static_cast<size_t>(frames) * channels;
  s.acc.assign(samples, 0);
  for (auto& [id, v] : s.voices) MixVoice(v, s.acc.data(), frames, s.format);
  for (size_t i = 0; i < samples; ++i) {
    // Clamped only after all voices are summed: 30000 + 30000 - 40000 comes out as 20000, where
    // clipping on the way would lose the peak.
    out[i] = static_cast<int16_t>(std::clamp(s.acc[i], -32768, 32767));
  }
  // A mix pulled by hand counts as consumed time for the null device.
  if (s.null_device) {
    s.null_frames += frames;
    uint64_t ms = s.null_frames * 1000 / s.format.rate;
    uint32_t now = PlatformTimeMs();
    // Moves the start back so the clock does not play these frames again. 441 frames mixed at
    // 44100 Hz right after opening are 10 ms, so the start becomes now - 10 and the next catch-up
    // finds nothing to do.
    if (static_cast<uint32_t>(now - s.null_start) < ms) s.null_start = now - static_cast<uint32_t>(ms);
  }
}

void PlatformAudioNullRefuseRates(const uint32_t* rates, int count) {
  AudioState& s = S();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  // All four slots are rewritten, so a null list or a short one clears the rest.
  for (int i = 0; i < 4; ++i) s.refused[i] = (rates && i < count) ? rates[i] : 0;
}

void PlatformAudioReset() {
  PlatformAudioClose();
  AudioState& s = S();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  // Ids can restart because the close above has removed every voice.
  s.next_id = 1;
  for (uint32_t& r : s.refused) r = 0;
}
