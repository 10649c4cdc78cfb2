// The core commands. Each reads its arguments in place (argument 0 is the top of the stack),
// copies what it needs before pushing, and pushes exactly one result; missing arguments read
// as 0 or "". Texts are handled as C strings of code page 932 (up to the first NUL) and kept in
// std::string, so long texts are never cut or overrun.
#include "script/core_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/env.h"
#include "base/hash.h"
#include "platform/cp932.h"
#include "platform/random.h"
#include "script/dispatch.h"
#include "script/error.h"
#include "script/operators.h"
#include "script/value.h"
#include "script/variables.h"
#include "script/vm_hooks.h"
#include "script/vm_state.h"

namespace {

// Implements the basic script commands for numbers, arrays, strings and named variables, and
// registers them by key. A command gets its argument count, reads the arguments through the Arg
// helpers, which supply defaults, and hands its result to a push function. The array commands for
// the three element types share one routine for creating and one for copying. The Core functions
// at the end hold the text logic; they step through text by whole characters, so positions and
// lengths count characters and not bytes.
constexpr double kDegToRad = 0.017453292519444445;  // 3.1415926535 / 180
constexpr int kRandRealTries = 1 << 16;             // bound for a scripted source stuck at 32767

// Signed overflow is undefined in C++, so sums that may overflow are done unsigned through U and
// brought back here modulo 2^32: 0xFFFFFFFF becomes -1.
inline int32_t Wrap(uint32_t v) { return static_cast<int32_t>(v); }
inline uint32_t U(int32_t v) { return static_cast<uint32_t>(v); }

// The check against argc keeps a command from reading stack values below its own arguments.
const TValue* Arg(int argc, int i) { return i < argc ? VmStackArg(i) : nullptr; }

int32_t ArgInt(int argc, int i) { return VmArgInt(argc, i); }

// Ints are converted, and above 2^24 they may round: 16777217 reads as 16777216. Strings and
// arrays read as 0.
float ArgFloat(int argc, int i) {
  const TValue* v = Arg(argc, i);
  if (!v) return 0.0f;
  if (v->type == kTypeFloat) return v->f;
  if (v->type == kTypeInt) return static_cast<float>(v->i);
  return 0.0f;
}

std::string ArgText(int argc, int i) {
  const TValue* v = Arg(argc, i);
  // The stored length includes the NUL, so a length of 0 has to be caught before 1 is subtracted
  // below, where it would wrap to a huge bound.
  if (!v || v->type != kTypeString || !v->str || v->str->length == 0) return {};
  const char* t = StrText(v->str);
  return std::string(t, strnlen(t, v->str->length - 1));
}

void PushText(const std::string& s) {
  VmPushStringBlock(StringBlockNew(s.c_str(), static_cast<uint32_t>(s.size() + 1)));
}

// A null block is allowed: callers pass it both for a failed allocation and to ask for the default
// array, so the script gets an array value either way.
void PushArray(uint8_t type, TArrayBlock* a) {
  TValue v{};
  v.type = type;
  v.scope = kScopeLocal;
  if (a) {
    v.arr = a;
  } else {
    ValueInitDefault(&v);  // the 1 x 1 x 1 array (ends the program when even that fails)
  }
  VmPushValue(&v);
}

const char* TypeWord(uint8_t type) {
  return type == kTypeIntArray ? "int" : type == kTypeFloatArray ? "float" : "string";
}

// ---- random numbers and the clock ----

int RandInt(int argc, int) {
  int32_t n = ArgInt(argc, 0);
  // Zero is answered before the modulo, which has no result for it.
  if (n == 0) {
    VmReportError(Cp932Lit("乱数の種に０が指定されました。"));
    VmPushInt(0);
    return 0;
  }
  VmPushInt(OpIntMod(RandomNext(), n));
  return 0;
}

int RandReal(int, int) {
  int r = RandomNext();
  // 32767 would give exactly 1.0, so it is drawn again and the result stays below 1: the largest
  // is 32766 / 32767. When the tries run out, 0 is used.
  for (int k = 0; r == 32767 && k < kRandRealTries; k++) r = RandomNext();
  if (r >= 32767) r = 0;
  VmPushFloat(static_cast<float>(r / 32767.0));
  return 0;
}

// The script clock's time of the current pass, taken by the run loop from the clock hook.
uint32_t FrameTime() { return g_vm.frame_time; }

int TimerMs(int, int) {
  // The clock is unsigned, so past 2147483647 the script sees negative numbers. Differences still
  // come out right with wrapping arithmetic.
  VmPushInt(Wrap(FrameTime()));
  return 0;
}

// Scales value by the share of duration that has passed. With start 1000, duration 500, value 200
// and a frame time of 1250, d is 250 and the result is 200 * 250 / 500 = 100. From 1500 on, m
// stays at 500 and the result at 200. The test for duration <= 0 also protects the division.
int TimeRatio(int argc, int) {
  int32_t start = ArgInt(argc, 0), duration = ArgInt(argc, 1), value = ArgInt(argc, 2);
  if (duration <= 0) {
    VmPushInt(value);
    return 0;
  }
  int32_t d = Wrap(FrameTime() - U(start));
  // The distance counts in both directions, so a time 250 before start gives the same result as
  // one 250 after it.
  if (d < 0) d = Wrap(0u - U(d));  // the most negative difference stays as it is
  int32_t m = std::min(d, duration);
  // The product is kept to 32 bits before the division, so value * m has to fit in an int for an
  // exact result.
  VmPushInt(Wrap(U(value) * U(m)) / duration);
  return 0;
}

// ---- ints ----

int MaxInt(int argc, int) {
  // Starts from the first argument and not from 0, so that -5 and -3 give -3. Without arguments
  // the result is 0.
  int32_t best = ArgInt(argc, 0);
  for (int i = 1; i < argc; i++) best = std::max(best, ArgInt(argc, i));
  VmPushInt(best);
  return 0;
}

int MinInt(int argc, int) {
  int32_t best = ArgInt(argc, 0);
  for (int i = 1; i < argc; i++) best = std::min(best, ArgInt(argc, i));
  VmPushInt(best);
  return 0;
}

int AbsInt(int argc, int) {
  int32_t x = ArgInt(argc, 0);
  // -2147483648 has no positive counterpart and comes back unchanged.
  VmPushInt(x < 0 ? Wrap(0u - U(x)) : x);
  return 0;
}

// ---- arrays ----

void ArrayNew(uint8_t type, int argc, const char* command) {
  int32_t size[3] = {1, 1, 1};
  int n = std::min(argc, 3);
  bool below = false;
  for (int i = 0; i < n; i++) {
    int32_t s = ArgInt(argc, i);
    if (s < 1) {
      below = true;
      s = 1;
    }
    // Sizes are aligned to the right: one argument 5 gives 1 x 1 x 5, and two arguments 2 and 3
    // give 1 x 2 x 3. Arguments after the third are ignored.
    size[3 - n + i] = s;
  }
  // A size below 1 is raised to 1 for every type, but only int arrays report it.
  if (below && type == kTypeIntArray) VmReportError(Cp932Lit("配列数は1以上を指定してください。"));
  TArrayBlock* a = ArrayBlockNew(type, size[0], size[1], size[2]);
  if (!a)
    VmReportError("%s : the %s array %d x %d x %d is too large", command, TypeWord(type), size[0],
                  size[1], size[2]);
  PushArray(type, a);
}

int ArrayIntNew(int argc, int) {
  ArrayNew(kTypeIntArray, argc, "array_int_new");
  return 0;
}
int ArrayFloatNew(int argc, int) {
  ArrayNew(kTypeFloatArray, argc, "array_float_new");
  return 0;
}
int ArrayStringNew(int argc, int) {
  ArrayNew(kTypeStringArray, argc, "array_string_new");
  return 0;
}

int ArrayIntEmpty(int, int) {
  PushArray(kTypeIntArray, nullptr);
  return 0;
}
int ArrayFloatEmpty(int, int) {
  PushArray(kTypeFloatArray, nullptr);
  return 0;
}
int ArrayStringEmpty(int, int) {
  PushArray(kTypeStringArray, nullptr);
  return 0;
}

void ArrayCopy(uint8_t type, int argc, const char* command) {
  const TValue* v = Arg(argc, 0);
  // The type has to match exactly; an int array is not converted for the float command.
  const TArrayBlock* src = v && v->type == type ? v->arr : nullptr;
  if (!src) {
    VmReportError("%s : the argument is not a %s array", command, TypeWord(type));
    PushArray(type, nullptr);
    return;
  }
  // Elements are copied below, so the block is made zero-filled whatever its type.
  TArrayBlock* a = ArrayBlockNew(kTypeIntArray, src->d1, src->d2, src->d3);
  if (!a) {
    VmReportError("%s : the %s array %d x %d x %d is too large", command, TypeWord(type), src->d1,
                  src->d2, src->d3);
    PushArray(type, nullptr);
    return;
  }
  const TArrayElem* from = ArrayElems(const_cast<TArrayBlock*>(src));
  TArrayElem* to = ArrayElems(a);
  int32_t count = std::min(a->count, src->count);
  for (int32_t k = 0; k < count; k++) {
    if (type != kTypeStringArray) {
      // Ints and floats share the same 32 bits, so one raw copy serves both without conversion.
      to[k].bits = from[k].bits;
      continue;
    }
    const TStringBlock* s = from[k].s;
    // Each string gets its own block, so the two arrays do not share text. A null element becomes
    // "", and the fallback block covers a failed allocation.
    TStringBlock* c = s ? StringBlockNew(StrText(s), s->length) : StringBlockNew("", 1);
    to[k].s = c ? c : StringBlockEmptyFallback();
  }
  // The block starts zero-filled, so string elements beyond the copied ones would otherwise stay
  // null.
  if (type == kTypeStringArray)
    for (int32_t k = count; k < a->count; k++) {
      TStringBlock* c = StringBlockNew("", 1);
      to[k].s = c ? c : StringBlockEmptyFallback();
    }
  PushArray(type, a);
}

int ArrayIntCopy(int argc, int) {
  ArrayCopy(kTypeIntArray, argc, "array_int_copy");
  return 0;
}
int ArrayFloatCopy(int argc, int) {
  ArrayCopy(kTypeFloatArray, argc, "array_float_copy");
  return 0;
}
int ArrayStringCopy(int argc, int) {
  ArrayCopy(kTypeStringArray, argc, "array_string_copy");
  return 0;
}

// ---- strings ----

int StringMid(int argc, int) {
  std::string t = ArgText(argc, 0);
  // Negative numbers turn into huge unsigned ones: a start of -1 lies past the end and gives "", a
  // count of -1 takes the rest of the text.
  uint32_t start = U(ArgInt(argc, 1)), count = U(ArgInt(argc, 2));
  size_t chars = CoreCharCount(t);
  if (start >= chars) {
    PushText("");
    return 0;
  }
  size_t from = CoreCharOffset(t, start);
  std::string_view rest = std::string_view(t).substr(from);
  // Comparing with chars - start avoids start + count, which could wrap. For "ABCDE" with start 1
  // and count 3, rest is "BCDE", to is 3 and the result "BCD".
  size_t to = count >= chars - start ? rest.size() : CoreCharOffset(rest, count);
  PushText(std::string(rest.substr(0, to)));
  return 0;
}

int StringLeft(int argc, int) {
  std::string t = ArgText(argc, 0);
  uint32_t n = U(ArgInt(argc, 1));
  size_t chars = CoreCharCount(t);
  // A negative count is huge when unsigned, so it gives the whole text.
  PushText(n >= chars ? t : t.substr(0, CoreCharOffset(t, n)));
  return 0;
}

int StringRight(int argc, int) {
  std::string t = ArgText(argc, 0);
  uint32_t n = U(ArgInt(argc, 1));
  size_t chars = CoreCharCount(t);
  // n is below chars when the subtraction runs, so it cannot wrap: "ABCDE" with 2 cuts at offset 3
  // and gives "DE".
  PushText(n >= chars ? t : t.substr(CoreCharOffset(t, chars - n)));
  return 0;
}

int StringCmp(int argc, int) {
  std::string a = ArgText(argc, 0), b = ArgText(argc, 1);
  // The order is swapped on purpose to keep the sign: argument 1 is compared with argument 0, so
  // "a" as argument 0 and "b" as argument 1 give 1.
  VmPushInt(CoreCompareUnits(b, a));
  return 0;
}

int StringIcmp(int argc, int) {
  std::string a = ArgText(argc, 0), b = ArgText(argc, 1);
  VmPushInt(Cp932CompareNoCase(b, a));
  return 0;
}

int StringLen(int argc, int) {
  VmPushInt(static_cast<int32_t>(CoreCharCount(ArgText(argc, 0))));
  return 0;
}

int StringFromInt(int argc, int) {
  // The longest text, "-2147483648", needs 12 bytes with its NUL.
  char buf[16];
  snprintf(buf, sizeof buf, "%d", ArgInt(argc, 0));
  PushText(buf);
  return 0;
}

int StringToInt(int argc, int) {
  std::string t = ArgText(argc, 0);
  VmPushInt(EnvAtoi(t.c_str()));
  return 0;
}

int SinDeg(int argc, int) {
  VmPushFloat(static_cast<float>(std::sin(ArgFloat(argc, 0) * kDegToRad)));
  return 0;
}
int CosDeg(int argc, int) {
  VmPushFloat(static_cast<float>(std::cos(ArgFloat(argc, 0) * kDegToRad)));
  return 0;
}
int TanDeg(int argc, int) {
  VmPushFloat(static_cast<float>(std::tan(ArgFloat(argc, 0) * kDegToRad)));
  return 0;
}

int StringFieldCount(int argc, int) {
  std::string t = ArgText(argc, 0);
  // Fields are one more than commas, so "a,,b" has 3 and an empty text has 1.
  uint32_t commas = 0;
  for (size_t i = 0; i < t.size(); i += Cp932CharLen(t, i))
    if (t[i] == ',') commas++;
  VmPushInt(Wrap(commas + 1));
  return 0;
}

int StringField(int argc, int) {
  PushText(CoreCsvField(ArgText(argc, 0), U(ArgInt(argc, 1))));
  return 0;
}

int StringLower(int argc, int) {
  PushText(Cp932LowerSystem(ArgText(argc, 0)));
  return 0;
}

int StringUpper(int argc, int) {
  PushText(Cp932UpperSystem(ArgText(argc, 0)));
  return 0;
}

int StringFind(int argc, int) {
  // Both texts are raised to upper case, which makes the search ignore case.
  std::string t = Cp932UpperSystem(ArgText(argc, 0));
  std::string p = Cp932UpperSystem(ArgText(argc, 1));
  size_t at = Cp932FindStr(t, p);
  // The byte offset is turned into a character index: a match behind one two-byte character is at
  // byte 2 but gives 1.
  VmPushInt(at == std::string::npos ? -1 : static_cast<int32_t>(CoreCharCount(t.substr(0, at))));
  return 0;
}

int StringHash(int argc, int) {
  // Lower case first, so spellings that differ only in case give the same number. Hashes from
  // 0x80000000 up appear negative.
  VmPushInt(Wrap(Crc32String(Cp932LowerSystem(ArgText(argc, 0)).c_str())));
  return 0;
}

// ---- variables by name ----

// Pushes the variable's payload as an int. Ints and floats give their 32 bits; a string or
// array variable gives 0, since a block reference is never handed to a script as a number.
void GetVariable(int argc, bool quiet) {
  // The name is hashed with its case kept, unlike in StringHash.
  std::string name = CoreVariableName(ArgText(argc, 0));
  const TValue* v = VarFindByHash(Crc32String(name.c_str()));
  if (!v) {
    if (!quiet) VmReportError(Cp932Lit("get_variable : 変数[ %s ]は存在しません"), name.c_str());
    VmPushInt(0);
    return;
  }
  // A float is not converted: 1.0 gives 1065353216 (0x3F800000).
  VmPushInt(v->type == kTypeInt || v->type == kTypeFloat ? Wrap(v->bits) : 0);
}

int GetVariableCmd(int argc, int) {
  GetVariable(argc, false);
  return 0;
}
int GetVariableQuiet(int argc, int) {
  GetVariable(argc, true);
  return 0;
}

int SetVariable(int argc, int) {
  std::string given = ArgText(argc, 0);
  std::string name = CoreVariableName(given);
  int32_t value = ArgInt(argc, 1);
  uint8_t scope;
  // The scope comes from the name as given. The completed form of an empty name is "@GLOBAL",
  // whose first character would wrongly select the global scope.
  switch (given.empty() ? '\0' : given[0]) {
    case '#': scope = kScopeEternal; break;
    case '@': scope = kScopeGlobal; break;
    case '%': scope = kScopeThread; break;
    case '_':
      VmReportError(Cp932Lit("set_variable : [ %s ]ローカル変数は設定できません"), name.c_str());
      VmPushInt(0);
      return 0;
    default:
      VmReportError(Cp932Lit("set_variable : [ %s ]変数名が間違っています"), name.c_str());
      VmPushInt(0);
      return 0;
  }
  TValue key{};
  key.hash = Crc32String(name.c_str());
  key.type = kTypeInt;
  key.scope = scope;
  key.i = value;
  if (TValue* rec = VarFind(&key, nullptr)) {
    // A variable of another type keeps its value. The command pushes 0 in this case as well, so
    // the result does not tell the script whether the variable was set.
    if (rec->type == kTypeInt) rec->i = value;
    else VmReportError("set_variable : [ %s ] is not an int variable", name.c_str());
  } else {
    VarFindOrCreate(&key, nullptr);
  }
  VmPushInt(0);
  return 0;
}

struct CoreCommand {
  uint32_t key;
  VmCommandFn fn;
};

// A command instruction carries the key as its operand, so changing a key here cuts off scripts
// already compiled with it.
constexpr CoreCommand kCoreCommands[] = {
    {0xC6282F19, RandInt},          {0x46B18379, RandReal},        {0x6584F13E, TimerMs},
    {0xEE6B328D, TimeRatio},        {0x6CFC884A, MaxInt},          {0x3D053317, MinInt},
    {0x959B0A16, AbsInt},           {0x96B07AEE, ArrayIntNew},     {0xA6AC6CCC, ArrayFloatNew},
    {0x1F57B724, ArrayStringNew},   {0x3A49E325, ArrayIntEmpty},   {0xAAB68E6D, ArrayFloatEmpty},
    {0x134D5585, ArrayStringEmpty}, {0x7FCF3C82, ArrayIntCopy},    {0xE2413EF9, ArrayFloatCopy},
    {0x5BBAE511, ArrayStringCopy},  {0x8AEF9167, StringMid},       {0x06906970, StringLeft},
    {0x25401A1F, StringRight},      {0x5C823701, StringCmp},       {0x45815F6D, StringIcmp},
    {0xB0C8F550, StringLen},        {0x6F769889, StringFromInt},   {0x109CA5DB, StringToInt},
    {0xEE2B6D92, SinDeg},           {0x12877048, CosDeg},          {0xBDAA8E96, TanDeg},
    {0x00D696CC, StringFieldCount}, {0x3FE05B39, StringField},     {0xAD74D9AC, StringLower},
    {0x266A3C79, StringUpper},      {0x69DB4512, StringFind},      {0x6E83677A, GetVariableCmd},
    {0xF9A3B675, GetVariableQuiet}, {0xCD290AEF, SetVariable},     {0x4694366A, StringHash},
};
// Stops the build when a row is added or lost without this number being changed too.
static_assert(sizeof kCoreCommands / sizeof kCoreCommands[0] == 36);

}  // namespace

size_t CoreCharCount(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); i += Cp932CharLen(s, i)) n++;
  return n;
}

size_t CoreCharOffset(std::string_view s, size_t index) {
  size_t i = 0;
  for (; i < s.size() && index > 0; index--) i += Cp932CharLen(s, i);
  // An index past the end gives the text's size, which keeps the offset valid for substr.
  return std::min(i, s.size());
}

int CoreCompareUnits(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    size_t la = Cp932CharLen(a, i), lb = Cp932CharLen(b, j);
    uint32_t ua = static_cast<uint8_t>(a[i]), ub = static_cast<uint8_t>(b[j]);
    // A two-byte character is compared as one number, lead byte first, so single-byte characters
    // sort before it: 0xB1 comes before 0x8260, although its byte is larger than 0x82.
    if (la == 2) ua = ua << 8 | static_cast<uint8_t>(a[i + 1]);
    if (lb == 2) ub = ub << 8 | static_cast<uint8_t>(b[j + 1]);
    if (ua != ub) return ua < ub ? -1 : 1;
    i += la;
    j += lb;
  }
  // When one text begins the other, the longer one is greater: "abc" against "ab" gives 1.
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

// Fields count from 0. For text a, "b" ,c and n = 1 the field is first cut at the commas, then
// trimmed to "b" in quotes, and b is returned. Quotes do not protect a comma inside them.
std::string CoreCsvField(std::string_view text, uint32_t n) {
  size_t i = 0;
  for (uint32_t commas = 0; commas < n; i += Cp932CharLen(text, i)) {
    // Checked before the character is read, so asking for a field past the last one ends here with
    // "".
    if (i >= text.size()) return {};
    if (text[i] == ',') commas++;
  }
  size_t end = i;
  while (end < text.size() && text[end] != ',') end += Cp932CharLen(text, end);
  end = std::min(end, text.size());
  // Without the cast, bytes from 0x80 up could be negative as char and would be trimmed as blanks.
  auto blank = [](char c) { return static_cast<uint8_t>(c) <= 0x20; };
  while (i < end && blank(text[i])) i++;
  while (end > i && blank(text[end - 1])) end--;
  // Needs two characters, so that a lone quote is not taken as both ends. One pair is removed, and
  // blanks inside it stay.
  if (end - i >= 2 && text[i] == '"' && text[end - 1] == '"') {
    i++;
    end--;
  }
  return std::string(text.substr(i, end - i));
}

std::string CoreVariableName(std::string_view name) {
  std::string out(name);
  // The search starts at the second character, because a leading '@' marks the scope and is no
  // suffix: "@score" becomes "@score@GLOBAL", while "%x@foo" stays as it is.
  if (Cp932FindChar(name, '@', name.empty() ? 0 : Cp932CharLen(name, 0)) == std::string_view::npos)
    out += "@GLOBAL";
  return out;
}

void CoreCommandsRegister() {
  for (const CoreCommand& c : kCoreCommands) VmCommandRegister(c.key, VmCommandKind::Call, c.fn);
}
