// The shown menu bar and the menu messages that choosing from it posts.
#include "platform/menubar.h"

#include <algorithm>

#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "platform/winmsg.h"

namespace {

PlatformMenuNode g_menu;
bool g_visible = true;
bool g_open = false;

// Searches depth first, so the first match in menu order wins when an id occurs twice. The root is
// neither popup nor separator and has id 0 by default, so a search for 0 would find the root
// itself; PlatformMenuChoose screens out 0 first.
const PlatformMenuNode* Find(const PlatformMenuNode& n, uint32_t id) {
  if (n.id == id && !n.popup && !n.separator) return &n;
  for (const PlatformMenuNode& c : n.children)
    if (const PlatformMenuNode* f = Find(c, id)) return f;
  return nullptr;
}

}  // namespace

void PlatformMenuSet(const PlatformMenuNode& root) {
  // Must be read before the assignment: only a change between an empty and a filled menu counts as
  // MenuChanged, while new checks or greys just redraw.
  bool had = !g_menu.children.empty();
  g_menu = root;
  if (had != !g_menu.children.empty()) PlatformBackendImplGet()->MenuChanged();
  else PlatformBackendImplGet()->MenuRedraw();
}
const PlatformMenuNode& PlatformMenuGet() { return g_menu; }
void PlatformMenuSetVisible(bool visible) {
  if (g_visible == visible) return;
  g_visible = visible;
  PlatformBackendImplGet()->MenuChanged();
}
bool PlatformMenuVisible() { return g_visible; }
// One line of the IPA Gothic at 16 px with the bar's frame padding.
int PlatformMenuBarHeight() { return 22; }
int PlatformMenuBarStripHeight(int width) {
  // A bar reported with no rows still counts as one, so the strip is never under 22 pixels.
  return std::max(1, PlatformBackendImplGet()->MenuBarRows(g_menu, width)) * PlatformMenuBarHeight();
}

std::vector<int> PlatformMenuBarWrap(const std::vector<int>& advances, int left, int width) {
  std::vector<int> rows;
  rows.reserve(advances.size());
  int row = 0;
  int64_t x = left;
  for (int advance : advances) {
    // With left 8, width 120 and advances 50, 60, 40, x runs 8, 58, 118; 118 + 40 passes 120, so
    // the rows are 0, 0, 1. Requiring x > left keeps an overwide item from leaving an empty row
    // before it.
    if (x > left && x + advance > width) {
      ++row;
      x = left;
    }
    rows.push_back(row);
    x += std::max(advance, 0);
  }
  return rows;
}
bool PlatformMenuIsOpen() { return g_open || PlatformBackendImplGet()->MenuIsOpen(); }

void PlatformMenuOpenByKey() {
  // A drawn bar knows itself whether it is open; headless keeps the state here.
  if (PlatformIsHeadless()) g_open = true;
  PlatformBackendImplGet()->MenuOpenRequest();
  PlatformPostMessage(WM_SYSCOMMAND, SC_KEYMENU, 0);
}

bool PlatformMenuChoose(uint32_t id) {
  const PlatformMenuNode* item = id ? Find(g_menu, id) : nullptr;
  if (!item || item->grayed) return false;
  PlatformPostMessage(WM_COMMAND, id, 0);
  PlatformMenuClose();
  return true;
}

void PlatformMenuClose() {
  // The message is posted even when nothing was open.
  g_open = false;
  PlatformPostMessage(WM_MENUSELECT, uint64_t(0xFFFF) << 16, 0);
}

std::string PlatformMenuPlainText(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      // "Save && E&xit" gives "Save & Exit"; a lone "&" at the end is dropped.
      if (i + 1 < text.size() && text[i + 1] == '&') out += '&', ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}
