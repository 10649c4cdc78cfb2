// The system file: seen-name table, eternal variables, and the value pool shared with saves.
#include "script/sysfile.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "base/env.h"
#include "base/hash.h"
#include "platform/cp932.h"
#include "platform/fs.h"
#include "script/dispatch.h"
#include "script/save_root.h"
#include "script/variables.h"
#include "script/vm_hooks.h"
#include "script/vm_state.h"

namespace {

struct SysFileState {
  uint32_t seen[kSeenSlots];
  // The file read at start was damaged: it is kept beside before the first write.
  bool damaged;
  // Eternal variables of the last file read that were dropped.
  int64_t dropped;
};
SysFileState g_sys{};

// Larger files are not read (far above any eternal table a game keeps).
constexpr size_t kSysFileMaxBytes = size_t{1} << 30;

// What the allocator adds to each block (charged with it).
constexpr uint64_t kAllocOverhead = 16;

uint32_t Rd32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
void Put32(std::string* out, uint32_t v) {
  char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
               static_cast<char>(v >> 24)};
  out->append(b, 4);
}
void Set32(std::string* out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*out)[at + i] = static_cast<char>(v >> (8 * i));
}

uint32_t SeenHash(const char* name) {
  std::string s(name ? name : "");
  size_t dot = s.find('.');
  if (dot != std::string::npos) s.resize(dot);
  // Only the single-byte letters A-Z fold: hashes stay those of the files the game expects.
  return Crc32String(Cp932LowerAscii(s).c_str());
}

// Pool writer: each block once, at the offset recorded in `at`.
struct PoolWriter {
  std::string* pool;
  std::unordered_map<const void*, uint32_t> at;

  uint32_t String(const TStringBlock* s) {
    auto it = at.find(s);
    if (it != at.end()) return it->second;
    uint32_t off = static_cast<uint32_t>(pool->size());
    at.emplace(s, off);
    Put32(pool, static_cast<uint32_t>(s->refs));
    Put32(pool, off);
    Put32(pool, s->length);
    pool->append(StrText(s), s->length);
    return off;
  }

  uint32_t Array(const TArrayBlock* a, uint8_t type) {
    auto it = at.find(a);
    if (it != at.end()) return it->second;
    uint32_t off = static_cast<uint32_t>(pool->size());
    at.emplace(a, off);
    Put32(pool, static_cast<uint32_t>(a->refs));
    Put32(pool, off);
    Put32(pool, static_cast<uint32_t>(a->d1));
    Put32(pool, static_cast<uint32_t>(a->d2));
    Put32(pool, static_cast<uint32_t>(a->d3));
    const TArrayElem* e = reinterpret_cast<const TArrayElem*>(a + 1);
    if (type != kTypeStringArray) {
      for (int32_t i = 0; i < a->count; ++i) Put32(pool, e[i].bits);
      Put32(pool, 0);
      return off;
    }
    Put32(pool, 0);
    size_t slots = pool->size();
    pool->append(static_cast<size_t>(a->count) * 4, '\0');
    for (int32_t i = 0; i < a->count; ++i) {
      uint32_t so = e[i].s ? String(e[i].s) : 0xFFFFFFFFu;
      Set32(pool, slots + static_cast<size_t>(i) * 4, so);
    }
    return off;
  }
};

void ReportUnreadable() {
  // Diagnostic for the developer: the player's state starts empty.
  std::fputs("エターナルフラグの読み込みに失敗しました\n", stderr);
}

int32_t SeenAddCmd(const char* name) { return SeenAdd(name); }
int32_t SeenTestCmd(const char* name) { return SeenTest(name); }

}  // namespace

bool SavePoolBuild(const TValue* values, int32_t n, std::string* records, std::string* pool) {
  PoolWriter w{pool, {}};
  for (int32_t i = 0; i < n; ++i) {
    const TValue& v = values[i];
    Put32(records, v.hash);
    Put32(records, v.type);
    if (v.type == kTypeString && v.str) {
      Put32(records, w.String(v.str));
      Put32(records, 0);
    } else if (ValueIsBlock(v.type) && v.arr) {
      Put32(records, w.Array(v.arr, v.type));
      Put32(records, 0);
    } else if (v.type == kTypeInt || v.type == kTypeFloat) {
      Put32(records, v.scope);
      Put32(records, v.bits);
    } else {
      return false;  // a block value without a block, or an unknown type
    }
    if (pool->size() > 0x7FFFFFFFu) return false;
  }
  return true;
}

TSavePoolReader::~TSavePoolReader() {
  for (auto& [off, m] : made_) {
    TValue v{};
    v.type = m.type;
    v.block = m.block;
    ValueRelease(&v);
  }
  if (empty_) StringBlockRelease(empty_);
}

bool TSavePoolReader::Claim(uint64_t begin, uint64_t end) {
  auto next = claimed_.lower_bound(begin);
  if (next != claimed_.end() && next->first < end) return false;
  if (next != claimed_.begin() && std::prev(next)->second > begin) return false;
  claimed_.emplace_hint(next, begin, end);
  return true;
}

bool TSavePoolReader::Charge(uint64_t bytes) {
  // Each block is one allocation: its header and contents and the allocator's own words.
  bytes += kAllocOverhead;
  if (bytes > budget_ - charged_) return false;
  charged_ += bytes;
  return true;
}

TStringBlock* TSavePoolReader::String(uint32_t off) {
  auto it = made_.find(off);
  if (it != made_.end()) {
    return it->second.type == kTypeString ? static_cast<TStringBlock*>(it->second.block) : nullptr;
  }
  if (bad_.count(off)) return nullptr;
  if (size_ < 12 || off > size_ - 12) return nullptr;
  const uint8_t* r = pool_ + off;
  uint32_t length = Rd32(r + 8);
  if (Rd32(r + 4) != off || length == 0 || length > size_ - off - 12 ||
      !Claim(off, uint64_t(off) + 12 + length) || !Charge(sizeof(TStringBlock) + uint64_t(length))) {
    bad_.insert(off);
    return nullptr;
  }
  TStringBlock* s = StringBlockNew(reinterpret_cast<const char*>(r + 12), length);
  if (!s) return nullptr;
  made_.emplace(off, Made{s, kTypeString});
  return s;
}

TArrayBlock* TSavePoolReader::Array(uint32_t off, uint8_t type) {
  auto it = made_.find(off);
  if (it != made_.end()) {
    return it->second.type == type ? static_cast<TArrayBlock*>(it->second.block) : nullptr;
  }
  if (bad_.count(off)) return nullptr;
  if (size_ < 24 || off > size_ - 24) return nullptr;
  const uint8_t* r = pool_ + off;
  int32_t d1 = static_cast<int32_t>(Rd32(r + 8));
  int32_t d2 = static_cast<int32_t>(Rd32(r + 12));
  int32_t d3 = static_cast<int32_t>(Rd32(r + 16));
  uint64_t count = 0;
  bool ok = Rd32(r + 4) == off && d1 >= 0 && d2 >= 0 && d3 >= 0;
  if (ok) {
    count = uint64_t(uint32_t(d1)) * uint32_t(d2);
    ok = d3 == 0 || count <= size_;  // keeps the next product within 64 bits
    count *= uint32_t(d3);
  }
  // Both kinds hold 24 bytes of header and trailer around count words; the block is
  // charged before it is made (its element words take twice the file's).
  ok = ok && count <= (size_ - off - 24) / 4 && Claim(off, uint64_t(off) + 24 + count * 4) &&
       Charge(sizeof(TArrayBlock) + count * sizeof(TArrayElem));
  if (!ok) {
    bad_.insert(off);
    return nullptr;
  }
  // Made as a block of numbers (zeroed elements): string elements are filled below, so no
  // empty string is made per element first.
  TArrayBlock* a = ArrayBlockNew(kTypeIntArray, d1, d2, d3);
  if (!a) return nullptr;
  TArrayElem* e = ArrayElems(a);
  if (type != kTypeStringArray) {
    for (uint64_t i = 0; i < count; ++i) e[i].bits = Rd32(r + 20 + i * 4);
    made_.emplace(off, Made{a, type});
    return a;
  }
  for (uint64_t i = 0; i < count; ++i) {
    uint32_t so = Rd32(r + 24 + i * 4);
    TStringBlock* s = nullptr;
    if (so == 0xFFFFFFFFu) {
      // An element without a string: the empty string, one block for the whole pool.
      if (!empty_ && Charge(sizeof(TStringBlock) + 1)) empty_ = StringBlockNew("", 1);
      s = empty_;
    } else {
      s = String(so);
    }
    if (!s) {
      TValue v{};
      v.type = kTypeStringArray;
      v.arr = a;
      ValueRelease(&v);  // the elements filled so far go with it
      bad_.insert(off);
      return nullptr;
    }
    StringBlockAddRef(s);
    e[i].s = s;
  }
  made_.emplace(off, Made{a, type});
  return a;
}

bool TSavePoolReader::Read(TValue* dst, const uint8_t* record, uint8_t scope) {
  uint32_t type = Rd32(record + 4);
  if (type > kTypeStringArray) return false;
  TValue v{};
  v.hash = Rd32(record);
  v.type = static_cast<uint8_t>(type);
  v.scope = scope;
  if (type == kTypeInt || type == kTypeFloat) {
    v.bits = Rd32(record + 12);
  } else {
    uint32_t off = Rd32(record + 8);
    void* b = type == kTypeString ? static_cast<void*>(String(off))
                                  : static_cast<void*>(Array(off, v.type));
    if (!b) return false;
    v.block = b;
    if (type == kTypeString) StringBlockAddRef(v.str);
    else v.arr->refs++;
  }
  *dst = v;
  return true;
}

int32_t SeenAdd(const char* name) {
  uint32_t h = SeenHash(name);
  if (h == 0) return 0;
  for (uint32_t& slot : g_sys.seen) {
    if (slot == h) return 0;
    if (slot == 0) {
      slot = h;
      return 0;
    }
  }
  return -1;
}

int32_t SeenTest(const char* name) {
  uint32_t h = SeenHash(name);
  if (h == 0) return 0;
  for (uint32_t slot : g_sys.seen) {
    if (slot == 0) return 0;
    if (slot == h) return 1;
  }
  return 0;
}

void SysFileStateReset() {
  std::memset(g_sys.seen, 0, sizeof(g_sys.seen));
  g_sys.damaged = false;
  g_sys.dropped = 0;
}

int64_t SysFileDropped() { return g_sys.dropped; }

bool SysFileImage(std::string* data) {
  int32_t n = g_vm.eternal_exists ? g_vm.eternal.count : 0;
  std::string records, pool;
  if (n > 0 && !SavePoolBuild(g_vm.eternal.recs, n, &records, &pool)) return false;
  data->assign(kSysFileMagic, 16);
  Put32(data, static_cast<uint32_t>(n));
  Put32(data, static_cast<uint32_t>(pool.size()));
  for (uint32_t h : g_sys.seen) Put32(data, h);
  *data += records;
  *data += pool;
  return true;
}

bool SysFileWrite() {
  if (EnvLoadSaveDisable() == 1) return true;
  if (!g_vm.eternal_exists || g_vm.eternal.count <= 0) return true;
  std::string data;
  if (!SysFileImage(&data)) return false;
  FsMakeDirs(SaveDataHostPath("savedata"));
  std::string path = SaveDataHostPath(kSysFileName);
  if (g_sys.damaged && FsIsFile(path)) {
    // What could not be read stays beside the new file, which is written only then.
    std::string kept;
    if (!FsKeepCopy(path, path + kDamagedSuffix, &kept)) {
      std::fprintf(stderr, "system file: %s cannot be kept as %s%s; it is not replaced\n", path.c_str(),
                   path.c_str(), kDamagedSuffix);
      return false;
    }
    if (kept != path + kDamagedSuffix)
      std::fprintf(stderr, "system file: an older copy stays; the damaged file is kept as %s\n", kept.c_str());
  }
  g_sys.damaged = false;
  return FsWriteFileAtomic(path, data);
}

bool SysFileParse(const uint8_t* p, size_t size) {
  if (g_vm.eternal_exists) return true;
  g_sys.dropped = 0;
  if (size < kSysHeaderSize) {
    VarEternalEnsure();
    return true;
  }
  if (std::memcmp(p, kSysFileMagic, 16) != 0) {
    VarEternalEnsure();
    return false;
  }
  for (uint32_t i = 0; i < kSeenSlots; ++i) g_sys.seen[i] = Rd32(p + 24 + i * 4);
  int64_t n = static_cast<int32_t>(Rd32(p + 16));
  uint64_t pool_size = Rd32(p + 20);
  uint64_t avail = size - kSysHeaderSize;
  bool damaged = false;
  // Records come first, the pool last. When the counts do not fit the file, keep what can be
  // placed: a count that fits (a file cut in its pool) places the pool after the records; a
  // pool size that fits with whole records before it (a damaged count) places the records;
  // otherwise (a file cut in its records) the whole records there are read without a pool.
  uint64_t records = static_cast<uint64_t>(n < 0 ? 0 : n);
  if (n >= 0 && records * kValueRecordSize + pool_size <= avail) {
  } else if (n >= 0 && records * kValueRecordSize <= avail) {
    pool_size = avail - records * kValueRecordSize;
    damaged = true;
  } else if (pool_size <= avail && (avail - pool_size) % kValueRecordSize == 0) {
    records = (avail - pool_size) / kValueRecordSize;
    damaged = true;
  } else {
    records = avail / kValueRecordSize;
    pool_size = 0;
    damaged = true;
  }
  if (n > 0 && records > uint64_t(n)) records = uint64_t(n);
  if (records > uint64_t(INT32_MAX - kVarTableInitialCapacity)) {
    records = uint64_t(INT32_MAX - kVarTableInitialCapacity);
    damaged = true;
  }
  if (!VarTableInit(&g_vm.eternal, static_cast<int32_t>(records) + kVarTableInitialCapacity)) {
    VarEternalEnsure();
    return false;
  }
  g_vm.eternal_exists = true;
  const uint8_t* recs = p + kSysHeaderSize;
  TSavePoolReader reader(recs + records * kValueRecordSize, static_cast<size_t>(pool_size));
  int64_t dropped = 0;
  for (uint64_t i = 0; i < records; ++i) {
    TValue v{};
    TValue* slot = nullptr;
    if (!reader.Read(&v, recs + i * kValueRecordSize, kScopeEternal)) {
      ++dropped;  // this variable is lost, the others are kept
      continue;
    }
    if (!(slot = VarTableAppend(&g_vm.eternal, v.hash, kScopeEternal))) {
      ValueRelease(&v);
      ++dropped;
      continue;
    }
    *slot = v;
  }
  g_sys.dropped = dropped;
  return !damaged && dropped == 0;
}

void SysFileLoad() {
  if (g_vm.eternal_exists) return;
  std::string path = SaveDataHostPath(kSysFileName);
  FsRemoveStaleTemps(FsDirName(path));
  std::string data;
  if (!FsReadFile(path, &data, kSysFileMaxBytes)) {
    VarEternalEnsure();
    if (FsIsFile(path)) {
      // There but unreadable (too large, no right to read it, an I/O error): kept as it is.
      g_sys.damaged = true;
      ReportUnreadable();
      std::fprintf(stderr, "system file: %s cannot be read; it is kept as %s%s\n", path.c_str(), path.c_str(),
                   kDamagedSuffix);
    }
    return;
  }
  if (!data.empty() && data.size() < kSysHeaderSize) {
    // Cut in its header: read as missing, but what it holds of the seen table is kept beside.
    g_sys.damaged = true;
    std::fprintf(stderr, "system file: %s is cut short (%zu bytes); it is kept as %s%s\n", path.c_str(),
                 data.size(), path.c_str(), kDamagedSuffix);
  }
  if (!SysFileParse(reinterpret_cast<const uint8_t*>(data.data()), data.size())) {
    g_sys.damaged = true;
    ReportUnreadable();
    std::fprintf(stderr, "system file: %s is damaged (%lld eternal variables could not be read, the others "
                 "are kept); it is kept as %s%s\n", path.c_str(), static_cast<long long>(g_sys.dropped),
                 path.c_str(), kDamagedSuffix);
  }
}

void SysFileCommandsRegister() {
  VmCommandRegisterTyped<SeenAddCmd>(0xEB5CC468u);
  VmCommandRegisterTyped<SeenTestCmd>(0x99A5DE25u);
  VmHooks().eternal_load = SysFileLoad;
}
