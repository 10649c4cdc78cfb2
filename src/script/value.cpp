#include "script/value.h"

#include <new>

#include "base/memory.h"
#include "platform/process.h"
#include "script/vm_state.h"

namespace {

int64_t g_live_strings = 0;
int64_t g_live_arrays = 0;

// Stands in for a string whose allocation failed; its count never reaches 0.
struct FallbackString {
  TStringBlock head{1 << 30, 0, 1};
  char text[8] = {0};
} g_fallback;

}  // namespace

TStringBlock* StringBlockEmptyFallback() {
  g_fallback.head.refs = 1 << 30;
  return &g_fallback.head;
}

namespace {

// A counted block of length bytes (text and NUL) with its NUL written; the text is the caller's
// to fill. Null when too long or allocation failed.
TStringBlock* StringBlockAlloc(size_t length) {
  if (length > 0x7FFFFFF0u) return nullptr;
  auto* s = static_cast<TStringBlock*>(MemAlloc(sizeof(TStringBlock) + length));
  if (!s) return nullptr;
  s->refs = 1;
  s->pool = 0;
  s->length = static_cast<uint32_t>(length);
  StrText(s)[length - 1] = '\0';
  g_live_strings++;
  return s;
}

}  // namespace

TStringBlock* StringBlockNew(const char* text, uint32_t length) {
  if (length == 0) length = 1;
  TStringBlock* s = StringBlockAlloc(length);
  if (!s) return nullptr;
  if (text)
    memcpy(StrText(s), text, length - 1);
  else
    memset(StrText(s), 0, length - 1);
  return s;
}

TStringBlock* StringBlockConcat(const char* a, size_t a_len, const char* b, size_t b_len) {
  TStringBlock* s = StringBlockAlloc(a_len + b_len + 1);
  if (!s) return nullptr;
  if (a_len) memcpy(StrText(s), a, a_len);
  if (b_len) memcpy(StrText(s) + a_len, b, b_len);
  return s;
}

TStringBlock* StringBlockFromText(const char* text) {
  if (!text) text = "";
  size_t n = strlen(text);
  if (n >= 0x7FFFFFF0u) return nullptr;
  return StringBlockNew(text, static_cast<uint32_t>(n + 1));
}

TStringBlock* const g_string_fallback = &g_fallback.head;

void StringBlockFree(TStringBlock* s) {
  g_live_strings--;
  MemFree(s);
}

TArrayBlock* ArrayBlockNew(uint8_t type, int32_t d1, int32_t d2, int32_t d3) {
  if (d1 < 0 || d2 < 0 || d3 < 0) return nullptr;
  // Each factor is below 2^31, so the first product fits; the second is only formed once the
  // first is within the bound (a zero factor gives an empty array at any other size).
  constexpr int64_t kMaxElements = int64_t{1} << 26;
  int64_t count = int64_t{d1} * d2;
  if (count > kMaxElements) return nullptr;
  count *= d3;
  if (count > kMaxElements) return nullptr;
  size_t bytes = sizeof(TArrayBlock) + static_cast<size_t>(count) * sizeof(TArrayElem);
  auto* a = static_cast<TArrayBlock*>(MemAlloc(bytes));
  if (!a) return nullptr;
  a->refs = 1;
  a->pool = 0;
  a->d1 = d1;
  a->d2 = d2;
  a->d3 = d3;
  a->count = static_cast<int32_t>(count);
  TArrayElem* e = ArrayElems(a);
  memset(e, 0, static_cast<size_t>(count) * sizeof(TArrayElem));
  if (type == kTypeStringArray) {
    for (int32_t k = 0; k < a->count; k++) {
      TStringBlock* s = StringBlockNew("", 1);
      if (!s) {
        s = StringBlockEmptyFallback();
      }
      e[k].s = s;
    }
  }
  g_live_arrays++;
  return a;
}

static void ArrayFree(TArrayBlock* a, bool strings) {
  if (strings) {
    TArrayElem* e = ArrayElems(a);
    for (int32_t k = 0; k < a->count; k++) {
      if (e[k].s) StringBlockRelease(e[k].s);
    }
  }
  g_live_arrays--;
  MemFree(a);
}

void ValueRelease(TValue* v) {
  switch (v->type) {
    case kTypeString: StringBlockRelease(v->str); break;
    case kTypeIntArray:
    case kTypeFloatArray:
    case kTypeStringArray:
      if (v->arr && --v->arr->refs == 0) ArrayFree(v->arr, v->type == kTypeStringArray);
      break;
    default: break;
  }
}

void ValueCopy(TValue* dst, const TValue* src) {
  *dst = *src;
  if (src->type == kTypeString) {
    if (src->str) src->str->refs++;
  } else if (ValueIsBlock(src->type)) {
    if (src->arr) src->arr->refs++;
  }
}

void ValueInitDefault(TValue* v) {
  switch (v->type) {
    case kTypeInt: v->raw = 0; break;
    case kTypeFloat:
      v->raw = 0;
      v->f = 0.0f;
      break;
    case kTypeString: {
      TStringBlock* s = StringBlockNew("", 1);
      v->str = s ? s : StringBlockEmptyFallback();
      break;
    }
    case kTypeIntArray:
    case kTypeFloatArray:
    case kTypeStringArray: {
      TArrayBlock* a = ArrayBlockNew(v->type, 1, 1, 1);
      if (!a) PlatformExit(-1);  // the out-of-memory box was shown
      v->arr = a;
      break;
    }
    default: break;
  }
}

bool ValueIsTrue(const TValue* v) {
  switch (v->type) {
    case kTypeInt: return v->i != 0;
    case kTypeFloat: return v->f != 0.0f;
    case kTypeString: return v->str && v->str->length > 1;
    default: return v->block != nullptr;
  }
}

int64_t ValueLiveStrings() { return g_live_strings; }
int64_t ValueLiveArrays() { return g_live_arrays; }

// ---- value stack ----

void VmStackGrowCheck() {
  TThread* t = g_vm.thread;
  if (g_vm.frame->sp < t->stack_capacity - kStackGrowMargin) return;
  int32_t cap = t->stack_capacity + kStackGrowStep;
  auto* grown =
      static_cast<TValue*>(MemRealloc(t->stack, sizeof(TValue) * static_cast<size_t>(cap)));
  if (!grown) PlatformExit(-1);  // the out-of-memory box was shown; the stack cannot grow
  // The added slots start cleared, as the first stack does: pushes leave hash and padding as
  // they find them, and save files store stack values whole.
  memset(grown + t->stack_capacity, 0, sizeof(TValue) * static_cast<size_t>(kStackGrowStep));
  t->stack = grown;
  t->stack_capacity = cap;
}

void VmPushValue(const TValue* v) {
  TValue* slot = &g_vm.thread->stack[g_vm.frame->sp];
  *slot = *v;
  g_vm.frame->sp++;
  VmStackGrowCheck();
}

void VmPushInt(int32_t value) {
  TValue* slot = &g_vm.thread->stack[g_vm.frame->sp];
  slot->type = kTypeInt;
  slot->scope = kScopeLocal;
  slot->raw = 0;
  slot->i = value;
  g_vm.frame->sp++;
  VmStackGrowCheck();
}

void VmPushFloat(float value) {
  TValue* slot = &g_vm.thread->stack[g_vm.frame->sp];
  slot->type = kTypeFloat;
  slot->scope = kScopeLocal;
  slot->raw = 0;
  slot->f = value;
  g_vm.frame->sp++;
  VmStackGrowCheck();
}

void VmPushStringBlock(TStringBlock* s) {
  TValue* slot = &g_vm.thread->stack[g_vm.frame->sp];
  slot->type = kTypeString;
  slot->scope = kScopeLocal;
  slot->str = s ? s : StringBlockEmptyFallback();
  g_vm.frame->sp++;
  VmStackGrowCheck();
}

void VmPushString(const char* text) { VmPushStringBlock(StringBlockFromText(text)); }

void VmPop() {
  TFrame* f = g_vm.frame;
  if (f->sp <= 1) return;  // slot 0 holds the int 0 that is never popped
  f->sp--;
  ValueRelease(&g_vm.thread->stack[f->sp]);
}

TValue* VmStackTop() { return &g_vm.thread->stack[g_vm.frame->sp - 1]; }

TValue* VmStackArg(int i) {
  int32_t idx = g_vm.frame->sp - 1 - i;
  if (idx < 0) idx = 0;
  return &g_vm.thread->stack[idx];
}

void VmStackCut(int32_t base, int32_t top, int discard) {
  TValue* st = g_vm.thread->stack;
  if (base < 1) base = 1;
  if (discard == 0) {
    if (top <= base) {  // nothing above the base to keep: an int 0 stands for the result
      st[base].type = kTypeInt;
      st[base].scope = kScopeLocal;
      st[base].raw = 0;
    } else {
      for (int32_t k = base; k <= top - 2; k++) ValueRelease(&st[k]);
      st[base] = st[top - 1];
    }
    g_vm.frame->sp = base + 1;
  } else {
    for (int32_t k = base; k <= top - 1; k++) ValueRelease(&st[k]);
    g_vm.frame->sp = base;
  }
}
