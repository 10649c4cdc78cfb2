// The menu resources of the main window: six menu bars, each a flat table of entries in
// reading order. An entry's depth says where it sits (0 on the bar, 1 inside a popup of the
// bar, 2 inside a popup of a popup); a popup's items follow it with a depth one higher. Texts
// are UTF-8 (they only reach the screen); "&" marks the access key, the accelerator column is
// the text shown after the item. The shell builds its menu model from these tables.
#pragma once
#include <cstddef>
#include <cstdint>

enum class TMenuResKind : uint8_t { Popup, Item, Separator };

struct TMenuResEntry {
  uint8_t depth;
  TMenuResKind kind;
  uint32_t id;        // command id of an item (0 for popups and separators)
  const char* text;   // "" for separators
  const char* accel;  // shortcut column, "" when none
};

struct TMenuResource {
  const char* name;  // "ZOLVAK_MAIN", ...
  const TMenuResEntry* entries;
  size_t count;
};

// The menu resource of that name, or null.
const TMenuResource* MenuResourceFind(const char* name);
