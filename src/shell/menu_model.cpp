// The menu model over the menu resources.
#include "shell/menu_model.h"

#include <strings.h>

#include <string>

#include "base/env.h"
#include "resources/menus.h"
#include "shell/input_keyboard.h"
#include "script/error.h"
#include "script/vm_clock.h"
#include "shell/screen_modes.h"
#include "script/save.h"
#include "shell/sys_events.h"
#include "shell/user_settings.h"

namespace {

// Keeps the menu as a tree in g_root, finds items by id and hands the whole tree to the platform
// when something changes. MenuLoad must come first because it replaces the tree;
// MenuApplyStartAdjustments then removes or greys items by configuration, and MenuRefresh brings
// checks and greying up to date before a menu opens. Ids that are absent are ignored, so the same
// code serves every variant. Configuration values are read once and kept in g_cache, where -1
// means not read yet, until MenuReset.
struct TMenuCache {
  int variant = -1;
  int gui_exit_dlg = -1, no_save_as = -1, no_config = -1, fn_disable = -1, capture_disable = -1;
  int help_none = -1;
};
TMenuCache g_cache;
PlatformMenuNode g_root;

// The first call reads the key and later calls return the stored value, so a key changed
// afterwards is not noticed before MenuReset.
int Cached(int* slot, const char* key) {
  if (*slot == -1) *slot = EnvKeyInt(key);
  return *slot;
}

// Searches depth first. Popups and separators never match, but a popup's children are searched.
// The pointer leads into a children vector, so removing items or loading another menu can
// invalidate it.
PlatformMenuNode* FindIn(PlatformMenuNode& n, uint32_t id) {
  for (PlatformMenuNode& c : n.children) {
    if (!c.popup && !c.separator && c.id == id) return &c;
    if (PlatformMenuNode* f = FindIn(c, id)) return f;
  }
  return nullptr;
}

bool RemoveIn(PlatformMenuNode& n, uint32_t id) {
  for (size_t i = 0; i < n.children.size(); ++i) {
    PlatformMenuNode& c = n.children[i];
    if (!c.popup && !c.separator && c.id == id) {
      // Erasing shifts the later entries and makes c unusable, so the search has to end here.
      n.children.erase(n.children.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
    if (RemoveIn(c, id)) return true;
  }
  return false;
}

void CollectIds(const PlatformMenuNode& n, uint32_t* ids, int* count, int capacity) {
  for (const PlatformMenuNode& c : n.children) {
    // A full array stops the storing, not the walk, so count never grows past capacity.
    if (!c.popup && !c.separator && *count < capacity) ids[(*count)++] = c.id;
    CollectIds(c, ids, count, capacity);
  }
}

// Works like a radio group: for 40018 to 40022 and a current of 2, only 40020 is checked. A value
// outside the group clears all its checks.
void CheckOnly(uint32_t first, uint32_t last, int current) {
  for (uint32_t id = first; id <= last; ++id) MenuCheckItem(static_cast<int>(id), static_cast<int>(id - first) == current);
}

void GrayById(uint32_t id) { MenuGrayItem(id, true); }

}  // namespace

TMenuVariant MenuVariant() {
  if (g_cache.variant == -1) {
    static const struct {
      const char* key;
      TMenuVariant variant;
    } kRules[] = {{"PIRUMENU", TMenuVariant::Piru},  {"UPAMENU", TMenuVariant::Upa},
                  {"QENMENU", TMenuVariant::Qen},    {"NOCONFIG", TMenuVariant::NoConfig},
                  {"USEEXTRASETUP", TMenuVariant::Extra}};
    g_cache.variant = static_cast<int>(TMenuVariant::Main);
    // The order is the priority, because the first key that is not 0 wins: with both NOCONFIG and
    // USEEXTRASETUP set, the variant is NoConfig.
    for (const auto& r : kRules) {
      if (EnvKeyInt(r.key) != 0) {
        g_cache.variant = static_cast<int>(r.variant);
        break;
      }
    }
  }
  return static_cast<TMenuVariant>(g_cache.variant);
}

const char* MenuVariantResourceName(TMenuVariant variant) {
  switch (variant) {
    case TMenuVariant::Piru: return "ZOLVAK_MAIN_PIRU";
    case TMenuVariant::Upa: return "ZOLVAK_MAIN_UPA";
    case TMenuVariant::Qen: return "ZOLVAK_MAIN_QEN";
    case TMenuVariant::NoConfig: return "ZOLVAK_MAIN_NOCONFIG";
    case TMenuVariant::Extra: return "ZOLVAK_MAIN_EXTRAMENU";
    case TMenuVariant::Main: break;
  }
  return "ZOLVAK_MAIN";
}

void MenuLoad(TMenuVariant variant) {
  // Emptied before the lookup, so an unknown resource leaves an empty model and not the previous
  // menu.
  g_root = PlatformMenuNode{};
  const TMenuResource* res = MenuResourceFind(MenuVariantResourceName(variant));
  if (!res) return;
  // The parent of each depth as the table is walked (depth 0 hangs on the root).
  PlatformMenuNode* parents[4] = {&g_root, nullptr, nullptr, nullptr};
  for (size_t i = 0; i < res->count; ++i) {
    const TMenuResEntry& e = res->entries[i];
    // Entries deeper than 2, or with no popup open above them, are left out.
    if (e.depth > 2 || !parents[e.depth]) continue;
    PlatformMenuNode n;
    n.id = e.id;
    n.text = e.text;
    n.accel = e.accel;
    n.popup = e.kind == TMenuResKind::Popup;
    n.separator = e.kind == TMenuResKind::Separator;
    PlatformMenuNode* parent = parents[e.depth];
    parent->children.push_back(n);
    if (n.popup) {
      // Must point to the copy stored in the vector, since n ends with this pass.
      parents[e.depth + 1] = &parent->children.back();
      // A new popup closes the deeper levels of the one before: at depth 0 it opens level 1 and
      // clears levels 2 and 3, so no entry can land under an older submenu.
      for (int d = e.depth + 2; d < 4; ++d) parents[d] = nullptr;
    }
  }
  // Lets the environment code grey items by id without knowing the menu model.
  EnvSetMenuGrayHook(GrayById);
  MenuDrawBar();
}

void MenuApplyStartAdjustments() {
  if (MenuHelpFileNone()) {
    MenuRemoveItem(40028);
    MenuRemoveItem(40042);
  }
  if (EnvLoadSaveDisable() == 1)
    for (uint32_t id : kEnvLoadSaveMenuItems) MenuGrayItem(id, true);
  if (MenuKeyNoSaveAs() == 1) {
    MenuRemoveItem(40011);
    MenuRemoveItem(40012);
  }
  // The Qen variant keeps the previous-choice item whatever the key says.
  if (MenuVariant() != TMenuVariant::Qen && EnvKeyInt("RETLASTSEL_ENABLE") == 0) MenuRemoveItem(40047);
  if (EnvKeyInt("FONTSEL") == 0) MenuRemoveItem(40035);
  if (EnvKeyInt("VOICESEL") == 0) MenuRemoveItem(40038);
  // JOYUSE is the value to apply and the stored JoyUse only says whether to apply it: with JOYUSE
  // 2, a stored 1 sets 2 and a stored 0 sets 0. With JOYUSE 0 the item goes and the setting is not
  // touched.
  int joy = EnvKeyInt("JOYUSE");
  if (joy == 0)
    MenuRemoveItem(40039);
  else
    SetJoyUse(UserRegReadInt("JoyUse", 0) != 0 ? joy : 0);
  if (!IsFullScreen() && MenuKeyCaptureDisable() == 1) MenuGrayItem(40007, true);
  if (MenuKeyFnDisable() == 1)
    for (uint32_t id : {40014u, 40013u, 40008u, 40030u}) MenuRemoveItem(id);
  if (EnvKeyInt("WIDEMODEMENU") == 0) MenuRemoveItem(40049);
  // Has no effect when the item was removed just above.
  MenuCheckItem(40049, UserRegReadInt("WideMode", 0) != 0);
  if (RunModeGet() == 1) MenuRemoveItem(40037);
  MenuDrawBar();
}

// The main window calls this on WM_INITMENU, so states that changed since the last opening are
// corrected before the user sees them.
int MenuRefresh() {
  bool full = IsFullScreen() != 0;
  MenuCheckItem(40002, full);
  MenuCheckItem(40003, !full);
  // The capture item stays grey where the settings disable capture.
  MenuGrayItem(40007, full || MenuKeyCaptureDisable() == 1);
  // One reason is enough to grey the three save items; the load item 40010 is not changed here.
  bool no_save = !SaveIsAllowed() || InputIsLocked() || EnvLoadSaveDisable() == 1;
  for (uint32_t id : {40009u, 40011u, 40045u}) MenuGrayItem(id, no_save);
  MenuCheckItem(40029, GetTopmost() != 0);
  MenuGrayItem(40048, !NextChoiceAvailable());
  MenuGrayItem(40047, !PrevChoiceAvailable());
  // With nothing stored the method is 2, which checks 40053.
  int method = UserRegReadInt("MoviePlayMethod", 2);
  MenuCheckItem(40040, method == 0);
  MenuCheckItem(40052, method == 1);
  MenuCheckItem(40053, method == 2);
  CheckOnly(40018, 40022, GetNanido());
  CheckOnly(40023, 40026, GetGameSpeed());
  MenuDrawBar();
  return 1;
}

// Every change reaches the shown bar at once (the bar is small; popups show the model too).
bool MenuRemoveItem(uint32_t id) {
  bool removed = RemoveIn(g_root, id);
  if (removed) MenuDrawBar();
  return removed;
}

void MenuGrayItem(uint32_t id, bool grayed) {
  PlatformMenuNode* n = FindIn(g_root, id);
  // Leaves early when the state is already right, so a refresh that changes nothing costs one
  // redraw at its end and not one for each item.
  if (!n || n->grayed == grayed) return;
  n->grayed = grayed;
  MenuDrawBar();
}

void MenuCheckItem(int id, bool checked) {
  PlatformMenuNode* n = FindIn(g_root, static_cast<uint32_t>(id));
  if (!n || n->checked == checked) return;
  n->checked = checked;
  MenuDrawBar();
}

void MenuDrawBar() { PlatformMenuSet(g_root); }

const PlatformMenuNode& MenuRoot() { return g_root; }
const PlatformMenuNode* MenuFindItem(uint32_t id) { return FindIn(g_root, id); }
bool MenuItemChecked(uint32_t id) {
  const PlatformMenuNode* n = MenuFindItem(id);
  return n && n->checked;
}
bool MenuItemGrayed(uint32_t id) {
  const PlatformMenuNode* n = MenuFindItem(id);
  return n && n->grayed;
}
void MenuItemIds(uint32_t* ids, int* count, int capacity) {
  *count = 0;
  CollectIds(g_root, ids, count, capacity);
}

int MenuKeyGuiExitDlg() { return Cached(&g_cache.gui_exit_dlg, "GUIEXITDLG"); }
int MenuKeyNoSaveAs() { return Cached(&g_cache.no_save_as, "NOSAVEAS"); }
int MenuKeyNoConfig() { return Cached(&g_cache.no_config, "NOCONFIG"); }
int MenuKeyFnDisable() { return Cached(&g_cache.fn_disable, "FNDISABLE"); }
int MenuKeyCaptureDisable() { return Cached(&g_cache.capture_disable, "CAPTUREDISABLE"); }

bool MenuHelpFileNone() {
  // Kept apart from Cached because the value is text: the word none in upper or lower case means
  // that there is no help file.
  if (g_cache.help_none == -1) g_cache.help_none = strcasecmp(EnvKeyStr("HELP_FILE").c_str(), "none") == 0 ? 1 : 0;
  return g_cache.help_none == 1;
}

void MenuReset() {
  g_cache = TMenuCache{};
  g_root = PlatformMenuNode{};
  // Shows the emptied tree, so the old bar does not stay on screen.
  PlatformMenuSet(g_root);
  // From here on the environment code can no longer reach the menu; MenuLoad connects it again.
  EnvSetMenuGrayHook(nullptr);
}
