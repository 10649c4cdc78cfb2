// The system file: the player's state that outlives play-throughs (the eternal variables and
// the table of names the player has seen), kept in "savedata\zolvak_system.zss" below the save
// root. The run loop reads it once per process through the eternal_load hook; shutdown and the
// save-file writer call SysFileWrite. The value records and block pool written here are shared
// with the save files (SavePoolBuild / TSavePoolReader).
#pragma once
#include <cstdint>
#include <string>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "script/value.h"

constexpr const char* kSysFileName = "savedata\\zolvak_system.zss";
constexpr const char kSysFileMagic[16] = "ZolvakSysV1.100";
constexpr uint32_t kSeenSlots = 10000;
constexpr size_t kSysHeaderSize = 16 + 4 + 4 + kSeenSlots * 4;  // 40,024
constexpr size_t kValueRecordSize = 16;

// Suffix of the copy a damaged file is kept under ("zolvak_system.zss.damaged").
constexpr const char* kDamagedSuffix = ".damaged";

// Writes the system file through a temporary file (the old file stays on any failure).
// Nothing happens when load/save is disabled or no eternal variable exists. When the file read
// at start was damaged, it is first kept beside as <name>.damaged (and not replaced when that
// copy cannot be made). False only when a write was attempted and failed.
bool SysFileWrite();
// Reads the file into the seen table and the eternal table (the eternal_load hook), after
// removing temporary files that killed processes left in its folder. A damaged file keeps
// every variable that reads, prints one report on stderr and is kept beside at the next write.
void SysFileLoad();
// The file's bytes for the current tables (what SysFileWrite writes); false when a value
// cannot be written.
bool SysFileImage(std::string* data);
// Reads file bytes into the seen table and a new eternal table (nothing when the table exists
// already). False for a damaged file: another magic leaves the table empty; otherwise every
// record that checks out is kept and the others are dropped (SysFileDropped counts them). A
// file shorter than the header counts as missing (true, both tables empty).
bool SysFileParse(const uint8_t* data, size_t size);
// Eternal variables dropped by the last SysFileParse.
int64_t SysFileDropped();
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
// Every offset, size and count is checked against the pool: Read gives false on damage. Each
// byte of the pool belongs to at most one record (a record that overlaps one read before is
// refused), so what the blocks take is bounded by the pool: every block is charged before it
// is allocated against a budget of kPoolAllocFactor bytes per pool byte (plus a small floor),
// which no file of non-overlapping records reaches. Element slots of -1 share one empty string.
class TSavePoolReader {
 public:
  static constexpr uint64_t kPoolAllocFactor = 4;
  static constexpr uint64_t kPoolAllocFloor = uint64_t{1} << 20;

  TSavePoolReader(const uint8_t* pool, size_t size)
      : pool_(pool), size_(size), budget_(kPoolAllocFactor * size + kPoolAllocFloor) {}
  ~TSavePoolReader();
  TSavePoolReader(const TSavePoolReader&) = delete;
  TSavePoolReader& operator=(const TSavePoolReader&) = delete;
  // record: 16 bytes. dst gets one reference on success and is untouched on failure.
  bool Read(TValue* dst, const uint8_t* record, uint8_t scope);
  // Bytes charged for blocks so far (tests).
  uint64_t Charged() const { return charged_; }

 private:
  TStringBlock* String(uint32_t off);
  TArrayBlock* Array(uint32_t off, uint8_t type);
  // Claims [begin, end) for one record; false when it meets a record claimed before.
  bool Claim(uint64_t begin, uint64_t end);
  // Takes bytes from the budget; false when they do not fit.
  bool Charge(uint64_t bytes);
  const uint8_t* pool_;
  size_t size_;
  uint64_t budget_;
  uint64_t charged_ = 0;
  // Pool offset -> block made from it (the reader's reference) and its type.
  struct Made { void* block; uint8_t type; };
  std::unordered_map<uint32_t, Made> made_;
  // Records refused once stay refused (so many references to one cost one check).
  std::unordered_set<uint32_t> bad_;
  // Claimed records: first byte -> one past the last.
  std::map<uint64_t, uint64_t> claimed_;
  TStringBlock* empty_ = nullptr;  // the empty string of -1 slots (the reader's reference)
};
