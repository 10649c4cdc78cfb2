// The about box (with its development variant: report switches, the watch list and the editor
// command), the user-support box with its web link, and the stand-alone screen options (display
// mode, fit, topmost window, window size of 1280-wide games). The help and screen menus open them.
#pragma once
#include <string>
#include <vector>

#include "shell/dialogs/settings_dialogs.h"

// Opens a link of the about or support box: only http and https addresses, through xdg-open
// with the address as its one argument. False when refused or not started.
bool LinkOpen(const std::string& url_cp932);

struct TInfoDlgHooks {
  bool (*spawn)(const std::vector<std::string>& argv);  // default: PlatformSpawn without waiting
};
TInfoDlgHooks& InfoDlgHooks();
void InfoDlgHooksReset();

// The text of the about box's static 1007 (with Ctrl: the engine statistics).
std::string AboutText(bool ctrl_held);
// The support box's text: "▼" becomes a line break.
std::string UserSupportText();

// The openers (before-modal hook, the dialog, its effects). Answer 1 for OK, 2 for Cancel.
int AboutDialog();
int UserSupportDialog();
int ScreenOptionDialog();

// The display-mode entries of the stand-alone screen options; *selected gets the entry to select.
std::vector<TScreenEntry> ScreenOptionEntries(int* selected);
