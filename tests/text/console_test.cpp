// Console control strings: values read against the length, the codes, the commands and the
// history records they leave.
#include <cmath>
#include <cstring>

#include "text_fixture.h"

namespace {

class ConsoleTest : public TextTest {};

TEST_F(ConsoleTest, ColourCommandBuildsItsStringAndRecordsIt) {
  // The absent edge travels as -1, written 0xffffffff, and the history entry is the control string
  // behind a backslash.
  console_color(0xFFFFFF, std::nullopt);
  EXPECT_EQ(LastEntry(), "\\c0x00ffffff0xffffffff");
  EXPECT_EQ(Console().rec.colour, 0xFFFFFF);
  EXPECT_EQ(Console().rec.edge, -1);
  // Digits of either case.
  ConsoleControl("c0x00ABCDEF0x0000000a", 1);
  EXPECT_EQ(Console().rec.colour, 0xABCDEF);
  EXPECT_EQ(Console().rec.edge, 10);
}

TEST_F(ConsoleTest, CodesCutAtEveryLengthDoNothingButAreNeverReadPast) {
  struct TCase {
    const char* full;
    int32_t TFontRecord::*field;
    int32_t value;
  };
  // In the f case only the size is given, 0x1e = 30, and the pitch of 37 follows from it: a
  // quarter more, rounded down, as size 24 gives 30 in the font test below.
  const TCase cases[] = {
      {"c0x000000110x00000022", &TFontRecord::edge, 0x22},
      {"l0x000000050x00000007", &TFontRecord::y, 7},
      {"s0x00000003", &TFontRecord::speed, 3},
      {"f0x0000001e0xffffffff0xffffffff0xffffffff", &TFontRecord::pitch, 37},
  };
  for (const TCase& c : cases) {
    const size_t n = strlen(c.full);
    for (size_t len = 1; len < n; len++) {
      // A fresh record for each length, so a field set by an earlier string can't hide or fake a
      // change.
      ConsoleStateReset();
      // A heap copy of exactly len bytes: a read past it is caught by the sanitizers.
      std::unique_ptr<char[]> cut(new char[len]);
      memcpy(cut.get(), c.full, len);
      ConsoleControl(cut.get(), len, 1);
      EXPECT_EQ(Console().rec.*c.field, FontRecordDefault().*c.field) << c.full << " cut at " << len;
    }
    ConsoleStateReset();
    ConsoleControl(c.full, n, 1);
    EXPECT_EQ(Console().rec.*c.field, c.value) << c.full;
  }
  // g with its values cut, v and x with nothing after the letter.
  for (const char* s : {"g0x00000001", "v", "x"}) ConsoleControl(s, strlen(s), 1);
  // One value is too few for g: the hook must not be called with a partial list.
  EXPECT_EQ(CallCount(kHookCodeG), 0);
}

TEST_F(ConsoleTest, CodeGPassesTheValuesThatAreNotMinus99) {
  // 0xffffff9d is -99, which marks a value as not given. Of the six values only 1 and 2 are left,
  // so the hook gets two arguments, not six.
  ConsoleControl("g0x000000010x000000020xffffff9d0xffffff9d0xffffff9d0xffffff9d", 1);
  ASSERT_EQ(CallCount(kHookCodeG), 1);
  EXPECT_EQ(Calls()[0].args, (std::vector<std::string>{"1", "2"}));
  ConsoleControl("x" + Cp("台詞"), 1);
  EXPECT_EQ(Calls()[1].key, kHookCodeX);
  EXPECT_EQ(Calls()[1].args, std::vector<std::string>{"台詞"});
}

TEST_F(ConsoleTest, SkipNewlineInstantWaitAndRuby) {
  ConsolePage();
  console_skip_newline();
  // The skip is spent by one n: this one leaves y at 0 and calls no hook, while the next moves
  // down by 25 and calls it.
  ConsoleControl("n", 1);
  EXPECT_EQ(Console().rec.y, 0);
  EXPECT_EQ(CallCount(kHookNewLine), 0);
  EXPECT_EQ(LastEntry(), "");  // not recorded
  ConsoleControl("n", 1);
  EXPECT_EQ(Console().rec.y, 25);
  EXPECT_EQ(CallCount(kHookNewLine), 1);

  // After z a wait of 0x1f4 = 500 sets no deadline. p ends that mode, and the same t string then
  // does.
  ConsoleControl("z", 1);
  ConsoleControl("t0x000001f4", 1);
  EXPECT_EQ(VmCurrentFrame()->wait_until, 0u);
  ConsoleControl("p", 1);
  EXPECT_EQ(Console().rec.instant, 0);
  ConsoleControl("t0x000001f4", 1);
  EXPECT_NE(VmCurrentFrame()->wait_until, 0u);

  Console().rec.x = 30;
  // The second value, 0xffffffec, is -20, so the ruby line starts at y 25 - 20 = 5. r must bring
  // back both x 30 and y 25 from before it.
  ConsoleControl("o0x000000000xffffffec", 1);
  EXPECT_EQ(Console().rec.y, 5);
  EXPECT_EQ(Console().ruby, 1);
  ConsoleControl("r", 1);
  EXPECT_EQ(Console().rec.x, 30);
  EXPECT_EQ(Console().rec.y, 25);
  EXPECT_EQ(Console().ruby, 0);
}

TEST_F(ConsoleTest, ReplayIgnoresScriptStringsAndRecordsNothing) {
  // During a replay the last argument decides: a string passed with 0 is carried out, and neither
  // kind reaches the history.
  Console().replay = 1;
  console_color(0x123456, 0);
  EXPECT_NE(Console().rec.colour, 0x123456);
  EXPECT_EQ(LastEntry(), "");
  ConsoleControl("c0x001234560x00000000", 0);  // the replay's own strings run
  EXPECT_EQ(Console().rec.colour, 0x123456);
  EXPECT_EQ(LastEntry(), "");
}

TEST_F(ConsoleTest, VoiceMarkerCallsTheVoiceHookWithItsFlags) {
  struct TVoiceCall {
    std::string name;
    int loop, force, male, mute;
  };
  // Static so that the hook, a lambda without captures, can reach it. It outlives the test body,
  // hence the clear before use.
  static std::vector<TVoiceCall> calls;
  calls.clear();
  TextHooks().voice = [](const char* name, int loop, int force, int male, int mute) {
    calls.push_back({name, loop, force, male, mute});
    return 1;
  };
  // The male flag holds for one marker: the first call below sees 1, the second 0.
  msgvoice_male();
  ConsoleControl("v1voice01", 1);
  ConsoleControl("v0voice02", 0);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].name, "voice01");
  EXPECT_EQ(calls[0].loop, 1);
  EXPECT_EQ(calls[0].force, 1);
  EXPECT_EQ(calls[0].male, 1);
  EXPECT_EQ(calls[1].male, 0);
  EXPECT_EQ(calls[1].force, 0);
}

TEST_F(ConsoleTest, EmptyStringsAreRecordedAndABareVoiceMarkerEndsItsFlags) {
  ConsoleControl("", 1);
  EXPECT_EQ(LastEntry(), "\\");
  // Without this the next check could pass on the entry left by the call above.
  HistoryClear();
  MessageControlCode("", 1);  // the opcode with an empty string
  EXPECT_EQ(LastEntry(), "\\");
  static int played = 0;
  played = 0;
  TextHooks().voice = [](const char*, int, int, int, int) { return ++played; };
  Settings("VOICESKIPDEF 0");
  msgvoice_male();
  msgvoice_mute();
  // With no name after the letter the hook isn't called, yet both pending flags are used up, so
  // they can't leak into the next voice.
  ConsoleControl("v", 1);
  EXPECT_EQ(played, 0);
  EXPECT_EQ(Console().voice_male, 0);
  EXPECT_EQ(Console().voice_mute, 0);
}

TEST_F(ConsoleTest, FloatArgumentsOfTheWindowCommandsAreTruncated) {
  const struct {
    float first;
    // Truncation goes towards zero, so -2.5 gives -2. NaN and 3e9, which no 32-bit int can hold,
    // both give the lowest int.
    const char* want;
  } cases[] = {{7.9f, "7"}, {-2.5f, "-2"}, {std::nanf(""), "-2147483648"}, {3e9f, "-2147483648"}};
  for (const auto& c : cases) {
    Calls().clear();
    // An open command on an open window calls no hook, so each round starts closed.
    Console().window_open = 0;
    // Arguments are pushed last one first: 1.5 goes in before c.first and arrives second, as 1.
    // The first parameter of the command is the number of values pushed.
    VmPushFloat(1.5f);  // second
    VmPushFloat(c.first);
    MessageOpenCommand(2, 1);
    ASSERT_EQ(CallCount(kHookMessageOpen), 1);
    EXPECT_EQ(Calls().back().args, (std::vector<std::string>{c.want, "1"})) << c.first;
    VmPushFloat(c.first);
    MessageCloseCommand(1, 1);
    ASSERT_EQ(CallCount(kHookMessageClose), 1);
    EXPECT_EQ(Calls().back().args, (std::vector<std::string>{c.want, "0"})) << c.first;
  }
  // Every round pushes three values. A stack pointer still at 1 shows that the commands popped
  // them all.
  EXPECT_EQ(g_vm.frame->sp, 1);
}

TEST_F(ConsoleTest, ClearAndWindowCommands) {
  ConsolePage();
  Console().rec.x = 100;
  Console().rec.indent = 20;
  MessageClearCommand(0, 1);
  EXPECT_EQ(Console().rec.x, 0);
  EXPECT_EQ(Console().rec.indent, 0);
  EXPECT_EQ(Console().first_line, 1);
  EXPECT_EQ(CallCount(kHookConsoleClear), 1);
  EXPECT_EQ(LastEntry(), "\\w");
  VmPushInt(7);
  // Only one value was pushed, so the second argument reaches the hook as 0.
  MessageOpenCommand(1, 1);
  EXPECT_EQ(MessageFlagGet(), 1);
  ASSERT_EQ(CallCount(kHookMessageOpen), 1);
  EXPECT_EQ(Calls().back().args, (std::vector<std::string>{"7", "0"}));
  MessageOpenCommand(0, 1);  // already open
  EXPECT_EQ(CallCount(kHookMessageOpen), 1);
  MessageCloseCommand(0, 1);
  EXPECT_EQ(MessageFlagGet(), 0);
  EXPECT_EQ(CallCount(kHookMessageClose), 1);
  EXPECT_EQ(g_vm.frame->sp, 1);  // the direct commands left the stack clean
}

TEST_F(ConsoleTest, FontCommandDefaultsSpeedOverrideAndRunReset) {
  // The three absent values come from the size and the face: width is half of 24, pitch is 30, and
  // the face sets mincho.
  console_font(Cp("ＭＳ 明朝").c_str(), 24, std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(Console().rec.size, 24);
  EXPECT_EQ(Console().rec.width, 12);
  EXPECT_EQ(Console().rec.pitch, 30);
  EXPECT_EQ(Console().rec.mincho, 1);
  // A face longer than the record holds is cut at a character boundary.
  ConsoleControl("f0x000000140xffffffff0xffffffff0xffffffff" + Cp("ああああああああああああああああ"), 1);
  // Each of these characters takes two bytes, so 30 bytes are fifteen whole ones.
  EXPECT_EQ(strlen(Console().rec.face), 30u);
  // s also sets a speed override, which stays until p puts it back to -1.
  ConsoleControl("s0x00000007", 1);
  EXPECT_EQ(TextSpeedOverride(), 7);
  ConsoleControl("p", 1);
  EXPECT_EQ(TextSpeedOverride(), -1);
  // From here to the reset each kind of run state is made dirty, so that the checks after it can't
  // pass on values that were clean all along.
  console_skip_newline();
  history_record_off();
  Console().window_open = 1;
  HistoryAppend("x");
  std::string text = Cp("あ");
  MessageTextAppend(text.c_str(), int(text.size()));
  MessageStateReset();
  EXPECT_EQ(Console().skip_newline, 0);
  EXPECT_EQ(Console().history_off, 0);
  EXPECT_EQ(MessageFlagGet(), 0);
  EXPECT_FALSE(MessageHasPending());
  EXPECT_EQ(HistoryBufferArea()[kHistoryBytes - 2], 0);  // the history starts empty
  // 20 is the 0x14 of the f string above, not the 24 set first.
  EXPECT_EQ(Console().rec.size, 20);  // the console record outlives the reset
}

}  // namespace
