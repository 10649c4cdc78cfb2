// The modal text-entry dialog: a prompt, an edit field with a default text and an OK button
// (no Cancel). Texts are CP932 (converted at the edge). Answers queued with
// PlatformTextEntryQueueAnswer are used first, on either backend, without showing anything
// (tests and unattended runs, like the box answers); headless without an answer accepts the
// default text, as a patient user would. Every entry is recorded and printed to stderr.
#pragma once
#include <string>
#include <vector>

struct PlatformTextEntryRecord {
  std::string prompt, initial, caption;  // UTF-8
  std::string answer;                    // UTF-8
  bool ok = false;
};

// True with the entered text in *out (CP932) when OK ended the dialog.
bool PlatformTextEntry(const char* prompt_cp932, const char* initial_cp932, const char* caption_cp932,
                       std::string* out_cp932);
void PlatformTextEntryQueueAnswer(const std::string& text_cp932);
void PlatformTextEntryClear();
const std::vector<PlatformTextEntryRecord>& PlatformTextEntryRecords();
