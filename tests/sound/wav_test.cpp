// The WAV chunk walk, MS ADPCM decoding against sox's decoder, and the voice speed-up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "demosounds.h"
#include "platform/fs.h"
#include "sound/sound_format.h"
#include "sound/wav.h"
#include "sound_test_util.h"
#include "support/test_support.h"

namespace ds = demosounds;

namespace {

int Parse(const std::string& bytes, TWavInfo* info) {
  FILE* f = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
  int r = WavParse(f, info);
  fclose(f);
  return r;
}

std::string Pcm16Fmt(uint16_t channels = 1, uint32_t rate = 22050) {
  return ds::FmtBody(1, channels, rate, static_cast<uint16_t>(channels * 2), 16);
}

TEST(WavParse, ChunkWalk) {
  std::string data(1000, '\x11');
  struct Case {
    const char* what;
    std::string file;
    int result;
    uint32_t data_size;
    uint32_t data_offset;
  } cases[] = {
      {"plain", ds::WavChunks({{"fmt ", Pcm16Fmt()}, {"data", data}}), 0, 1000, 12 + 8 + 16 + 8},
      // An odd chunk before the data is followed at once, without a pad byte.
      {"odd chunk", ds::WavChunks({{"fmt ", Pcm16Fmt()}, {"LIST", "abc"}, {"data", data}}), 0, 1000,
       12 + 8 + 16 + 8 + 3 + 8},
      {"data before fmt", ds::WavChunks({{"data", data}, {"fmt ", Pcm16Fmt()}}), 1, 0, 0},
      {"no data", ds::WavChunks({{"fmt ", Pcm16Fmt()}}), 1, 0, 0},
      {"short fmt", ds::WavChunks({{"fmt ", Pcm16Fmt().substr(0, 14)}, {"data", data}}), 1, 0, 0},
      {"block align 0", ds::WavChunks({{"fmt ", ds::FmtBody(1, 1, 22050, 0, 16)}, {"data", data}}), 1, 0, 0},
      // Whole blocks only.
      {"odd data size", ds::WavChunks({{"fmt ", Pcm16Fmt(2)}, {"data", data.substr(0, 999)}}), 0, 996, 44},
      {"header only", std::string("RIFF\0\0\0\0WAV", 11), 1, 0, 0},
      {"empty", std::string(), 1, 0, 0},
  };
  for (const Case& c : cases) {
    TWavInfo info;
    EXPECT_EQ(Parse(c.file, &info), c.result) << c.what;
    if (c.result == 0) {
      EXPECT_EQ(info.data_size, c.data_size) << c.what;
      EXPECT_EQ(info.data_offset, c.data_offset) << c.what;
    }
  }
}

TEST(WavParse, DataLongerThanTheFileEndsAtTheFileEnd) {
  std::string file = ds::WavChunks({{"fmt ", Pcm16Fmt()}, {"data", std::string(1000, 'x')}});
  file.resize(file.size() - 301);  // the chunk still claims 1000 bytes
  TWavInfo info;
  ASSERT_EQ(Parse(file, &info), 0);
  EXPECT_EQ(info.data_size, 698u);  // 699 bytes are there: whole 2-byte blocks
  // A chunk before the data that claims more than the file holds is a damaged file.
  std::string bad = ds::WavChunks({{"fmt ", Pcm16Fmt()}, {"junk", std::string(10, 'j')}, {"data", "ab"}});
  bad[12 + 8 + 16 + 4] = '\x7F';
  EXPECT_EQ(Parse(bad, &info), 1);
  // Every truncation of a good file answers without a crash.
  std::string good = ds::WavChunks({{"fmt ", Pcm16Fmt()}, {"data", std::string(64, 'x')}});
  for (size_t n = 0; n < good.size(); n++) {
    int r = Parse(good.substr(0, n), &info);
    EXPECT_EQ(r, n >= 44 ? 0 : 1) << n;
  }
}

std::vector<int16_t> TestSignal(uint16_t channels, uint32_t frames) {
  std::vector<int16_t> s = ds::Tone(441, 12000, 22050, channels, frames);
  uint32_t seed = 7;
  for (size_t i = 0; i < s.size(); i++) {
    seed = seed * 1103515245u + 12345u;
    int noise = static_cast<int>((seed >> 16) % 4001) - 2000;
    int v = s[i] + noise + ((i / channels) % 300 < 4 ? 20000 : 0);  // clicks make big steps
    s[i] = static_cast<int16_t>(std::clamp(v, -32768, 32767));
  }
  return s;
}

std::vector<int16_t> DecodeAll(const std::string& file, uint16_t* channels) {
  TWavInfo info;
  EXPECT_EQ(Parse(file, &info), 0);
  TAdpcmFormat format;
  EXPECT_TRUE(AdpcmFormatRead(info.fmt, &format));
  *channels = format.channels;
  std::vector<uint8_t> out(info.data_size * 4);
  uint32_t n = AdpcmDecode(format, reinterpret_cast<const uint8_t*>(file.data()) + info.data_offset,
                           info.data_size, out.data());
  std::vector<int16_t> s(n / 2);
  std::memcpy(s.data(), out.data(), n);
  return s;
}

// sox encodes (its own encoder picks the predictors) and decodes; both decoders must agree.
TEST(Adpcm, DecodesAsSoxDoes) {
  if (!SoxAvailable()) GTEST_SKIP() << "sox is not installed";
  std::string dir = TestMakeTempDir("adpcm");
  for (uint16_t channels : {1, 2}) {
    std::string pcm = FsJoin(dir, "in" + std::to_string(channels) + ".wav");
    std::string adpcm = FsJoin(dir, "ms" + std::to_string(channels) + ".wav");
    ASSERT_TRUE(TestWriteFile(pcm, ds::WavPcm(TestSignal(channels, 20000), 22050, channels)));
    ASSERT_EQ(RunSox("'" + pcm + "' -e ms-adpcm '" + adpcm + "'"), 0);
    std::string ms_file;
    ASSERT_TRUE(FsReadFile(adpcm, &ms_file));
    // Our encoder's blocks (one predictor throughout) decode the same way too.
    std::string ours = FsJoin(dir, "ours" + std::to_string(channels) + ".wav");
    ASSERT_TRUE(TestWriteFile(ours, ds::WavAdpcm(TestSignal(channels, 20000), 22050, channels, 512)));
    for (const std::string& path : {adpcm, ours}) {
      std::string file;
      ASSERT_TRUE(FsReadFile(path, &file));
      uint16_t ch = 0;
      std::vector<int16_t> mine = DecodeAll(file, &ch);
      std::vector<int16_t> theirs = SoxDecodeRaw(path);
      ASSERT_EQ(ch, channels);
      ASSERT_GE(mine.size(), theirs.size() - theirs.size() % 1) << path;
      ASSERT_GT(theirs.size(), 10000u);
      size_t differ = 0;
      for (size_t i = 0; i < theirs.size(); i++) differ += mine[i] != theirs[i];
      EXPECT_EQ(differ, 0u) << path << " of " << theirs.size();
    }
  }
}

TEST(Adpcm, BadBlocksAndShortInput) {
  std::string file = ds::WavAdpcm(ds::Tone(500, 8000, 22050, 1, 4000), 22050, 1, 256);
  TWavInfo info;
  ASSERT_EQ(Parse(file, &info), 0);
  TAdpcmFormat format;
  ASSERT_TRUE(AdpcmFormatRead(info.fmt, &format));
  EXPECT_EQ(format.coefs.size(), 14u);
  std::vector<uint8_t> data(file.begin() + info.data_offset, file.end());
  std::vector<uint8_t> out(data.size() * 4);
  // One block of 256 bytes: 2 header samples and 498 coded ones.
  EXPECT_EQ(AdpcmDecode(format, data.data(), 256, out.data()), 500u * 2);
  // Input that ends inside a block: the codes up to the end, nothing before a short header.
  EXPECT_EQ(AdpcmDecode(format, data.data(), 256 + 6, out.data()), 500u * 2);
  EXPECT_EQ(AdpcmDecode(format, data.data(), 256 + 7 + 10, out.data()), (500u + 2 + 20) * 2);
  // A predictor index past the table spoils the whole call.
  data[256] = 7;
  EXPECT_EQ(AdpcmDecode(format, data.data(), 512, out.data()), 0u);
  // Deltas that keep growing do not overflow.
  std::vector<uint8_t> wild(256, 0x77);
  wild[0] = 0;
  EXPECT_EQ(AdpcmDecode(format, wild.data(), static_cast<uint32_t>(wild.size()), out.data()), 500u * 2);
  // Fewer coefficient pairs than announced: only those in the body count.
  std::vector<uint8_t> body = info.fmt;
  body.resize(kAdpcmCoefsAt + 8);
  ASSERT_TRUE(AdpcmFormatRead(body, &format));
  EXPECT_EQ(format.coefs.size(), 4u);
  body[2] = 3;  // three channels
  EXPECT_FALSE(AdpcmFormatRead(body, &format));
}

std::vector<uint8_t> Bytes(const std::vector<int16_t>& s) {
  std::vector<uint8_t> b(s.size() * 2);
  std::memcpy(b.data(), s.data(), b.size());
  return b;
}

TEST(VoiceSpeedUp, HalvesAToneAtItsPitch) {
  // 300 Hz at 44,100 Hz, a pure tone.
  std::vector<int16_t> tone = ds::Tone(300, 10000, 44100, 1, kChunkPcmBytes / 2);
  std::vector<uint8_t> in = Bytes(tone);
  std::vector<uint8_t> out = VoiceSpeedUp(in.data(), static_cast<uint32_t>(in.size()));
  EXPECT_NEAR(static_cast<double>(out.size()), in.size() / 2.0, in.size() * 0.05);
  // What is kept is a run of the input that starts one period (256 ... 511 samples) in.
  bool found = false;
  for (size_t o = 256; o < 512 && !found; o++)
    found = std::memcmp(out.data(), in.data() + o * 2, 512) == 0;
  EXPECT_TRUE(found);
  // A chunk shorter than one window is written unchanged.
  std::vector<uint8_t> small(in.begin(), in.begin() + 1000);
  EXPECT_EQ(VoiceSpeedUp(small.data(), 1000), small);
  // Silence has no crossing: periods of 256, half the chunk rounded down to whole periods.
  std::vector<uint8_t> quiet(4096, 0);
  std::vector<uint8_t> q = VoiceSpeedUp(quiet.data(), 4096);
  EXPECT_EQ(q.size(), 1536u);  // 2048 samples: skip 256, keep 256 three times, then 256 left
}

}  // namespace
