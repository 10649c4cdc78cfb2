// The slot dialog "LOADSAVE" and the file-name dialog.
#include "shell/dialogs/loadsave_dialog.h"

#include <cstdio>
#include <cstring>

#include "base/window.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/filedialog.h"
#include "platform/fs.h"
#include "script/save_root.h"
#include "shell/dialogs/dialog_build.h"
#include "shell/input_keyboard.h"
#include "shell/user_settings.h"
#include "script/save.h"
#include "shell/screen_modes.h"
#include "shell/system_commands.h"
#include "sound/sound.h"

namespace {

constexpr int kTab = 1048, kPrompt = 1052, kChapter = 1057, kDate = 1049, kComment = 1050;
constexpr int kList = 1051;  // the list view takes the place of control 1051
constexpr int kNumBaseFirst = 101, kNumBaseAuto = 1101;
constexpr int kPreviewX = 10, kPreviewY = 202;
constexpr int kTimerMs = 20;
constexpr char kTitleSplit[] = "\x81\xe6";  // "∵"
constexpr char kTitleCut[] = "\x87\x86";    // "㊥"

// A slot's thumbnail as the preview takes it: 24-bit rows padded to 4 bytes.
bool ReadThumbnail(int slot, std::vector<uint8_t>* bgr, int* width, int* height) {
  TSaveThumbnail t;
  if (!SaveSlotThumbnail(slot, &t) || t.w <= 0 || t.h <= 0) return false;
  // The thumbnail's rows are packed tightly, while the preview wants each one to start on a
  // multiple of four bytes: a width of 5 gives row 15 and pitch 16. The padding keeps the 0 that
  // assign writes.
  size_t row = size_t(t.w) * 3, pitch = (row + 3) & ~size_t(3);
  bgr->assign(pitch * size_t(t.h), 0);
  for (int32_t y = 0; y < t.h; ++y) std::memcpy(bgr->data() + pitch * size_t(y), t.bgr.data() + row * size_t(y), row);
  *width = t.w;
  *height = t.h;
  return true;
}

bool SlotExists(int slot) { return FsIsFile(SaveDataHostPath(SaveSlotFileName(slot))); }

TLoadSaveHooks DefaultHooks() { return {SaveReadTitle, SaveReadDate, ReadThumbnail, SlotExists}; }
TLoadSaveHooks g_hooks = DefaultHooks();

std::string g_last_folder;  // host path; empty before the first choice

// An empty date is the sign that the slot holds no save that can be read, so the title is not
// asked for then. Whether a file lies there tells a damaged save, which gets a notice as its
// comment, from a slot that is simply free.
TLoadSaveRow MakeRow(int slot, const std::string& number) {
  TLoadSaveRow r{slot, number, "", "", "", "", false};
  r.date = g_hooks.read_date(slot);
  if (r.date.empty()) {
    r.unreadable = g_hooks.slot_exists(slot);
    if (r.unreadable) r.comment = Cp932Lit("（読み込めないデータ）");
    return r;
  }
  LoadSaveSplitTitle(g_hooks.read_title(slot), &r.chapter, &r.comment);
  return r;
}

}  // namespace

TLoadSaveHooks& LoadSaveHooks() { return g_hooks; }
void LoadSaveHooksReset() { g_hooks = DefaultHooks(); }

// The mark takes two bytes in CP932, so the comment starts at at + 2: "A∵B" is split at 1 and
// gives "A" and "B". Further marks stay in the comment.
void LoadSaveSplitTitle(const std::string& title, std::string* chapter, std::string* comment) {
  size_t at = Cp932FindStr(title, kTitleSplit);
  if (at == std::string::npos) {
    chapter->clear();
    *comment = title;
    return;
  }
  *chapter = title.substr(0, at);
  *comment = title.substr(at + 2);
}

// On the Auto / Quick page row 0 gives 1101 and so 10001, row 2 gives 1103 and so 10003. Row 1,
// the separator, keeps 1102, which SelectionUpdate does not offer for loading because that row has
// no date. On the other pages the sum is the slot: base 201 and row 3 give 204.
int LoadSaveRowSlot(int num_base, int row) {
  int slot = num_base + row;
  if (slot == kNumBaseAuto) return kLoadSaveAutoSlot;
  if (slot >= 1103 && slot <= 1110) return slot - 1103 + kLoadSaveQuickFirst;
  return slot;
}

std::vector<TLoadSaveRow> LoadSaveListFill(int num_base, int mark_slot) {
  std::vector<TLoadSaveRow> rows;
  char number[16];
  if (num_base == kNumBaseAuto) {
    rows.push_back(MakeRow(kLoadSaveAutoSlot, "Auto"));
    rows.back().mark = "NEW";
    // The empty row must stay in place: LoadSaveRowSlot works from row numbers, and without it the
    // quick slots would move up by one.
    rows.push_back({0, "", "", "", "", "", false});
    for (int i = 0; i < 8; ++i) {
      std::snprintf(number, sizeof(number), "Q %02d", i + 1);
      rows.push_back(MakeRow(kLoadSaveQuickFirst + i, number));
    }
    if (!rows[2].date.empty()) rows[2].mark = "NEW";
    return rows;
  }
  int page = (num_base - kNumBaseFirst) / 100;  // 0 … 9
  for (int i = 0; i < 10; ++i) {
    std::snprintf(number, sizeof(number), "%3d", page * 10 + i + 1);
    rows.push_back(MakeRow(num_base + i, number));
    if (num_base + i == mark_slot) rows.back().mark = "NEW";
  }
  return rows;
}

namespace {

// One instance lives in LoadSaveDialog while the box is open, and the timer, change and command
// handlers share it by reference. result holds the slot that OK would answer, or -1 when the
// selection cannot be chosen.
struct LoadSaveState {
  int mode = 0;  // 0 save
  int mark = 0;
  int num_base = kNumBaseFirst;
  int shown_row = -2;  // the selection last handled (-2: none yet)
  int result = -1;
  std::vector<TLoadSaveRow> rows;
};

// s.rows and the list's rows are filled in the same order, so one row index serves both. The
// selection is dropped, since the old row would now point at a slot of another page.
void ListFill(DlgModel& d, LoadSaveState& s) {
  s.rows = LoadSaveListFill(s.num_base, s.mark);
  d.list.rows.clear();
  for (const auto& r : s.rows) d.list.rows.push_back({r.number, r.chapter, r.comment, r.date, r.mark});
  DlgSetValue(d, kList, -1);
}

// The 20 ms timer: follows the list's selection.
void SelectionUpdate(DlgModel& d, LoadSaveState& s) {
  int row = DlgValue(d, kList, -1);
  // The timer asks every 20 ms, so without this return the thumbnail would be read again at each
  // tick instead of once per new selection.
  if (row == s.shown_row) return;
  s.shown_row = row;
  ++d.preview_version;
  d.preview.clear();
  d.preview_w = d.preview_h = 0;
  // OK is switched off and the slot forgotten first, so each way out of this function that does
  // not choose a slot leaves the dialog unable to confirm one.
  DlgEnable(d, kDlgIdOk, false);
  s.result = -1;
  if (row < 0 || row >= static_cast<int>(s.rows.size())) {
    DlgSetLabel(d, kChapter, "");
    DlgSetLabel(d, kComment, "");
    DlgSetLabel(d, kDate, "");
    return;
  }
  const TLoadSaveRow& r = s.rows[static_cast<size_t>(row)];
  DlgSetLabel(d, kChapter, r.chapter);
  DlgSetLabel(d, kComment, r.comment);
  DlgSetLabel(d, kDate, r.date);
  int slot = LoadSaveRowSlot(s.num_base, row);
  // Saving may go to any row, free or damaged ones too; loading needs a row with a date.
  if (s.mode == 0 || !r.date.empty()) {
    DlgEnable(d, kDlgIdOk, true);
    // A slot without a thumbnail can still be chosen. The preview is emptied again because the
    // hook may have written part of it before it failed.
    if (!g_hooks.read_thumbnail(slot, &d.preview, &d.preview_w, &d.preview_h)) {
      d.preview.clear();
      d.preview_w = d.preview_h = 0;
    }
    s.result = slot;
  }
}

}  // namespace

int LoadSaveDialog(int mode, int mark_slot) {
  LoadSaveState s;
  s.mode = mode;
  s.mark = mark_slot;
  DlgModel d;
  d.name = "LOADSAVE";
  d.width = 370, d.height = 249;
  d.caption = Cp932Lit(mode == 0 ? "データのセーブ" : "データのロード");
  s.num_base = UserRegReadInt("LOADSAVEDLG_NumBase", kNumBaseFirst);
  // The Auto / Quick page exists only for loading, but both modes share the stored page, so saving
  // after a visit there starts at the first page.
  if (mode == 0 && s.num_base > 1100) s.num_base = kNumBaseFirst;
  int last_base = mode == 0 ? 1001 : kNumBaseAuto;
  // A valid base lies a whole number of hundreds above 101: 350 leaves a remainder of 49 and is
  // refused.
  if (s.num_base < kNumBaseFirst || s.num_base > last_base || (s.num_base - kNumBaseFirst) % 100 != 0)
    s.num_base = kNumBaseFirst;  // a damaged registry value opens the first page

  DlgControl tab = DlgMake(kTab, DlgKind::Tab, nullptr, 7, 5, 356, 125);
  for (int p = 1; p <= 10; ++p) tab.items.push_back("Page " + std::to_string(p));
  if (mode != 0) tab.items.push_back("Auto / Quick");
  tab.value = (s.num_base - kNumBaseFirst) / 100;
  d.controls.push_back(tab);
  d.controls.push_back(DlgMake(kList, DlgKind::List, nullptr, 10, 20, 350, 105));
  d.list.columns = {"No", Cp932Lit("章題"), Cp932Lit("コメント"), Cp932Lit("日時"), "NEW"};
  d.list.widths = {40, 160, 240, 120, 40};
  d.controls.push_back(DlgStatic(kPrompt, mode == 0 ? "セーブする場所を選択してください" : "ロードするデータを選択してください",
                                 130, 145, 230));
  d.controls.push_back(DlgStatic(kChapter, "", 130, 165, 230));
  d.controls.push_back(DlgStatic(kDate, "", 130, 185, 230));
  d.controls.push_back(DlgStatic(kComment, "", 130, 205, 230));
  d.controls.push_back(DlgButton(kDlgIdOk, mode == 0 ? "セーブ" : "ロード", 255, 228));
  d.controls.push_back(DlgButton(kDlgIdCancel, "キャンセル", 313, 228));
  DlgControl preview = DlgMake(0, DlgKind::Preview, nullptr, 0, 0, 0, 0);
  d.controls.push_back(preview);
  d.preview_x = kPreviewX, d.preview_y = kPreviewY;
  d.timer_ms = kTimerMs;
  ListFill(d, s);
  SelectionUpdate(d, s);

  d.on_timer = [&s](DlgModel& m) { SelectionUpdate(m, s); };
  d.on_change = [&s](DlgModel& m, int id) {
    if (id == kTab) {
      s.num_base = DlgValue(m, kTab) * 100 + kNumBaseFirst;
      ListFill(m, s);
    }
    SelectionUpdate(m, s);
  };
  d.on_command = [&s](DlgModel& m, int id) {
    if (id == kList) id = s.result != -1 ? kDlgIdOk : 0;  // activating a row presses OK
    if (id == kDlgIdOk && s.result == -1) return -1;
    if (id != kDlgIdOk && id != kDlgIdCancel) return -1;
    // The caller gets s.result and not the button, so Cancel must clear a slot that was already
    // selected.
    if (id == kDlgIdCancel) s.result = -1;
    m.preview.clear();
    UserRegWriteInt("LOADSAVEDLG_NumBase", s.num_base);
    return id;
  };
  CallModalHook();
  PlatformDialogRun(d);
  return s.result;
}

// ---- The file-name dialog ------------------------------------------------------------------

namespace {
// Characters a file name may not hold and their full-width forms (lead byte first).
const struct {
  char c;
  const char* wide;
} kFullWidth[] = {{'\\', "\x81\x8f"}, {'/', "\x81\x5e"}, {':', "\x81\x46"}, {',', "\x81\x43"},
                  {';', "\x81\x47"},  {'*', "\x81\x96"}, {'?', "\x81\x48"}, {'\'', "\x81\x68"},
                  {'<', "\x81\x83"},  {'>', "\x81\x84"}, {'|', "\x81\x62"}};
}  // namespace

// A null title leaves just the date part. The replacement runs last, over the whole name.
std::string SaveByNameProposal(const char* image_title) {
  std::string title = image_title ? image_title : "";
  size_t cut = Cp932FindStr(title, kTitleCut);
  if (cut != std::string::npos) title.resize(cut);
  PlatformLocalTime t = PlatformLocalTimeNow();
  std::string name = title + Cp932Lit("（");
  auto two = [](int v) {
    char b[8];
    std::snprintf(b, sizeof(b), "%02d", v % 100);
    return std::string(b);
  };
  name += two(t.year) + Cp932Lit("年") + two(t.month) + Cp932Lit("月") + two(t.day) + Cp932Lit("日 ") + two(t.hour) +
          Cp932Lit("時") + two(t.minute) + Cp932Lit("分）") + ".sav";
  std::string out;
  for (size_t i = 0; i < name.size();) {
    // Only single-byte characters are looked up, because the second byte of a CP932 character can
    // equal one of them: "表" ends in 0x5C, the backslash, and must pass unchanged.
    size_t len = Cp932CharLen(name, i);
    const char* wide = nullptr;
    if (len == 1)
      for (const auto& f : kFullWidth)
        if (name[i] == f.c) wide = f.wide;
    if (wide) out += wide;
    else out.append(name, i, len);
    i += len;
  }
  return out;
}

void SaveByNameReset() { g_last_folder.clear(); }

int SaveByNameDialog(std::string* out_path, int mode, const char* image_title) {
  std::string folder = g_last_folder.empty() ? SaveDataHostPath("savedata") : g_last_folder;
  CallModalHook();
  ImeEnable();
  PlatformSaveDialogSpec spec;
  spec.caption = Cp932Lit(mode == 1 ? "データに名前を指定してセーブ" : "データの名前を指定してロード");
  spec.filter_name = Cp932Lit("ゲームデータ (*.sav)");
  spec.filter_glob = "*.sav";
  spec.default_ext = "sav";
  spec.open_mode = mode != 1;
  spec.overwrite_prompt = mode == 1;
  spec.folder = folder;
  if (mode == 1) spec.proposed_path = FsJoin(folder, Cp932ToUtf8(SaveByNameProposal(image_title)));
  std::string chosen;
  PlatformDialogResult r = PlatformSaveFileDialog(spec, &chosen);
  // Both calls come before the answer is looked at, so they also run when the player cancels or
  // the dialog fails.
  ImeDisable();
  InputInit();
  if (r != PlatformDialogResult::Chosen) {
    if (r == PlatformDialogResult::Failed) ErrorBoxText(Cp932Lit("エラーです"));
    return 1;
  }
  if (!PlatformDialogPathFits(chosen)) {
    ErrorBoxText(Cp932Lit("ファイル名が長すぎます"));
    return 1;
  }
  // The folder is remembered only for a path that was accepted, in memory, and is shared by saving
  // and loading.
  g_last_folder = FsDirName(chosen);
  if (out_path) *out_path = chosen;
  return 0;
}

// ---- Command -------------------------------------------------------------------------------

#include "script/dispatch.h"
#include "script/value.h"

namespace {
// The script gets the slot number, or -1 when nothing was chosen.
int CmdLoadSaveDialog(int argc, int) {
  VmPushInt(LoadSaveDialog(VmArgInt(argc, 0), VmArgInt(argc, 1)));
  return 0;
}
}  // namespace

void LoadSaveCommandsRegister() { VmCommandRegister(0x9AF10167u, VmCommandKind::Call, CmdLoadSaveDialog); }
