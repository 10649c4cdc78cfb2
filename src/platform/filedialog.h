// File dialogs: the save dialog that script text files and similar user-chosen files go
// through. Answers queued with PlatformFileDialogQueueAnswer are used first, on either backend,
// without showing anything (tests and unattended runs). Without one, when dialogs can be shown
// (a backend presenter, or dialog actions queued with PlatformDialogQueueAnswer) the dialog is
// our file chooser (platform/file_chooser.h); otherwise it accepts the name it proposes, as a
// patient user would, or cancels when it proposes none. Every dialog is recorded and printed
// to stderr.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

struct PlatformSaveDialogSpec {
  std::string caption;        // CP932
  std::string filter_name;    // e.g. "TXT Files (*.TXT)"
  std::string filter_glob;    // e.g. "*.txt"
  std::string default_ext;    // without the dot; added to a chosen name without an extension
  std::string proposed_path;  // host path (UTF-8); "" proposes no name
  std::string folder;         // host folder the dialog starts in ("" the proposal's folder)
  bool overwrite_prompt = true;
  bool open_mode = false;     // choose an existing file to open instead of a name to save
};

enum class PlatformDialogResult { Chosen, Cancelled, Failed };

// The chosen paths the callers take are shorter than 192 bytes as the game's code page writes
// them (not as the host's UTF-8, which is longer for the same Japanese name).
constexpr size_t kPlatformDialogPathMax = 192;
bool PlatformDialogPathFits(const std::string& host_path);

// Shows the save (or open) dialog; on Chosen *out is the chosen host path. Without a proposal
// and without a queued answer the patient user cancels.
PlatformDialogResult PlatformSaveFileDialog(const PlatformSaveDialogSpec& spec, std::string* out);

struct PlatformDialogRecord {
  std::string caption;   // UTF-8
  std::string proposed;  // host path
  PlatformDialogResult result = PlatformDialogResult::Cancelled;
  std::string chosen;    // host path when chosen
};

// A scripted answer: Chosen with a path ("" = accept the proposed one), Cancelled or Failed.
void PlatformFileDialogQueueAnswer(PlatformDialogResult result, const std::string& path = "");
void PlatformFileDialogClearAnswers();
const std::vector<PlatformDialogRecord>& PlatformFileDialogRecords();
void PlatformFileDialogClearRecords();
