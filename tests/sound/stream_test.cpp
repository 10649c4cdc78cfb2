// The stream player on the virtual clock: the feeder stepped pass by pass, refills, end of
// data, loops and loop parts, replacements, fades, pauses, one-shot options, failing files,
// and the feeder thread on the real clock with requests from the main thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/archive.h"
#include "base/debuglog.h"
#include "arcpack.h"
#include "base/window.h"
#include "demosounds.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "sound/dsound.h"
#include "sound/ogg.h"
#include "sound/sound_format.h"
#include "sound/stream.h"
#include "sound_test_util.h"
#include "support/test_support.h"

namespace ds = demosounds;

namespace {

class StreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestResetPlatform();
    PlatformClockFreeze(true);
    DsResetForTests();
    StreamResetForTests();
    WindowCoreReset();
    ArcReset();
    dir_ = TestMakeTempDir("streams");
    ArcSetBaseFolder(dir_.c_str());
    StreamStopAll();  // the first call starts the feeder (stepped: the clock is virtual)
    ASSERT_FALSE(StreamFeederThreaded());
    ASSERT_EQ(DsInit(), 0);
  }
  void TearDown() override {
    StreamResetForTests();
    DsResetForTests();
    ArcReset();
    PlatformClockFreeze(false);
  }
  // A mono 16-bit WAV at 22,050 Hz (44,100 bytes a second) of ms milliseconds.
  void Wav(const std::string& name, uint32_t ms, double hz = 440) {
    ASSERT_TRUE(TestWriteFile(FsJoin(dir_, name), ds::WavPcm(ds::Tone(hz, 8000, 22050, 1, 22050 * ms / 1000), 22050, 1)));
  }
  // Advances the clock by ms and runs a pass.
  void Pass(uint32_t ms = 100) {
    PlatformClockAdvance(ms);
    StreamFeederPass();
  }
  std::string dir_;
};

TEST_F(StreamTest, StatusOfMissingAndStoppedStreams) {
  Wav("a.wav", 500);
  EXPECT_EQ(StreamStatus(0), 0);
  EXPECT_EQ(StreamStatus(12345), 0);
  int id = StreamStart("A.WAV", 1000, 0);
  ASSERT_GT(id, 0);
  EXPECT_EQ(StreamFind(id)->name, "a.wav");  // names are kept in lower case
  EXPECT_EQ(StreamStatus(id), 1);
  StreamStop(id);
  EXPECT_EQ(StreamStatus(id), 0);  // stopped, not yet removed by the feeder
  EXPECT_EQ(StreamCount(), 1);
  Pass();
  EXPECT_EQ(StreamCount(), 0);
  // Ids count on from 1 and are not reused.
  EXPECT_EQ(StreamStart("a.wav", 1000, 0), id + 1);
}

TEST_F(StreamTest, OnceThroughEndsWhenTheLastByteHasBeenHeard) {
  Wav("one.wav", 1000);  // 44,100 bytes: the first fill writes all of it
  uint32_t t0 = PlatformTimeMs();
  int id = StreamStart("one.wav", 1000, 0);
  StreamFeederPass();
  TStream* s = StreamFind(id);
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->buffer, nullptr);
  // The new stream's two chunks hold all of the data; the refill test of the same pass adds a
  // chunk of silence, since the stop time is set.
  EXPECT_EQ(s->write_cursor, 44100u + kChunkPcmBytes);
  EXPECT_EQ(s->stop_time, t0 + 1000);
  EXPECT_EQ(s->drain_time, t0 + 1000);
  int heard = 0;
  for (int i = 1; i <= 20 && StreamStatus(id) == 1; i++) {
    Pass();
    heard = i * 100;
  }
  EXPECT_EQ(heard, 1100);  // the first pass after the end removes it
  EXPECT_EQ(StreamCount(), 0);
}

TEST_F(StreamTest, RefillKeepsTheRingAheadOfThePlayCursor) {
  Wav("long.wav", 20000);
  int id = StreamStart("long.wav", 1000, 0);
  StreamFeederPass();
  TStream* s = StreamFind(id);
  // Two chunks for the new stream, and the pass's refill of one.
  EXPECT_EQ(s->write_cursor, 3 * kChunkPcmBytes);
  uint32_t written = s->write_cursor;
  for (int i = 0; i < 100; i++) {
    Pass();
    uint32_t queued = (s->write_cursor + kStreamRingBytes - s->play_cursor) % kStreamRingBytes;
    // At most one chunk a pass, and never fewer than 1.2 s of 44,100 Hz stereo bytes queued
    // once the ring has filled up (here 4.8 s of this mono file).
    uint32_t step = (s->write_cursor + kStreamRingBytes - written) % kStreamRingBytes;
    EXPECT_TRUE(step == 0 || step == kChunkPcmBytes) << i;
    written = s->write_cursor;
    if (i > 10) {
      EXPECT_GE(queued, kStreamRingBytes - kStreamRefillFreeBytes - kChunkPcmBytes) << i;
    }
  }
  EXPECT_EQ(StreamStatus(id), 1);
}

TEST_F(StreamTest, LoopingStreamReadsPlayedThroughOnceItsDataWasHeard) {
  Wav("loop.wav", 500);
  uint32_t t0 = PlatformTimeMs();
  int id = StreamStart("loop.wav", 1000, 1);
  StreamFeederPass();
  EXPECT_EQ(StreamFind(id)->drain_time, t0 + 500);
  EXPECT_EQ(StreamFind(id)->stop_time, 0u);
  for (int i = 0; i < 5; i++) Pass();
  EXPECT_EQ(StreamStatus(id), 1);  // t0 + 500: not yet earlier than now
  Pass();
  EXPECT_EQ(StreamStatus(id), -1);
  for (int i = 0; i < 30; i++) Pass();
  EXPECT_EQ(StreamStatus(id), -1);  // stays -1, and the stream goes on
  StreamClearEnd(id);
  EXPECT_EQ(StreamStatus(id), 1);
  int passes = 0;
  while (StreamStatus(id) == 1 && passes < 100) {
    Pass();
    passes++;
  }
  EXPECT_EQ(StreamStatus(id), -1);
  EXPECT_GT(passes, 1);
}

TEST_F(StreamTest, LoopPartPlaysAfterTheIntroAndRepeats) {
  Wav("intro.wav", 300, 300);
  Wav("part.wav", 400, 600);
  int id = StreamStartLoopPart("intro.wav", "part.wav", 1000, 1);
  StreamFeederPass();
  TStream* s = StreamFind(id);
  // The first fill (two chunks) reads the intro to its end and enters the loop part; the
  // refill of the same pass reads the loop part to its end, which arms the drain time.
  EXPECT_EQ(s->in_loop_part, 1);
  EXPECT_EQ(s->drain_time, PlatformTimeMs() + (13230u + 17640u) * 1000 / 44100);
  for (int i = 0; i < 20; i++) Pass();
  EXPECT_EQ(StreamStatus(id), -1);
  EXPECT_EQ(s->in_loop_part, 1);
  // Without looping the loop part is never entered and the stream stops after the intro.
  int once = StreamStartLoopPart("intro.wav", "part.wav", 1000, 0);
  StreamFeederPass();
  EXPECT_EQ(StreamFind(once)->in_loop_part, 0);
  EXPECT_NE(StreamFind(once)->stop_time, 0u);
  for (int i = 0; i < 5; i++) Pass();
  EXPECT_EQ(StreamStatus(once), 0);
}

TEST_F(StreamTest, QueuedReplacementWaitsForTheLoopPart) {
  Wav("intro.wav", 4000, 300);
  Wav("part.wav", 400, 600);
  Wav("next.wav", 2000, 900);
  int id = StreamStartLoopPart("intro.wav", "part.wav", 1000, 1);
  StreamFeederPass();
  TStream* s = StreamFind(id);
  EXPECT_EQ(s->in_loop_part, 0);
  StreamReplace(id, "next.wav", "", 0);
  EXPECT_EQ(s->loop, -1);
  EXPECT_EQ(s->queued_loop, 0);
  std::vector<std::string> seen;
  for (int i = 0; i < 120 && StreamStatus(id) != 0; i++) {
    Pass();
    if (!(s = StreamFind(id))) break;
    std::string now = s->in_loop_part ? "part" : s->name;
    if (seen.empty() || seen.back() != now) seen.push_back(now);
  }
  // The intro, the loop part once, then the replacement, which does not loop and ends.
  EXPECT_EQ(seen, (std::vector<std::string>{"intro.wav", "part", "next.wav"}));
  EXPECT_EQ(StreamStatus(id), 0);
  EXPECT_EQ(StreamCount(), 0);
}

// The next file of a WAV stream in another format (a replacement or a loop part, a WAV or an Ogg
// Vorbis file): what was written plays out, then the ring is made again in the new format and
// the new file plays to its end. A next file that cannot play ends the stream with a log line.
TEST_F(StreamTest, NextFileInAnotherFormatGetsARingOfItsOwn) {
  const std::vector<int16_t> mono = ds::Tone(440, 8000, 22050, 1, 22050);
  ASSERT_TRUE(TestWriteFile(FsJoin(dir_, "eight.wav"), ds::WavPcm(mono, 22050, 1, 8)));
  ASSERT_TRUE(TestWriteFile(FsJoin(dir_, "stereo.wav"), ds::WavPcm(ds::Tone(440, 8000, 44100, 2, 44100), 44100, 2)));
  ASSERT_TRUE(TestWriteFile(FsJoin(dir_, "rate.wav"), ds::WavPcm(ds::Tone(440, 8000, 11025, 1, 11025), 11025, 1)));
  ASSERT_TRUE(TestWriteFile(FsJoin(dir_, "v.ogg"), ds::Ogg(ds::Tone(440, 8000, 44100, 2, 44100), 44100, 2)));
  ASSERT_TRUE(TestWriteFile(FsJoin(dir_, "broken.wav"), "RIFF"));
  Wav("a.wav", 400);
  const std::string log_dir = TestMakeTempDir("streamlog");
  DebugLogSetFolder(log_dir);
  DebugLogSetEnabled(true);
  const struct {
    const char* next;
    bool loop_part;
    uint16_t bits, channels;
    uint32_t rate;
    bool ogg;
  } cases[] = {
      {"eight.wav", false, 8, 1, 22050, false},  {"stereo.wav", false, 16, 2, 44100, false},
      {"rate.wav", false, 16, 1, 11025, false},  {"v.ogg", false, 16, 2, 44100, true},
      {"stereo.wav", true, 16, 2, 44100, false}, {"v.ogg", true, 16, 2, 44100, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.next) + (c.loop_part ? " as loop part" : " as replacement"));
    const int id = c.loop_part ? StreamStartLoopPart("a.wav", c.next, 1000, 0) : StreamStart("a.wav", 1000, 1);
    if (c.loop_part) StreamFind(id)->loop = -1;  // loops, so the loop part is entered
    StreamFeederPass();
    if (!c.loop_part) StreamReplace(id, c.next, "", 0);
    // Until the written data has been heard, the ring keeps its format.
    bool reformatted = false;
    for (int i = 0; i < 40 && StreamFind(id) && !reformatted; i++) {
      Pass();
      TStream* s = StreamFind(id);
      reformatted = s && !s->reformat && s->output.channels == c.channels && s->output.bits_per_sample == c.bits &&
                    s->output.samples_per_sec == c.rate;
      if (s && s->reformat) {
        EXPECT_EQ(s->output.samples_per_sec, 22050u);
      }
    }
    TStream* s = StreamFind(id);
    ASSERT_TRUE(reformatted);
    EXPECT_EQ(s->output.bits_per_sample, c.bits);
    EXPECT_EQ(s->output.channels, c.channels);
    EXPECT_EQ(s->output.samples_per_sec, c.rate);
    EXPECT_EQ(s->ogg != nullptr, c.ogg);
    EXPECT_TRUE(PlatformAudioVoiceIsPlaying(s->buffer->buffer));
    EXPECT_EQ(StreamStatus(id), c.loop_part ? 1 : -1);  // a replacement reads as played through
    if (!c.loop_part) {
      // The replacement (one second) plays once, to its end.
      int passes = 0;
      for (; passes < 100 && StreamStatus(id) != 0; passes++) Pass();
      EXPECT_EQ(StreamStatus(id), 0);
      EXPECT_GE(passes, 8);
    }
    StreamStopAll();
  }
  // A next file that no reader takes: the stream ends after what was written, with one line.
  const int id = StreamStart("a.wav", 1000, 1);
  StreamFeederPass();
  StreamReplace(id, "broken.wav", "", 1);
  for (int i = 0; i < 100 && StreamStatus(id) != 0; i++) Pass();
  EXPECT_EQ(StreamStatus(id), 0);
  std::string log;
  ASSERT_TRUE(FsReadFile(FsJoin(log_dir, kDebugLogName), &log));
  EXPECT_NE(log.find(Cp932Lit("ファイル[broken.wav]を再生できませんでした。")), std::string::npos);
  DebugLogSetEnabled(false);
  DebugLogSetFolder("");
}

// music_play then music_replace before the feeder opened the Ogg stream: the replacement is
// still taken at the end of the first file.
TEST_F(StreamTest, OggReplacementQueuedBeforeTheFirstOpenIsTaken) {
  ASSERT_TRUE(TestWriteFile(FsJoin(dir_, "m.ogg"), ds::Ogg(ds::Tone(440, 8000, 22050, 2, 11025), 22050, 2)));
  ASSERT_TRUE(TestWriteFile(FsJoin(dir_, "n.ogg"), ds::Ogg(ds::Tone(660, 8000, 22050, 2, 22050), 22050, 2)));
  int id = StreamStart("m.ogg", 1000, 1);
  StreamReplace(id, "n.ogg", "", 0);
  for (int i = 0; i < 200 && StreamStatus(id) != 0; i++) Pass();
  EXPECT_EQ(StreamStatus(id), 0);
  EXPECT_EQ(StreamCount(), 0);
}

TEST_F(StreamTest, AdpcmAndEightBitFiles) {
  // MS ADPCM, 512-byte blocks of 1,012 samples: input chunks of 8,704 bytes (17 blocks), each
  // decoded to 34,408 bytes; a new stream writes two, the pass's refill one more.
  std::vector<int16_t> tone = ds::Tone(440, 8000, 22050, 1, 22050 * 10);
  ASSERT_TRUE(TestWriteFile(FsJoin(dir_, "ms.wav"), ds::WavAdpcm(tone, 22050, 1, 512)));
  int id = StreamStart("ms.wav", 1000, 0);
  StreamFeederPass();
  TStream* s = StreamFind(id);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->input_chunk, 8704);
  EXPECT_EQ(s->output_chunk, 4 * 8704);
  EXPECT_EQ(s->output.format_tag, 1);
  EXPECT_EQ(s->output.bits_per_sample, 16);
  EXPECT_EQ(s->write_cursor, 3u * 34408);
  EXPECT_EQ(s->consumed, 3 * 8704);
  // 8-bit PCM is played as it stands; its silence is 0x80.
  ASSERT_TRUE(TestWriteFile(FsJoin(dir_, "eight.wav"), ds::WavPcm(tone, 22050, 1, 8)));
  int eight = StreamStart("eight.wav", 1000, 0);
  StreamFeederPass();
  s = StreamFind(eight);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->output.bits_per_sample, 8);
  uint8_t quiet[4];
  StreamFillSilence(s, quiet, 4);
  EXPECT_EQ(quiet[0], 0x80);
  // Formats the player cannot play are refused at open (a waiting script would never end).
  ASSERT_TRUE(TestWriteFile(FsJoin(dir_, "mp3.wav"),
                            ds::WavChunks({{"fmt ", ds::FmtBody(0x55, 1, 22050, 1, 0)}, {"data", "xxxx"}})));
  int odd = StreamStart("mp3.wav", 1000, 0);
  StreamFeederPass();
  EXPECT_EQ(StreamStatus(odd), 0);
  // PCM whose block align is not channels x bytes per sample is refused too.
  for (uint16_t align : {1, 3, 6}) {
    ASSERT_TRUE(TestWriteFile(FsJoin(dir_, "align.wav"),
                              ds::WavChunks({{"fmt ", ds::FmtBody(1, 2, 22050, align, 16)}, {"data", std::string(600, 'x')}})));
    int bad = StreamStart("align.wav", 1000, 0);
    StreamFeederPass();
    EXPECT_EQ(StreamStatus(bad), 0) << align;
  }
}

// Members of an archive are read through their container at the archive's own offsets, and
// never past their end.
TEST_F(StreamTest, FilesInAnArchive) {
  std::vector<int16_t> tone = ds::Tone(440, 8000, 22050, 1, 22050 / 2);
  std::vector<ArcPackMember> members = {{"first.txt", std::string(777, 'z')},
                                        {"w.wav", ds::WavPcm(tone, 22050, 1)},
                                        {"m.ogg", ds::Ogg(tone, 22050, 1)},
                                        {"last.txt", std::string(5000, 'q')}};
  std::string error;
  ASSERT_TRUE(ArcPackWriteFile(FsJoin(dir_, "stream.arc"), 3, members, &error)) << error;
  ASSERT_GE(ArcRegister("stream", 1), 0);
  int w = StreamStart("w.wav", 1000, 0);
  int m = StreamStart("m.ogg", 1000, 1);
  StreamFeederPass();
  TStream* ws = StreamFind(w);
  TStream* ms = StreamFind(m);
  ASSERT_NE(ws, nullptr);
  ASSERT_NE(ms, nullptr);
  EXPECT_EQ(ws->container, FsJoin(dir_, "stream.arc"));
  EXPECT_GT(ws->data_offset, 777);
  EXPECT_EQ(ws->data_size, 22050);
  EXPECT_NE(ms->ogg, nullptr);
  // The Ogg stream's first fill queues 1.6 s (two chunks of this mono file): it reads as
  // played through once those have been heard.
  for (int i = 0; i < 20; i++) Pass();
  EXPECT_EQ(StreamStatus(w), 0);   // played to its end
  EXPECT_EQ(StreamStatus(m), -1);  // looping, played through
}

TEST_F(StreamTest, OggStreamLoopsAndReplaces) {
  ASSERT_TRUE(TestWriteFile(FsJoin(dir_, "m.ogg"), ds::Ogg(ds::Tone(440, 8000, 22050, 2, 11025), 22050, 2)));
  ASSERT_TRUE(TestWriteFile(FsJoin(dir_, "n.ogg"), ds::Ogg(ds::Tone(660, 8000, 22050, 2, 33075), 22050, 2)));
  int id = StreamStart("m.ogg", 1000, 1);
  StreamFeederPass();
  TStream* s = StreamFind(id);
  ASSERT_NE(s->ogg, nullptr);
  EXPECT_EQ(s->output.channels, 2);
  for (int i = 0; i < 10; i++) Pass();
  EXPECT_EQ(StreamStatus(id), -1);
  StreamReplace(id, "n.ogg", "", 0);
  EXPECT_EQ(StreamStatus(id), 1);
  int passes = 0;
  while (StreamStatus(id) != 0 && passes < 200) {
    Pass();
    passes++;
  }
  EXPECT_EQ(StreamCount(), 0);
  // The replacement (1.5 s) was heard to its end, after what was queued of the old file.
  EXPECT_GE(passes, 15);
}

TEST_F(StreamTest, FadesAndVolume) {
  Wav("long.wav", 20000);
  int id = StreamStart("long.wav", 1000, 1);
  StreamFeederPass();
  TStream* s = StreamFind(id);
  EXPECT_EQ(s->buffer->last_volume, -1);  // 0 dB sent to a new node is sent as -1
  StreamFade(id, 0, 1000);
  for (int k = 1; k <= 10; k++) {
    Pass();
    EXPECT_EQ(s->volume, 1000 - k * 100) << k;
  }
  EXPECT_EQ(s->fade_start, 0u);
  EXPECT_EQ(StreamStatus(id), 1);  // a fade keeps the stream
  StreamFade(id, 500, 0);
  Pass();
  EXPECT_EQ(s->volume, 500);
  EXPECT_EQ(s->buffer->last_volume, DsVolumeToAttenuation(500, 1000));
  // A volume set during a fade cancels it.
  StreamFade(id, 1000, 1000);
  Pass();
  StreamSetVolume(id, 250);
  Pass();
  Pass();
  EXPECT_EQ(s->volume, 250);
  EXPECT_EQ(s->fade_start, 0u);
  // Volumes out of range are clamped before they reach the mixer.
  StreamSetVolume(id, 5000);
  EXPECT_EQ(s->volume, 1000);
  StreamSetVolume(id, -3);
  EXPECT_EQ(s->volume, 0);
  // A fade-out stops at its end; with 0 ms at once.
  StreamFadeOut(id, 0, 300);
  for (int i = 0; i < 3; i++) Pass();
  EXPECT_EQ(StreamStatus(id), 0);
  int other = StreamStart("long.wav", 1000, 1);
  StreamFadeOut(other, 0, 500);  // no buffer yet: at once
  EXPECT_EQ(StreamStatus(other), 0);
  int third = StreamStart("long.wav", 1000, 1);
  StreamFeederPass();
  StreamFadeOut(third, 0, 0);
  EXPECT_EQ(StreamStatus(third), 0);
}

TEST_F(StreamTest, PauseResumeAndTheStopTimeRunningOn) {
  Wav("long.wav", 20000);
  int id = StreamStart("long.wav", 1000, 1);
  StreamFeederPass();
  TStream* s = StreamFind(id);
  int voice = s->buffer->buffer;
  StreamResume(id);  // without a pause: nothing
  EXPECT_EQ(s->resume_request, 0);
  StreamPause(id);
  StreamPause(id);
  Pass();
  EXPECT_EQ(s->pause_state, -1);
  EXPECT_FALSE(PlatformAudioVoiceIsPlaying(voice));
  uint32_t cursor = DsBufferGetPosition(s->buffer);
  Pass();
  EXPECT_EQ(DsBufferGetPosition(s->buffer), cursor);
  StreamResume(id);
  Pass();
  EXPECT_EQ(s->pause_state, 0);
  EXPECT_TRUE(PlatformAudioVoiceIsPlaying(voice));
  // A short stream paused after its last chunk was written still ends at its stop time.
  Wav("short.wav", 300);
  int shorty = StreamStart("short.wav", 1000, 0);
  StreamFeederPass();
  StreamPause(shorty);
  for (int i = 0; i < 5; i++) Pass();
  EXPECT_EQ(StreamStatus(shorty), 0);
}

TEST_F(StreamTest, OneShotOptionsGoToTheNextStreamOnly) {
  Wav("v.wav", 10000);
  int plain = StreamStart("v.wav", 1000, 0);
  EXPECT_EQ(StreamFind(plain)->pan_request, 0);
  StreamNextPan(-3000);
  StreamNextFast();
  int first = StreamStart("v.wav", 1000, 0);
  int second = StreamStart("v.wav", 1000, 0);
  EXPECT_EQ(StreamFind(first)->pan_request, 1);
  EXPECT_EQ(StreamFind(first)->pan, -3000);
  EXPECT_EQ(StreamFind(first)->time_compression, 1);
  EXPECT_EQ(StreamFind(second)->pan_request, 0);
  EXPECT_EQ(StreamFind(second)->time_compression, 0);
  StreamFeederPass();
  // The sped-up voice wrote about half of its two chunks.
  uint32_t fast = StreamFind(first)->write_cursor;
  uint32_t normal = StreamFind(second)->write_cursor;
  EXPECT_EQ(normal, 3 * kChunkPcmBytes);
  EXPECT_NEAR(fast, normal / 2.0, normal * 0.05);
  EXPECT_EQ(StreamFind(first)->pan_request, 0);  // sent with the new buffer
}

TEST_F(StreamTest, MissingFileIsRemovedAndReportedByTheMainThread) {
  int id = StreamStart("nothere.wav", 1000, 0);
  ASSERT_GT(id, 0);
  ASSERT_TRUE(TestWriteFile(FsJoin(dir_, "broken.ogg"), "not an ogg"));
  int broken = StreamStart("broken.ogg", 1000, 0);
  PlatformBoxClearRecords();
  StreamFeederPass();
  EXPECT_EQ(StreamStatus(id), 0);
  EXPECT_EQ(StreamStatus(broken), 0);
  EXPECT_EQ(StreamCount(), 0);
  ASSERT_EQ(PlatformBoxRecords().size(), 2u);
  EXPECT_EQ(PlatformBoxRecords()[0].text, "ファイル[broken.ogg]が発見できませんでした。");
  EXPECT_EQ(PlatformBoxRecords()[1].text, "ファイル[nothere.wav]が発見できませんでした。");
}

TEST_F(StreamTest, UnreadableFileWhilePlayingGivesSilenceAndKeepsItsPlace) {
  Wav("gone.wav", 10000);
  int id = StreamStart("gone.wav", 1000, 0);
  StreamFeederPass();
  TStream* s = StreamFind(id);
  int32_t consumed = s->consumed;
  ASSERT_TRUE(FsRename(FsJoin(dir_, "gone.wav"), FsJoin(dir_, "away.wav")));
  for (int i = 0; i < 10; i++) Pass();
  EXPECT_EQ(s->consumed, consumed);  // silence was written, the position stayed
  EXPECT_EQ(StreamStatus(id), 1);
  ASSERT_TRUE(FsRename(FsJoin(dir_, "away.wav"), FsJoin(dir_, "gone.wav")));
  for (int i = 0; i < 10; i++) Pass();
  EXPECT_GT(s->consumed, consumed);
}

TEST_F(StreamTest, StopAllEmptiesTheListAtOnce) {
  Wav("a.wav", 5000);
  for (int i = 0; i < 5; i++) StreamStart("a.wav", 1000, 1);
  StreamFeederPass();
  StreamStart("a.wav", 1000, 1);  // one without a buffer yet
  EXPECT_EQ(StreamCount(), 6);
  StreamStopAll();
  EXPECT_EQ(StreamCount(), 0);
  // Only the keep-alive buffer is left on the device.
  EXPECT_EQ(DsBufferListHead(), DsKeepAliveBuffer());
  StreamStopAll();  // an empty list returns at once
}

TEST_F(StreamTest, DeviceReleasedUnderPlayingStreams) {
  Wav("a.wav", 5000);
  int id = StreamStart("a.wav", 1000, 1);
  StreamFeederPass();
  DsRelease();
  for (int i = 0; i < 3; i++) Pass();  // skipped: no device
  EXPECT_EQ(StreamStatus(id), 1);
  ASSERT_EQ(DsInit(), 0);
  Pass();  // its buffer went with the old device: the stream ends, nothing is touched
  EXPECT_EQ(StreamStatus(id), 0);
  EXPECT_EQ(StreamCount(), 0);
}

// A release of the device from the main thread while the feeder thread is in a pass (it holds
// the feeder lock) must not free the buffers under it; the generation moves on at the release,
// so a buffer of the old output never passes for one of the next.
TEST_F(StreamTest, DeviceReleaseWaitsForTheFeedersPass) {
  Wav("a.wav", 5000);
  int id = StreamStart("a.wav", 1000, 1);
  StreamFeederPass();
  TDsBuffer* buffer = StreamFind(id)->buffer;
  ASSERT_NE(buffer, nullptr);
  uint32_t generation = DsGeneration();
  std::atomic<bool> locked{false}, released{false}, go{false};
  std::thread feeder([&] {
    StreamFeederLock();
    locked = true;
    while (!go) std::this_thread::yield();
    // Still in the pass: the stream's buffer is there to be worked on.
    EXPECT_FALSE(released.load());
    EXPECT_TRUE(DsBufferWrite(buffer, 0, "\0\0", 2));
    StreamFeederUnlock();
  });
  while (!locked) std::this_thread::yield();
  std::thread main_side([&] {
    DsRelease();
    released = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  go = true;
  feeder.join();
  main_side.join();
  EXPECT_TRUE(released.load());
  EXPECT_NE(DsGeneration(), generation);
  StreamStopAll();
  EXPECT_EQ(StreamCount(), 0);
}

TEST_F(StreamTest, SteppedFeederRunsEveryHundredMilliseconds) {
  Wav("a.wav", 5000);
  int id = StreamStart("a.wav", 1000, 0);
  StreamFeederStep();  // the first step runs a pass
  ASSERT_NE(StreamFind(id)->buffer, nullptr);
  uint32_t w = StreamFind(id)->write_cursor;
  PlatformClockAdvance(99);
  StreamFeederStep();
  EXPECT_EQ(StreamFind(id)->write_cursor, w);
  PlatformClockAdvance(1);
  StreamFeederStep();
  EXPECT_EQ(StreamFind(id)->write_cursor, (w + kChunkPcmBytes) % kStreamRingBytes);
}

// The feeder thread on the real clock, with requests from this thread while it works.
TEST(StreamThread, RequestsAndStopAllWhileTheFeederRuns) {
  TestResetPlatform();
  DsResetForTests();
  StreamResetForTests();
  ArcReset();
  std::string dir = TestMakeTempDir("thread");
  ArcSetBaseFolder(dir.c_str());
  ASSERT_TRUE(TestWriteFile(FsJoin(dir, "t.wav"), ds::WavPcm(ds::Tone(440, 8000, 22050, 1, 22050 / 4), 22050, 1)));
  ASSERT_TRUE(TestWriteFile(FsJoin(dir, "t.ogg"), ds::Ogg(ds::Tone(440, 8000, 22050, 1, 22050 / 4), 22050, 1)));
  PlatformClockUseVirtual(false);
  StreamStopAll();
  EXPECT_TRUE(StreamFeederThreaded());
  auto start = std::chrono::steady_clock::now();
  std::vector<int> ids;
  for (int round = 0; round < 30; round++) {
    ids.push_back(StreamStart(round % 2 ? "t.wav" : "t.ogg", 800, round % 3 == 0));
    for (int id : ids) {
      StreamSetVolume(id, round * 30);
      StreamSetPan(id, round * 100 - 1500);
      StreamFade(id, 300, 50);
      (void)StreamStatus(id);
    }
    if (round % 10 == 9) StreamStopAll();
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  StreamStopAll();
  EXPECT_EQ(StreamCount(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  StreamResetForTests();  // joins the thread
  DsResetForTests();
  PlatformClockUseVirtual(true);
  ArcReset();
}

}  // namespace
