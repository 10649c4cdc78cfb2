// Input scripts: the reader's verdicts on good and bad lines, the replay of the fuzz seeds, and
// a script played by the headless backend into window messages on the virtual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../fuzz/harness_input_script.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "platform/winmsg.h"
#include "support/test_support.h"

namespace {

// One text for the reader with the verdict, the error start and the event count it must give.
struct ParseCase {
  const char* text;
  bool ok;
  const char* error;  // start of the error text
  size_t events;
};

// A key or click line counts as two events, a press and a release, while down, up and the other
// kinds count as one. The click, down and up row therefore gives 4. A rejected text must leave no
// events behind.
TEST(InputScript, ReaderAcceptsTheKindsAndNamesTheFaultyLine) {
  const ParseCase cases[] = {
      {"", true, "", 0},
      {"# only a comment\n\n   \n", true, "", 0},
      {"0 key_down 13\n10 key_up 13\n", true, "", 2},
      {"5 key 32\r\n", true, "", 2},
      {"5 click left 10 20\n6 down right 1 1\n7 up middle 1 1\n", true, "", 4},
      {"1 move -5 32767\n2 wheel -3\n3 focus_lost\n4 focus_gained\n5 repeat 65\n", true, "", 5},
      {"1 joy 1 0 65535 15\n2 joy_off 0\n", true, "", 2},
      {"+3 move 1 1", true, "", 1},
      {"x key 13\n", false, "line 1: bad time", 0},
      {"\n\n-1 key 13\n", false, "line 3: bad time", 0},
      {"2147483648 key 13\n", false, "line 1: bad time", 0},
      {"1\n", false, "line 1: no event kind", 0},
      {"1 press 13\n", false, "line 1: unknown event kind", 0},
      {"1 key_down\n", false, "line 1: key_down takes 1 value", 0},
      {"1 key_down 13 14\n", false, "line 1: key_down takes 1 value", 0},
      {"1 key_down 0\n", false, "line 1: value 0 outside 1 ... 255", 0},
      {"1 key_down 256\n", false, "line 1: value 256 outside", 0},
      {"1 key_down 1x\n", false, "line 1: bad number", 0},
      {"1 click centre 1 1\n", false, "line 1: unknown button", 0},
      {"1 move 40000 1\n", false, "line 1: value 40000 outside", 0},
      {"1 wheel 0\n", false, "line 1: a wheel turn of 0", 0},
      {"1 joy 2 0 0 0\n", false, "line 1: value 2 outside", 0},
      {"1 joy 0 0 0 16\n", false, "line 1: value 16 outside", 0},
      {"1 move 99999999999999999999 0\n", false, "line 1: bad number", 0},
      {"1 move +-5 0\n", false, "line 1: bad number", 0},
      {"+-1 key 13\n", false, "line 1: bad time", 0},
  };
  for (const ParseCase& c : cases) {
    std::vector<PlatformInputEvent> events;
    std::string error;
    EXPECT_EQ(PlatformInputScriptParse(c.text, &events, &error), c.ok) << c.text;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // and the table may leave out the end of a long message.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
    EXPECT_EQ(events.size(), c.events) << c.text;
  }
  std::string error;
  std::vector<PlatformInputEvent> events;
  // The 300 digits would also be a bad number; the expected text shows that the length of the line
  // is reported first.
  EXPECT_FALSE(PlatformInputScriptParse("1 move " + std::string(300, '1') + "\n", &events, &error));
  EXPECT_EQ(error, "line 1: line too long");
  // The explicit length 9 keeps the zero byte after the eight characters of "1 key 13". Without it
  // the string would end before the zero and hold a good line.
  EXPECT_FALSE(PlatformInputScriptParse(std::string("1 key 13\0", 9), &events, &error));
  EXPECT_EQ(error, "line 1: a zero byte");
}

TEST(InputScript, EventsOfEqualTimeKeepFileOrderAndTimesSort) {
  std::vector<PlatformInputEvent> events;
  std::string error;
  // The line for time 10 must move to the front, while the two lines for time 20 stay as written:
  // key_up 13, then key_down 32. A sort that does not keep equal times in order could swap those
  // two.
  ASSERT_TRUE(PlatformInputScriptParse("20 key_up 13\n10 key_down 13\n20 key_down 32\n", &events, &error));
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].time, 10u);
  EXPECT_EQ(events[1].kind, PlatformInputKind::KeyUp);
  EXPECT_EQ(events[2].a, 32);
}

TEST(InputScript, LoadReportsAMissingFileAndTheFaultyLine) {
  std::string dir = TestMakeTempDir("inscript");
  std::string error;
  EXPECT_FALSE(PlatformInputScriptLoad(dir + "/none.txt", &error));
  EXPECT_EQ(error, "cannot open " + dir + "/none.txt");
  ASSERT_TRUE(TestWriteFile(dir + "/bad.txt", "1 key 13\n2 kee 13\n"));
  EXPECT_FALSE(PlatformInputScriptLoad(dir + "/bad.txt", &error));
  EXPECT_EQ(error, dir + "/bad.txt, line 2: unknown event kind \"kee\"");
  EXPECT_FALSE(PlatformInputScriptActive());
}

// No result is compared here. The seeds go through the fuzz harness in an ordinary test run,
// covering out-of-order times, a second press soon after the first, bytes that are no text, an
// overlong time and the lowest coordinates.
TEST(FuzzReplay, InputScriptSeeds) {
  const std::vector<std::string> seeds = {
      "",
      "0 key 13\n100 click left 320 240\n",
      "10 move 1 2\n10 move 3 4\n5 wheel 1\n7 focus_lost\n8 focus_gained\n",
      "1 joy 0 0 0 1\n2 joy 1 65535 65535 15\n3 joy_off 1\n",
      "0 key_down 16\n1 key_down 9\n2 repeat 9\n3 key_up 9\n4 key_up 16\n5 key 100\n6 key 12\n",
      "0 down left 5 5\n1 up left 5 5\n2 down left 5 5\n3 up left 5 5\n4 down left 5 5\n",
      std::string("1 key 13\n\xff\xfe 2 move\n"),
      std::string(400, '9') + " key 1\n",
      "#\n#\n1 move -32768 -32768\n",
  };
  for (const std::string& s : seeds) FuzzInputScriptOne(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

// Plays scripts against a headless window with the clock frozen, so an event falls due only when a
// test advances the clock.
class HeadlessScript : public ::testing::Test {
 protected:
  void SetUp() override {
    TestResetPlatform();
    PlatformInit(PlatformBackend::Headless);
    ASSERT_TRUE(PlatformWindowCreate("script", 640, 480));
    // Whatever creating the window has queued must go, because the tests count messages and
    // address them by index.
    PlatformQueueClear();
    PlatformClockFreeze(true);
  }
  void TearDown() override {
    PlatformWindowDestroy();
    PlatformQueueClear();
    PlatformInputReset();
  }
  // Takes every message that is due at the present clock time. Paint messages are dropped, since
  // they come from the window and not from the script and would shift the indexes.
  static std::vector<PlatformMsg> Drain() {
    std::vector<PlatformMsg> out;
    PlatformMsg m;
    while (PlatformPeekMessage(&m))
      if (m.id != WM_PAINT) out.push_back(m);
    return out;
  }
};

TEST_F(HeadlessScript, EventsArriveAsMessagesWhenTheirTimeComes) {
  std::vector<PlatformInputEvent> events;
  std::string error;
  ASSERT_TRUE(PlatformInputScriptParse("0 key_down 16\n0 key_down 9\n5 key_up 9\n5 key_up 16\n"
                                       "10 click left 30 40\n20 click left 31 41\n30 wheel -1\n40 focus_lost\n"
                                       "50 key 104\n60 key_down 18\n61 key 88\n62 key_up 18\n",
                                       &events, &error))
      << error;
  // Both events of time 0 are due at once, without any advance of the clock.
  PlatformInputScriptStart(events);
  std::vector<PlatformMsg> got = Drain();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].id, WM_KEYDOWN);
  EXPECT_EQ(got[0].wparam, VK_SHIFT);
  EXPECT_EQ(got[1].wparam, VK_TAB);
  // The low word is the repeat count 1, and 0x0F in bits 16 to 23 is the scan code of Tab.
  EXPECT_EQ(static_cast<uint32_t>(got[1].lparam), 0x000F0001u);
  // At time 4 the key releases of time 5 must still be waiting.
  PlatformClockAdvance(4);
  EXPECT_TRUE(Drain().empty());
  // 4 + 16 = 20, so the events of times 5, 10 and 20 all fall due in this one step and must come
  // out in time order.
  PlatformClockAdvance(16);
  got = Drain();
  // Key ups, then a click and a second click within 500 ms and 2 pixels: down, up, double
  // click, up; the pointer position goes with them.
  std::vector<uint32_t> ids;
  for (const PlatformMsg& m : got) ids.push_back(m.id);
  EXPECT_EQ(ids, (std::vector<uint32_t>{WM_KEYUP, WM_KEYUP, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK,
                                        WM_LBUTTONUP}));
  EXPECT_EQ(got[2].wparam, MK_LBUTTON);
  // The message at index 4 is the double click; y = 41 sits in the high word and x = 31 in the low
  // word.
  EXPECT_EQ(static_cast<uint32_t>(got[4].lparam), (41u << 16) | 31u);
  int x = 0, y = 0;
  ASSERT_TRUE(PlatformCursorPos(&x, &y));
  EXPECT_EQ(x, 31);
  // The clock reaches 120, past the last event at 62, so the rest of the script arrives together.
  PlatformClockAdvance(100);
  got = Drain();
  // One wheel message, two for the lost focus, two for key 104, one for Alt going down, two for
  // key 88 and one for Alt coming up make nine.
  ASSERT_EQ(got.size(), 9u);
  EXPECT_EQ(got[0].id, WM_MOUSEWHEEL);
  // The turn is the signed high word of wparam, 120 to a notch, so a script value of -1 arrives as
  // -120.
  EXPECT_EQ(static_cast<int16_t>(got[0].wparam >> 16), -120);
  EXPECT_EQ(got[1].id, WM_ACTIVATEAPP);
  EXPECT_EQ(got[2].id, WM_KILLFOCUS);
  // The keypad's 8 with Num Lock on stays numpad 8.
  EXPECT_EQ(got[3].wparam, VK_NUMPAD0 + 8u);
  // Alt makes system keys.
  EXPECT_EQ(got[5].id, WM_SYSKEYDOWN);
  EXPECT_EQ(got[6].id, WM_SYSKEYDOWN);
  // Key 88 is X, pressed at 61 between Alt down at 60 and Alt up at 62.
  EXPECT_EQ(got[6].wparam, static_cast<uint64_t>('X'));
  EXPECT_EQ(got[8].id, WM_SYSKEYUP);
}

}  // namespace
