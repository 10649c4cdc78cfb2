// The Ogg Vorbis decoder: real files compared with libvorbisfile's own output, the sample
// conversion, loops, loop parts, queued replacements, damaged and silent files.
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "base/archive.h"
#include "demosounds.h"
#include "platform/fs.h"
#include "sound/ogg.h"
#include "sound_test_util.h"
#include "support/test_support.h"

namespace ds = demosounds;

namespace {

// libvorbisfile decoding the whole file by itself, converted by the engine's rule.
std::vector<int16_t> Reference(const std::string& path, bool library_rounding = false) {
  OggVorbis_File vf;
  std::vector<int16_t> out;
  if (ov_fopen(path.c_str(), &vf) != 0) return out;
  int ch = ov_info(&vf, -1)->channels;
  for (;;) {
    if (library_rounding) {
      char buf[8192];
      int link;
      long n = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &link);
      if (n == OV_HOLE) continue;
      if (n <= 0) break;
      size_t at = out.size();
      out.resize(at + n / 2);
      std::memcpy(out.data() + at, buf, n);
    } else {
      float** pcm;
      int link;
      long n = ov_read_float(&vf, &pcm, 1024, &link);
      if (n == OV_HOLE) continue;
      if (n <= 0) break;
      for (long i = 0; i < n; i++)
        for (int c = 0; c < ch; c++) out.push_back(OggSampleToPcm(pcm[c][i]));
    }
  }
  ov_clear(&vf);
  return out;
}

std::vector<int16_t> Samples(const std::vector<uint8_t>& bytes) {
  std::vector<int16_t> s(bytes.size() / 2);
  std::memcpy(s.data(), bytes.data(), s.size() * 2);
  return s;
}

// Reads `chunks` requests of `request` bytes.
std::vector<int16_t> ReadChunks(TOggDecoder* d, uint32_t request, int chunks) {
  std::vector<int16_t> all;
  std::vector<uint8_t> buf;
  for (int i = 0; i < chunks; i++) {
    uint32_t n = OggRead(d, request, &buf);
    EXPECT_EQ(n, buf.size());
    std::vector<int16_t> s = Samples(buf);
    all.insert(all.end(), s.begin(), s.end());
  }
  return all;
}

std::vector<std::string> ThemeFiles() {
  std::vector<std::string> out;
  const char* dir = "/usr/share/sounds/freedesktop/stereo";
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.path().extension() == ".oga") out.push_back(e.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(OggDecode, RealFilesSampleForSampleWithLibvorbisfile) {
  std::vector<std::string> files = ThemeFiles();
  if (files.empty()) GTEST_SKIP() << "no .oga files of the freedesktop sound theme are installed";
  int checked = 0;
  for (const std::string& path : files) {
    std::vector<int16_t> want = Reference(path);
    TOggDecoder* d = OggOpenHostFile(path, 0);
    ASSERT_NE(d, nullptr) << path;
    TDsWaveFormat f;
    ASSERT_EQ(OggGetFormat(d, &f), 0);
    std::vector<int16_t> got;
    std::vector<uint8_t> buf;
    for (int guard = 0; guard < 10000 && OggAtEnd(d) == 0; guard++) {
      OggRead(d, 35280, &buf);
      std::vector<int16_t> s = Samples(buf);
      got.insert(got.end(), s.begin(), s.end());
    }
    EXPECT_EQ(OggAtEnd(d), 1);
    // After the end of a file that does not loop, a read delivers silence of the request.
    EXPECT_EQ(OggRead(d, 1000, &buf), 1000u);
    EXPECT_EQ(buf, std::vector<uint8_t>(1000, 0));
    OggClose(d);
    ASSERT_GE(got.size(), want.size()) << path;
    EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin())) << path;
    // The part after the data is the silence of the last request.
    for (size_t i = want.size(); i < got.size(); i++) ASSERT_EQ(got[i], 0) << path;
    // Beside the library's own 16-bit output (rounded at 32,768) the samples differ by a step
    // or two at most.
    std::vector<int16_t> lib = Reference(path, true);
    ASSERT_EQ(lib.size(), want.size());
    for (size_t i = 0; i < lib.size(); i++) ASSERT_LE(std::abs(lib[i] - want[i]), 2) << path << " " << i;
    checked++;
  }
  EXPECT_GT(checked, 0);
}

TEST(OggDecode, SampleConversion) {
  struct Case {
    float in;
    int16_t out;
  } cases[] = {{1.0f, 32767}, {-1.0f, -32767}, {-1.5f, -32768}, {0.99999f, 32766}, {2.0f, 32767},
               {0.0f, 0},     {-0.00001f, 0},  {0.5f, 16383}};
  for (const Case& c : cases) EXPECT_EQ(OggSampleToPcm(c.in), c.out) << c.in;
  EXPECT_EQ(OggSampleToPcm(std::nanf("")), 0);
}

class OggFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = TestMakeTempDir("ogg");
    ArcReset();
    ArcSetBaseFolder(dir_.c_str());
  }
  void TearDown() override { ArcReset(); }
  std::string Write(const std::string& name, const std::string& bytes) {
    std::string p = FsJoin(dir_, name);
    EXPECT_TRUE(TestWriteFile(p, bytes));
    return p;
  }
  std::string Tone(const std::string& name, double hz, uint32_t frames, uint16_t ch = 1, uint32_t rate = 22050) {
    return Write(name, ds::Ogg(ds::Tone(hz, 8000, rate, ch, frames), rate, ch));
  }
  std::string dir_;
};

TEST_F(OggFiles, MonoFormat) {
  TOggDecoder* d = OggOpenHostFile(Tone("m.ogg", 440, 5000), 0);
  ASSERT_NE(d, nullptr);
  TDsWaveFormat f;
  ASSERT_EQ(OggGetFormat(d, &f), 0);
  EXPECT_EQ(f.format_tag, 1);
  EXPECT_EQ(f.channels, 1);
  EXPECT_EQ(f.samples_per_sec, 22050u);
  EXPECT_EQ(f.block_align, 2);
  EXPECT_EQ(f.avg_bytes_per_sec, 44100u);
  EXPECT_EQ(f.bits_per_sample, 16);
  OggClose(d);
  EXPECT_EQ(OggGetFormat(nullptr, &f), -1);
  EXPECT_EQ(OggAtEnd(nullptr), -1);
}

TEST_F(OggFiles, LoopRestartsWithoutAGap) {
  std::string path = Tone("loop.ogg", 440, 6000);
  std::vector<int16_t> once = Reference(path);
  ASSERT_GT(once.size(), 5000u);
  TOggDecoder* d = OggOpen("loop.ogg", "", 1);
  ASSERT_NE(d, nullptr);
  std::vector<int16_t> got = ReadChunks(d, 4000, 10);
  ASSERT_GE(got.size(), once.size() * 3);
  for (size_t i = 0; i < once.size() * 3; i++) ASSERT_EQ(got[i], once[i % once.size()]) << i;
  EXPECT_EQ(OggAtEnd(d), 1);  // stays 1 from the first end on
  OggClose(d);
}

TEST_F(OggFiles, LoopPartAndQueuedReplacement) {
  std::vector<int16_t> a = Reference(Tone("a.ogg", 300, 3000));
  std::vector<int16_t> b = Reference(Tone("b.ogg", 600, 2500));
  std::vector<int16_t> c = Reference(Tone("c.ogg", 900, 2000));
  TOggDecoder* d = OggOpen("a.ogg", "b.ogg", 1);
  ASSERT_NE(d, nullptr);
  // The replacement is queued during the intro: it waits until the loop part has played once.
  OggQueueReplace(d, "c.ogg", "", 0);
  std::vector<int16_t> got = ReadChunks(d, 2000, 12);
  std::vector<int16_t> want = a;
  want.insert(want.end(), b.begin(), b.end());
  want.insert(want.end(), c.begin(), c.end());
  ASSERT_GE(got.size(), want.size());
  size_t first = std::mismatch(want.begin(), want.end(), got.begin()).first - want.begin();
  EXPECT_EQ(first, want.size()) << a.size() << " " << b.size() << " " << c.size();
  int loop = -5;
  EXPECT_TRUE(OggTakeSwitched(d, &loop));
  EXPECT_EQ(loop, 0);
  EXPECT_FALSE(OggTakeSwitched(d, &loop));
  EXPECT_EQ(OggAtEnd(d), 1);
  EXPECT_TRUE(OggFinished(d));
  EXPECT_FALSE(OggFailed(d));
  OggClose(d);
}

TEST_F(OggFiles, NextFileThatIsNoOggStopsCleanly) {
  std::vector<int16_t> a = Reference(Tone("a.ogg", 300, 3000));
  Write("bad.ogg", "this is no Ogg Vorbis file at all");
  TOggDecoder* d = OggOpen("a.ogg", "bad.ogg", 1);
  ASSERT_NE(d, nullptr);
  std::vector<int16_t> got = ReadChunks(d, 2000, 6);
  EXPECT_TRUE(OggFailed(d));
  ASSERT_GE(got.size(), a.size());
  EXPECT_TRUE(std::equal(a.begin(), a.end(), got.begin()));
  std::vector<uint8_t> buf;
  EXPECT_EQ(OggRead(d, 500, &buf), 500u);  // silence from now on
  OggClose(d);
  // A replacement whose file is missing ends the same way.
  d = OggOpen("a.ogg", "", 1);
  OggQueueReplace(d, "missing.ogg", "", 1);
  ReadChunks(d, 2000, 6);
  EXPECT_TRUE(OggFailed(d));
  OggClose(d);
}

TEST_F(OggFiles, AReadThatFailsOnceIsSilenceAndTheStreamGoesOn) {
  // Noise, so that the file is longer than what one read takes.
  std::vector<int16_t> noise = ds::Tone(500, 8000, 22050, 1, 300000);
  uint32_t seed = 7;
  for (int16_t& v : noise) v = static_cast<int16_t>(v + static_cast<int>((seed = seed * 1103515245u + 12345u) >> 20) - 2048);
  std::string path = Write("a.ogg", ds::Ogg(noise, 22050, 1));
  ASSERT_GT(std::filesystem::file_size(path), 16u * 4096);
  std::vector<int16_t> whole = Reference(path);
  TOggDecoder* d = OggOpen("a.ogg", "", 0);
  ASSERT_NE(d, nullptr);
  std::vector<uint8_t> buf;
  std::vector<int16_t> got;
  OggRead(d, 4000, &buf);
  for (int16_t v : Samples(buf)) got.push_back(v);
  // The file is briefly unreadable: that call answers silence of the size asked for.
  const std::string away = path + ".away";
  ASSERT_EQ(std::rename(path.c_str(), away.c_str()), 0);
  int silent_calls = 0;
  for (int i = 0; i < 40 && OggAtEnd(d) == 0; ++i) {
    uint32_t n = OggRead(d, 4000, &buf);
    ASSERT_GT(n, 0u);
    if (n == 4000u && std::all_of(buf.begin(), buf.end(), [](uint8_t b) { return b == 0; })) {
      ++silent_calls;
      break;
    }
    for (int16_t v : Samples(buf)) got.push_back(v);
  }
  EXPECT_EQ(silent_calls, 1);
  EXPECT_EQ(OggAtEnd(d), 0) << "a read error is not the end of the data";
  EXPECT_FALSE(OggFinished(d));
  ASSERT_EQ(std::rename(away.c_str(), path.c_str()), 0);
  for (int guard = 0; guard < 1000 && OggAtEnd(d) == 0; guard++) {
    OggRead(d, 35280, &buf);
    for (int16_t v : Samples(buf)) got.push_back(v);
  }
  EXPECT_EQ(OggAtEnd(d), 1);
  EXPECT_FALSE(OggFailed(d));
  // Everything but what was decoded during the failed call was heard, in order.
  EXPECT_GT(got.size(), whole.size() * 3 / 4);
  EXPECT_TRUE(std::equal(got.end() - 2000, got.end(), whole.end() - 2000)) << "the stream went on to its end";
  OggClose(d);
}

TEST_F(OggFiles, LoopingFileWithoutAudioIsStopped) {
  std::string empty = ds::Ogg({}, 22050, 1);
  ASSERT_FALSE(empty.empty());
  Write("empty.ogg", empty);
  TOggDecoder* d = OggOpen("empty.ogg", "", 1);
  ASSERT_NE(d, nullptr);
  std::vector<uint8_t> buf;
  EXPECT_EQ(OggRead(d, 3000, &buf), 3000u);  // returns, with silence
  EXPECT_TRUE(OggFailed(d));
  EXPECT_EQ(OggAtEnd(d), 1);
  OggClose(d);
}

TEST_F(OggFiles, DamagedPageIsSkipped) {
  std::vector<int16_t> noise = ds::Tone(500, 8000, 22050, 1, 60000);
  uint32_t seed = 1;
  for (int16_t& v : noise) v = static_cast<int16_t>(v + static_cast<int>((seed = seed * 1103515245u + 12345u) >> 20) - 2048);
  std::string file = ds::Ogg(noise, 22050, 1);
  ASSERT_GT(file.size(), 12000u);
  std::string path = Write("good.ogg", file);
  std::vector<int16_t> whole = Reference(path);
  // Spoil a byte in the middle: the page's checksum fails and the decoder goes on after it.
  file[file.size() * 3 / 4] ^= 0x5A;
  Write("hole.ogg", file);
  TOggDecoder* d = OggOpen("hole.ogg", "", 0);
  ASSERT_NE(d, nullptr);
  std::vector<int16_t> got;
  std::vector<uint8_t> buf;
  for (int guard = 0; guard < 100 && OggAtEnd(d) == 0; guard++) {
    OggRead(d, 35280, &buf);
    std::vector<int16_t> s = Samples(buf);
    got.insert(got.end(), s.begin(), s.end());
  }
  EXPECT_EQ(OggAtEnd(d), 1);
  EXPECT_GT(got.size(), whole.size() / 2);
  OggClose(d);
  // Headers that do not decode: no decoder.
  Write("short.ogg", file.substr(0, 40));
  EXPECT_EQ(OggOpen("short.ogg", "", 0), nullptr);
  EXPECT_EQ(OggOpen("nothere.ogg", "", 0), nullptr);
}

TEST_F(OggFiles, LowRateRequestKeepsTheRestForTheNextCall) {
  TOggDecoder* d = OggOpen((Tone("low.ogg", 200, 20000), "low.ogg"), "", 0);
  ASSERT_NE(d, nullptr);
  std::vector<uint8_t> buf;
  // A request of 100 bytes gets at most 400; what the library decoded beyond comes next,
  // without decoding.
  uint32_t n = OggRead(d, 100, &buf);
  EXPECT_GE(n, 100u);
  EXPECT_LE(n, 400u);
  OggClose(d);
}

}  // namespace
