// Message boxes: the answer queue, the record of every box, and the patient default user.
#include "platform/msgbox.h"

#include <cstdio>
#include <deque>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "platform/winmsg.h"

namespace {
// Used in the order queued, one per box, whatever buttons that box has.
std::deque<int> g_answers;
std::vector<PlatformBoxRecord> g_records;
}  // namespace

int PlatformBoxDefaultAnswer(uint32_t style) {
  uint32_t type = style & MB_TYPEMASK;
  // MB_YESNO with MB_DEFBUTTON2 (0x100) gives type 4 and def 1, which the table turns into IDNO.
  int def = static_cast<int>((style & MB_DEFMASK) >> 8);  // 0 first, 1 second, 2 third
  // Indexed by the MB_ type value, 0 to 5. Boxes with fewer than three buttons repeat their last
  // one, so a default past the end still names a real button.
  static const int kButtons[6][3] = {
      {IDOK, IDOK, IDOK},          {IDOK, IDCANCEL, IDCANCEL}, {IDABORT, IDRETRY, IDIGNORE},
      {IDYES, IDNO, IDCANCEL},     {IDYES, IDNO, IDNO},        {IDRETRY, IDCANCEL, IDCANCEL},
  };
  if (type > 5) return IDOK;
  // A fatal Retry/Cancel box would repeat for ever under a patient user: give up instead.
  if (type == MB_RETRYCANCEL) return IDCANCEL;
  // MB_DEFBUTTON4 would give 3, past the end of a row; it counts as the first button.
  if (def > 2) def = 0;
  return kButtons[type][def];
}

int PlatformBoxNegativeAnswer(uint32_t style) {
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL: return IDCANCEL;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNO: return IDNO;
    default: return IDOK;
  }
}

namespace {
// Picks the answer in a fixed order: a queued one, then unattended_answer if given and nobody
// answers, then the backend. A null unattended_answer leaves even an unattended run to the
// backend. Null texts count as empty.
int ShowBox(const char* text_cp932, const char* caption_cp932, uint32_t style, const int* unattended_answer) {
  PlatformBoxRecord rec;
  rec.text = Cp932ToUtf8(text_cp932 ? text_cp932 : "");
  rec.caption = Cp932ToUtf8(caption_cp932 ? caption_cp932 : "");
  rec.style = style;
  if (!g_answers.empty()) {
    rec.answer = g_answers.front();
    g_answers.pop_front();
  } else if (unattended_answer && PlatformBoxNobodyAnswers()) {
    rec.answer = *unattended_answer;
  } else {
    rec.answer = PlatformBackendImplGet()->MessageBox(rec.text, rec.caption, style);
  }
  std::fprintf(stderr, "[box] %s: %s -> %d\n", rec.caption.c_str(), rec.text.c_str(), rec.answer);
  // Recorded only once answered, so the record holds the final answer whichever way it came.
  g_records.push_back(rec);
  return rec.answer;
}
}  // namespace

bool PlatformBoxNobodyAnswers() {
  return PlatformIsHeadless() || PlatformClockIsVirtual() || PlatformInputScriptActive();
}

int PlatformMessageBox(const char* text_cp932, const char* caption_cp932, uint32_t style) {
  return ShowBox(text_cp932, caption_cp932, style, nullptr);
}

int PlatformMessageBoxUnattended(const char* text_cp932, const char* caption_cp932, uint32_t style,
                                 int unattended_answer) {
  return ShowBox(text_cp932, caption_cp932, style, &unattended_answer);
}

void PlatformBoxQueueAnswer(int button) { g_answers.push_back(button); }
void PlatformBoxClearAnswers() { g_answers.clear(); }
// This is the live list, not a copy: a later box may move its elements, and
// PlatformBoxClearRecords empties it, so references to single records must not be kept across
// either.
const std::vector<PlatformBoxRecord>& PlatformBoxRecords() { return g_records; }
void PlatformBoxClearRecords() { g_records.clear(); }
