// The sound device layer over the null output on the virtual clock, and the mixer's samples.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/msgbox.h"
#include "sound/dsound.h"
#include "support/test_support.h"

namespace {

// Checks buffer creation, volume, play cursors and mixing against a null audio output, so that
// expected values are exact numbers and not timings. Tests that use the device go through this
// fixture, which resets the platform and the device layer and freezes the clock; a cursor then
// moves only by PlatformClockAdvance or by pulling frames with PlatformAudioMix. DsInit has to
// come before buffers are created, and it puts a looping keep-alive buffer in the list, which is
// why list counts start at 1. Volumes and pans are in hundredths of a decibel, cursor positions in
// bytes.
class DsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestResetPlatform();
    PlatformClockFreeze(true);
    // A failed DsInit is remembered even across DsRelease, so the device state needs this stronger
    // reset before a test can expect a fresh start.
    DsResetForTests();
    PlatformBoxClearRecords();
  }
  void TearDown() override {
    DsResetForTests();
    // The frozen clock is platform state shared beyond this fixture, so it has to run again once
    // the test is over.
    PlatformClockFreeze(false);
  }
};

TDsWaveFormat Pcm(uint32_t rate, uint16_t bits, uint16_t channels) {
  // Bytes per frame: 16 bits in stereo give 2 * 2 = 4, so 44,100 Hz needs 176,400 bytes per
  // second.
  uint16_t block = static_cast<uint16_t>(bits / 8 * channels);
  return {1, channels, rate, rate * block, block, bits, 0};
}

// Low byte first, as 16-bit PCM is stored: -2000 (0xF830) becomes 0x30, 0xF8.
std::vector<uint8_t> Le16(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> out;
  for (int16_t s : samples) {
    out.push_back(static_cast<uint8_t>(s & 0xFF));
    out.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
  }
  return out;
}

// The count includes the keep-alive buffer.
int ListLength() {
  int n = 0;
  for (TDsBuffer* b = DsBufferListHead(); b; b = b->next) ++n;
  return n;
}

// The result is 2000 * log10(level / full), cut towards zero and held within -10000 ... 0. For
// 900/1000 that is -91.5, so -91; 999/1000 gives -0.87, so 0. A level of zero or below is silence,
// but a full scale of zero or below gives full volume.
TEST(DsVolume, PerMilleToHundredthsOfDecibel) {
  struct Case {
    int level, full, want;
  } cases[] = {
      {900, 1000, -91},   {750, 1000, -249},  {500, 1000, -602}, {250, 1000, -1204},
      {0, 1000, -10000},  {-7, 1000, -10000}, {1000, 1000, 0},   {2000, 1000, 0},
      {500, 0, 0},        {500, -3, 0},       {1, 1000000000, -10000},
      {1, 100000, -10000}, {999, 1000, 0}, {990, 1000, -8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DsVolumeToAttenuation(c.level, c.full), c.want) << c.level << "/" << c.full;
  }
}

// A request equal to the last volume is moved by one step, down as a rule and up at the -10000
// floor. A new buffer counts as having 0 already, so the first request for 0 becomes -1.
TEST_F(DsTest, VolumeIsNeverSentTwiceInARow) {
  ASSERT_EQ(DsInit(), 0);
  std::vector<uint8_t> pcm(400, 0);
  TDsWaveFormat f = Pcm(44100, 16, 2);
  TDsBuffer* b = DsBufferCreate(pcm.data(), 400, &f);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->last_volume, 0);
  DsBufferSetVolume(b, 0);
  EXPECT_EQ(b->last_volume, -1);
  // Pairs of requested and stored volume; their order matters, since each is compared with the
  // value stored before it. The request for -9999 meets a stored -9999 and so goes down to -10000.
  const int32_t seq[][2] = {{-602, -602}, {-602, -603}, {-10000, -10000}, {-10000, -9999},
                            {-9999, -10000}, {-500, -500}};
  for (const auto& s : seq) {
    DsBufferSetVolume(b, s[0]);
    EXPECT_EQ(b->last_volume, s[1]) << s[0];
  }
}

TEST_F(DsTest, InitReleaseAndInitAgain) {
  EXPECT_EQ(DsIsReady(), 0);
  ASSERT_EQ(DsInit(), 0);
  EXPECT_EQ(DsIsReady(), 1);
  EXPECT_EQ(DsInit(), 0);  // already ready: nothing new
  TDsBuffer* keep = DsKeepAliveBuffer();
  ASSERT_NE(keep, nullptr);
  EXPECT_EQ(ListLength(), 1);
  EXPECT_TRUE(PlatformAudioVoiceIsPlaying(keep->buffer));
  // The keep-alive buffer loops over its second of silence.
  PlatformClockAdvance(1500);
  EXPECT_TRUE(PlatformAudioVoiceIsPlaying(keep->buffer));
  // 1500 ms are 66,150 frames; less one loop of 44,100 that leaves 22,050 frames of 4 bytes.
  EXPECT_EQ(DsBufferGetPosition(keep), 22050u * 4);

  std::vector<uint8_t> pcm(64, 1);
  TDsWaveFormat f = Pcm(22050, 8, 1);
  TDsBuffer* stale = DsBufferCreate(pcm.data(), 64, &f);
  ASSERT_NE(stale, nullptr);
  EXPECT_EQ(ListLength(), 2);

  DsRelease();
  // A caller still holding a node after the release: every wrapper leaves it alone.
  DsBufferSetVolume(stale, -100);
  DsBufferSetPan(stale, 100);
  DsBufferSetFrequency(stale, 11025);
  DsBufferPlay(stale, 0);
  DsBufferStop(stale);
  DsBufferRelease(stale);
  EXPECT_EQ(DsBufferGetPosition(stale), 0u);
  EXPECT_EQ(DsIsReady(), 0);
  EXPECT_EQ(DsBufferListHead(), nullptr);
  EXPECT_FALSE(PlatformAudioIsOpen());
  // Without a ready device no buffer can be created, even from valid data and a valid format.
  EXPECT_EQ(DsBufferCreate(pcm.data(), 64, &f), nullptr);
  DsBufferPlayFromStart(nullptr, 1);  // absent device, null node: no effect
  DsRelease();                        // twice is harmless

  // An orderly release allows a new start with a new keep-alive buffer, unlike a failed init.
  ASSERT_EQ(DsInit(), 0);
  EXPECT_EQ(DsIsReady(), 1);
  ASSERT_NE(DsKeepAliveBuffer(), nullptr);
  EXPECT_EQ(ListLength(), 1);
  EXPECT_TRUE(PlatformBoxRecords().empty());
}

// The first failure returns 1 and shows the box; later calls return -1 without another box, and
// DsRelease does not clear that state.
TEST_F(DsTest, FailedInitWarnsOnceAndIsFinal) {
  const uint32_t refuse_all[] = {44100, 22050};
  PlatformAudioNullRefuseRates(refuse_all, 2);
  EXPECT_EQ(DsInit(), 1);
  EXPECT_EQ(DsIsReady(), 0);
  ASSERT_EQ(PlatformBoxRecords().size(), 1u);
  EXPECT_EQ(PlatformBoxRecords()[0].text, "DirectSoundのイニシャライズに失敗しました");
  PlatformAudioNullRefuseRates(nullptr, 0);  // even a device that would open now is not tried
  EXPECT_EQ(DsInit(), -1);
  EXPECT_EQ(DsInit(), -1);
  EXPECT_EQ(PlatformBoxRecords().size(), 1u);
  DsRelease();
  EXPECT_FALSE(PlatformAudioIsOpen());
  EXPECT_EQ(DsInit(), -1);
}

TEST_F(DsTest, FallsBackToTheNextOutputFormat) {
  const uint32_t refuse[] = {44100};
  PlatformAudioNullRefuseRates(refuse, 1);
  ASSERT_EQ(DsInit(), 0);
  EXPECT_EQ(DsIsReady(), 1);
  // A 44,100 Hz buffer moves two frames per frame of a 22,050 Hz stereo mix.
  std::vector<uint8_t> pcm = Le16({1, 2, 3, 4, 5, 6, 7, 8});
  TDsWaveFormat f = Pcm(44100, 16, 1);
  TDsBuffer* b = DsBufferCreate(pcm.data(), static_cast<uint32_t>(pcm.size()), &f);
  ASSERT_NE(b, nullptr);
  DsBufferStop(DsKeepAliveBuffer());
  DsBufferPlayFromStart(b, 0);
  int16_t out[4];
  // Two stereo frames fill the four values. The source advances two samples per output frame, so
  // samples 1 and 3 are heard, each on both sides, and the cursor ends at 4 samples * 2 bytes = 8.
  PlatformAudioMix(out, 2);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[1], 1);
  EXPECT_EQ(out[2], 3);
  EXPECT_EQ(out[3], 3);
  EXPECT_EQ(DsBufferGetPosition(b), 8u);
}

TEST_F(DsTest, PlayCursorFollowsTheClock) {
  ASSERT_EQ(DsInit(), 0);
  // 0.1 s of 44,100 Hz stereo 16-bit.
  std::vector<uint8_t> pcm(4410 * 4, 0);
  TDsWaveFormat f = Pcm(44100, 16, 2);
  TDsBuffer* b = DsBufferCreate(pcm.data(), static_cast<uint32_t>(pcm.size()), &f);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(DsBufferListHead(), b);  // new nodes go to the head
  EXPECT_EQ(b->next, DsKeepAliveBuffer());

  EXPECT_EQ(DsBufferGetPosition(b), 0u);
  PlatformClockAdvance(30);
  EXPECT_EQ(DsBufferGetPosition(b), 0u);  // not playing yet

  // Once through: stops at the end, cursor back at the start.
  DsBufferPlayFromStart(b, 0);
  PlatformClockAdvance(50);
  // 50 ms at 44,100 Hz are 2205 frames, half of the buffer.
  EXPECT_EQ(DsBufferGetPosition(b), 2205u * 4);
  EXPECT_TRUE(PlatformAudioVoiceIsPlaying(b->buffer));
  PlatformClockAdvance(60);
  EXPECT_FALSE(PlatformAudioVoiceIsPlaying(b->buffer));
  EXPECT_EQ(DsBufferGetPosition(b), 0u);

  // Looping wraps.
  DsBufferPlayFromStart(b, 1);
  // 150 ms are 6615 frames, which wrap once past 4410 to 2205.
  PlatformClockAdvance(150);
  EXPECT_TRUE(PlatformAudioVoiceIsPlaying(b->buffer));
  EXPECT_EQ(DsBufferGetPosition(b), 2205u * 4);
  // Ten minutes are exactly 6000 loops of 0.1 s, so only the extra 20 ms (882 frames) show in the
  // cursor.
  PlatformClockAdvance(1000 * 60 * 10 + 20);  // a long gap
  EXPECT_EQ(DsBufferGetPosition(b), (2205u + 882u) * 4);

  // Stop holds the cursor; Play resumes from it; PlayFromStart rewinds.
  DsBufferStop(b);
  uint32_t held = DsBufferGetPosition(b);
  PlatformClockAdvance(40);
  EXPECT_EQ(DsBufferGetPosition(b), held);
  DsBufferPlay(b, 1);
  PlatformClockAdvance(10);
  // The held cursor is at frame 3087, so 441 more frames still fit before the loop end at 4410.
  EXPECT_EQ(DsBufferGetPosition(b), held + 441u * 4);
  DsBufferPlayFromStart(b, 1);
  EXPECT_EQ(DsBufferGetPosition(b), 0u);

  // Half the rate, half the speed.
  DsBufferSetFrequency(b, 22050);
  // At 22,050 Hz, 100 ms consume 2205 source frames, where the buffer's own rate would have
  // consumed all 4410.
  PlatformClockAdvance(100);
  EXPECT_EQ(DsBufferGetPosition(b), 2205u * 4);

  DsBufferRelease(b);
  EXPECT_EQ(DsBufferListHead(), DsKeepAliveBuffer());
  EXPECT_EQ(ListLength(), 1);
}

// Each bad format differs from an accepted one in a single field: tag, sample size, channel count
// or rate. Refused calls return null and leave no node in the list.
TEST_F(DsTest, CreateRefusesBadFormats) {
  ASSERT_EQ(DsInit(), 0);
  uint8_t pcm[16] = {};
  TDsWaveFormat adpcm = Pcm(22050, 16, 1);
  adpcm.format_tag = 2;
  TDsWaveFormat bits24 = Pcm(22050, 24, 1);
  TDsWaveFormat six = Pcm(22050, 16, 6);
  TDsWaveFormat zero_rate = Pcm(0, 16, 1);
  for (const TDsWaveFormat* f : {&adpcm, &bits24, &six, &zero_rate}) {
    EXPECT_EQ(DsBufferCreate(pcm, sizeof pcm, f), nullptr);
  }
  TDsWaveFormat ok = Pcm(22050, 16, 1);
  EXPECT_EQ(DsBufferCreate(pcm, 0, &ok), nullptr);
  EXPECT_EQ(DsBufferCreate(nullptr, 16, &ok), nullptr);
  EXPECT_EQ(DsBufferCreate(pcm, sizeof pcm, nullptr), nullptr);
  EXPECT_EQ(ListLength(), 1);
}

// Output is 44,100 Hz stereo; the keep-alive buffer is stopped so only the two buffers mix.
TEST_F(DsTest, MixesTwoBuffersWithVolumeAndPan) {
  ASSERT_EQ(DsInit(), 0);
  DsBufferStop(DsKeepAliveBuffer());
  std::vector<uint8_t> a = Le16({1000, -2000, 3000});
  std::vector<uint8_t> b = Le16({4000, 4000, -8000, -8000, 100, -100});
  TDsWaveFormat mono = Pcm(44100, 16, 1);
  TDsWaveFormat stereo = Pcm(44100, 16, 2);
  TDsBuffer* ba = DsBufferCreate(a.data(), static_cast<uint32_t>(a.size()), &mono);
  TDsBuffer* bb = DsBufferCreate(b.data(), static_cast<uint32_t>(b.size()), &stereo);
  ASSERT_TRUE(ba && bb);
  DsBufferSetVolume(bb, -602);  // about half
  // A positive pan attenuates the left side and leaves the right alone. With the volume, the left
  // gets about a quarter and the right a half: 4000 becomes 1000 and 2000.
  DsBufferSetPan(bb, 602);      // left a further half
  DsBufferPlayFromStart(ba, 0);
  DsBufferPlayFromStart(bb, 0);
  int16_t out[8];
  PlatformAudioMix(out, 4);
  // The mono buffer adds the same sample to both sides at full volume. Both buffers hold three
  // frames, so the fourth is silent.
  const int16_t want[8] = {1000 + 1000, 1000 + 2000,    //
                           -2000 - 2000, -2000 - 4000,  //
                           3000 + 25, 3000 - 50,        //
                           0, 0};                       // both ended
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i], want[i]) << i;
  EXPECT_FALSE(PlatformAudioVoiceIsPlaying(ba->buffer));
  EXPECT_FALSE(PlatformAudioVoiceIsPlaying(bb->buffer));
}

TEST_F(DsTest, MixerClampsVolumesPanAndSamples) {
  ASSERT_EQ(DsInit(), 0);
  DsBufferStop(DsKeepAliveBuffer());
  std::vector<uint8_t> loud = Le16({30000, 30000, -30000, -30000});
  // Unsigned 8-bit samples are centred on 128 and scaled by 256: 0xFF gives 127 * 256 = 32512, and
  // 0x00 gives -32768.
  const uint8_t eight[2] = {0xFF, 0x00};  // 8-bit unsigned mono
  TDsWaveFormat stereo = Pcm(44100, 16, 2);
  TDsWaveFormat mono8 = Pcm(44100, 8, 1);
  TDsBuffer* x = DsBufferCreate(loud.data(), static_cast<uint32_t>(loud.size()), &stereo);
  TDsBuffer* y = DsBufferCreate(loud.data(), static_cast<uint32_t>(loud.size()), &stereo);
  TDsBuffer* z = DsBufferCreate(eight, 2, &mono8);
  ASSERT_TRUE(x && y && z);
  DsBufferSetVolume(x, 700);      // above full: full
  DsBufferSetVolume(y, -20000);   // below silence: silent
  DsBufferSetPan(z, -30000);      // past left: right silent
  DsBufferPlayFromStart(x, 0);
  DsBufferPlayFromStart(y, 0);
  DsBufferPlayFromStart(z, 0);
  int16_t out[4];
  PlatformAudioMix(out, 2);
  // x at full on both sides, y silent, z (+32512 then -32768) on the left only.
  EXPECT_EQ(out[0], 32767);
  EXPECT_EQ(out[1], 30000);
  EXPECT_EQ(out[2], -32768);
  EXPECT_EQ(out[3], -30000);

  // Both loud at full: the sum saturates.
  DsBufferSetVolume(y, 0);
  DsBufferSetPan(z, 0);
  // The first mix used up both frames of x and y, so they have to be started again; z is not
  // restarted. Their sums of 60000 and -60000 go past the 16-bit range on both sides.
  DsBufferPlayFromStart(x, 0);
  DsBufferPlayFromStart(y, 0);
  PlatformAudioMix(out, 2);
  EXPECT_EQ(out[0], 32767);
  EXPECT_EQ(out[1], 32767);
  EXPECT_EQ(out[2], -32768);
  EXPECT_EQ(out[3], -32768);
}

}  // namespace
