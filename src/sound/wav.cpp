// WAV chunk walk, MS ADPCM decoding and the voice speed-up. See wav.h.
#include "sound/wav.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/archive.h"
#include "sound/sound_format.h"
#include "sound/stream.h"

namespace {

// Turns a WAV file into the numbers a stream needs and holds the sample conversions. WavOpen looks
// the file up, has WavParse walk the chunks to the sound data, has AdpcmFormatRead take the
// coefficient table of a compressed file, and copies the results into the TStream record; no sound
// is decoded at that point. AdpcmDecode and VoiceSpeedUp work on byte blocks handed to them and
// keep nothing between calls, so compressed input must begin at a block boundary.
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// A zero-byte read succeeds without touching out, which may then be null, as for an empty vector.
bool ReadExact(FILE* f, void* out, size_t n) { return n == 0 || fread(out, 1, n, f) == n; }

// Indexes up to byte 15, so the caller must check the length first.
TDsWaveFormat FormatFromBody(const std::vector<uint8_t>& b) {
  TDsWaveFormat f{};
  f.format_tag = Le16(&b[0]);
  f.channels = Le16(&b[2]);
  f.samples_per_sec = Le32(&b[4]);
  f.avg_bytes_per_sec = Le32(&b[8]);
  f.block_align = Le16(&b[12]);
  f.bits_per_sample = Le16(&b[14]);
  return f;
}

// A PCM format the mixer can play as it stands.
bool PcmPlayable(const TDsWaveFormat& f) {
  return (f.bits_per_sample == 8 || f.bits_per_sample == 16) && (f.channels == 1 || f.channels == 2) &&
         f.samples_per_sec > 0 && f.samples_per_sec <= 200000;
}

int16_t Clamp16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767)); }

void Put16(uint8_t* out, int16_t v) {
  out[0] = static_cast<uint8_t>(v & 0xFF);
  out[1] = static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xFF);
}

// The largest delta that the adaptation can multiply without leaving 32 bits.
constexpr int64_t kAdpcmMaxDelta = 0x7FFFFFFF / 768;

}  // namespace

// Returns 0 once a data chunk is reached and 1 on failure. Parsing begins at the current file
// position, but data_offset counts from the file's start. A file without a data chunk ends in a
// failed header read.
int WavParse(FILE* f, TWavInfo* out) {
  *out = TWavInfo{};
  if (!f) return 1;
  long start = ftell(f);
  if (start < 0 || fseek(f, 0, SEEK_END) != 0) return 1;
  long end = ftell(f);
  if (end < start || fseek(f, start, SEEK_SET) != 0) return 1;
  uint8_t header[kRiffHeaderBytes];
  if (!ReadExact(f, header, sizeof header)) return 1;
  bool have_fmt = false;
  for (;;) {
    uint8_t ch[kRiffChunkHeaderBytes];
    if (!ReadExact(f, ch, sizeof ch)) return 1;
    uint32_t size = Le32(ch + 4);
    long at = ftell(f);
    if (at < 0 || at > end) return 1;
    uint64_t left = static_cast<uint64_t>(end - at);
    if (std::memcmp(ch, kWavChunkFmt, 4) == 0) {
      // Checked before the allocation, so a false size cannot ask for gigabytes.
      if (size > left) return 1;
      out->fmt.assign(size, 0);
      if (!ReadExact(f, out->fmt.data(), size)) return 1;
      have_fmt = true;
    } else if (std::memcmp(ch, kWavChunkData, 4) == 0) {
      // The format must come before the data, since the block size is needed to trim the data
      // size.
      if (!have_fmt || out->fmt.size() < kWavFormatBytes) return 1;
      out->format = FormatFromBody(out->fmt);
      uint16_t align = out->format.block_align;
      if (align == 0) return 1;
      // A data chunk that claims more than the file holds ends at the file's end.
      uint32_t bytes = static_cast<uint32_t>(std::min<uint64_t>({size, left, 0x7FFFFFFFu}));
      if (at > 0x7FFFFFFF) return 1;
      out->data_offset = static_cast<uint32_t>(at);
      // Keeps whole blocks only: 1003 bytes with a block size of 4 become 1000.
      out->data_size = bytes - bytes % align;
      return 0;
    } else {
      // No pad byte after an odd size: the next chunk follows at once.
      if (size > left) return 1;
      if (fseek(f, static_cast<long>(size), SEEK_CUR) != 0) return 1;
    }
  }
}

bool AdpcmFormatRead(const std::vector<uint8_t>& fmt, TAdpcmFormat* out) {
  *out = TAdpcmFormat{};
  if (fmt.size() < kAdpcmCoefsAt) return false;
  out->channels = Le16(&fmt[2]);
  if (out->channels != 1 && out->channels != 2) return false;
  out->samples_per_block = Le16(&fmt[kAdpcmSamplesPerBlockAt]);
  uint32_t count = Le16(&fmt[kAdpcmCoefCountAt]);
  // Each coefficient pair takes 4 bytes; a count larger than the body holds is cut to what fits.
  uint32_t room = static_cast<uint32_t>((fmt.size() - kAdpcmCoefsAt) / 4);
  count = std::min(count, room);
  out->coefs.resize(count * 2);
  for (uint32_t i = 0; i < count * 2; i++)
    out->coefs[i] = static_cast<int16_t>(Le16(&fmt[kAdpcmCoefsAt + i * 2]));
  return true;
}

// Returns the bytes written to out, which needs room for up to four bytes per input byte: a code
// byte gives two 16-bit samples, a header less than that.
uint32_t AdpcmDecode(const TAdpcmFormat& format, const uint8_t* in, uint32_t in_size, uint8_t* out) {
  const uint32_t ch = format.channels;
  if (ch != 1 && ch != 2) return 0;
  const uint32_t pairs = static_cast<uint32_t>(format.coefs.size() / 2);
  // Two samples per channel come from the block header, the rest from 4-bit codes: 500 stereo
  // samples leave 996 codes, or 498 bytes. Below 2 the unsigned subtraction would wrap.
  const uint32_t codes = format.samples_per_block >= 2 ? (format.samples_per_block - 2u) * ch : 0;
  uint32_t pos = 0;
  uint64_t frames = 0;
  uint8_t* w = out;
  while (pos + kAdpcmBlockHeaderBytes * ch <= in_size) {
    int64_t delta[2], s1[2], s2[2], c1[2], c2[2];
    for (uint32_t c = 0; c < ch; c++) {
      uint32_t index = in[pos + c];
      // A bad index voids the whole call, including blocks already written.
      if (index >= pairs) return 0;
      c1[c] = format.coefs[index * 2];
      c2[c] = format.coefs[index * 2 + 1];
      delta[c] = static_cast<int16_t>(Le16(in + pos + ch + 2 * c));
      s1[c] = static_cast<int16_t>(Le16(in + pos + 3 * ch + 2 * c));
      s2[c] = static_cast<int16_t>(Le16(in + pos + 5 * ch + 2 * c));
    }
    pos += kAdpcmBlockHeaderBytes * ch;
    // s2 is the older sample, so it is played first.
    for (uint32_t c = 0; c < ch; c++, w += 2) Put16(w, static_cast<int16_t>(s2[c]));
    for (uint32_t c = 0; c < ch; c++, w += 2) Put16(w, static_cast<int16_t>(s1[c]));
    frames += 2;
    uint8_t byte = 0;
    for (uint32_t k = 0; k < codes; k++) {
      int code;
      if (k % 2 == 0) {
        // Input ending inside a block still yields the complete frames decoded so far.
        if (pos >= in_size) return static_cast<uint32_t>(frames * 2 * ch);
        byte = in[pos++];
        code = byte >> 4;
      } else {
        code = byte & 0x0F;
      }
      // Stereo codes alternate, so the high half of a byte is the first channel and the low half
      // the second.
      uint32_t c = k % ch;
      int64_t value = code >= 8 ? code - 16 : code;
      // With samples 1000 and 900 and coefficients 512 and -256 this predicts 1100; code 9 means
      // -7, so a delta of 16 gives 988.
      int64_t prediction = (s1[c] * c1[c] + s2[c] * c2[c]) >> 8;
      int16_t now = Clamp16(prediction + value * delta[c]);
      s2[c] = s1[c];
      s1[c] = now;
      // The table is indexed by the raw code, 0 to 15, not by its signed value.
      delta[c] = std::clamp<int64_t>((kAdpcmAdaptation[code] * delta[c]) >> 8, kAdpcmMinDelta, kAdpcmMaxDelta);
      Put16(w, now);
      w += 2;
      if (c == ch - 1) frames++;
    }
  }
  return static_cast<uint32_t>(frames * 2 * ch);
}

namespace {

// The period at sample p: one past the steepest downward zero crossing at lags 256 ... 510.
uint32_t SpeedUpPeriod(const int16_t* s, size_t p) {
  // Every crossing drops by at least 1, so the first one found always wins over -1; on equal drops
  // the shortest lag stays. Without a crossing the minimum period is returned.
  int best_drop = -1;
  uint32_t period = kSpeedUpMinPeriod;
  for (uint32_t k = kSpeedUpMinPeriod; k <= kSpeedUpMaxLag; k++) {
    int a = s[p + k], b = s[p + k + 1];
    if (a >= 0 && b < 0 && a - b > best_drop) {
      best_drop = a - b;
      period = k + 1;
    }
  }
  return period;
}

}  // namespace

// Treats the input as one channel of 16-bit samples and alternately drops one period and keeps the
// next, roughly halving the length. Cuts fall on the first negative sample after a crossing, so
// the joined pieces meet at a similar point of the wave. Input shorter than the window comes back
// unchanged.
std::vector<uint8_t> VoiceSpeedUp(const uint8_t* bytes, uint32_t count) {
  size_t n = count / 2;
  if (n < kSpeedUpWindow) return std::vector<uint8_t>(bytes, bytes + count);
  std::vector<int16_t> s(n);
  for (size_t i = 0; i < n; i++) s[i] = static_cast<int16_t>(Le16(bytes + 2 * i));
  std::vector<uint8_t> out;
  out.reserve(count / 2 + 4);
  size_t p = 0;
  while (n - p >= kSpeedUpWindow) {
    p += SpeedUpPeriod(s.data(), p);
    // The period search reads ahead of p, so a remainder shorter than the window is left out of
    // the result.
    if (n - p < kSpeedUpWindow) break;
    uint32_t keep = SpeedUpPeriod(s.data(), p);
    out.insert(out.end(), bytes + 2 * p, bytes + 2 * (p + keep));
    p += keep;
  }
  return out;
}

// Returns -1 for another extension, 1 on failure and 0 when opened. The record is written only
// after every check has passed, so a failed open leaves it as it was.
int WavOpen(TStream* s, const std::string& name, std::string* container) {
  if (!PathHasExt(name.c_str(), "wav")) return -1;
  // The lookup never shows a box here: this runs on the feeder.
  FILE* f = ArcLookup(name.c_str(), "rb");
  if (!f) return 1;
  TWavInfo info;
  int r = WavParse(f, &info);
  fclose(f);
  if (r != 0) return 1;
  TAdpcmFormat adpcm;
  uint16_t tag = info.format.format_tag;
  uint32_t align = info.format.block_align;
  TDsWaveFormat output{};
  int32_t in_chunk = 0, out_chunk = 0;
  if (tag == kWaveFormatPcm) {
    // Frames of another size than one sample per channel would shift the channels after a loop.
    if (!PcmPlayable(info.format) || align > kChunkPcmBytes ||
        align != info.format.channels * (info.format.bits_per_sample / 8u))
      return 1;
    // Rounded down to whole frames so that no chunk ends inside one.
    in_chunk = static_cast<int32_t>(kChunkPcmBytes - kChunkPcmBytes % align);
    out_chunk = in_chunk;
    output = info.format;
    output.cb_size = 0;
  } else if (tag == kWaveFormatAdpcm) {
    // A block larger than the chunk would round the chunk down to zero bytes.
    if (!AdpcmFormatRead(info.fmt, &adpcm) || align > kChunkAdpcmInputBytes) return 1;
    if (info.format.samples_per_sec == 0 || info.format.samples_per_sec > 200000) return 1;
    in_chunk = static_cast<int32_t>(kChunkAdpcmInputBytes - kChunkAdpcmInputBytes % align);
    out_chunk = static_cast<int32_t>(kAdpcmExpansion) * in_chunk;
    uint16_t channels = info.format.channels;
    // Describes the decoded sound: 22050 Hz stereo gives 88200 bytes per second and 4-byte frames.
    output = {kWaveFormatPcm, channels, info.format.samples_per_sec, channels * info.format.samples_per_sec * 2u,
              static_cast<uint16_t>(channels * 2), 16, 0};
  } else {
    // Other formats would play silence for ever; they are refused.
    return 1;
  }
  if (!ArcContainerPathFind(name.c_str(), container)) return 1;
  s->adpcm = std::move(adpcm);
  s->source = info.format;
  s->output = output;
  s->data_offset = static_cast<int32_t>(info.data_offset);
  s->consumed = 0;
  s->played_through = 0;
  s->data_size = static_cast<int32_t>(info.data_size);
  s->input_chunk = in_chunk;
  s->output_chunk = out_chunk;
  return 0;
}
