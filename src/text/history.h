// The message history: a fixed 40,000-byte area of entries packed at its end (the newest ends
// at byte 40,000; bytes before the oldest entry are 0). An entry is its text, a 0 byte and a
// 16-bit little-endian length (text length + 3). Text entries hold message texts, control
// entries a backslash and a console control string. The console and the message output append;
// scripts count and walk pages and replay them; save files carry the area (HistoryBufferArea)
// and the save code copies it in and out.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr int32_t kHistoryBytes = 40000;
constexpr int32_t kHistoryEntryExtra = 3;  // the 0 byte and the length word

enum class THistoryRule { Window, Pause };

// The live 40,000-byte area that save files store and loading replaces.
uint8_t* HistoryBufferArea();
void HistoryClear();
// Appends an entry (text of len bytes); the oldest bytes go, and whatever is left of a cut
// entry is cleared to 0.
void HistoryAppend(const char* text, size_t len);
inline void HistoryAppend(const std::string& text) { HistoryAppend(text.data(), text.size()); }

// Sets the rule that HistoryIsPageStart and the walks use when not given -1 or -2.
void HistoryRuleSet(THistoryRule rule);
// 1 or 0 by the rule in force; -1 for a position outside 0 ... 39,999.
int HistoryIsPageStart(int32_t pos);
int32_t HistoryPrevPage(int32_t pos);
int32_t HistoryNextPage(int32_t pos);
// Entry at pos: its length (0 when no valid entry starts there).
int32_t HistoryEntryLength(int32_t pos);

// Replay state (also cleared by the run reset).
bool HistoryReplayActive();
void HistoryReplayReset();

// Script commands.
int HistoryReplayCommand(int argc, int discard);
int HistoryReplayInstantCommand(int argc, int discard);
int history_count_windows();
int history_count_pages();
int history_back(int n);
int history_prev(int pos);
int history_next(int pos);
int history_prev_window(int pos);
int history_next_window(int pos);
int history_keep_last();
