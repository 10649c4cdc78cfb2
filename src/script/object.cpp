/*
 * Turns compiled script images into objects on a linked list and finds the code of functions by
 * hash. A load by name normalizes the name, returns the listed object if its file time still
 * matches, and otherwise reads, checks and installs the image. Lookups try one object first and
 * then the list. Reloading replaces an object's code but sets the old block aside, so raw code
 * pointers into it stay usable until ObjectFreeAll. The list, the lookup cache and the retired
 * blocks are shared file-level state without locking.
 */
#include "script/object.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/archive.h"
#include "base/hash.h"
#include "base/memory.h"
#include "base/window.h"
#include "platform/cp932.h"
#include "script/bytecode.h"
#include "script/dispatch.h"
#include "script/error.h"
#include "script/thread.h"
#include "script/vm_hooks.h"
#include "script/vm_state.h"

namespace {

// Head of the list; new objects are pushed in front, so a newer object's function hides an older
// one with the same hash.
TObject* g_objects = nullptr;

// One resolved function, kept as object plus offset rather than as a pointer, so a reload can make
// it stale through obj.
struct CacheEntry {
  uint32_t hash;
  TObject* obj;  // null once stale
  uint32_t offset;
};
std::vector<CacheEntry> g_cache;

// A code block replaced by a reload. It is freed only in ObjectFreeAll, because frames may still
// be executing in it.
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

// Checks everything and builds the new tables before touching obj, so a failed parse leaves an
// existing object as it was. The code is copied, so the caller may drop data afterwards.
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
  // Dividing instead of multiplying keeps a huge count from overflowing. With rest = 20 and 8-byte
  // records, 2 functions pass and 3 fail. Once this holds, rest - table_bytes below cannot wrap.
  if (nfunc > rest / kObjFunctionRecordSize) return Fail(error, "function table beyond the end");
  size_t table_bytes = size_t{nfunc} * kObjFunctionRecordSize;
  if (rest - table_bytes < 4) return Fail(error, "code size beyond the end");
  const uint8_t* p = data + kObjOffsetFunctions + table_bytes;
  uint32_t code_size = ReadU32(p);
  p += 4;
  if (code_size > rest - table_bytes - 4) return Fail(error, "code beyond the end");
  // The size is stored as int32_t, so it must stay below that type's limit.
  if (code_size > 0x7FFFFFF0u) return Fail(error, "code too large");
  // Offsets must lie strictly inside the code: with 100 bytes, 99 is accepted and 100 refused.
  // Empty code therefore allows neither an entry nor functions.
  if (entry != kObjNoEntry && entry >= code_size) return Fail(error, "entry outside the code");

  // At least one element is requested, so a null result means a failed allocation and not an empty
  // table.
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

  // Only a reload gets here with code set. Cached offsets belong to the old code and must go stale
  // before the new block is installed.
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

// Adds an object without looking for one of the same name; LoadInto calls it only when no record
// exists yet.
TObject* ObjectLoadImage(const char* name, const uint8_t* data, size_t size, std::string* error) {
  auto* obj = static_cast<TObject*>(MemAlloc(sizeof(TObject)));
  if (!obj) {
    Fail(error, "out of memory");
    return nullptr;
  }
  // ObjectParseInto reads code and functions to tell a reload from a first load, so both must
  // start out null.
  memset(obj, 0, sizeof *obj);
  if (!ObjectParseInto(obj, data, size, error)) {
    MemFree(obj);
    return nullptr;
  }
  snprintf(obj->name, sizeof obj->name, "%s", name ? name : "");
  // Hashes the stored name, so a name cut to fit the field gets the hash of its cut form.
  obj->name_hash = Crc32String(obj->name);
  obj->next = g_objects;
  g_objects = obj;
  return obj;
}

// Every code pointer handed out earlier dangles after this, including those into retired blocks.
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

// Searches current code only. A pointer into a retired block gives null; ObjectCodeRange covers
// that case.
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

// An entry of 0 is valid, the first code byte; -1 marks an object without one.
uint8_t* ObjectEntry(TObject* obj) {
  return obj && obj->entry >= 0 ? obj->code + obj->entry : nullptr;
}

static uint8_t* FindIn(TObject* o, uint32_t hash) {
  for (int32_t k = 0; k < o->function_count; k++) {
    if (o->functions[k].hash == hash) return o->code + o->functions[k].offset;
  }
  return nullptr;
}

namespace {
// The lookup from one object: it first, then every object in list order (newest first).
uint8_t* FindFrom(TObject* first, uint32_t hash) {
  if (first) {
    if (uint8_t* p = FindIn(first, hash)) return p;
  }
  for (TObject* o = g_objects; o; o = o->next) {
    if (uint8_t* p = FindIn(o, hash)) return p;
  }
  return nullptr;
}

// Reports a missing function (shown even in release mode) until it is found or Cancel ends.
uint8_t* FindFromOrReport(TObject* first, uint32_t hash) {
  // Never returns null: the search is repeated after each report, so a function that has become
  // available meanwhile is picked up.
  for (;;) {
    if (uint8_t* p = FindFrom(first, hash)) return p;
    RunModeForce(0);
    VmReportError(Cp932Lit("関数 [%08X] がメモリ上に発見できませんでした。\n"
                           "関数が存在する場合には、$load_libraryを忘れていませんか？\n"
                           "グループ指定(@～～)は正しく行われていますか？"),
                  hash);
  }
}
}  // namespace

uint8_t* VmFindFunctionQuiet(uint32_t hash) { return FindFrom(ObjectFindCurrent(), hash); }

uint8_t* VmFindFunction(uint32_t hash) { return FindFromOrReport(ObjectFindCurrent(), hash); }

// Returns the index plus one, so 0 can mean "not cached": the first entry gets handle 1 and sits
// at g_cache[0].
uint32_t ObjectCacheFunction(uint32_t hash, TObject* obj, uint32_t offset) {
  if (g_cache.size() >= 0x7FFFFFFFu) return 0;
  g_cache.push_back({hash, obj, offset});
  return static_cast<uint32_t>(g_cache.size());
}

uint8_t* ObjectCachedFunction(uint32_t cache, uint32_t hash) {
  if (cache == 0 || cache > g_cache.size()) return nullptr;
  const CacheEntry& e = g_cache[cache - 1];
  // The hash is compared too, so a handle that belongs to another function gives null instead of
  // wrong code.
  if (!e.obj || e.hash != hash) return nullptr;
  return e.obj->code + e.offset;
}

void ObjectInvalidateCaches(TObject* obj) {
  for (CacheEntry& e : g_cache) {
    if (e.obj == obj) e.obj = nullptr;
  }
}

uint8_t* ObjectFindFunctionFrom(TObject* obj, uint32_t hash) { return FindFromOrReport(obj, hash); }

// ---- loading by name ----

std::string ObjectNameRules(const char* name) {
  std::string n = name ? name : "";
  size_t cut = std::string::npos;
  for (char sep : {'\\', '/', ':'}) {
    size_t at = Cp932FindLastChar(n, sep);
    if (at != std::string::npos && (cut == std::string::npos || at > cut)) cut = at;
  }
  // The directory goes before the extension is looked for, so a dot in a directory name cannot cut
  // the name. "data/main.txt" becomes "main.txt", then "main", then "main.zvo".
  if (cut != std::string::npos) n.erase(0, cut + 1);
  size_t dot = Cp932FindLastChar(n, '.');
  if (dot != std::string::npos) n.resize(dot);
  n += ".zvo";
  if (n.size() > kObjNameMax) {
    VmReportError(Cp932Lit("ファイル名[%s]が長すぎます%d文字以内にしてください。"), name ? name : "",
                  static_cast<int>(kObjNameMax));
    // Keep whole characters of the base so that the name with its extension fits the field.
    std::string base = n.substr(0, n.size() - 4);
    size_t keep = 0;
    // Advances by whole characters, since cutting a double-byte one in half would corrupt the
    // name. Four bytes stay reserved for the extension.
    while (keep < base.size()) {
      size_t len = Cp932CharLen(base, keep);
      if (keep + len > kObjNameMax - 4) break;
      keep += len;
    }
    n = base.substr(0, keep) + ".zvo";
  }
  return Cp932UpperSystem(n);
}

static TObject* FindByName(const std::string& n) {
  for (TObject* o = g_objects; o; o = o->next) {
    if (Cp932CompareNoCase(n, o->name) == 0) return o;
  }
  return nullptr;
}

TObject* ObjectFind(const char* name) { return FindByName(ObjectNameRules(name)); }

namespace {

constexpr size_t kObjFileMax = size_t{1} << 30;

// Reads the whole data file; false when it is missing or cannot be read.
bool ReadObjectFile(const std::string& n, std::vector<uint8_t>* data, std::string* why) {
  if (!ArcExists(n.c_str())) {
    // On a miss the scenario archives are registered, the plain one first and then 9 down to 1,
    // and the lookup is tried once more.
    ArcRegister("scenario", 0);
    for (int k = 9; k >= 1; k--) ArcRegister(("scenario" + std::to_string(k)).c_str(), 0);
    if (!ArcExists(n.c_str())) {
      *why = "not found";
      return false;
    }
  }
  FILE* f = Ffopen(n.c_str(), "rb");
  if (!f) {
    *why = "cannot open";
    return false;
  }
  data->clear();
  uint8_t buf[65536];
  size_t got;
  while ((got = fread(buf, 1, sizeof buf, f)) > 0) {
    // Tested before appending, so the buffer never grows past the limit.
    if (data->size() + got > kObjFileMax) {
      fclose(f);
      *why = "too large";
      return false;
    }
    data->insert(data->end(), buf, buf + got);
  }
  // fread returns 0 at the end of the file and on an error alike; ferror tells them apart and must
  // be asked before fclose.
  bool failed = ferror(f) != 0;
  fclose(f);
  if (failed) {
    *why = "read error";
    return false;
  }
  return true;
}

// Steps 3 to 8 of a load into obj (an existing record) or a new record; null on failure.
TObject* LoadInto(TObject* obj, const std::string& n) {
  std::vector<uint8_t> data;
  std::string why;
  uint64_t time = ArcFileTime(n.c_str());
  if (!ReadObjectFile(n, &data, &why)) return nullptr;
  if (obj) {
    if (!ObjectParseInto(obj, data.data(), data.size(), &why)) return nullptr;
  } else {
    obj = ObjectLoadImage(n.c_str(), data.data(), data.size(), &why);
    if (!obj) return nullptr;
  }
  obj->file_time = static_cast<int64_t>(time);
  // Attached after parsing because it needs the line count of the image just loaded.
  obj->read_marks = VmHooks().read_mark_attach(obj->name, obj->line_count);
  return obj;
}

}  // namespace

// Does not return until the object is loaded; each failure shows the retry box and then reads the
// file again.
TObject* ObjectLoad(const char* name) {
  std::string n = ObjectNameRules(name);
  TObject* obj = FindByName(n);
  if (obj && ArcFileTime(n.c_str()) == static_cast<uint64_t>(obj->file_time)) return obj;
  for (;;) {
    // A reload keeps the record (and its place in the list); its old code stays valid for the
    // frames and hooks that are still in it.
    if (TObject* loaded = LoadInto(obj, n)) return loaded;
    ErrorBoxRetryCancel(Cp932Lit("ZolvakObj : ファイル [%s] の読み込みで失敗しました"), name ? name : "");
  }
}

TObject* ObjectLoadQuiet(const char* name) {
  std::string n = ObjectNameRules(name);
  TObject* obj = FindByName(n);
  if (obj && ArcFileTime(n.c_str()) == static_cast<uint64_t>(obj->file_time)) return obj;
  if (TObject* loaded = LoadInto(obj, n)) return loaded;
  // A failed reload falls back to the object already loaded, with its old file time, so the next
  // call tries again. Null means it was never loaded.
  return obj;
}

// Restarts the current thread at the object's entry. The object is loaded even when there is no
// current thread.
void ObjectRunEntry(const char* name) {
  TObject* obj = ObjectLoad(name);
  TThread* t = g_vm.thread;
  if (!t) return;
  // The reset comes before the frame's code pointer is set, so the new position is written to the
  // thread's state after the reset.
  ThreadReset(t);
  if (uint8_t* entry = ObjectEntry(obj)) {
    g_vm.frame->code = entry;
  } else {
    VmReportError(Cp932Lit("[%s]実行関数が設定されていません。"), name ? name : "");
    g_vm.frame->code = nullptr;  // the next turn ends the thread
  }
}
