// Tone generators and sound file writers. See demosounds.h.
#include "demosounds.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace demosounds {
namespace {

// Builds complete sound files in memory as byte strings: interleaved 16-bit samples go in, RIFF
// WAVE or Ogg Vorbis bytes come out, and WriteFile puts them on disk. The WAV writers lay out
// their bodies with the little-endian helpers and hand them to WavChunks, which adds ids and
// sizes. The ADPCM encoder tracks the decoder's state as it goes, while the Ogg path feeds
// libvorbis and collects pages. Channels must not be 0, since Soften and both compressed writers
// divide by it.
void Put16(std::string* s, uint32_t v) {
  s->push_back(static_cast<char>(v & 0xFF));
  s->push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string* s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// Weights in 1/256 for the last two samples. The encoder predicts with pair 0 alone, but the whole
// table goes into the "fmt " chunk.
constexpr int kCoefs[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
// Step factors in 1/256, indexed by the low four bits of a code, so 8 ... 15 stand for -8 ... -1.
// A step of 100 becomes 89 after code 0 and 239 after code 7.
constexpr int kAdapt[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};

}  // namespace

std::vector<int16_t> Tone(double hz, double amplitude, uint32_t rate, uint16_t channels, uint32_t frames) {
  std::vector<int16_t> out(static_cast<size_t>(frames) * channels);
  for (uint32_t i = 0; i < frames; i++) {
    double v = amplitude * std::sin(2.0 * M_PI * hz * i / rate);
    for (uint16_t c = 0; c < channels; c++) out[static_cast<size_t>(i) * channels + c] = static_cast<int16_t>(std::lround(v));
  }
  return out;
}

void Soften(std::vector<int16_t>* samples, uint16_t channels, uint32_t frames) {
  size_t total = samples->size() / channels;
  // Half the length at most, so the two ramps never overlap. With no frames the loop is skipped,
  // and with it the division by frames.
  frames = static_cast<uint32_t>(std::min<size_t>(frames, total / 2));
  for (uint32_t i = 0; i < frames; i++) {
    double g = static_cast<double>(i) / frames;
    for (uint16_t c = 0; c < channels; c++) {
      auto& a = (*samples)[static_cast<size_t>(i) * channels + c];
      auto& b = (*samples)[(total - 1 - i) * channels + c];
      a = static_cast<int16_t>(a * g);
      b = static_cast<int16_t>(b * g);
    }
  }
}

std::string FmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t block_align, uint16_t bits,
                    const std::string& extra) {
  std::string s;
  Put16(&s, tag);
  Put16(&s, channels);
  Put32(&s, rate);
  Put32(&s, rate * block_align);
  Put16(&s, block_align);
  Put16(&s, bits);
  // Plain PCM (tag 1) keeps the 16-byte body; other tags carry the size word even when extra is
  // empty.
  if (!extra.empty() || tag != 1) {
    Put16(&s, static_cast<uint32_t>(extra.size()));
    s += extra;
  }
  return s;
}

std::string WavChunks(const std::vector<Chunk>& chunks) {
  std::string body = "WAVE";
  for (const Chunk& c : chunks) {
    body += c.id.substr(0, 4);
    Put32(&body, static_cast<uint32_t>(c.body.size()));
    body += c.body;
  }
  std::string out = "RIFF";
  // Counts from "WAVE" on, so the whole file is 8 bytes longer than this value.
  Put32(&out, static_cast<uint32_t>(body.size()));
  return out + body;
}

std::string WavPcm(const std::vector<int16_t>& samples, uint32_t rate, uint16_t channels, uint16_t bits) {
  std::string data;
  for (int16_t v : samples) {
    // 8-bit WAV samples are unsigned around 128: -32768 gives 0, 0 gives 128 and 32767 gives 255.
    if (bits == 8) data.push_back(static_cast<char>((v >> 8) + 128));
    else Put16(&data, static_cast<uint16_t>(v));
  }
  uint16_t align = static_cast<uint16_t>(channels * bits / 8);
  return WavChunks({{"fmt ", FmtBody(1, channels, rate, align, bits)}, {"data", data}});
}

std::string WavAdpcm(const std::vector<int16_t>& samples, uint32_t rate, uint16_t channels, uint16_t block_align) {
  const uint32_t header = 7u * channels;
  // Frames per block: two nibbles for each byte after the header, plus the two frames stored whole
  // in the header. 512 bytes mono give (512 - 7) * 2 + 2 = 1012. block_align must exceed the
  // header, and the state arrays below hold two channels at most.
  const uint32_t spb = (block_align - header) * 2 / channels + 2;
  const size_t frames = samples.size() / channels;
  std::string data;
  for (size_t start = 0; start < frames; start += spb) {
    // Reads past the end give silence, which fills up the last block.
    auto at = [&](size_t f, uint16_t c) -> int { return f < frames ? samples[f * channels + c] : 0; };
    int s1[2], s2[2], delta[2];
    std::string block;
    for (uint16_t c = 0; c < channels; c++) block.push_back(0);  // predictor 0: (256, 0)
    for (uint16_t c = 0; c < channels; c++) {
      // The first step is guessed from the jump between frames 1 and 2; the floor of 16 keeps the
      // division by delta valid.
      delta[c] = std::max(16, std::abs(at(start + 2, c) - at(start + 1, c)));
      Put16(&block, static_cast<uint16_t>(delta[c]));
    }
    // The newer sample comes before the older one, the order in which a decoder expects them.
    for (uint16_t c = 0; c < channels; c++) Put16(&block, static_cast<uint16_t>(s1[c] = at(start + 1, c)));
    for (uint16_t c = 0; c < channels; c++) Put16(&block, static_cast<uint16_t>(s2[c] = at(start, c)));
    int nibble = -1;
    for (uint32_t f = 2; f < spb; f++) {
      for (uint16_t c = 0; c < channels; c++) {
        int pred = (s1[c] * kCoefs[0][0] + s2[c] * kCoefs[0][1]) >> 8;
        int err = at(start + f, c) - pred;
        int code = static_cast<int>(std::lround(static_cast<double>(err) / delta[c]));
        code = std::clamp(code, -8, 7);
        // The next prediction starts from this rebuilt value, not from the input, so encoder and
        // decoder stay in step and rounding errors do not pile up. With s1 1000, step 100 and
        // input 1250, the code is 3, now is 1300 and the next step 89.
        int now = std::clamp(pred + code * delta[c], -32768, 32767);
        s2[c] = s1[c];
        s1[c] = now;
        int u = code & 0x0F;
        delta[c] = std::max(16, (kAdapt[u] * delta[c]) >> 8);
        if (nibble < 0) {
          nibble = u;
        } else {
          // The earlier code takes the high nibble; in stereo that is the left channel.
          block.push_back(static_cast<char>((nibble << 4) | u));
          nibble = -1;
        }
      }
    }
    if (nibble >= 0) block.push_back(static_cast<char>(nibble << 4));
    block.resize(block_align, 0);
    data += block;
  }
  std::string extra;
  Put16(&extra, spb);
  Put16(&extra, 7);
  for (const auto& p : kCoefs) {
    Put16(&extra, static_cast<uint16_t>(p[0]));
    Put16(&extra, static_cast<uint16_t>(p[1]));
  }
  std::string fmt;
  Put16(&fmt, 2);
  Put16(&fmt, channels);
  Put32(&fmt, rate);
  // Bytes per second follow from spb frames in a block, which is why FmtBody is not used here:
  // 22050 * 512 / 1012 = 11155. The product is taken in 64 bits so that it cannot overflow.
  Put32(&fmt, static_cast<uint32_t>(static_cast<uint64_t>(rate) * block_align / spb));
  Put16(&fmt, block_align);
  Put16(&fmt, 4);
  Put16(&fmt, static_cast<uint32_t>(extra.size()));
  fmt += extra;
  return WavChunks({{"fmt ", fmt}, {"data", data}});
}

std::string Ogg(const std::vector<int16_t>& samples, uint32_t rate, uint16_t channels, float quality) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, static_cast<long>(rate), quality) != 0) {
    vorbis_info_clear(&vi);
    return {};
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "ENCODER", "demosounds");
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 0x5A0u + channels);  // a fixed serial: the output is reproducible
  std::string out;
  ogg_page og;
  ogg_packet op;
  // With all set, partly filled pages are forced out too; otherwise a page leaves only when libogg
  // considers it ready.
  auto flush_pages = [&](bool all) {
    while (all ? ogg_stream_flush(&os, &og) : ogg_stream_pageout(&os, &og)) {
      out.append(reinterpret_cast<const char*>(og.header), og.header_len);
      out.append(reinterpret_cast<const char*>(og.body), og.body_len);
    }
  };
  ogg_packet h1, h2, h3;
  vorbis_analysis_headerout(&vd, &vc, &h1, &h2, &h3);
  ogg_stream_packetin(&os, &h1);
  ogg_stream_packetin(&os, &h2);
  ogg_stream_packetin(&os, &h3);
  // Vorbis wants the audio to begin on a fresh page after the three headers.
  flush_pages(true);
  const size_t frames = samples.size() / channels;
  size_t pos = 0;
  for (;;) {
    size_t n = std::min<size_t>(1024, frames - pos);
    if (n == 0) {
      // Writing 0 samples marks the end of the stream. The loop below then drains the remaining
      // blocks before the break; empty input comes straight here.
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (size_t i = 0; i < n; i++)
        for (uint16_t c = 0; c < channels; c++) buf[c][i] = samples[(pos + i) * channels + c] / 32768.0f;
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      pos += n;
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        flush_pages(false);
      }
    }
    if (n == 0) break;
  }
  flush_pages(true);
  ogg_stream_clear(&os);
  // The block and the analysis state refer to vi, so they are cleared before it.
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Closing comes first so that it happens even after a short write; it can also report a failure
  // of buffered data.
  return std::fclose(f) == 0 && ok;
}

}  // namespace demosounds
