// Message output: the text that the bytecode emits is collected in message buffers, written
// to the history, and laid out on the console one line per execution of the message
// instruction, with the speaker-name and bracket rules, indent, Japanese line breaking by the
// two prohibition lists, the voice blocks of the page and the script hook after every line.
// The interpreter reaches it through the message opcodes (TextInstallVmHooks); the history
// replay runs it too.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr int kMessageSlots = 4;
constexpr size_t kMessageSlotBytes = 1024;  // 1,023 bytes of text and the NUL
constexpr int kVoiceEntries = 20;
constexpr size_t kVoiceNameBytes = 260;
constexpr size_t kKinsokuBytes = 256;

struct TVoiceEntry {
  int32_t top = 0;
  int32_t height = 0;
  int32_t open = 0;
  std::string name;   // first voice name (at most 259 bytes)
  std::string name2;  // further names joined with ","
};

// Opcode 0840: appends text (n bytes, up to its NUL) to the pending text.
void MessageTextAppend(const char* text, int n);
// Opcode 0841 (and the history replay): one pass of the output; 1 when the instruction must
// run again, 0 when the text is used up.
int MessageOutput();
// Opcode 0842: builds the control string from the stack by its letter and runs it.
void MessageControlCode(const char* text, int n);

// The pending text (replay: a history text entry becomes it).
bool MessageHasPending();
const char* MessagePendingText();
void MessageSetPending(const std::string& text);
void MessageDropPending();

// Line breaking of one line: takes characters from text for a line of at most avail pixels
// with the prohibition rules of type T (font width W); width gives each character's width.
// Returns the line; text keeps the rest.
using MessageCharWidth = int32_t (*)(const char* ch, size_t len, void* user);
std::string MessageBreakLine(std::string* text, int32_t avail, int32_t kinsoku_type, int32_t font_width,
                             bool at_line_start, MessageCharWidth width, void* user);
// The prohibition lists (settings GYOUTOUKINSOKU and GYOUMATUKINSOKU, read once).
const std::string& KinsokuNoStart();
const std::string& KinsokuNoEnd();
// 1 when the character at text[i] is one of the list's characters.
bool KinsokuIn(const std::string& list, const std::string& text, size_t i);

// The voice entries of the shown page.
TVoiceEntry* MessageVoiceEntries();
int32_t& MessageVoiceCount();
void MessageVoiceClear();
// Records a voice name for the block being shown (history replay).
void MessageVoiceRecord(const std::string& name);

// Drops the pending text and the recorded code position (run reset, tests).
void MessageStateResetAll();

// Script commands.
int msgvoice_count();
std::string msgvoice_name(int n);
std::string msgvoice_name2(int n);
int msgvoice_top(int n);
int msgvoice_height(int n);
