// The window's menu bar as the platform shows it. SDL has no native menus: the sdl backend
// draws this tree with Dear ImGui in a strip above the client area (window mode) or over the
// top of the picture (full screen, while shown); headless keeps it for tests to read. The shell
// owns the model (items, checks, greys) and hands a copy here whenever it changes; choosing an
// item posts WM_COMMAND with its id, opening the bar with Alt or F10 posts WM_SYSCOMMAND
// SC_KEYMENU and closing it WM_MENUSELECT (0xFFFF << 16, no menu), as the window system would.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct PlatformMenuNode {
  uint32_t id = 0;      // command id of an item (0: popup, separator or the root)
  std::string text;     // UTF-8 with "&" before the access key
  std::string accel;    // shortcut column
  bool popup = false;
  bool separator = false;
  bool checked = false;
  bool grayed = false;
  std::vector<PlatformMenuNode> children;
};

// Replaces the shown menu (what redrawing the menu bar does).
void PlatformMenuSet(const PlatformMenuNode& root);
const PlatformMenuNode& PlatformMenuGet();
// Window mode: whether the bar takes its strip above the client area. Full screen: whether the
// bar is shown over the picture.
void PlatformMenuSetVisible(bool visible);
bool PlatformMenuVisible();
// Height of one line of the menu bar in pixels (the same on both backends).
int PlatformMenuBarHeight();
// Height the bar takes at a window width: one line per row. The top-level items run left to
// right and start a new row where the next one would pass the right edge, as a window
// system's menu bar wraps; headless measures no text and keeps one row.
int PlatformMenuBarStripHeight(int width);
// The wrapping itself: the row of each item, given each item's advance (its width with the
// spacing after it) and the x of a row's first item. An item wider than the window keeps a
// row of its own; nothing else is ever cut at the right edge.
std::vector<int> PlatformMenuBarWrap(const std::vector<int>& advances, int left, int width);
// Whether a popup of the bar is open (sdl; always false headless).
bool PlatformMenuIsOpen();
// The menu keys: the system-key message of an Alt released alone, or of F10, carries this bit
// of the long parameter (one the window system leaves unused); the default window procedure
// opens the bar for it when no hook claimed the message (key capture claims Alt).
constexpr int64_t kPlatformMenuKeyBit = int64_t(1) << 25;
// Opens the bar as Alt does (the default window procedure; tests); chooses an item as a click
// does (false when the item is missing or greyed; a popup holds no command); closes the bar.
void PlatformMenuOpenByKey();
bool PlatformMenuChoose(uint32_t id);
void PlatformMenuClose();
// Text without the "&" marks ("&&" stays one "&").
std::string PlatformMenuPlainText(const std::string& text);
