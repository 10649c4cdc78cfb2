// Read marks: which script lines the player has already seen, across runs of the program. Each
// object with lines has one record with a bitmap of one bit per line; the line marker of the
// interpreter sets the bits of the main thread's lines (ReadMarkLineMarker, installed as the
// line-marker hook by ClockInit) and read-skip asks them. The records live in one file in the
// save folder, read once per process at the first reset of the run and written at shutdown.
// The object loader attaches each object's record with ReadMarkAttach.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "script/read_mark_format.h"

struct TReadMark {
  char name[kReadMarkNameSize];  // as read or made: NUL-terminated within the field
  uint32_t bitmap_size;
  uint32_t line_count;
  uint8_t* bitmap;  // bitmap_size bytes
  TReadMark* next;
  TReadMark* prev;
};

TReadMark* ReadMarkHead();
// Reads the file once per process (later calls do nothing), after removing temporary files
// that killed processes left in its folder; a missing file leaves no records. A file that
// cannot be read or is damaged before its end is reported and kept beside as <name>.damaged
// when the file is next written (and not replaced when that copy cannot be made).
void ReadMarkLoad();
// Writes the file (unless there is no record or LOADSAVEDISABLE is 1) and frees the records.
void ReadMarkSave();
// Reads entries from an image of the file, linking each complete entry at the head; the first
// incomplete entry ends reading. Returns the number of records read; *used (when given) gets
// the bytes of the complete entries.
int ReadMarkParse(const uint8_t* data, size_t size, size_t* used = nullptr);
// The file image of the records, head first (the in-memory links written as zeros).
std::string ReadMarkSerialize();
// The record of that object name (case-insensitive), or null.
TReadMark* ReadMarkFind(const char* name);
// The record for an object being loaded: the stored one when its line count matches and its
// bitmap covers every line, else a new empty one (the old one is dropped and never written
// again); null, with any stored record dropped, when the object has no lines.
TReadMark* ReadMarkAttach(const char* name, int32_t line_count);
// Sets bit `line` of the record; returns whether it was set before. False for a line outside
// the bitmap.
bool ReadMarkTestAndSet(TReadMark* r, int32_t line);
// The line-marker hook: the read mark of thread(0), the line-read flag and the search text.
void ReadMarkLineMarker(int line);
// Host path of the file below the save root (SaveDataHostPath).
std::string ReadMarkFilePath();
// Frees every record and forgets that the file was read (tests).
void ReadMarkResetAll();
