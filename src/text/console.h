// The console: the message area of a page with its font record and pen, and the console
// control strings that change it (colour, font, position, new line, pause, clear, waits,
// voice markers, ruby positioning, script hooks). ConsoleControl runs one string; the console
// commands, the control-code opcode, the voice-marker command and the history replay build
// and run them. Also the message window flag that save files keep (MessageFlagGet) and the
// reset of the message state at every run (MessageStateReset).
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "text/font_record.h"

// Script hook keys of the text output.
constexpr uint32_t kHookMessageOpen = 0xF7A4C8D8u;
constexpr uint32_t kHookMessageClose = 0x0D9B7F0Eu;
constexpr uint32_t kHookSpeakerName = 0x44A4FF72u;
constexpr uint32_t kHookLineDrawn = 0x47BB540Cu;
constexpr uint32_t kHookConsoleClear = 0x93B38A0Bu;
constexpr uint32_t kHookNewLine = 0x04AE36BDu;
constexpr uint32_t kHookPause = 0x20CE505Du;
constexpr uint32_t kHookCodeG = 0xD3CA70E5u;
constexpr uint32_t kHookCodeX = 0xEC771B85u;
constexpr uint32_t kHookLineDropped = 0x1A95282Eu;

// Control string layout: the letter, then values as "0x" and eight hex digits at 1, 11, 21 ...
constexpr size_t kConsoleValueChars = 10;
constexpr int32_t kConsoleGSkip = -99;  // a value of code g that is not passed
constexpr size_t kConsolePageTextBytes = 1024;

struct TConsoleState {
  TFontRecord rec;    // the console record
  TFontRecord saved;  // saved by code o, restored by code r
  int32_t replay = 0;          // a history replay runs (1, or -1 when it started from a page rule)
  int32_t skip_newline = 0;    // the next n at the console's top-left is dropped
  int32_t history_off = 0;     // history recording is suppressed while not 0
  int32_t window_open = 0;     // message window open
  int32_t ruby = 0;            // between codes o and r
  int32_t first_line = 0;      // set by w, cleared by a new line
  std::string page_text;       // first line of the current page (at most 1,023 bytes)
  int32_t voice_male = 0;
  int32_t voice_mute = 0;
};
TConsoleState& Console();

// Runs one control string (len bytes; the text stops at a NUL). from_text is 1 for strings of
// the console commands and the control-code opcode, 0 for the replay and the voice marker.
// A value cut off at the end of the string makes the code do nothing.
int ConsoleControl(const char* text, size_t len, int from_text);
int ConsoleControl(const std::string& text, int from_text);
// Value at position pos of a control string ("0x" and eight digits); false when cut off.
bool ConsoleValue(const char* text, size_t len, size_t pos, uint32_t* value);
// Appends a drawn line to the page text (cut to 1,023 bytes at a character boundary).
void ConsolePageTextAppend(const std::string& line);

// The text speed set by code s (-1 none), read by the text-speed getter.
int TextSpeedOverride();
// The message-state word that save files keep: the message window flag.
int MessageFlagGet();
// Run reset: drops the pending text and the coverage line, clears the skip-newline, window
// and history-suppression state, clears the history, and sets the mute flag from VOICESKIPDEF.
void MessageStateReset();
// Back to the first state of the process (tests).
void ConsoleStateReset();

// Script commands (the direct ones take the dispatcher's argument count and discard flag).
int console_set(int page, int x, int y, int w, int h);
int console_color(int colour, std::optional<int> edge);
int console_font(const char* face, std::optional<int> size, std::optional<int> width, std::optional<int> pitch,
                 std::optional<int> justify);
int console_locate(int x, int y);
int console_setpos(int x, int y);
int MessageClearCommand(int argc, int discard);
int MessageOpenCommand(int argc, int discard);
int MessageCloseCommand(int argc, int discard);
int message_instant_on();
int message_instant_off();
int message_is_open();
int console_x();
int console_y();
int console_rel_x();
int console_rel_y();
int console_font_size();
int console_skip_newline();
int history_record_off();
int history_record_on();
std::string message_page_text();
int msgvoice_male();
int msgvoice_mute();
