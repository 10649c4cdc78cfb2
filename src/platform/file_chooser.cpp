// The file chooser on a dialog model.
#include "platform/file_chooser.h"

#include <algorithm>
#include <fnmatch.h>

#include "platform/cp932.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/winmsg.h"

namespace {

// Lets the player pick a file to open or save, using a dialog model whose handlers share one
// Chooser. Fill lists the current folder into the model, Change copies a picked file's name to the
// edit, and Command opens folders or checks the name and accepts it. The run ends with 1 only
// after Command has stored the chosen path. Paths and names are kept in UTF-8 and turned into
// CP932 when they enter the model.
struct Chooser {
  // Not owned; it points to the caller's spec, which lives through the modal run.
  const PlatformSaveDialogSpec* spec;
  std::string folder;                // host path
  // Entry i belongs to list row i, so both must be rebuilt together.
  std::vector<FsEntry> entries;      // as listed: ".." first, then folders, then files
  std::string chosen;
};

// Rebuilds entries and rows from c.folder and the filter. Call it after either changes.
void Fill(DlgModel& d, Chooser& c) {
  c.entries.clear();
  std::vector<FsEntry> all;
  FsListDir(c.folder, &all);
  // Names compare by byte, so "B" comes before "a".
  std::sort(all.begin(), all.end(), [](const FsEntry& a, const FsEntry& b) {
    return a.is_dir != b.is_dir ? a.is_dir : a.name < b.name;
  });
  FsEntry up;
  up.name = "..";
  up.is_dir = true;
  // Added after sorting so that it stays at row 0, even in a folder with nothing else to show.
  c.entries.push_back(up);
  bool all_files = DlgValue(d, kChooserFilter) == 1;
  for (const auto& e : all) {
    if (e.name == "." || e.name == "..") continue;
    // Folders skip the filter, since otherwise a glob such as "*.sav" would leave no way down into
    // them.
    if (!e.is_dir && !all_files && !PlatformFileChooserMatch(e.name, c.spec->filter_glob)) continue;
    c.entries.push_back(e);
  }
  d.list.rows.clear();
  // The brackets exist only in the row; the entry keeps the bare name for building paths.
  for (const auto& e : c.entries)
    d.list.rows.push_back({Utf8ToCp932(e.is_dir && e.name != ".." ? "[" + e.name + "]" : e.name)});
  DlgSetLabel(d, kChooserFolder, Utf8ToCp932(c.folder));
  // The old index would now point at a different entry.
  DlgSetValue(d, kChooserList, -1);
}

// For literals only, as Cp932Lit keeps each text it is given until the process ends.
void Note(DlgModel& d, const char* utf8) { DlgSetLabel(d, kChooserNote, Cp932Lit(utf8)); }

// The file name of the edit, checked: a name, never a path.
bool NameFromEdit(DlgModel& d, const Chooser& c, std::string* name) {
  *name = Cp932ToUtf8(DlgFind(d, kChooserName)->text);
  if (name->empty()) return false;
  if (name->find('/') != std::string::npos || *name == "." || *name == "..") {
    Note(d, "ファイル名にフォルダは指定できません");
    return false;
  }
  // Added only when the name has no dot at all: with "dat", "save1" becomes "save1.dat" while
  // "a.b" stays. The extension is given without its dot.
  if (!c.spec->default_ext.empty() && name->find('.') == std::string::npos) *name += "." + c.spec->default_ext;
  return true;
}

int Command(DlgModel& d, Chooser& c, int id) {
  if (id == kDlgIdCancel) return 2;
  if (id == kChooserList) {  // activating a row: a folder opens, a file is taken
    int row = DlgValue(d, kChooserList, -1);
    if (row < 0 || row >= static_cast<int>(c.entries.size())) return -1;
    const FsEntry& e = c.entries[static_cast<size_t>(row)];
    if (e.is_dir) {
      // The new path is built before Fill, which clears entries and leaves e dangling.
      c.folder = e.name == ".." ? FsDirName(c.folder) : FsJoin(c.folder, e.name);  // ".." of "/" is "/"
      Fill(d, c);
      return -1;
    }
    // Activating a file goes on as OK and uses the name in the edit, which Change filled in when
    // the row was selected.
    id = kDlgIdOk;
  }
  if (id != kDlgIdOk) return -1;
  std::string name;
  if (!NameFromEdit(d, c, &name)) return -1;
  std::string path = FsJoin(c.folder, name);
  bool exists = FsIsFile(path);
  if (c.spec->open_mode && !exists) {
    Note(d, "ファイルが見つかりません");
    return -1;
  }
  // Answering no returns to the open chooser, so another name can be tried.
  if (!c.spec->open_mode && exists && c.spec->overwrite_prompt && !PlatformAskOverwrite(name, c.spec->caption)) return -1;
  c.chosen = path;
  return 1;
}

void Change(DlgModel& d, Chooser& c, int id) {
  if (id == kChooserFilter) Fill(d, c);
  if (id != kChooserList) return;
  int row = DlgValue(d, kChooserList, -1);
  if (row < 0 || row >= static_cast<int>(c.entries.size())) return;
  const FsEntry& e = c.entries[static_cast<size_t>(row)];
  // Selecting a folder leaves a name already typed in place.
  if (!e.is_dir) DlgSetText(d, kChooserName, Utf8ToCp932(e.name));
}

DlgControl Make(int id, DlgKind kind, int x, int y, int w, int h) {
  DlgControl c;
  c.id = id;
  c.kind = kind;
  c.x = x, c.y = y, c.w = w, c.h = h;
  return c;
}

}  // namespace

bool PlatformAskOverwrite(const std::string& host_name, const std::string& caption_cp932) {
  // The host name is UTF-8 and needs converting, while the caption arrives as CP932.
  std::string q = Utf8ToCp932(host_name) + Cp932Lit(" は既に存在します。\n上書きしますか？");
  return PlatformMessageBox(q.c_str(), caption_cp932.c_str(), MB_YESNO) == IDYES;
}

bool PlatformFileChooserMatch(const std::string& name, const std::string& glob) {
  // "*.*" is handled here because fnmatch would demand a dot and so hide a file named "README".
  if (glob.empty() || glob == "*" || glob == "*.*") return true;
  return fnmatch(glob.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

PlatformDialogResult PlatformFileChooserRun(const PlatformSaveDialogSpec& spec, std::string* out) {
  Chooser c{&spec, spec.folder, {}, ""};
  // The given folder comes first, then that of the proposed path, then the current one.
  if (c.folder.empty()) c.folder = FsDirName(spec.proposed_path);
  if (c.folder.empty()) c.folder = FsCurrentDir();
  DlgModel d;
  d.name = spec.open_mode ? "FILEOPEN" : "FILESAVE";
  d.caption = spec.caption;
  d.width = 300, d.height = 200;
  d.controls.push_back(Make(kChooserFolder, DlgKind::Static, 5, 5, 290, 10));
  d.controls.push_back(Make(kChooserList, DlgKind::List, 5, 18, 290, 120));
  d.list.columns = {Cp932Lit("名前")};
  d.list.widths = {560};
  DlgControl name = Make(kChooserName, DlgKind::Edit, 5, 145, 290, 14);
  // Counted in CP932 bytes, so at most 129 two-byte characters fit.
  name.text_max = 259;
  name.label = Cp932Lit("ファイル名");
  name.text = Utf8ToCp932(FsBaseName(spec.proposed_path));
  d.controls.push_back(name);
  DlgControl filter = Make(kChooserFilter, DlgKind::Combo, 5, 163, 180, 60);
  // The order matters: Fill takes entry 1 to mean all files, and entry 0, the default, to mean the
  // spec's glob.
  filter.items = {spec.filter_name.empty() ? spec.filter_glob : spec.filter_name, Cp932Lit("すべてのファイル (*.*)")};
  d.controls.push_back(filter);
  d.controls.push_back(Make(kChooserNote, DlgKind::Static, 5, 185, 180, 10));
  DlgControl ok = Make(kDlgIdOk, DlgKind::Button, 190, 180, 50, 14);
  ok.label = Cp932Lit(spec.open_mode ? "開く" : "保存");
  d.controls.push_back(ok);
  DlgControl cancel = Make(kDlgIdCancel, DlgKind::Button, 245, 180, 50, 14);
  cancel.label = Cp932Lit("キャンセル");
  d.controls.push_back(cancel);
  // Must follow the controls, because the setters it uses silently ignore an id that is not there
  // yet.
  Fill(d, c);
  // Capturing c by reference works because c and d both live until the modal run returns.
  d.on_command = [&c](DlgModel& m, int id) { return Command(m, c, id); };
  d.on_change = [&c](DlgModel& m, int id) { Change(m, c, id); };
  // On cancel, out is left as it was.
  if (PlatformDialogRun(d) != 1 || c.chosen.empty()) return PlatformDialogResult::Cancelled;
  if (out) *out = c.chosen;
  return PlatformDialogResult::Chosen;
}
