// The file chooser of ours that the save and open dialogs show where a backend draws dialogs:
// a dialog model with the folder, its sub-folders and the files that pass the filter, the file
// name, and OK / Cancel. A typed name is always a file name inside the folder shown (folders are
// changed only by choosing them in the list); saving over an existing file asks first; opening
// takes only an existing file. Used by PlatformSaveFileDialog (platform/filedialog.h).
#pragma once
#include <string>

#include "platform/dialog.h"
#include "platform/filedialog.h"

constexpr int kChooserFolder = 10;  // static: the folder shown (UTF-8 converted to CP932)
constexpr int kChooserList = 11;    // list: "..", folders ("[name]"), then the matching files
constexpr int kChooserName = 12;    // edit: the file name
constexpr int kChooserFilter = 13;  // combo: the filter, or all files
constexpr int kChooserNote = 14;    // static: why OK did not close the dialog

// Runs the chooser the dialog description asks for; on Chosen *out is the chosen host path.
PlatformDialogResult PlatformFileChooserRun(const PlatformSaveDialogSpec& spec, std::string* out);
// True when a host file name matches a "*.ext" style pattern (case-insensitive; "*" matches all).
bool PlatformFileChooserMatch(const std::string& name, const std::string& glob);
// The overwrite question for a file that exists (host file name, CP932 caption): true only
// for a Yes.
bool PlatformAskOverwrite(const std::string& host_name, const std::string& caption_cp932);
