// The ready-made save and load dialogs: the slot dialog "LOADSAVE" (ten pages of ten slots and,
// when loading, the Auto / Quick page) that answers the chosen slot, and the file dialog that
// lets the player save to or load from a file of any name. The command `loadsave_dialog`, the
// save-file commands and the system events open them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dialog.h"

constexpr int kLoadSaveAutoSlot = 10001;
constexpr int kLoadSaveQuickFirst = 10003;  // … 10010, newest first

// Where the slot grid reads the save files (defaults: the save-file functions).
struct TLoadSaveHooks {
  std::string (*read_title)(int slot);
  std::string (*read_date)(int slot);
  bool (*read_thumbnail)(int slot, std::vector<uint8_t>* bgr, int* width, int* height);
  bool (*slot_exists)(int slot);  // a file lies under the slot's name
};
TLoadSaveHooks& LoadSaveHooks();
void LoadSaveHooksReset();

// A save title split at the first "∵": chapter title before it, comment after it (a title
// without it is all comment).
void LoadSaveSplitTitle(const std::string& title, std::string* chapter, std::string* comment);

// One row of the slot list.
struct TLoadSaveRow {
  int slot;  // the slot the row chooses (0: the separator)
  std::string number, chapter, comment, date, mark;
  bool unreadable;  // a file lies there but cannot be read
};
// The rows of the page whose first slot number is num_base (101 … 1001, 1101 Auto / Quick).
std::vector<TLoadSaveRow> LoadSaveListFill(int num_base, int mark_slot);
// The slot of a row of a page (1101 → 10001, 1103 … 1110 → 10003 … 10010).
int LoadSaveRowSlot(int num_base, int row);

// Runs "LOADSAVE": mode 0 saves, other values load; mark_slot gets "NEW". Answers the chosen
// slot or -1.
int LoadSaveDialog(int mode, int mark_slot);

// The file-name dialog: mode 1 saves (proposing a name from the image's title and the date),
// 0 loads. Answers 0 with the chosen host path in *out_path, 1 when cancelled or failed.
int SaveByNameDialog(std::string* out_path, int mode, const char* image_title);
// The proposed file name of the save mode (CP932): the title cut at its first "㊥" and the date,
// characters a file name may not hold replaced by their full-width forms.
std::string SaveByNameProposal(const char* image_title);
// Forgets the folder last chosen (tests).
void SaveByNameReset();

// Registers `loadsave_dialog`.
void LoadSaveCommandsRegister();
