// The shared handle table. Every record that scripts hold as an int (pages, sprites, text
// files, ...) gets a 32-bit id here; ids of pages and sprites are never reused while the process
// lives (kept pages and sprites outlive runs), those of closed text files are (a script must not
// use a closed handle); ids are validated in O(1) together with their kind. 0 is never an id.
#pragma once
#include <cstdint>

enum class HandleKind : uint8_t { None = 0, Page, Sprite, TextFile, Other };

// Registers a record and returns its new id.
uint32_t HandleAlloc(HandleKind kind, void* record);
// The record of a live id of that kind, or null.
void* HandleGet(uint32_t id, HandleKind kind);
HandleKind HandleKindOf(uint32_t id);
// Forgets the id (the record itself belongs to the caller).
void HandleFree(uint32_t id);
// Number of live handles of a kind (tests and leak checks).
uint32_t HandleCount(HandleKind kind);
