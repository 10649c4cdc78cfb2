#include "script/object.h"

#include <cstring>
#include <vector>

#include "base/hash.h"
#include "base/memory.h"
#include "platform/cp932.h"
#include "script/bytecode.h"
#include "script/error.h"
#include "script/vm_state.h"

namespace {

TObject* g_objects = nullptr;

struct CacheEntry {
  uint32_t hash;
  TObject* obj;  // null once stale
  uint32_t offset;
};
std::vector<CacheEntry> g_cache;

struct RetiredCode {
  uint8_t* code;
  int32_t size;
};
std::vector<RetiredCode> g_retired;

bool Fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

uint32_t ReadU32(const uint8_t* p) { return CodeU32(p); }

}  // namespace

bool ObjectParseInto(TObject* obj, const uint8_t* data, size_t size, std::string* error) {
  if (size < kObjOffsetFunctions) return Fail(error, "file too short for the header");
  bool scrambled;
  if (memcmp(data, kObjMagicPlain, kObjMagicSize) == 0)
    scrambled = false;
  else if (memcmp(data, kObjMagicScrambled, kObjMagicSize) == 0)
    scrambled = true;
  else
    return Fail(error, "not a script object (magic)");
  uint32_t entry = ReadU32(data + kObjOffsetEntry);
  uint32_t lines = ReadU32(data + kObjOffsetLines);
  uint32_t nfunc = ReadU32(data + kObjOffsetFunctionCount);
  if (lines > 0x7FFFFFFFu) return Fail(error, "line count out of range");
  size_t rest = size - kObjOffsetFunctions;
  if (nfunc > rest / kObjFunctionRecordSize) return Fail(error, "function table beyond the end");
  size_t table_bytes = size_t{nfunc} * kObjFunctionRecordSize;
  if (rest - table_bytes < 4) return Fail(error, "code size beyond the end");
  const uint8_t* p = data + kObjOffsetFunctions + table_bytes;
  uint32_t code_size = ReadU32(p);
  p += 4;
  if (code_size > rest - table_bytes - 4) return Fail(error, "code beyond the end");
  if (code_size > 0x7FFFFFF0u) return Fail(error, "code too large");
  if (entry != kObjNoEntry && entry >= code_size) return Fail(error, "entry outside the code");

  auto* funcs = static_cast<TObjFunction*>(MemAlloc(sizeof(TObjFunction) * (nfunc ? nfunc : 1)));
  auto* code = static_cast<uint8_t*>(MemAlloc(code_size ? code_size : 1));
  if (!funcs || !code) {
    MemFree(funcs);
    MemFree(code);
    return Fail(error, "out of memory");
  }
  const uint8_t* t = data + kObjOffsetFunctions;
  for (uint32_t k = 0; k < nfunc; k++) {
    funcs[k].hash = ReadU32(t + k * 8);
    funcs[k].offset = ReadU32(t + k * 8 + 4);
    if (funcs[k].offset >= code_size) {
      MemFree(funcs);
      MemFree(code);
      return Fail(error, "function outside the code");
    }
  }
  memcpy(code, p, code_size);
  if (scrambled) ObjectCodeXor(code, code_size);

  if (obj->code) {
    ObjectInvalidateCaches(obj);
    g_retired.push_back({obj->code, obj->code_size});
  }
  MemFree(obj->functions);
  obj->functions = funcs;
  obj->code = code;
  obj->function_count = static_cast<int32_t>(nfunc);
  obj->code_size = static_cast<int32_t>(code_size);
  obj->entry = entry == kObjNoEntry ? -1 : static_cast<int32_t>(entry);
  obj->line_count = static_cast<int32_t>(lines);
  return true;
}

TObject* ObjectLoadImage(const char* name, const uint8_t* data, size_t size, std::string* error) {
  auto* obj = static_cast<TObject*>(MemAlloc(sizeof(TObject)));
  if (!obj) {
    Fail(error, "out of memory");
    return nullptr;
  }
  memset(obj, 0, sizeof *obj);
  if (!ObjectParseInto(obj, data, size, error)) {
    MemFree(obj);
    return nullptr;
  }
  snprintf(obj->name, sizeof obj->name, "%s", name ? name : "");
  obj->name_hash = Crc32String(obj->name);
  obj->next = g_objects;
  g_objects = obj;
  return obj;
}

void ObjectFreeAll() {
  while (g_objects) {
    TObject* o = g_objects;
    g_objects = o->next;
    MemFree(o->functions);
    MemFree(o->code);
    MemFree(o);
  }
  for (RetiredCode& r : g_retired) MemFree(r.code);
  g_retired.clear();
  g_cache.clear();
}

TObject* ObjectListHead() { return g_objects; }

TObject* ObjectFindByCode(const uint8_t* code) {
  if (!code) return nullptr;
  for (TObject* o = g_objects; o; o = o->next) {
    if (code >= o->code && code < o->code + o->code_size) return o;
  }
  return nullptr;
}

bool ObjectCodeRange(const uint8_t* code, const uint8_t** begin, const uint8_t** end) {
  if (TObject* o = ObjectFindByCode(code)) {
    *begin = o->code;
    *end = o->code + o->code_size;
    return true;
  }
  if (!code) return false;
  for (const RetiredCode& r : g_retired) {
    if (code >= r.code && code < r.code + r.size) {
      *begin = r.code;
      *end = r.code + r.size;
      return true;
    }
  }
  return false;
}

TObject* ObjectFindCurrent() { return g_vm.frame ? ObjectFindByCode(g_vm.frame->code) : nullptr; }

uint8_t* ObjectEntry(TObject* obj) {
  return obj && obj->entry >= 0 ? obj->code + obj->entry : nullptr;
}

static uint8_t* FindIn(TObject* o, uint32_t hash) {
  for (int32_t k = 0; k < o->function_count; k++) {
    if (o->functions[k].hash == hash) return o->code + o->functions[k].offset;
  }
  return nullptr;
}

uint8_t* VmFindFunctionQuiet(uint32_t hash) {
  if (TObject* cur = ObjectFindCurrent()) {
    if (uint8_t* p = FindIn(cur, hash)) return p;
  }
  for (TObject* o = g_objects; o; o = o->next) {
    if (uint8_t* p = FindIn(o, hash)) return p;
  }
  return nullptr;
}

uint8_t* VmFindFunction(uint32_t hash) {
  for (;;) {
    if (uint8_t* p = VmFindFunctionQuiet(hash)) return p;
    RunModeForce(0);
    VmReportError(Cp932Lit("関数 [%08X] がメモリ上に発見できませんでした。\n"
                           "関数が存在する場合には、$load_libraryを忘れていませんか？\n"
                           "グループ指定(@～～)は正しく行われていますか？"),
                  hash);
  }
}

uint32_t ObjectCacheFunction(uint32_t hash, TObject* obj, uint32_t offset) {
  if (g_cache.size() >= 0x7FFFFFFFu) return 0;
  g_cache.push_back({hash, obj, offset});
  return static_cast<uint32_t>(g_cache.size());
}

uint8_t* ObjectCachedFunction(uint32_t cache, uint32_t hash) {
  if (cache == 0 || cache > g_cache.size()) return nullptr;
  const CacheEntry& e = g_cache[cache - 1];
  if (!e.obj || e.hash != hash) return nullptr;
  return e.obj->code + e.offset;
}

void ObjectInvalidateCaches(TObject* obj) {
  for (CacheEntry& e : g_cache) {
    if (e.obj == obj) e.obj = nullptr;
  }
}
