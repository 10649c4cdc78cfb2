// The main window's menu: the variant chosen by the settings keys, the live model built from
// its resource (items, checks, greys; removed items are gone), the adjustments start-up makes,
// and MenuRefresh, which keeps checks and greys in step with the state. Every change is handed
// to the platform's menu bar (drawn with ImGui on sdl, kept for tests headless). Callers: the
// window handler, start-up, the user settings and everything that changes what the menu shows.
#pragma once
#include <cstdint>

#include "platform/menubar.h"

enum class TMenuVariant { Piru, Upa, Qen, NoConfig, Extra, Main };

// The variant by the first settings key that is non-zero (PIRUMENU, UPAMENU, QENMENU, NOCONFIG,
// USEEXTRASETUP), else Main; read once.
TMenuVariant MenuVariant();
const char* MenuVariantResourceName(TMenuVariant variant);

// Builds the model from the resource of the variant (start-up; tests load any variant).
void MenuLoad(TMenuVariant variant);
// Start-up adjustments in order: help, load/save greys, save-as, previous choice, font and
// voice items, joystick, capture, function-key items, wide mode, error log.
void MenuApplyStartAdjustments();
// Checks and greys from the current state, then redraws the bar.
int MenuRefresh();

// Item operations by command id (removing takes the first item of that id).
bool MenuRemoveItem(uint32_t id);
void MenuGrayItem(uint32_t id, bool grayed);
void MenuCheckItem(int id, bool checked);
// Redraws the bar (hands the model to the platform).
void MenuDrawBar();

const PlatformMenuNode& MenuRoot();
const PlatformMenuNode* MenuFindItem(uint32_t id);
bool MenuItemChecked(uint32_t id);
bool MenuItemGrayed(uint32_t id);
// Command ids of the model's items in reading order.
void MenuItemIds(uint32_t* ids, int* count, int capacity);

// Cached settings keys that the menu and the key handling share.
int MenuKeyGuiExitDlg();
int MenuKeyNoSaveAs();
int MenuKeyNoConfig();
int MenuKeyFnDisable();
int MenuKeyCaptureDisable();
// HELP_FILE is "none" (without regard to case).
bool MenuHelpFileNone();
// Forgets the model and the caches (tests).
void MenuReset();
