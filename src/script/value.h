// Script values: the 16-byte TValue that variables, stack slots and switch values hold, the
// reference-counted string and array blocks they share, and the value-stack operations through
// which the interpreter and every built-in command exchange values. All stack operations work
// on the current thread and its current frame (thread.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// Value types.
constexpr uint8_t kTypeInt = 0;
constexpr uint8_t kTypeFloat = 1;
constexpr uint8_t kTypeString = 2;
constexpr uint8_t kTypeIntArray = 3;
constexpr uint8_t kTypeFloatArray = 4;
constexpr uint8_t kTypeStringArray = 5;
// Variable scopes.
constexpr uint8_t kScopeEternal = 0;  // "#"
constexpr uint8_t kScopeGlobal = 1;   // "@"
constexpr uint8_t kScopeThread = 2;   // "%"
constexpr uint8_t kScopeLocal = 3;    // "_", also every temporary value

// Shared text: immutable once made. The text follows the 12-byte header.
struct TStringBlock {
  int32_t refs;
  int32_t pool;     // save/system file pool offset, only while such a file is written or read
  uint32_t length;  // text bytes including the NUL (the empty string has length 1)
};
static_assert(sizeof(TStringBlock) == 12);
inline char* StrText(TStringBlock* s) { return reinterpret_cast<char*>(s + 1); }
inline const char* StrText(const TStringBlock* s) { return reinterpret_cast<const char*>(s + 1); }

// One array element: an int, float bits, or a string reference (string arrays; each element
// holds its own reference, null only for a block that was never filled).
union TArrayElem {
  int32_t i;
  float f;
  uint32_t bits;
  TStringBlock* s;
};
static_assert(sizeof(TArrayElem) == 8);

// Dimensions are right-aligned: one size x gives 1 x 1 x x; elements in row-major order.
struct TArrayBlock {
  int32_t refs;
  int32_t pool;
  int32_t d1, d2, d3;
  int32_t count;  // d1 * d2 * d3, kept so that the element area is never misjudged
};
static_assert(sizeof(TArrayBlock) % 8 == 0);
inline TArrayElem* ArrayElems(TArrayBlock* a) { return reinterpret_cast<TArrayElem*>(a + 1); }

struct TValue {
  uint32_t hash;  // CRC-32 of the variable's name; 0 for switch and temporary values
  uint8_t type;   // kType*
  uint8_t scope;  // kScope*
  uint16_t pad;
  union {
    int32_t i;
    float f;
    uint32_t bits;
    TStringBlock* str;
    TArrayBlock* arr;
    void* block;
    uint64_t raw;
  };
};
static_assert(sizeof(TValue) == 16, "TValue must stay 16 bytes");

struct TVarIndex;
// A table of variable records held by value (eternal, global and thread tables). The index
// beside it (hash -> lowest record index, made on first use) belongs to the variable module.
struct TVarTable {
  TValue* recs;
  int32_t count;
  int32_t capacity;
  TVarIndex* index;
};

inline bool ValueIsBlock(uint8_t type) { return type >= kTypeString && type <= kTypeStringArray; }

// A new string block of `length` bytes (NUL included) copied from text; the last byte is
// always made a NUL. Reference count 1. Null only when allocation failed.
TStringBlock* StringBlockNew(const char* text, uint32_t length);
// A new string block holding the a_len bytes of a followed by the b_len bytes of b (no NUL
// counted in either). Null when the result would be too long or allocation failed.
TStringBlock* StringBlockConcat(const char* a, size_t a_len, const char* b, size_t b_len);
// The texts of two blocks joined.
inline size_t StrTextLength(const TStringBlock* s) { return s->length ? s->length - 1 : 0; }
inline TStringBlock* StringBlockJoin(const TStringBlock* a, const TStringBlock* b) {
  return StringBlockConcat(StrText(a), StrTextLength(a), StrText(b), StrTextLength(b));
}
// A new string block holding a copy of the NUL-terminated text.
TStringBlock* StringBlockFromText(const char* text);
// The shared empty string used when an allocation failed (never freed, count kept high).
TStringBlock* StringBlockEmptyFallback();
// The fallback block's own address (it is never counted down) and the freeing of a block whose
// last reference went, for the release below, which runs inline in the interpreter's loops.
extern TStringBlock* const g_string_fallback;
void StringBlockFree(TStringBlock* s);
inline void StringBlockRelease(TStringBlock* s) {
  if (!s || s == g_string_fallback) return;
  if (--s->refs == 0) StringBlockFree(s);
}
inline void StringBlockAddRef(TStringBlock* s) { s->refs++; }

// A new array block for values of `type` (3, 4 or 5) with the given right-aligned sizes; the
// elements are 0, 0.0 or new empty strings. Null when allocation failed or a size is negative.
TArrayBlock* ArrayBlockNew(uint8_t type, int32_t d1, int32_t d2, int32_t d3);

// Releases the value's block reference (types 2 to 5); ints and floats: nothing.
void ValueRelease(TValue* v);
// Copies all four words and adds one reference for types 2 to 5; the destination's old value
// is not released.
void ValueCopy(TValue* dst, const TValue* src);
// Sets the payload to the default of the record's type (0, 0.0, "", 1 x 1 x 1 array).
void ValueInitDefault(TValue* v);

// Stack operations on the current thread (first argument of a command = VmStackTop()).
void VmPushValue(const TValue* v);  // hands the caller's reference to the stack
void VmPushInt(int32_t value);
void VmPushFloat(float value);
void VmPushString(const char* text);
// Pushes a string block the caller already owns a reference to.
void VmPushStringBlock(TStringBlock* s);
void VmPop();
TValue* VmStackTop();
// Argument i (0 = first = top) of the running command.
TValue* VmStackArg(int i);
void VmStackCut(int32_t base, int32_t top, int discard);
// The growth rule after a push: at capacity - 8 or more the stack grows by 256 values.
void VmStackGrowCheck();

// Values that count as true for the conditional jumps.
bool ValueIsTrue(const TValue* v);
// Live block counts (tests check that nothing leaks).
int64_t ValueLiveStrings();
int64_t ValueLiveArrays();
