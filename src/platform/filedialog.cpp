// File dialogs: scripted answers, the record, and the patient default user.
#include "platform/filedialog.h"

#include <cstdio>
#include <deque>
#include <utility>

#include "platform/cp932.h"
#include "platform/dialog.h"
#include "platform/file_chooser.h"
#include "platform/fs.h"

namespace {
std::deque<std::pair<PlatformDialogResult, std::string>> g_answers;
std::vector<PlatformDialogRecord> g_records;

// Adds the default extension when the file name part has none.
std::string WithDefaultExt(const std::string& path, const std::string& ext) {
  if (ext.empty()) return path;
  std::string base = FsBaseName(path);
  if (base.empty() || base.find('.') != std::string::npos) return path;
  return path + "." + ext;
}
}  // namespace

PlatformDialogResult PlatformSaveFileDialog(const PlatformSaveDialogSpec& spec, std::string* out) {
  PlatformDialogRecord rec;
  rec.caption = Cp932ToUtf8(spec.caption);
  rec.proposed = spec.proposed_path;
  std::string chosen = spec.proposed_path;
  PlatformDialogResult result = PlatformDialogResult::Chosen;
  if (!g_answers.empty()) {
    result = g_answers.front().first;
    const std::string& answer = g_answers.front().second;
    // A bare name is a file name inside the dialog's folder.
    if (!answer.empty())
      chosen = answer.find('/') == std::string::npos && !spec.folder.empty() ? FsJoin(spec.folder, answer) : answer;
    if (result == PlatformDialogResult::Chosen && chosen.empty()) result = PlatformDialogResult::Cancelled;
    g_answers.pop_front();
  } else if (PlatformDialogCanShow()) {
    // Shown (or answered by queued dialog actions) as our own file chooser.
    result = PlatformFileChooserRun(spec, &chosen);
  } else if (chosen.empty()) {
    result = PlatformDialogResult::Cancelled;
  } else if (!spec.open_mode && spec.overwrite_prompt && FsIsFile(WithDefaultExt(chosen, spec.default_ext))) {
    // The patient user is asked the overwrite question too; anything but Yes keeps the file.
    if (!PlatformAskOverwrite(FsBaseName(WithDefaultExt(chosen, spec.default_ext)), spec.caption))
      result = PlatformDialogResult::Cancelled;
  }
  if (result == PlatformDialogResult::Chosen) {
    chosen = WithDefaultExt(chosen, spec.default_ext);
    rec.chosen = chosen;
    if (out) *out = chosen;
  }
  rec.result = result;
  static const char* const kNames[] = {"chosen", "cancelled", "failed"};
  std::fprintf(stderr, "[save dialog] %s: %s -> %s %s\n", rec.caption.c_str(), rec.proposed.c_str(),
               kNames[static_cast<int>(result)], rec.chosen.c_str());
  g_records.push_back(rec);
  return result;
}

void PlatformFileDialogQueueAnswer(PlatformDialogResult result, const std::string& path) {
  g_answers.emplace_back(result, path);
}
void PlatformFileDialogClearAnswers() { g_answers.clear(); }
const std::vector<PlatformDialogRecord>& PlatformFileDialogRecords() { return g_records; }
void PlatformFileDialogClearRecords() { g_records.clear(); }

bool PlatformDialogPathFits(const std::string& host_path) {
  return Utf8ToCp932(host_path).size() < kPlatformDialogPathMax;
}
