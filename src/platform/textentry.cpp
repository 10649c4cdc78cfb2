// The text-entry dialog over the backend, with the answer queue and the record.
#include "platform/textentry.h"

#include <cstdio>
#include <deque>

#include "platform/backend.h"
#include "platform/cp932.h"

namespace {
// Each dialog takes one answer from the front, so answers serve dialogs in the order they were
// queued; they stay CP932 until PlatformTextEntry converts them.
std::deque<std::string> g_answers;
std::vector<PlatformTextEntryRecord> g_records;
}  // namespace

bool PlatformTextEntry(const char* prompt_cp932, const char* initial_cp932, const char* caption_cp932,
                       std::string* out_cp932) {
  PlatformTextEntryRecord rec;
  rec.prompt = Cp932ToUtf8(prompt_cp932 ? prompt_cp932 : "");
  rec.initial = Cp932ToUtf8(initial_cp932 ? initial_cp932 : "");
  rec.caption = Cp932ToUtf8(caption_cp932 ? caption_cp932 : "");
  std::string utf8;
  if (!g_answers.empty()) {
    utf8 = Cp932ToUtf8(g_answers.front());
    g_answers.pop_front();
    rec.ok = true;
  } else if (PlatformBackendImplGet()->TextEntry(rec.prompt, rec.initial, rec.caption, &utf8)) {
    rec.ok = true;
  } else {
    // Replaces whatever the backend may have left in utf8, so record and caller both get the
    // initial text.
    utf8 = rec.initial;
    rec.ok = true;
  }
  rec.answer = utf8;
  std::fprintf(stderr, "[text entry] %s: %s\n", rec.prompt.c_str(), rec.answer.c_str());
  g_records.push_back(rec);
  if (out_cp932) *out_cp932 = Utf8ToCp932(utf8);
  return rec.ok;
}

void PlatformTextEntryQueueAnswer(const std::string& text_cp932) { g_answers.push_back(text_cp932); }
// Drops unused answers too, so one left over cannot answer a later dialog.
void PlatformTextEntryClear() {
  g_answers.clear();
  g_records.clear();
}
// Hands out the live list: later entries appear in it, and adding one may move the earlier
// elements.
const std::vector<PlatformTextEntryRecord>& PlatformTextEntryRecords() { return g_records; }
