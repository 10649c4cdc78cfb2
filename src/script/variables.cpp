#include "script/variables.h"
#include "script/operators.h"

#include "base/memory.h"
#include "platform/cp932.h"
#include "platform/process.h"
#include "script/bytecode.h"
#include "script/error.h"
#include "script/thread.h"

#include <vector>

// Hash -> lowest index of the records [0, covered) of one table, open addressing with linear
// probing (slot index -1 = empty). Records are only appended between clears and keep their
// hash, so the first index seen for a hash stays the lowest; a table that shrank without a
// clear, or a record whose hash no longer matches, makes the index start over.
struct TVarIndex {
  struct Slot {
    uint32_t hash;
    int32_t index;
  };
  std::vector<Slot> slots;  // a power of two, at most half full
  int32_t covered = 0;

  void Clear() {
    slots.clear();
    covered = 0;
  }
  size_t Home(uint32_t hash) const { return (hash * 0x9E3779B1u) & (slots.size() - 1); }
  void Grow() {
    std::vector<Slot> old;
    old.swap(slots);
    slots.assign(old.empty() ? 64 : old.size() * 2, Slot{0, -1});
    for (const Slot& o : old)
      if (o.index >= 0) Place(o.hash, o.index);
  }
  void Place(uint32_t hash, int32_t index) {
    for (size_t i = Home(hash);; i = (i + 1) & (slots.size() - 1)) {
      if (slots[i].index < 0) {
        slots[i] = Slot{hash, index};
        return;
      }
      if (slots[i].hash == hash) return;  // the lower index stays
    }
  }
  int32_t Find(uint32_t hash) const {
    if (slots.empty()) return -1;
    for (size_t i = Home(hash);; i = (i + 1) & (slots.size() - 1)) {
      if (slots[i].index < 0) return -1;
      if (slots[i].hash == hash) return slots[i].index;
    }
  }
  void Cover(const TVarTable* t) {
    for (; covered < t->count; covered++) {
      if (size_t(covered + 1) * 2 > slots.size()) Grow();
      Place(t->recs[covered].hash, covered);
    }
  }
};

static void IndexDrop(TVarTable* t) {
  delete t->index;
  t->index = nullptr;
}

bool VarTableInit(TVarTable* t, int32_t capacity) {
  t->index = nullptr;
  t->count = 0;
  t->capacity = capacity;
  t->recs = static_cast<TValue*>(MemAlloc(sizeof(TValue) * static_cast<size_t>(capacity)));
  if (!t->recs) {
    t->capacity = 0;
    return false;
  }
  return true;
}

void VarTableClear(TVarTable* t) {
  for (int32_t k = 0; k < t->count; k++) ValueRelease(&t->recs[k]);
  t->count = 0;
  if (t->index) t->index->Clear();
}

void VarTableFree(TVarTable* t) {
  if (t->recs) VarTableClear(t);
  MemFree(t->recs);
  IndexDrop(t);
  t->recs = nullptr;
  t->count = 0;
  t->capacity = 0;
}

TValue* VarTableAppend(TVarTable* t, uint32_t hash, uint8_t scope) {
  if (!t->recs || t->count >= t->capacity) {
    // Only a table whose growth failed earlier gets here.
    int32_t cap = (t->recs ? t->capacity : 0) + kVarTableInitialCapacity;
    auto* g = static_cast<TValue*>(MemRealloc(t->recs, sizeof(TValue) * static_cast<size_t>(cap)));
    if (!g) return nullptr;
    t->recs = g;
    t->capacity = cap;
  }
  TValue* r = &t->recs[t->count++];
  r->hash = hash;
  r->type = kTypeInt;
  r->scope = scope;
  r->pad = 0;
  r->raw = 0;
  if (t->count >= t->capacity - kStackGrowMargin) {
    int32_t cap = t->capacity + kStackGrowStep;
    auto* g = static_cast<TValue*>(MemRealloc(t->recs, sizeof(TValue) * static_cast<size_t>(cap)));
    if (g) {
      t->recs = g;
      t->capacity = cap;
      r = &t->recs[t->count - 1];
    }
  }
  return r;
}

void VarEternalEnsure() {
  if (g_vm.eternal_exists) return;
  if (!VarTableInit(&g_vm.eternal, kVarTableInitialCapacity)) PlatformExit(-1);
  g_vm.eternal_exists = true;
}

void VarGlobalsReset() {
  if (!g_vm.global.recs) {
    if (!VarTableInit(&g_vm.global, kVarTableInitialCapacity)) PlatformExit(-1);
    return;
  }
  VarTableClear(&g_vm.global);
}

static TVarTable* TableOf(uint8_t scope) {
  switch (scope) {
    case kScopeEternal: VarEternalEnsure(); return &g_vm.eternal;
    case kScopeGlobal:
      if (!g_vm.global.recs) VarGlobalsReset();
      return &g_vm.global;
    case kScopeThread: return g_vm.thread ? &g_vm.thread->vars : nullptr;
    default: return nullptr;
  }
}

// Tables this small are scanned; the index pays from here on.
constexpr int32_t kVarIndexFrom = 16;

// The lowest index of a record with the hash, or -1: what a scan from index 0 answers.
static int32_t LinearFind(TVarTable* t, uint32_t hash) {
  if (t->count < kVarIndexFrom) {
    for (int32_t k = 0; k < t->count; k++) {
      if (t->recs[k].hash == hash) return k;
    }
    return -1;
  }
  if (!t->index) t->index = new TVarIndex();
  TVarIndex* ix = t->index;
  for (int pass = 0; pass < 2; pass++) {
    if (ix->covered > t->count) ix->Clear();
    ix->Cover(t);
    const int32_t k = ix->Find(hash);
    if (k < 0 || t->recs[k].hash == hash) return k;
    ix->Clear();
  }
  return -1;
}

static void SlotStore(uint8_t* slot, int32_t index) {
  if (slot && index >= 0 && index <= 0x7FFF) CodePutU16(slot, static_cast<uint16_t>(index));
}

static TValue* LocalRecord(uint8_t* slot) {
  TFrame* f = g_vm.frame;
  if (!slot || !f) {
    VmReportError("local variable without a frame slot");
    return nullptr;
  }
  int32_t rel = CodeI16(slot);
  int64_t idx = int64_t{f->local_base} + rel;
  if (idx < 1 || idx >= f->sp) {
    VmReportError("local variable slot %d is outside the frame (base %d, top %d)", rel,
                  f->local_base, f->sp);
    return nullptr;
  }
  return &g_vm.thread->stack[idx];
}

TValue* VarFind(const TValue* key, uint8_t* slot) {
  switch (key->scope) {
    case kScopeEternal:
    case kScopeGlobal: {
      TVarTable* t = TableOf(key->scope);
      if (slot) {
        int32_t hint = CodeI16(slot);
        if (hint >= 0 && hint < t->count && t->recs[hint].hash == key->hash) return &t->recs[hint];
      }
      int32_t k = LinearFind(t, key->hash);
      if (k < 0) return nullptr;
      SlotStore(slot, k);
      return &t->recs[k];
    }
    case kScopeThread: {
      TVarTable* t = TableOf(key->scope);
      if (!t) return nullptr;
      int32_t k = LinearFind(t, key->hash);
      return k < 0 ? nullptr : &t->recs[k];
    }
    case kScopeLocal: return LocalRecord(slot);
    default: return nullptr;
  }
}

TValue* VarFindOrCreate(const TValue* key, uint8_t* slot) {
  TValue* rec = VarFind(key, slot);
  if (!rec) {
    TVarTable* t = key->scope <= kScopeThread ? TableOf(key->scope) : nullptr;
    if (t) rec = VarTableAppend(t, key->hash, key->scope);
    if (!rec) {
      TValue drop = *key;
      ValueRelease(&drop);
      return nullptr;
    }
    if (key->scope <= kScopeGlobal) SlotStore(slot, t->count - 1);
  }
  if (rec == key) return rec;
  ValueRelease(rec);
  *rec = *key;
  return rec;
}

TValue* VarFindByHash(uint32_t hash) {
  if (TValue* v = VarFindGlobal(hash)) return v;
  if (g_vm.thread) {
    int32_t k = LinearFind(&g_vm.thread->vars, hash);
    if (k >= 0) return &g_vm.thread->vars.recs[k];
  }
  return nullptr;
}

TValue* VarFindGlobal(uint32_t hash) {
  if (g_vm.eternal_exists) {
    int32_t k = LinearFind(&g_vm.eternal, hash);
    if (k >= 0) return &g_vm.eternal.recs[k];
  }
  if (g_vm.global.recs) {
    int32_t k = LinearFind(&g_vm.global, hash);
    if (k >= 0) return &g_vm.global.recs[k];
  }
  return nullptr;
}

static int32_t Reduce(int32_t x, int32_t dim) {
  if (dim <= 0) return 0;
  int32_t r = x % dim;
  return r < 0 ? r + dim : r;
}

int32_t ArrayElemIndex(const TValue* array_var, int subscripts) {
  int32_t sub[3] = {0, 0, 0};
  int n = subscripts < 1 ? 1 : subscripts > 3 ? 3 : subscripts;
  for (int k = n - 1; k >= 0; k--) {
    TValue* top = VmFastTop();
    sub[k] = top->type == kTypeFloat ? OpFloatToInt(top->f) : top->i;
    VmFastPop();
  }
  const TArrayBlock* a = array_var->arr;
  if (!a) return -1;
  if (a->d1 == 0) VmReportError(Cp932Lit("配列が初期化されていません。"));
  // No element: a side of 0 leaves the others free (up to 2^31 - 1), so their products would
  // overflow. With elements every side is at least 1 and the index stays below the count.
  if (a->count <= 0) return -1;
  int32_t idx;
  if (n == 1)
    idx = Reduce(sub[0], a->d3);
  else if (n == 2)
    idx = Reduce(sub[0], a->d2) * a->d3 + Reduce(sub[1], a->d3);
  else
    idx = (Reduce(sub[0], a->d1) * a->d2 + Reduce(sub[1], a->d2)) * a->d3 + Reduce(sub[2], a->d3);
  if (idx < 0 || idx >= a->count) return -1;
  return idx;
}

// ---- loads ----

static void PushTaken(uint8_t type, uint32_t hash, uint64_t raw) {
  TValue v;
  v.hash = hash;
  v.type = type;
  v.scope = kScopeLocal;
  v.pad = 0;
  v.raw = raw;
  VmFastPushValue(&v);
}

static void PushDefault(uint8_t type, uint32_t hash) {
  TValue v{};
  v.hash = hash;
  v.type = type <= kTypeStringArray ? type : kTypeInt;
  v.scope = kScopeLocal;
  ValueInitDefault(&v);
  VmFastPushValue(&v);
}

// Applies the increment code to an int in place and gives the value taken.
static int32_t IntIncDec(int32_t* var, int code) {
  uint32_t u = static_cast<uint32_t>(*var);
  switch (code) {
    case kIncPre: *var = static_cast<int32_t>(u + 1); return *var;
    case kDecPre: *var = static_cast<int32_t>(u - 1); return *var;
    case kIncPost: *var = static_cast<int32_t>(u + 1); return static_cast<int32_t>(u);
    case kDecPost: *var = static_cast<int32_t>(u - 1); return static_cast<int32_t>(u);
    default: return *var;
  }
}

static float FloatIncDec(float* var, int code) {
  float old = *var;
  switch (code) {
    case kIncPre: return *var = old + 1.0f;
    case kDecPre: return *var = old - 1.0f;
    case kIncPost: *var = old + 1.0f; return old;
    case kDecPost: *var = old - 1.0f; return old;
    default: return old;
  }
}

static int32_t IntUnary(int32_t v, int unary) {
  switch (unary) {
    case kUnaryNeg: return static_cast<int32_t>(0u - static_cast<uint32_t>(v));
    case kUnaryNot: return v == 0 ? 1 : 0;
    case kUnaryBitNot: return ~v;
    default: return v;
  }
}

static uint64_t IntRaw(int32_t i) { return static_cast<uint32_t>(i); }
static uint64_t FloatRaw(float f) {
  TValue v;
  v.raw = 0;
  v.f = f;
  return v.raw;
}

// Takes a value from an int or float record by the operand's numeric type.
static void LoadNumeric(TValue* rec, uint8_t type, uint16_t flags, uint32_t hash) {
  int inc = VarFlagIncDec(flags);
  int unary = VarFlagUnary(flags);
  if (type == kTypeInt) {
    int32_t taken = IntUnary(IntIncDec(&rec->i, inc), unary);
    PushTaken(kTypeInt, hash, IntRaw(taken));
    return;
  }
  // Float operand: an int variable is read as its value converted to float and counts up or
  // down by 1 in its own type.
  float taken;
  if (rec->type == kTypeInt)
    taken = static_cast<float>(IntIncDec(&rec->i, inc));
  else
    taken = FloatIncDec(&rec->f, inc);
  if (unary == kUnaryNeg) taken = -taken;
  PushTaken(kTypeFloat, hash, FloatRaw(taken));
}

void OpLoadVar(uint8_t* operand) {
  uint16_t flags = CodeU16(operand);
  TValue key{};
  key.hash = CodeU32(operand + 2);
  key.scope = VarFlagScope(flags);
  key.type = VarFlagType(flags);
  uint8_t* slot = operand + 6;
  TValue* rec = VarFind(&key, slot);
  // Type bits 6 and 7 name no type: reported below, and no variable of such a type is made.
  if (!rec && key.scope != kScopeLocal && key.type <= kTypeStringArray) {
    ValueInitDefault(&key);
    rec = VarFindOrCreate(&key, slot);
  }
  if (!rec && key.type <= kTypeStringArray) {
    PushDefault(key.type, key.hash);
    return;
  }
  bool ok = rec && (key.type == kTypeFloat ? (rec->type == kTypeInt || rec->type == kTypeFloat)
                                           : rec->type == key.type);
  if (!ok || key.type > kTypeStringArray) {
    VmReportError(Cp932Lit(
        "発見した変数のタイプが違うエラー\nスタックに積まれて居ないのに参照したんではないか？"));
    PushDefault(key.type, key.hash);
    return;
  }
  if (key.type <= kTypeFloat) {
    LoadNumeric(rec, key.type, flags, rec->hash);
    return;
  }
  TValue v;
  ValueCopy(&v, rec);
  v.scope = kScopeLocal;
  VmFastPushValue(&v);
}

// Finds the array variable of an element operation, creating a default array when it is
// missing; null after a report when the record cannot serve as that array.
TValue* VarFindArray(uint8_t* operand, int above) {
  uint16_t flags = CodeU16(operand);
  TValue key{};
  key.hash = CodeU32(operand + 2);
  key.scope = VarFlagScope(flags);
  key.type = static_cast<uint8_t>(VarFlagType(flags) + 3);
  uint8_t* slot = operand + 6;
  TValue* rec = VarFind(&key, slot);
  if (!rec && key.scope != kScopeLocal) {
    VmReportError(Cp932Lit("Array : イニシャライズされていない配列を参照しました"));
    if (key.type <= kTypeStringArray) {
      ValueInitDefault(&key);
      rec = VarFindOrCreate(&key, slot);
    }
  }
  if (rec && key.scope == kScopeLocal &&
      rec - g_vm.thread->stack >= int64_t{g_vm.frame->sp} - above) {
    VmReportError("local array slot %d lies among its own subscripts", CodeI16(slot));
    return nullptr;
  }
  if (rec && rec->type != key.type) {
    VmReportError(Cp932Lit(
        "発見した変数のタイプが違うエラー\nスタックに積まれて居ないのに参照したんではないか？"));
    return nullptr;
  }
  return rec;
}

void OpLoadElem(uint8_t* operand) {
  uint16_t flags = CodeU16(operand);
  uint8_t etype = VarFlagType(flags);
  int subs = VarFlagSubscripts(flags);
  int nsubs = subs < 1 ? 1 : subs > 3 ? 3 : subs;
  TValue* rec = VarFindArray(operand, nsubs);
  if (!rec) {
    for (int k = 0; k < nsubs; k++) VmFastPop();
    PushDefault(etype, 0);
    return;
  }
  // Popping the subscripts never moves variable records (tables are apart from the stack, and
  // a local array lies below the subscripts, see VarFindArray), so rec stays valid.
  int32_t idx = ArrayElemIndex(rec, subs);
  if (idx < 0) {
    PushDefault(etype, 0);
    return;
  }
  TArrayElem* e = &ArrayElems(rec->arr)[idx];
  int inc = VarFlagIncDec(flags);
  int unary = VarFlagUnary(flags);
  switch (etype) {
    case kTypeInt: PushTaken(kTypeInt, 0, IntRaw(IntUnary(IntIncDec(&e->i, inc), unary))); break;
    case kTypeFloat: {
      float taken = FloatIncDec(&e->f, inc);
      if (unary == kUnaryNeg) taken = -taken;
      PushTaken(kTypeFloat, 0, FloatRaw(taken));
      break;
    }
    default: {
      TStringBlock* s = e->s ? e->s : StringBlockEmptyFallback();
      StringBlockAddRef(s);
      VmPushStringBlock(s);
      break;
    }
  }
}
