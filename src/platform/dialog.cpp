// Dialog models: control access, the player's actions, scripted answers and the run.
#include "platform/dialog.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <utility>

#include "platform/cp932.h"

namespace {
// Runs modal dialogs held as data and applies the player's or a script's actions to them.
// PlatformDialogRun takes the oldest queued answer, else calls the presenter, else falls back to
// OK and then Cancel. Actions go through the DlgUser functions, which check that the control can
// take them, store the value and call the owner's handlers. An end_code of -1 means open
// throughout, and any other value stops further actions. The queue, the records and the presenter
// are shared by all runs and have no lock.
std::deque<std::vector<DlgAction>> g_answers;
std::vector<PlatformDialogRunRecord> g_records;
PlatformDialogPresenter g_presenter = nullptr;

// The lower bound wins when the range is empty, so a selection among no items becomes -1.
int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }


bool Takes(const DlgControl* c) { return c && c->present && c->visible && c->enabled; }

int DefaultCommand(int id) {
  if (id == kDlgIdOk) return 1;
  if (id == kDlgIdCancel) return 2;
  return -1;
}
}  // namespace

std::string DlgBoundText(std::string_view text, size_t max_bytes) {
  return std::string(text.substr(0, Cp932CutLength(text, max_bytes)));
}

// Returns the first match, even one marked as removed, and does not look into pages. The pointer
// is good only until controls grows or shrinks.
DlgControl* DlgFind(DlgModel& dlg, int id) {
  for (auto& c : dlg.controls)
    if (c.id == id) return &c;
  return nullptr;
}

const DlgControl* DlgFind(const DlgModel& dlg, int id) {
  for (const auto& c : dlg.controls)
    if (c.id == id) return &c;
  return nullptr;
}

int DlgValue(const DlgModel& dlg, int id, int def) {
  const DlgControl* c = DlgFind(dlg, id);
  return c && c->present ? c->value : def;
}

// Stores the value without calling on_change, so an owner can use it inside its own handlers
// without being called again.
void DlgSetValue(DlgModel& dlg, int id, int value) {
  DlgControl* c = DlgFind(dlg, id);
  if (!c) return;
  switch (c->kind) {
    case DlgKind::Trackbar: c->value = Clamp(value, c->min, c->max); break;
    case DlgKind::Check: c->value = value != 0; break;
    case DlgKind::Radio:
      c->value = value != 0;
      // Only setting a radio touches the others; setting it to 0 can leave the group with none
      // chosen.
      if (c->value)
        for (auto& o : dlg.controls)
          if (&o != c && o.kind == DlgKind::Radio && o.group == c->group) o.value = 0;
      break;
    case DlgKind::Combo:
    case DlgKind::Tab: c->value = Clamp(value, -1, static_cast<int>(c->items.size()) - 1); break;
    // The limit comes from the rows present now, so fill them before selecting. With 3 rows, a
    // value of 7 becomes 2.
    case DlgKind::List: c->value = Clamp(value, -1, static_cast<int>(dlg.list.rows.size()) - 1); break;
    default: c->value = value; break;
  }
}

void DlgSetText(DlgModel& dlg, int id, const std::string& text) {
  DlgControl* c = DlgFind(dlg, id);
  if (!c) return;
  c->text = text;
  // The limit counts bytes but the cut falls between characters: a limit of 3 on two two-byte
  // characters keeps 2 bytes.
  if (c->text_max && c->text.size() > c->text_max) c->text = DlgBoundText(c->text, c->text_max);
}

void DlgSetLabel(DlgModel& dlg, int id, const std::string& label) {
  if (DlgControl* c = DlgFind(dlg, id)) c->label = label;
}

// The control stays in the vector, so pointers and positions of the others hold; DlgValue then
// reports its default for it.
void DlgRemove(DlgModel& dlg, int id) {
  if (DlgControl* c = DlgFind(dlg, id)) {
    c->present = false;
    c->value = 0;
  }
}

void DlgEnable(DlgModel& dlg, int id, bool enabled) {
  if (DlgControl* c = DlgFind(dlg, id)) c->enabled = enabled;
}

int DlgRadioIndex(const DlgModel& dlg, const int* ids, int count) {
  for (int i = 0; i < count; ++i)
    if (DlgValue(dlg, ids[i]) != 0) return i;
  return -1;
}

// Writes the values directly and goes by the given ids, not by group. An index outside 0 to
// count-1 clears them all.
void DlgRadioSelect(DlgModel& dlg, const int* ids, int count, int index) {
  for (int i = 0; i < count; ++i)
    if (DlgControl* c = DlgFind(dlg, ids[i])) c->value = i == index;
}

void DlgUserSet(DlgModel& dlg, int id, int value) {
  DlgControl* c = DlgFind(dlg, id);
  if (!Takes(c) || dlg.end_code != -1) return;
  if (c->kind == DlgKind::Radio && value == 0) return;  // a radio is cleared only by another
  DlgSetValue(dlg, id, value);
  // Called even when the value did not change. For a control on a tab page, dlg is that page, so
  // the page's own handler runs.
  if (dlg.on_change) dlg.on_change(dlg, id);
}

void DlgUserSetText(DlgModel& dlg, int id, const std::string& text) {
  DlgControl* c = DlgFind(dlg, id);
  if (!Takes(c) || c->kind != DlgKind::Edit || dlg.end_code != -1) return;
  DlgSetText(dlg, id, text);
  if (dlg.on_change) dlg.on_change(dlg, id);
}

bool DlgUserCommand(DlgModel& dlg, int id) {
  if (dlg.end_code != -1) return true;
  DlgControl* c = DlgFind(dlg, id);
  // Cancel is always possible (the close box and the right click send it); other buttons only
  // when they can be pressed.
  if (id != kDlgIdCancel && !Takes(c)) return false;
  // A handler replaces the default entirely: if it returns -1 for OK or Cancel, the dialog stays
  // open.
  int code = dlg.on_command ? dlg.on_command(dlg, id) : DefaultCommand(id);
  if (code != -1) dlg.end_code = code;
  return dlg.end_code != -1;
}

bool DlgUserRightClick(DlgModel& dlg) { return DlgUserCommand(dlg, kDlgIdCancel); }

void PlatformDialogQueueAnswer(std::vector<DlgAction> actions) { g_answers.push_back(std::move(actions)); }
void PlatformDialogClearAnswers() { g_answers.clear(); }
const std::vector<PlatformDialogRunRecord>& PlatformDialogRecords() { return g_records; }
void PlatformDialogClearRecords() { g_records.clear(); }
void PlatformDialogSetPresenter(PlatformDialogPresenter presenter) { g_presenter = presenter; }
bool PlatformDialogCanShow() { return !g_answers.empty() || g_presenter != nullptr; }

namespace {
void RunActions(DlgModel& dlg, const std::vector<DlgAction>& actions) {
  for (const auto& a : actions) {
    if (dlg.end_code != -1) break;
    // The timer handler runs once before each action, so a Timer action needs no code of its own
    // below.
    if (dlg.on_timer) dlg.on_timer(dlg);
    DlgModel* target = &dlg;
    if (a.page >= 0) {
      // An action for a page that does not exist is skipped and the script goes on.
      if (static_cast<size_t>(a.page) >= dlg.pages.size()) continue;
      target = &dlg.pages[static_cast<size_t>(a.page)];
    }
    switch (a.kind) {
      case DlgAction::Set: DlgUserSet(*target, a.id, a.value); break;
      case DlgAction::SetText: DlgUserSetText(*target, a.id, a.text); break;
      // Buttons are pressed on the dialog itself whatever page the action names, because its
      // end_code is what ends the run.
      case DlgAction::Command: DlgUserCommand(dlg, a.id); break;
      case DlgAction::RightClick: DlgUserRightClick(dlg); break;
      case DlgAction::Timer: break;
    }
  }
  if (dlg.end_code != -1) return;
  if (dlg.on_timer) dlg.on_timer(dlg);
}

void PatientUser(DlgModel& dlg) {
  if (dlg.on_timer) dlg.on_timer(dlg);
  // Cancel follows both when OK cannot be pressed and when its handler keeps the dialog open.
  if (!DlgUserCommand(dlg, kDlgIdOk)) DlgUserCommand(dlg, kDlgIdCancel);
}
}  // namespace

int PlatformDialogRun(DlgModel& dlg) {
  // Clears the result of an earlier run, without which a reused model would refuse every action.
  dlg.end_code = -1;
  if (!g_answers.empty()) {
    // Taken off the queue before it is played, so a dialog opened from one of the handlers gets
    // the next entry and not this one again.
    std::vector<DlgAction> actions = std::move(g_answers.front());
    g_answers.pop_front();
    RunActions(dlg, actions);
  } else if (!g_presenter || !g_presenter(dlg)) {
    PatientUser(dlg);
  }
  // Scripted actions that leave the dialog open end it as the patient user would.
  if (dlg.end_code == -1) PatientUser(dlg);
  // A handler may refuse even Cancel; the run then still ends with 2, so callers never receive -1.
  if (dlg.end_code == -1) dlg.end_code = 2;
  PlatformDialogRunRecord rec{dlg.name, Cp932ToUtf8(dlg.caption), dlg.end_code};
  std::fprintf(stderr, "[dialog] %s \"%s\" -> %d\n", rec.name.c_str(), rec.caption.c_str(), rec.end_code);
  // Added after the run, so a nested dialog is recorded before the one that opened it.
  g_records.push_back(rec);
  return dlg.end_code;
}
