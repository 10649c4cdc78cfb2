// Script text files: plain CP932 text files that scripts write line by line or read as
// comma-separated fields with ';' and "//" comments. The records are held in the shared handle
// table (HandleKind::TextFile); scripts hold the id. Also the save dialog that chooses where a
// script's text file is written. Callers: the file commands (FileCommandsRegister).
#pragma once
#include <cstdio>
#include <string>

inline constexpr size_t kTextLineMax = 511;  // bytes of one line read at a time

struct TTextFile {
  FILE* file;       // null: a handle without a file (every read gives the end, writes fail)
  int keep_blank;   // always 0: blank lines are skipped
  char pending[kTextLineMax + 1];  // the unread rest of the line being parsed
};

// A new record around the file (may be null) and its handle id.
uint32_t TextFileOpenHandle(FILE* file);
TTextFile* TextFileGet(uint32_t handle);  // null for anything that is not a live text file
// Closes the file and frees the handle; false when it was no text-file handle.
bool TextFileClose(uint32_t handle);
// Closes every open text file (reset of the area, tests).
void TextFileCloseAll();

// The next field; "" at the end of the file. A trailing comma yields one more, empty field.
std::string TextFileReadField(TTextFile* tf);
// The field as an int (atoi; empty = 0) and as a string (one pair of enclosing '"' removed).
int TextFileReadInt(TTextFile* tf);
std::string TextFileReadStr(TTextFile* tf);
// The rest of the pending line, or the next non-empty line; "" at the end of the file.
std::string TextFileReadLine(TTextFile* tf);
// Writes the text and "\n"; false when there is no file or the write failed.
bool TextFileWriteLine(TTextFile* tf, const char* text);

// Asks for the path of a new text file, proposing the desktop folder and the name's file-name
// part. False when no file is to be written: cancelled, the dialog failed or the path is too
// long (both after a box), or a name with no plain file-name part (*bad_name set, for the
// caller to report). *host_path on success.
bool TextSaveDialog(const char* proposed_name, std::string* host_path, bool* bad_name = nullptr);

// What the text-save dialog does around itself that belongs to the shell: the input method on
// while it is open and off after, then the input state reset (defaults: the platform's input
// method switch, no reset).
struct TTextDialogHooks {
  void (*ime_enable)();
  void (*ime_disable)();
  void (*input_init)();
};
TTextDialogHooks& TextDialogHooks();
void TextDialogHooksReset();
