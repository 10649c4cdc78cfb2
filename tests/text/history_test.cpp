// History entries, page walks at empty, one, full and wrapped buffers, keep-last and replay.
#include <cstring>
#include <random>
#include <vector>

#include "../../fuzz/harness_text.h"
#include "script/bytecode.h"
#include "text_fixture.h"

namespace {

class HistoryTest : public TextTest {};

void Control(const char* s) { HistoryAppend(std::string("\\") + s); }

TEST_F(HistoryTest, EntryLayout) {
  HistoryAppend(std::string(20, 'a'));
  const uint8_t* b = HistoryBufferArea();
  EXPECT_EQ(b[kHistoryBytes - 2], 23);
  EXPECT_EQ(b[kHistoryBytes - 1], 0);
  EXPECT_EQ(b[kHistoryBytes - 3], 0);
  EXPECT_EQ(HistoryEntryLength(kHistoryBytes - 23), 23);
  EXPECT_EQ(b[kHistoryBytes - 24], 0);
}

TEST_F(HistoryTest, EmptyHistory) {
  EXPECT_EQ(history_count_pages(), 1);
  EXPECT_EQ(history_count_windows(), 1);
  EXPECT_EQ(history_prev(-1), -1);
  EXPECT_EQ(history_next(-1), kHistoryBytes);
  EXPECT_EQ(HistoryIsPageStart(40000), -1);
  EXPECT_EQ(history_back(3), -2);
}

TEST_F(HistoryTest, PauseAndWindowRules) {
  Control("w");
  HistoryAppend("one");
  Control("p");
  Control("n");
  HistoryAppend("two");
  EXPECT_EQ(history_count_pages(), 2);
  EXPECT_EQ(history_count_windows(), 1);
  const int32_t w = kHistoryBytes - 5 - 6 - 5 - 5 - 6;
  const int32_t n = kHistoryBytes - 5 - 6;
  EXPECT_EQ(history_prev(-2), n);
  EXPECT_EQ(history_prev(n), w);
  EXPECT_EQ(history_prev(w), w);
  EXPECT_EQ(history_prev_window(-1), w);
  EXPECT_EQ(history_next(w), n);
  EXPECT_EQ(history_next(n), n);  // no later page
  EXPECT_EQ(history_next(kHistoryBytes - 6), kHistoryBytes - 6);  // the last entry
  EXPECT_EQ(history_back(1), n);
  EXPECT_EQ(history_back(2), w);
}

TEST_F(HistoryTest, FullAndWrappedBufferKeepsZerosBeforeTheOldestEntry) {
  for (int i = 0; i < 5000; i++) HistoryAppend(std::string(size_t(i % 37), char('a' + i % 26)));
  const uint8_t* b = HistoryBufferArea();
  // Walk back to the oldest entry; everything before it is 0.
  int32_t e = kHistoryBytes, entries = 0;
  for (;;) {
    int32_t l = e >= 3 ? (b[e - 2] | b[e - 1] << 8) : 0;
    if (l < 3 || l > e) break;
    e -= l;
    entries++;
    ASSERT_EQ(HistoryEntryLength(e), l);
  }
  EXPECT_GT(entries, 100);
  for (int32_t i = 0; i < e; i++) ASSERT_EQ(b[i], 0) << i;
  EXPECT_EQ(history_count_pages(), 1);
}

TEST_F(HistoryTest, KeepLastDropsOlderWindows) {
  for (int i = 0; i < 3; i++) {
    Control("w");
    HistoryAppend("page" + std::to_string(i));
  }
  EXPECT_EQ(history_count_windows(), 3);
  history_keep_last();
  EXPECT_EQ(history_count_windows(), 2);
  const uint8_t* b = HistoryBufferArea();
  int32_t start = history_prev_window(history_prev_window(-1));
  for (int32_t i = 0; i < start; i++) ASSERT_EQ(b[i], 0);
}

// Runs history_replay (direct) until it is done: each run that asks for another run stepped
// the code back over the command, which a real pass would run again.
int Replay(int32_t pos, bool instant) {
  VmPushInt(pos);
  int runs = 0;
  for (; runs < 100; runs++) {
    int r = instant ? HistoryReplayInstantCommand(1, 1) : HistoryReplayCommand(1, 1);
    if (r == 0) break;
    g_vm.frame->code += kCommandRewind;
    g_vm.state = 0;
  }
  return runs;
}

TEST_F(HistoryTest, ReplayRunsAPageFrozenAndWithoutColours) {
  ConsolePage();
  Console().window_open = 1;
  Control("w");
  Control("c0x000000ff0xffffffff");
  HistoryAppend(Cp("あい"));
  Control("p");
  Control("n");
  HistoryAppend(Cp("うえ"));
  uint8_t before[kHistoryBytes];
  memcpy(before, HistoryBufferArea(), kHistoryBytes);
  const int32_t start = history_prev(history_prev(-2));
  Replay(start, false);
  EXPECT_EQ(memcmp(before, HistoryBufferArea(), kHistoryBytes), 0);  // nothing recorded
  EXPECT_EQ(CallCount(kHookLineDrawn), 1);   // the first page's text only
  EXPECT_NE(Console().rec.colour, 0xFF);     // colours are not replayed
  EXPECT_EQ(Console().replay, 0);
  EXPECT_FALSE(HistoryReplayActive());
  EXPECT_EQ(g_vm.frame->sp, 1);
  // A page that starts with an n entry begins with a clear.
  Calls().clear();
  Replay(history_prev(-2), false);
  EXPECT_EQ(CallCount(kHookConsoleClear), 1);
  EXPECT_EQ(CallCount(kHookLineDrawn), 1);
}

TEST_F(HistoryTest, ReplayRecordsVoiceNamesAndSkipsThemWhenInstant) {
  static int played = 0;
  played = 0;
  TextHooks().voice = [](const char*, int, int, int, int) {
    played++;
    return 1;
  };
  ConsolePage();
  Console().window_open = 1;
  Control("w");
  Control("v0voice_a");
  HistoryAppend(Cp("「あ」"));
  Replay(-1, true);
  EXPECT_EQ(played, 0);
  EXPECT_EQ(msgvoice_count(), 1);
  EXPECT_EQ(msgvoice_name(0), "voice_a");
  EXPECT_GT(msgvoice_height(0), 0);
  EXPECT_EQ(msgvoice_name(25), "");
  Replay(-1, false);
  EXPECT_EQ(played, 1);
}

TEST_F(HistoryTest, PageRulesAndReplayGoByTheCodeLetter) {
  // Control entries with text after their letter are still w, p and n entries.
  Control("w!");
  HistoryAppend("one");
  Control("p0x00000000");
  Control("n ");
  HistoryAppend("two");
  EXPECT_EQ(history_count_pages(), 2);
  EXPECT_EQ(history_count_windows(), 1);
  const int32_t n = kHistoryBytes - 6 - 6;
  const int32_t w = n - 15 - 6 - 6;
  EXPECT_EQ(HistoryIsPageStart(n), 1);
  EXPECT_EQ(history_prev(-2), n);
  EXPECT_EQ(history_prev(n), w);
  EXPECT_EQ(history_next(w), n);
  // The replay of the first page stops at the n entry after the pause; it starts with a clear.
  ConsolePage();
  Console().window_open = 1;
  Replay(w, false);
  EXPECT_EQ(CallCount(kHookLineDrawn), 1);
  EXPECT_EQ(CallCount(kHookConsoleClear), 1);
  // A page that ends at a w entry with text after it ends there.
  HistoryClear();
  Control("w");
  HistoryAppend("one");
  Control("w ");
  HistoryAppend("two");
  Calls().clear();
  Replay(history_prev_window(history_prev_window(-1)), false);
  EXPECT_EQ(CallCount(kHookLineDrawn), 1);
  // A float position is truncated as every typed command does.
  Calls().clear();
  VmPushFloat(float(history_prev_window(-1)) + 0.5f);
  for (int runs = 0; runs < 100 && HistoryReplayCommand(1, 1) != 0; runs++) {
    g_vm.frame->code += kCommandRewind;
    g_vm.state = 0;
  }
  EXPECT_EQ(CallCount(kHookLineDrawn), 1);
}

TEST(TextFuzzReplay, SeedsCutsAndFlipsAreReadSafely) {
  std::vector<std::string> seeds;
  // Cache seeds in the compact form: one glyph inside the area, one outside, a bad used.
  std::string g = std::string("\x08\0\0\0\x10\0\0\0\x0c\0\0\0\x02", 13) + std::string("\x41\0\x02\x04\0\0\0", 7) +
                  std::string("\x42\0\x02\x09\0\0\0", 7) + std::string(12, '\x55');
  seeds.push_back(g);
  seeds.push_back(std::string("\x08\0\0\0\x10\0\0\0\xff\xff\xff\x7f\x00", 13));
  seeds.push_back("");
  // Console seeds: every code, a message text with brackets, and cut strings.
  std::string con = std::string("\x01", 1) + "c0x00ffffff0xffffffff" + '\0' + "f0x000000100xffffffff" + '\0' +
                    "g0x000000010xffffff9d" + '\0' + "o0x000000010x00000002" + '\0' + "r" + '\0' + "w" + '\0' +
                    "M" + Utf8ToCp932("名前「（あいう）」|ソ") + '\0' + "n" + '\0' + "p" + '\0' + "v1a" + '\0' +
                    "x" + '\0' + "t0x0000000" + '\0' + "l0x00000001";
  seeds.push_back(con);
  uint32_t state = 7;
  for (const std::string& seed : seeds) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(seed.data());
    for (size_t n = 0; n <= seed.size(); n++) {
      FuzzFcdOne(p, n);
      FuzzConsoleOne(p, n);
    }
    for (int k = 0; k < 100 && !seed.empty(); k++) {
      std::string m = seed;
      state = state * 1103515245u + 12345u;
      m[(state >> 8) % m.size()] ^= char(1u << ((state >> 4) % 8));
      FuzzFcdOne(reinterpret_cast<const uint8_t*>(m.data()), m.size());
      FuzzConsoleOne(reinterpret_cast<const uint8_t*>(m.data()), m.size());
    }
  }
  SUCCEED();
}

}  // namespace

namespace {

// The area as appends make it: shift left, the entry at the end, then everything before the
// oldest entry that a walk back from the end reaches is cleared.
struct RefHistory {
  std::vector<uint8_t> b = std::vector<uint8_t>(kHistoryBytes, 0);
  void Append(const std::string& text) {
    const size_t entry = text.size() + 3;
    if (entry > size_t(kHistoryBytes)) return;
    std::memmove(b.data(), b.data() + entry, kHistoryBytes - entry);
    uint8_t* p = b.data() + kHistoryBytes - entry;
    std::memcpy(p, text.data(), text.size());
    p[text.size()] = 0;
    p[text.size() + 1] = uint8_t(entry);
    p[text.size() + 2] = uint8_t(entry >> 8);
    int32_t e = kHistoryBytes;
    for (;;) {
      if (e < 3) break;
      int32_t l = b[size_t(e - 2)] | (b[size_t(e - 1)] << 8);
      if (l < 3 || l > e || b[size_t(e - 3)] != 0) break;
      e -= l;
    }
    std::memset(b.data(), 0, size_t(e));
  }
};

}  // namespace

TEST_F(HistoryTest, AppendsKeepTheAreaAsAFullWalkWouldLeaveIt) {
  // Short control entries and long texts, far more than the area holds, and once a write
  // into the area from outside (as a loaded save makes) that breaks the chain of entries.
  std::mt19937 rng(7);
  RefHistory ref;
  uint8_t* area = HistoryBufferArea();
  for (int i = 0; i < 6000; i++) {
    std::string text = rng() % 3 ? std::string("\\n") : std::string(1 + rng() % 300, char('a' + i % 26));
    if (i == 3000) {
      area = HistoryBufferArea();
      area[kHistoryBytes / 2] = 0x7F;
      ref.b[kHistoryBytes / 2] = 0x7F;
    }
    HistoryAppend(text);
    ref.Append(text);
    ASSERT_EQ(std::memcmp(area, ref.b.data(), size_t(kHistoryBytes)), 0) << "after append " << i;
  }
}
