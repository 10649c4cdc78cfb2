// The system file: seen-name table, eternal variables, and the value pool shared with saves.
#include "script/sysfile.h"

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
};
SysFileState g_sys{};

// Larger files are not read (far above any eternal table a game keeps).
constexpr size_t kSysFileMaxBytes = size_t{1} << 30;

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
  return Crc32String(Cp932LowerSystem(s).c_str());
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
}

TStringBlock* TSavePoolReader::String(uint32_t off) {
  auto it = made_.find(off);
  if (it != made_.end()) {
    return it->second.type == kTypeString ? static_cast<TStringBlock*>(it->second.block) : nullptr;
  }
  if (size_ < 12 || off > size_ - 12) return nullptr;
  const uint8_t* r = pool_ + off;
  if (Rd32(r + 4) != off) return nullptr;
  uint32_t length = Rd32(r + 8);
  if (length == 0 || length > size_ - off - 12) return nullptr;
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
  if (size_ < 24 || off > size_ - 24) return nullptr;
  const uint8_t* r = pool_ + off;
  if (Rd32(r + 4) != off) return nullptr;
  int32_t d1 = static_cast<int32_t>(Rd32(r + 8));
  int32_t d2 = static_cast<int32_t>(Rd32(r + 12));
  int32_t d3 = static_cast<int32_t>(Rd32(r + 16));
  if (d1 < 0 || d2 < 0 || d3 < 0) return nullptr;
  uint64_t count = uint64_t(uint32_t(d1)) * uint32_t(d2);
  if (d3 != 0 && count > size_) return nullptr;  // keeps the next product within 64 bits
  count *= uint32_t(d3);
  // Both kinds hold 24 bytes of header and trailer around count words.
  if (count > (size_ - off - 24) / 4) return nullptr;
  TArrayBlock* a = ArrayBlockNew(type, d1, d2, d3);
  if (!a) return nullptr;
  made_.emplace(off, Made{a, type});
  TArrayElem* e = ArrayElems(a);
  if (type != kTypeStringArray) {
    for (uint64_t i = 0; i < count; ++i) e[i].bits = Rd32(r + 20 + i * 4);
    return a;
  }
  for (uint64_t i = 0; i < count; ++i) {
    uint32_t so = Rd32(r + 24 + i * 4);
    if (so == 0xFFFFFFFFu) continue;  // keeps the new empty string
    TStringBlock* s = String(so);
    if (!s) return nullptr;
    StringBlockAddRef(s);
    if (e[i].s) StringBlockRelease(e[i].s);
    e[i].s = s;
  }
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

void SysFileStateReset() { std::memset(g_sys.seen, 0, sizeof(g_sys.seen)); }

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
  return FsWriteFileAtomic(SaveDataHostPath(kSysFileName), data);
}

bool SysFileParse(const uint8_t* p, size_t size) {
  if (g_vm.eternal_exists) return true;
  if (size < kSysHeaderSize) {
    VarEternalEnsure();
    return true;
  }
  if (std::memcmp(p, kSysFileMagic, 16) != 0) {
    VarEternalEnsure();
    return false;
  }
  for (uint32_t i = 0; i < kSeenSlots; ++i) g_sys.seen[i] = Rd32(p + 24 + i * 4);
  int32_t n = static_cast<int32_t>(Rd32(p + 16));
  uint64_t pool_size = Rd32(p + 20);
  uint64_t avail = size - kSysHeaderSize;
  if (n < 0 || uint64_t(n) * kValueRecordSize > avail ||
      pool_size > avail - uint64_t(n) * kValueRecordSize) {
    VarEternalEnsure();
    return false;
  }
  if (!VarTableInit(&g_vm.eternal, n + kVarTableInitialCapacity)) {
    VarEternalEnsure();
    return false;
  }
  g_vm.eternal_exists = true;
  const uint8_t* recs = p + kSysHeaderSize;
  TSavePoolReader reader(recs + size_t(n) * kValueRecordSize, static_cast<size_t>(pool_size));
  for (int32_t i = 0; i < n; ++i) {
    TValue v{};
    TValue* slot = nullptr;
    if (!reader.Read(&v, recs + size_t(i) * kValueRecordSize, kScopeEternal) ||
        !(slot = VarTableAppend(&g_vm.eternal, v.hash, kScopeEternal))) {
      if (ValueIsBlock(v.type) && v.block) ValueRelease(&v);
      VarTableClear(&g_vm.eternal);
      return false;
    }
    *slot = v;
  }
  return true;
}

void SysFileLoad() {
  if (g_vm.eternal_exists) return;
  std::string data;
  if (!FsReadFile(SaveDataHostPath(kSysFileName), &data, kSysFileMaxBytes)) {
    VarEternalEnsure();
    return;
  }
  if (!SysFileParse(reinterpret_cast<const uint8_t*>(data.data()), data.size()))
    ReportUnreadable();
}

void SysFileCommandsRegister() {
  VmCommandRegisterTyped<SeenAddCmd>(0xEB5CC468u);
  VmCommandRegisterTyped<SeenTestCmd>(0x99A5DE25u);
  VmHooks().eternal_load = SysFileLoad;
}
