// The feeder thread on the real clock opening files while the main thread scans a large data
// folder, and a message handled during that scan asks the player for a stream's status and
// starts streams: neither thread may wait for the other.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/archive.h"
#include "base/window.h"
#include "demosounds.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "sound/dsound.h"
#include "sound/stream.h"
#include "support/test_support.h"

namespace ds = demosounds;

namespace {

std::atomic<int> g_pumps{0};
int g_last_id = 0;

// Pumped after each file the scan adds.
int HandlerDuringTheScan() {
  int n = ++g_pumps;
  if (n % 50 == 0) g_last_id = StreamStart(n % 100 ? "t.wav" : "t.ogg", 600, 0);
  if (g_last_id) (void)StreamStatus(g_last_id);
  if (n % 200 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(15));
  return 0;
}

TEST(FeederAndScan, AScanThatPumpsDoesNotHangTheFeeder) {
  std::string dir = TestMakeTempDir("feedscan");
  ASSERT_TRUE(TestWriteFile(FsJoin(dir, "t.wav"), ds::WavPcm(ds::Tone(440, 8000, 22050, 1, 22050 / 5), 22050, 1)));
  ASSERT_TRUE(TestWriteFile(FsJoin(dir, "t.ogg"), ds::Ogg(ds::Tone(440, 8000, 22050, 1, 22050 / 5), 22050, 1)));
  for (int i = 0; i < 2000; ++i) ASSERT_TRUE(TestWriteFile(FsJoin(dir, "data/f" + std::to_string(i) + ".png"), "x"));
  int result = TestRunInChild([&] {
    ::alarm(60);  // a deadlock ends the child with SIGALRM
    TestResetPlatform();
    DsResetForTests();
    StreamResetForTests();
    WindowCoreReset();
    ArcReset();
    ArcSetBaseFolder(dir.c_str());
    PlatformClockUseVirtual(false);
    StreamStopAll();
    if (!StreamFeederThreaded()) return 2;
    g_last_id = StreamStart("t.wav", 800, 1);
    PumpSourceAdd(HandlerDuringTheScan);
    int kind = ArcRegister("data", 0);
    PumpSourceRemove(HandlerDuringTheScan);
    StreamStopAll();
    StreamResetForTests();  // joins the feeder
    DsResetForTests();
    if (kind != 0) return 3;
    return g_pumps.load() >= 2000 ? 0 : 4;
  });
  EXPECT_EQ(result, 0) << "128 + 14: the scan and the feeder waited for each other";
}

}  // namespace
