// The system file: the player's state that outlives play-throughs (the eternal variables and
// the table of names the player has seen), kept in "savedata\zolvak_system.zss" below the save
// root. The run loop reads it once per process through the eternal_load hook; shutdown and the
// save-file writer call SysFileWrite. The value records and block pool written here are shared
// with the save files (SavePoolBuild / TSavePoolReader).
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>

#include "script/value.h"

constexpr const char* kSysFileName = "savedata\\zolvak_system.zss";
constexpr const char kSysFileMagic[16] = "ZolvakSysV1.100";
constexpr uint32_t kSeenSlots = 10000;
constexpr size_t kSysHeaderSize = 16 + 4 + 4 + kSeenSlots * 4;  // 40,024
constexpr size_t kValueRecordSize = 16;

// Writes the system file through a temporary file (the old file stays on any failure).
// Nothing happens when load/save is disabled or no eternal variable exists. False only when a
// write was attempted and failed.
bool SysFileWrite();
// Reads the file into the seen table and the eternal table (the eternal_load hook). A damaged
// file starts the eternal table empty and prints a line on stderr.
void SysFileLoad();
// The file's bytes for the current tables (what SysFileWrite writes); false when a value
// cannot be written.
bool SysFileImage(std::string* data);
// Reads file bytes into the seen table and a new eternal table (nothing when the table exists
// already). False for a damaged file, which leaves the eternal table empty; a file shorter
// than the header counts as missing (true, both tables empty).
bool SysFileParse(const uint8_t* data, size_t size);
// Seen names (cut at the first '.', lower-cased): 0 / -1 when the table is full; 1 / 0.
int32_t SeenAdd(const char* name);
int32_t SeenTest(const char* name);
// Process state back to start (tests): empty seen table, file not read yet.
void SysFileStateReset();
void SysFileCommandsRegister();

// Writes n value records and the pool of their blocks; blocks shared between values (or a
// string shared by an array element and a value) are written once.
bool SavePoolBuild(const TValue* values, int32_t n, std::string* records, std::string* pool);

// Rebuilds values from records and a pool; records sharing a pool record share one block.
// Every offset, size and count is checked against the pool: Read gives false on damage.
class TSavePoolReader {
 public:
  TSavePoolReader(const uint8_t* pool, size_t size) : pool_(pool), size_(size) {}
  ~TSavePoolReader();
  TSavePoolReader(const TSavePoolReader&) = delete;
  TSavePoolReader& operator=(const TSavePoolReader&) = delete;
  // record: 16 bytes. dst gets one reference on success and is untouched on failure.
  bool Read(TValue* dst, const uint8_t* record, uint8_t scope);

 private:
  TStringBlock* String(uint32_t off);
  TArrayBlock* Array(uint32_t off, uint8_t type);
  const uint8_t* pool_;
  size_t size_;
  // Pool offset -> block made from it (the reader's reference) and its type.
  struct Made { void* block; uint8_t type; };
  std::unordered_map<uint32_t, Made> made_;
};
