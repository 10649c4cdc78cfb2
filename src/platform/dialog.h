// Modal dialogs as data: a dialog is a list of controls (ids, kinds, ranges, labels, values) plus
// the callbacks of its owner. The shell builds the settings, load/save, about and screen
// dialogs on it; a backend shows a model (the sdl backend draws it in the window, headless does
// not draw) and feeds the player's actions back through DlgUserSet and DlgUserCommand. Tests and
// unattended runs answer dialogs with scripted actions queued by PlatformDialogQueueAnswer, on
// either backend; without one a dialog gets what a patient user gives: OK when it is enabled,
// else Cancel. Every dialog run is recorded and printed to stderr. Texts are CP932.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

enum class DlgKind : uint8_t { Button, Check, Radio, Trackbar, Static, Edit, Combo, Tab, List, Group, Preview };

constexpr int kDlgIdOk = 1;
constexpr int kDlgIdCancel = 2;

struct DlgControl {
  int id = 0;
  DlgKind kind = DlgKind::Static;
  std::string label;  // caption, check box text, static text
  int x = 0, y = 0, w = 0, h = 0;  // dialog units
  int min = 0, max = 1;  // trackbar range; 0 … 1 for check boxes and radios
  int value = 0;         // check/radio state, trackbar position, combo/tab/list selection (-1 none)
  std::string text;      // edit text
  size_t text_max = 0;   // edit: longest text in bytes (0: no bound)
  std::vector<std::string> items;  // combo entries, tab captions
  int group = 0;  // radios sharing a group exclude each other
  bool present = true;  // false: removed from the dialog
  bool visible = true;
  bool enabled = true;
  bool link = false;  // a static drawn as an underlined blue link that can be clicked
};

// A report-style list (the load/save dialog): column captions and widths in pixels, rows of cells.
struct DlgList {
  std::vector<std::string> columns;
  std::vector<int> widths;
  std::vector<std::vector<std::string>> rows;
};

struct DlgModel {
  std::string name;     // template name ("VOLUMECONFIG")
  std::string caption;  // window caption
  int width = 0, height = 0;  // dialog units
  std::vector<DlgControl> controls;
  DlgList list;  // used by the control of kind List
  // Tab pages: child dialogs shown in the area of the Tab control; the one whose index is the
  // tab's value is visible. Their controls have their own ids.
  std::vector<DlgModel> pages;
  // The preview picture (24-bit B, G, R rows padded to 4 bytes) and where it is drawn.
  std::vector<uint8_t> preview;
  int preview_w = 0, preview_h = 0, preview_x = 0, preview_y = 0;
  int preview_version = 0;  // raised by the owner whenever the preview changes
  int timer_ms = 0;  // on_timer runs this often while the dialog is open (0: never)

  // A control's value changed by the player.
  std::function<void(DlgModel&, int id)> on_change;
  // A button pressed (also Enter on a list row: id of the list). Returns the end code, or -1 to
  // keep the dialog open. Without a handler OK ends with 1 and Cancel with 2.
  std::function<int(DlgModel&, int id)> on_command;
  std::function<void(DlgModel&)> on_timer;

  int end_code = -1;  // set when the dialog has ended
};

// The longest start of text of at most max_bytes that does not split a two-byte character.
std::string DlgBoundText(std::string_view text, size_t max_bytes);

DlgControl* DlgFind(DlgModel& dlg, int id);
const DlgControl* DlgFind(const DlgModel& dlg, int id);
// The value of a control, or def when it is absent or removed.
int DlgValue(const DlgModel& dlg, int id, int def = 0);
// Sets a value the way the control takes it: trackbars clamp to their range, check boxes and
// radios to 0 or 1 (a set radio clears the others of its group), selections to -1 … count-1.
void DlgSetValue(DlgModel& dlg, int id, int value);
void DlgSetText(DlgModel& dlg, int id, const std::string& text);
void DlgSetLabel(DlgModel& dlg, int id, const std::string& label);
void DlgRemove(DlgModel& dlg, int id);
void DlgEnable(DlgModel& dlg, int id, bool enabled);
// Index of the set radio among ids (-1 when none is set).
int DlgRadioIndex(const DlgModel& dlg, const int* ids, int count);
void DlgRadioSelect(DlgModel& dlg, const int* ids, int count, int index);

// The player's actions. A disabled, hidden or removed control does not take them.
void DlgUserSet(DlgModel& dlg, int id, int value);
void DlgUserSetText(DlgModel& dlg, int id, const std::string& text);
// Presses a button; ends the dialog when the handler returns an end code. Returns true when the
// dialog has ended.
bool DlgUserCommand(DlgModel& dlg, int id);
// A right click anywhere in the dialog: Cancel.
bool DlgUserRightClick(DlgModel& dlg);

// One scripted action: set a control's value or text, or press a button (and `ticks` timer runs
// before the action).
struct DlgAction {
  enum Kind : uint8_t { Set, SetText, Command, RightClick, Timer } kind = Command;
  int id = kDlgIdOk;
  int page = -1;  // Set and SetText: the tab page of the control (-1 the dialog itself)
  int value = 0;
  std::string text;
};
// Queues the actions for the next dialog run (one entry per dialog, in order).
void PlatformDialogQueueAnswer(std::vector<DlgAction> actions);
void PlatformDialogClearAnswers();

struct PlatformDialogRunRecord {
  std::string name;
  std::string caption;  // UTF-8
  int end_code = 0;
};
const std::vector<PlatformDialogRunRecord>& PlatformDialogRecords();
void PlatformDialogClearRecords();

// Runs the dialog modally: queued actions first, else the backend's presenter, else the patient
// user. Returns the end code.
int PlatformDialogRun(DlgModel& dlg);

// A backend that shows dialogs installs its presenter: it shows the model until it has ended
// and returns false when it cannot show it (then the patient user answers).
using PlatformDialogPresenter = bool (*)(DlgModel& dlg);
void PlatformDialogSetPresenter(PlatformDialogPresenter presenter);
// True when the next run is answered by queued actions or shown by a presenter.
bool PlatformDialogCanShow();
