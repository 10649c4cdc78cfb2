// Screen capture and the front buffer. The player saves what the window shows through the
// menu item or F5 (the main window handler calls CaptureScreenDialog): a save dialog proposes a
// time-stamped name in the last capture folder (registry value CapFolder) and the visible part
// of the front page is written as a 24-bit BMP file. Scripts read and switch the front page
// (the page the presentation shows) with get_frontbuffer and set_frontbuffer, which keep the
// dirty grids' reference counts in step.
#pragma once
#include <cstdint>
#include <string>

// Name prefix default in run mode 1 (settings key CAPTURE_NAME).
constexpr const char* kCaptureNameDefault = "Capture_";
// A chosen file name this long or longer is refused.

// Writes the visible part of the front page to the host path: 0 when written; 1 when there is
// no front page, it is 8-bit, nothing of it is visible, or the file cannot be written.
int CaptureWriteBmp(const std::string& host_path);
// The menu's capture: 0 after a capture was written, -1 otherwise.
int CaptureScreenDialog();
// The proposed file name (CP932) for a prefix and the local time now; the prefix loses what
// would lead outside the folder (separators, drive colons, control bytes).
std::string CaptureProposedName(const std::string& prefix_cp932);
// Forgets the prefix read at the first capture (tests).
void CaptureStateReset();

// Script commands.
int get_frontbuffer();
int set_frontbuffer(int page);
