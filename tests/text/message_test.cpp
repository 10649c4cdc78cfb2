// Line breaking with a fixed-width test font, and the message output's runs.
#include <cmath>
#include "script/vm_clock.h"
#include "text_fixture.h"

namespace {

// Two-byte characters 20 pixels wide, single-byte ones 10.
int32_t FixedWidth(const char*, size_t len, void*) { return len == 2 ? 20 : 10; }

struct TBreakCase {
  const char* text;
  int32_t avail;
  int32_t type;
  const char* line;
  const char* rest;
};

class MessageTest : public TextTest {};

TEST_F(MessageTest, BreaksLinesByTheProhibitionRules) {
  const TBreakCase cases[] = {
      {"あいうえおか", 100, 0, "あいうえお", "か"},
      // Full just before "。": the character before it moves down with it.
      {"あいうえお。", 100, 0, "あいうえ", "お。"},
      // An opening bracket never ends a line.
      {"あいう「え", 80, 0, "あいう", "「え"},
      // Type 2 with width 10 stops 40 pixels early ...
      {"あいうえおか", 100, 2, "あいう", "えおか"},
      // ... unless the next character may not start a line.
      {"あいう。えお", 100, 2, "あいう。", "えお"},
      // Two-byte characters are never split; single-byte ones count 10.
      {"abcあいう", 45, 0, "abc", "あいう"},
      // A kanji whose trail byte is '|' or '\' is one character.
      {"ポソポソ", 60, 0, "ポソポ", "ソ"},
      // A line too narrow for its first character still takes it.
      {"あい", 10, 0, "あ", "い"},
      {"", 100, 0, "", ""},
  };
  for (const TBreakCase& c : cases) {
    std::string text = Cp(c.text);
    std::string line = MessageBreakLine(&text, c.avail, c.type, 10, true, FixedWidth, nullptr);
    EXPECT_EQ(Cp932ToUtf8(line), c.line) << c.text << " / " << c.avail << " / " << c.type;
    EXPECT_EQ(Cp932ToUtf8(text), c.rest) << c.text;
  }
}

TEST_F(MessageTest, ProhibitionTestsMatchWholeCharacters) {
  // "ソ" is 0x83 0x5C; its trail byte is not the start of another character in the list.
  const std::string list = Cp("」。");
  EXPECT_TRUE(KinsokuIn(list, Cp("あ。"), 2));
  EXPECT_FALSE(KinsokuIn(list, Cp("ソ"), 1));
  EXPECT_FALSE(KinsokuIn(list, Cp("あ"), 5));
}

// Runs the output until it asks for no further run (at most 20 runs).
int RunOutput() {
  int runs = 0;
  while (MessageOutput() != 0 && runs < 20) runs++;
  return runs + 1;
}

TEST_F(MessageTest, NameQuoteAndIndent) {
  Settings("INDENTOFFSET 0");
  ConsolePage();
  std::string text = Cp("太郎「こんにちは」");
  MessageTextAppend(text.c_str(), int(text.size() + 1));
  EXPECT_EQ(MessageOutput(), 1);  // the window opens
  EXPECT_EQ(CallCount(kHookMessageOpen), 1);
  EXPECT_EQ(MessageOutput(), 1);  // the name goes to its hook
  ASSERT_EQ(CallCount(kHookSpeakerName), 1);
  EXPECT_EQ(Calls().back().args, std::vector<std::string>{"太郎"});
  EXPECT_EQ(MessageOutput(), 1);  // the quote is drawn
  EXPECT_EQ(CallCount(kHookLineDrawn), 1);
  EXPECT_EQ(Console().rec.indent, 0);  // "」" ended the indent
  EXPECT_EQ(Console().rec.x, 7 * 20);
  EXPECT_EQ(MessageOutput(), 0);
  EXPECT_FALSE(MessageHasPending());
  // The history has the text as it came, name and brackets.
  EXPECT_EQ(LastEntry(), text);
}

TEST_F(MessageTest, ContinuationLinesStartUnderTheQuote) {
  ConsolePage();
  console_set(Console().rec.page, 0, 0, 100, 480);
  Console().window_open = 1;
  std::string text = Cp("「あいうえおかきく");
  MessageTextAppend(text.c_str(), int(text.size()));
  EXPECT_EQ(MessageOutput(), 1);
  EXPECT_EQ(Console().rec.indent, 20);  // INDENTOFFSET 0 + the width of "「"
  EXPECT_EQ(Console().rec.x, 20);
  EXPECT_EQ(Console().rec.y, 25);
  RunOutput();
  EXPECT_EQ(CallCount(kHookLineDrawn), 2);
}

// The pen, its margins and its moves are 32-bit and wrap at the ends of the range.
TEST_F(MessageTest, PenAtTheEndsOfTheRangeWraps) {
  ConsolePage();
  console_set(Console().rec.page, INT32_MIN, INT32_MIN, 100, 480);
  Console().window_open = 1;
  console_setpos(INT32_MAX, INT32_MAX);
  EXPECT_EQ(console_rel_x(), -1);
  EXPECT_EQ(console_rel_y(), -1);
  ConsoleControl("o0x000000010x00000001", 1);  // the ruby move
  EXPECT_EQ(Console().rec.x, INT32_MIN);
  EXPECT_EQ(Console().rec.y, INT32_MIN);
  console_set(Console().rec.page, INT32_MAX, INT32_MAX, 100, 480);
  console_setpos(INT32_MAX, INT32_MAX);
  ConsoleControl("n", 1);
  EXPECT_EQ(Console().rec.y, static_cast<int32_t>(0x7FFFFFFFu + static_cast<uint32_t>(Console().rec.pitch)));
  for (int32_t at : {INT32_MAX, INT32_MAX - 5, INT32_MIN}) {
    console_set(Console().rec.page, at, at, 100, 480);
    std::string text = Cp("「あいうえおかきく」");
    MessageTextAppend(text.c_str(), int(text.size()));
    RunOutput();
  }
}

TEST_F(MessageTest, BarsBecomeSpacesButTrailBytesStay) {
  ConsolePage();
  Console().window_open = 1;
  ConsoleControl("w", 1);
  std::string text = Cp("ポ|ソ");
  MessageTextAppend(text.c_str(), int(text.size()));
  RunOutput();
  EXPECT_EQ(Cp932ToUtf8(Console().page_text), "ポ ソ");
}

TEST_F(MessageTest, OverflowReportsAndRestartsAtTheTop) {
  ConsolePage();
  console_set(Console().rec.page, 0, 0, 640, 40);
  Console().window_open = 1;
  Console().rec.y = 30;
  std::string text = Cp("あ");
  MessageTextAppend(text.c_str(), int(text.size()));
  EXPECT_EQ(MessageOutput(), 1);
  EXPECT_GT(VmErrorCount(), 0);
  EXPECT_EQ(Console().rec.y, 0);
  EXPECT_EQ(CallCount(kHookConsoleClear), 1);
  RunOutput();
  EXPECT_EQ(CallCount(kHookLineDrawn), 1);
}

TEST_F(MessageTest, ControlCodeOpcodeTakesItsValuesFromTheStack) {
  ConsolePage();
  VmPushInt(0x00FF00);  // colour (s2)
  VmPushInt(-1);        // edge (s1)
  MessageControlCode("c", 2);
  EXPECT_EQ(Console().rec.colour, 0x00FF00);
  EXPECT_EQ(g_vm.frame->sp, 1);
  VmPushInt(42);
  MessageControlCode("d", 2);
  EXPECT_STREQ(MessagePendingText(), "42");
  EXPECT_EQ(g_vm.frame->sp, 1);
  // Fewer values than the letter takes: what is there is used, nothing more is popped.
  MessageControlCode("g", 2);
  EXPECT_EQ(g_vm.frame->sp, 1);
}

TEST_F(MessageTest, ControlCodeFloatsGoThroughTheScriptConversion) {
  ConsolePage();
  const struct {
    float x;
    int32_t want;
  } cases[] = {{12.75f, 12}, {-3.5f, -3}, {std::nanf(""), INT32_MIN}, {1e10f, INT32_MIN}, {-1e10f, INT32_MIN}};
  for (const auto& c : cases) {
    VmPushFloat(c.x);
    VmPushFloat(4.2f);
    MessageControlCode("l", 2);
    EXPECT_EQ(Console().rec.x, c.want) << c.x;
    EXPECT_EQ(Console().rec.y, 4);
  }
}

TEST_F(MessageTest, VoiceNamesAreCutOnACharacterBoundary) {
  ConsoleControl("w", 1);
  // 258 single bytes and a two-byte character: a cut at 259 bytes would split it.
  const std::string name = std::string(258, 'a') + Cp("声");
  MessageVoiceRecord(name);
  EXPECT_EQ(msgvoice_name(0), std::string(258, 'a'));
  MessageVoiceRecord("b");
  MessageVoiceRecord(std::string(256, 'c') + Cp("声"));  // "b," + 256 + 2 = 260 bytes
  EXPECT_EQ(msgvoice_name2(0), "b," + std::string(256, 'c'));
}

TEST_F(MessageTest, ForcedSkipMovesThePenAndReportsOnlyUnreadLines) {
  ConsolePage();
  Console().window_open = 1;
  ClockFlags().forced = 1;
  for (int read = 0; read < 2; read++) {
    VmLineReadSet(read);
    Calls().clear();
    const int32_t y = Console().rec.y;
    std::string text = Cp("あいう");
    MessageTextAppend(text.c_str(), int(text.size()));
    RunOutput();
    EXPECT_EQ(Console().rec.y, y + 25);
    EXPECT_EQ(CallCount(kHookLineDrawn), 0);
    EXPECT_EQ(CallCount(kHookLineDropped), read ? 0 : 1);
  }
  ClockStateReset();
}

TEST_F(MessageTest, FoldedBracketsStillOpenAndCloseTheVoiceBlock) {
  ConsolePage();
  Console().window_open = 1;
  ConsoleControl("w", 1);
  MessageVoiceRecord("v01");
  std::string text = Cp("「（心の声）」");
  MessageTextAppend(text.c_str(), int(text.size()));
  RunOutput();
  EXPECT_EQ(Cp932ToUtf8(Console().page_text), "（心の声）");
  EXPECT_EQ(msgvoice_count(), 1);
  EXPECT_EQ(msgvoice_top(0), 0);
  EXPECT_EQ(msgvoice_height(0), 25);
}

}  // namespace
