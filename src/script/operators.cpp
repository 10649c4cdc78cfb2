/*
 * Carries out the expression opcodes of the script machine on the value stack of the current
 * thread. OperatorHandler looks an opcode up in a table built at compile time, whose entries are
 * template instances with operation, operand type and keep/discard form fixed. Two-operand
 * handlers replace their two operands by one result; assignment handlers find the variable or
 * array element, store into it and leave the value on the stack or drop it. All of them share
 * g_vm, and stack slot 0 is never used as an operand. Faulty operands are mostly reported and
 * replaced by a neutral result, so the script can go on.
 */
#include "script/operators.h"

#include <array>
#include <climits>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/cp932.h"
#include "script/bytecode.h"
#include "script/error.h"
#include "script/thread.h"
#include "script/variables.h"
#include "script/vm_state.h"

// A zero divisor gives a wrapped product instead of a fault, so 7 / 0 is 70000. Divisor -1 is
// handled apart because INT_MIN / -1 overflows; negating in unsigned arithmetic wraps it back to
// INT_MIN and is exact for the rest.
int32_t OpIntDiv(int32_t l, int32_t r) {
  if (r == 0) return static_cast<int32_t>(static_cast<uint32_t>(l) * 10000u);
  if (r == -1) return static_cast<int32_t>(0u - static_cast<uint32_t>(l));
  return l / r;
}

// Any value modulo -1 is 0, so the early return is exact and also avoids INT_MIN % -1, which is
// undefined in C++.
int32_t OpIntMod(int32_t l, int32_t r) {
  if (r == 0 || r == -1) return 0;
  return l % r;
}

int32_t OpFloatToInt(float f) {
  // Floats near -2^31 are 256 apart below it, so -2147483904 is the next float under INT_MIN and
  // the strict test still lets INT_MIN itself through. NaN fails both comparisons, and the
  // negation sends it to INT_MIN too. Casting without this test would be undefined for such
  // values.
  if (!(f > -2147483904.0f && f < 2147483648.0f)) return INT_MIN;
  return static_cast<int32_t>(f);
}

namespace {

// Takes the place of a zero divisor, so 2.0 / 0 gives about 200000 instead of infinity.
constexpr float kFloatDivZero = 0.00001f;

inline TValue* Slot(int32_t i) { return &g_vm.thread->stack[i]; }

inline int32_t AsInt(const TValue* v) {
  if (v->type == kTypeFloat) return OpFloatToInt(v->f);
  if (v->type == kTypeInt) return v->i;
  return 0;
}
inline float AsFloat(const TValue* v) {
  if (v->type == kTypeFloat) return v->f;
  if (v->type == kTypeInt) return static_cast<float>(v->i);
  return 0.0f;
}
// The stored length counts the terminating NUL, hence the minus one. The view only borrows the
// block's text: it must be used before the operand is popped or its block released.
inline std::string_view AsText(const TValue* v) {
  if (v->type != kTypeString || !v->str) return {};
  return {StrText(v->str), v->str->length ? v->str->length - 1 : 0};
}

// Overwrites the slot without releasing anything, so the caller must already know that it holds no
// block. The hash stays as it was, and the scope becomes local, which is why assignments set the
// scope again afterwards.
inline void SetInt(TValue* v, int32_t i) {
  v->type = kTypeInt;
  v->scope = kScopeLocal;
  v->raw = 0;
  v->i = i;
}
inline void SetFloat(TValue* v, float f) {
  v->type = kTypeFloat;
  v->scope = kScopeLocal;
  v->raw = 0;
  v->f = f;
}

// Signed overflow is undefined in C++; going through unsigned and back makes script ints wrap.
inline uint32_t U(int32_t v) { return static_cast<uint32_t>(v); }
inline int32_t S(uint32_t v) { return static_cast<int32_t>(v); }

// Int results of the int operators (base = opcode & ~7).
inline int32_t IntOp(uint16_t base, int32_t l, int32_t r) {
  // Shift counts use only their low five bits, so a shift by 33 shifts by 1 and a count of -1
  // shifts by 31.
  switch (base) {
    case kOpMul: return S(U(l) * U(r));
    case kOpDiv: return OpIntDiv(l, r);
    case kOpMod: return OpIntMod(l, r);
    case kOpAdd: return S(U(l) + U(r));
    case kOpSub: return S(U(l) - U(r));
    case kOpShr: return l >> (r & 31);
    case kOpShl: return S(U(l) << (r & 31));
    case kOpLe: return l <= r ? 1 : 0;
    case kOpLt: return l < r ? 1 : 0;
    case kOpGe: return l >= r ? -1 : 0;
    case kOpGt: return l > r ? 1 : 0;
    case kOpEq: return l == r ? 1 : 0;
    case kOpNe: return l != r ? 1 : 0;
    case kOpXor: return l ^ r;
    case kOpLAnd: return (l != 0 && r != 0) ? 1 : 0;
    case kOpLOr: return (l != 0 || r != 0) ? 1 : 0;
    case kOpAnd: return l & r;
    case kOpOr: return l | r;
    default: return 0;
  }
}

// Comparison of floats; ordered forms as the operators define them.
inline int32_t FloatCompare(uint16_t base, float l, float r) {
  // The negated forms matter for NaN: with a NaN operand, "less or equal" and "equal" hold, while
  // the other four comparisons give 0.
  switch (base) {
    case kOpLe: return !(l > r) ? 1 : 0;
    case kOpLt: return l < r ? -1 : 0;
    case kOpGe: return l >= r ? -1 : 0;
    case kOpGt: return l > r ? 1 : 0;
    case kOpEq: return (!(l < r) && !(l > r)) ? 1 : 0;
    case kOpNe: return (l < r || l > r) ? 1 : 0;
    default: return 0;
  }
}

// Turns the sign of a three-way text comparison into the operator's result.
inline int32_t CompareResult(uint16_t base, int c) {
  switch (base) {
    case kOpLe: return c <= 0;
    case kOpLt: return c < 0;
    case kOpGe: return c >= 0;
    case kOpGt: return c > 0;
    case kOpEq: return c == 0;
    case kOpNe: return c != 0;
    default: return 0;
  }
}

// The result may be null. The assignment forms put StringBlockEmptyFallback in its place before
// they store it.
TStringBlock* Concat(std::string_view a, std::string_view b) {
  return StringBlockConcat(a.data(), a.size(), b.data(), b.size());
}

// One instance per opcode: the low three bits of OP are the operand type, the rest the operation.
// The right operand is on top, the left one below it.
template <uint16_t OP>
void OpBinary(uint16_t, uint8_t*) {
  constexpr uint16_t base = OP & ~7;
  constexpr int type = OP & 7;
  TFrame* f = g_vm.frame;
  if (f->sp < 3) {  // two operands above slot 0
    VmReportError("operator [%04X] without its operands", OP);
    return;
  }
  TValue* r = Slot(f->sp - 1);
  TValue* l = Slot(f->sp - 2);
  if constexpr (type <= kTypeFloat) {
    if (ValueIsBlock(l->type) || ValueIsBlock(r->type)) [[unlikely]] {
      // Bad code: a number operator on a string or array. Release both, give 0.
      VmReportError("operator [%04X] on a string or array", OP);
      VmFastPop();
      VmFastPop();
      VmFastPushInt(0);
      return;
    }
  }
  if constexpr (type == kTypeInt) {
    // The result goes into the left operand's slot and the top is just cut off. Nothing needs
    // releasing, since the test above has turned blocks away.
    SetInt(l, IntOp(base, l->i, r->i));
    f->sp--;
  } else if constexpr (type == kTypeFloat) {
    float a = AsFloat(l), b = AsFloat(r);
    if constexpr (base == kOpMul)
      SetFloat(l, a * b);
    else if constexpr (base == kOpDiv)
      SetFloat(l, a / (b == 0.0f ? kFloatDivZero : b));
    else if constexpr (base == kOpAdd)
      SetFloat(l, a + b);
    else if constexpr (base == kOpSub)
      SetFloat(l, a - b);
    else
      SetInt(l, FloatCompare(base, a, b));
    f->sp--;
  } else if constexpr (type == kTypeString && base == kOpAdd) {
    // The text is joined before the pops, because the views point into the operands' blocks. The
    // new block's reference passes to the stack with the push.
    TStringBlock* s = Concat(AsText(l), AsText(r));
    VmFastPop();
    VmFastPop();
    VmPushStringBlock(s);
  } else if constexpr (type == kTypeString) {
    // Text order ignores case, so "abc" and "ABC" are equal. As with joining, the comparison must
    // come before the pops.
    int32_t c = CompareResult(base, Cp932CompareNoCase(AsText(l), AsText(r)));
    VmFastPop();
    VmFastPop();
    VmFastPushInt(c);
  } else {
    // Arrays: equal and not equal compare block identity.
    bool same = l->block == r->block;
    // The identity was taken first, since popping gives up the operands' references.
    VmFastPop();
    VmFastPop();
    VmFastPushInt(base == kOpNe ? (same ? 0 : 1) : (same ? 1 : 0));
  }
}

// Works in place on the top value and leaves its type alone. An empty stack is passed over without
// a report.
void OpUnary(uint16_t op, uint8_t*) {
  TFrame* f = g_vm.frame;
  if (f->sp < 2) return;
  TValue* v = Slot(f->sp - 1);
  if (ValueIsBlock(v->type) &&
      (op == kOpLNot || op == kOpBNot || op == kOpNeg || op == kOpNeg + 1)) {
    VmReportError("operator [%04X] on a string or array", op);
    VmFastPop();
    VmFastPushInt(0);
    return;
  }
  switch (op) {
    case kOpLNot: v->i = v->i == 0 ? 1 : 0; break;
    case kOpBNot: v->i = ~v->i; break;
    // Negating through unsigned maps INT_MIN to itself instead of overflowing.
    case kOpNeg: v->i = S(0u - U(v->i)); break;
    case kOpNeg + 1: v->f = -v->f; break;
    // The other opcodes that the table sends here leave the value unchanged.
    default: break;
  }
}

// ---- assignment to a variable ----

const char* TypeMismatchText() {
  return Cp932Lit(
      "発見した変数のタイプが違うエラー\nスタックに積まれて居ないのに参照したんではないか？");
}

// Removes the assigned value when the form discards it.
inline void DropTop(bool keep) {
  // A block must go through VmFastPop so that its reference is released; for a number, lowering sp
  // is enough. The sp test keeps slot 0 in place.
  if (keep) return;
  TValue* top = VmFastTop();
  if (ValueIsBlock(top->type))
    VmFastPop();
  else if (g_vm.frame->sp > 1)
    g_vm.frame->sp--;
}

// The operand is a 16-bit flag word, the 32-bit name hash at byte 2 and, at byte 6, the slot word,
// which for a local is a signed offset from the frame's local base. The value to assign is on top
// of the stack. Forms other than plain set first find the record, then compute into it.
template <int K, int TYPE, bool KEEP>
void OpAssignVar(uint16_t op, uint8_t* operand) {
  TFrame* f = g_vm.frame;
  if (f->sp < 2) {
    VmReportError("assignment [%04X] without a value", op);
    return;
  }
  uint16_t flags = CodeU16(operand);
  uint32_t hash = CodeU32(operand + 2);
  uint8_t scope = VarFlagScope(flags);
  uint8_t* slot = operand + 6;
  TValue* top = VmFastTop();
  if (scope == kScopeLocal) {
    // The variable must lie below the value it is given.
    int64_t idx = int64_t{f->local_base} + CodeI16(slot);
    // With base 5 and sp 8 the value lies in slot 7: offset 1 names slot 6 and passes, offset 2
    // would name the value itself and is refused. The sum is made in 64 bits so that it cannot
    // wrap. A refused assignment still consumes its value in the discarding form, which keeps the
    // stack balanced.
    if (idx < 1 || idx >= f->sp - 1) {
      VmReportError("local variable slot %d is outside the frame (base %d, top %d)", CodeI16(slot),
                    f->local_base, f->sp);
      DropTop(KEEP);
      return;
    }
  }

  if constexpr (K == kAsgSet) {
    if constexpr (TYPE == kTypeInt || TYPE == kTypeFloat) {
      if (ValueIsBlock(top->type)) {  // bad code: never store a block as a number
        // The variable then receives 0, since execution goes on with the replaced value.
        VmReportError(TypeMismatchText());
        VmFastPop();
        VmFastPushInt(0);
        top = VmFastTop();
      }
      if constexpr (TYPE == kTypeInt)
        SetInt(top, AsInt(top));
      else
        SetFloat(top, AsFloat(top));
      // The value on the stack keeps the variable's hash and scope, as the record does.
      top->hash = hash;
      top->scope = scope;
      // A plain copy is enough for a number, which owns nothing.
      TValue key = *top;
      VarFindOrCreate(&key, slot);
      DropTop(KEEP);
    } else {
      top->hash = hash;
      top->scope = scope;
      TValue key;
      // The value may hold a block, so it is copied with ValueCopy; the stack keeps its own value,
      // which DropTop then drops or leaves.
      ValueCopy(&key, top);
      VarFindOrCreate(&key, slot);
      DropTop(KEEP);
    }
    return;
  } else if constexpr (TYPE == kTypeString) {
    // += on strings: variable = variable text + top text.
    TValue probe{};
    probe.hash = hash;
    probe.scope = scope;
    probe.type = kTypeString;
    TValue* rec = VarFind(&probe, slot);
    // A missing variable outside the local scope starts from its default, so += works on a first
    // use. A local is never created here.
    if (!rec && scope != kScopeLocal) {
      ValueInitDefault(&probe);
      rec = VarFindOrCreate(&probe, slot);
    }
    if (!rec || rec->type != kTypeString) {
      if (rec) VmReportError(TypeMismatchText());
      VmFastPop();
      if (KEEP) VmPushString("");
      return;
    }
    // Both texts are read before the old block is released, as the variable and the value may
    // share one block, for example in s += s.
    TStringBlock* s = Concat(AsText(rec), AsText(top));
    if (!s) s = StringBlockEmptyFallback();
    StringBlockRelease(rec->str);
    rec->str = s;
    VmFastPop();
    // The new block now has two owners, the variable and the stack, so it needs a second
    // reference.
    if (KEEP) {
      StringBlockAddRef(s);
      VmPushStringBlock(s);
      VmFastTop()->hash = hash;
    }
    return;
  } else {
    // Compound numeric forms: the opcode's type decides how to compute; a numeric variable of
    // the other type keeps its type and takes the result converted.
    TValue probe{};
    probe.hash = hash;
    probe.scope = scope;
    // The probe follows the value's type, except that a string or array falls back to the opcode's
    // numeric type, so that no block variable is created by a numeric form.
    probe.type = ValueIsBlock(top->type) ? TYPE : top->type;
    TValue* rec = VarFind(&probe, slot);
    if (!rec && scope != kScopeLocal) {
      ValueInitDefault(&probe);
      rec = VarFindOrCreate(&probe, slot);
    }
    // The variable stays unchanged on this path. A block on the stack becomes 0 in the keeping
    // form, while a number stays as it is.
    if (!rec || (rec->type != kTypeInt && rec->type != kTypeFloat) || ValueIsBlock(top->type)) {
      if (rec) VmReportError(TypeMismatchText());
      if (ValueIsBlock(top->type)) {
        VmFastPop();
        if (KEEP) VmFastPushInt(0);
      } else {
        DropTop(KEEP);
      }
      return;
    }
    if constexpr (TYPE == kTypeInt) {
      // Both sides are made int before computing: a float variable of 7.9 with += 2 becomes 7 + 2,
      // stored as 9.0, and the value left on the stack is the int 9.
      int32_t a = AsInt(rec), b = AsInt(top), res;
      switch (K) {
        case kAsgMul: res = S(U(a) * U(b)); break;
        case kAsgDiv: res = OpIntDiv(a, b); break;
        case kAsgMod: res = OpIntMod(a, b); break;
        case kAsgAdd: res = S(U(a) + U(b)); break;
        case kAsgSub: res = S(U(a) - U(b)); break;
        case kAsgShl: res = S(U(a) << (b & 31)); break;
        case kAsgShr: res = a >> (b & 31); break;
        case kAsgAnd: res = a & b; break;
        case kAsgXor: res = a ^ b; break;
        default: res = a | b; break;
      }
      if (rec->type == kTypeInt)
        rec->i = res;
      else
        rec->f = static_cast<float>(res);
      SetInt(top, res);
    } else {
      // Here the conversion comes last: an int variable of 7 with *= 1.5 computes 10.5, stores 10
      // and leaves 10.5 on the stack.
      float a = AsFloat(rec), b = AsFloat(top), res;
      switch (K) {
        case kAsgMul: res = a * b; break;
        case kAsgDiv: res = a / (b == 0.0f ? kFloatDivZero : b); break;
        case kAsgAdd: res = a + b; break;
        // Only subtraction is left, because VarFormExists admits no other float form.
        default: res = a - b; break;
      }
      if (rec->type == kTypeFloat)
        rec->f = res;
      else
        rec->i = OpFloatToInt(res);
      SetFloat(top, res);
    }
    top->hash = hash;
    DropTop(KEEP);
  }
}

// ---- assignment to an array element ----

template <int K, int TYPE, bool KEEP>
void OpAssignElem(uint16_t op, uint8_t* operand) {
  // The value was pushed first and its subscripts above it, so the subscripts have to go before
  // the value can be read from the top.
  TFrame* f = g_vm.frame;
  uint16_t flags = CodeU16(operand);
  int subs = VarFlagSubscripts(flags);
  // The count from the operand is held to 1 to 3; the stack must then have slot 0, the value and
  // that many subscripts.
  int nsubs = subs < 1 ? 1 : subs > 3 ? 3 : subs;
  if (f->sp < 2 + nsubs) {
    VmReportError("assignment [%04X] without its value and subscripts", op);
    return;
  }
  TValue* rec = nullptr;
  if (VarFlagType(flags) != TYPE) {
    // The operand names an array of another element type than the opcode handles.
    VmReportError(TypeMismatchText());
  } else {
    rec = VarFindArray(operand, nsubs + 1);
  }
  int32_t idx = -1;
  if (rec) {
    idx = ArrayElemIndex(rec, subs);
  } else {
    // Without an array nothing else consumes the subscripts; dropping them here makes the value
    // the top on both paths.
    for (int k = 0; k < nsubs; k++) VmFastPop();
  }
  TValue* top = VmFastTop();
  // Reached without an array or without a valid index: nothing is stored, but the value is still
  // kept or dropped as the form demands.
  if (idx < 0) {
    if (ValueIsBlock(top->type) && !KEEP)
      VmFastPop();
    else
      DropTop(KEEP);
    return;
  }
  TArrayElem* e = &ArrayElems(rec->arr)[idx];
  if constexpr (TYPE == kTypeString) {
    // Numbers are not turned into text; the element keeps its old string.
    if (top->type != kTypeString) {
      VmReportError(TypeMismatchText());
      DropTop(KEEP);
      return;
    }
    if constexpr (K == kAsgSet) {
      // The new reference is taken before the old one is given up, because both may be the same
      // block, as in assigning an element to itself.
      StringBlockAddRef(top->str);
      if (e->s) StringBlockRelease(e->s);
      e->s = top->str;
      DropTop(KEEP);
    } else {
      std::string_view old =
          e->s ? std::string_view(StrText(e->s), e->s->length - 1) : std::string_view();
      // The old text is a view into the element's block, so joining precedes the release.
      TStringBlock* s = Concat(old, AsText(top));
      if (!s) s = StringBlockEmptyFallback();
      if (e->s) StringBlockRelease(e->s);
      e->s = s;
      VmFastPop();
      if (KEEP) {
        StringBlockAddRef(s);
        VmPushStringBlock(s);
      }
    }
    return;
  } else {
    if (ValueIsBlock(top->type)) {
      VmReportError(TypeMismatchText());
      VmFastPop();
      if (KEEP) VmFastPushInt(0);
      return;
    }
    if constexpr (K == kAsgSet) {
      if constexpr (TYPE == kTypeInt) {
        // The value on the stack is converted as well: assigning 3.7 to an int element stores 3
        // and leaves 3 for an enclosing expression.
        e->i = AsInt(top);
        SetInt(top, e->i);
      } else {
        e->f = AsFloat(top);
        SetFloat(top, e->f);
      }
    } else if constexpr (TYPE == kTypeInt) {
      // The value is truncated before computing, so an int element of 10 with *= 1.5 stays 10.
      int32_t a = e->i, b = AsInt(top);
      switch (K) {
        case kAsgMul: e->i = S(U(a) * U(b)); break;
        case kAsgDiv: e->i = OpIntDiv(a, b); break;
        case kAsgMod: e->i = OpIntMod(a, b); break;
        case kAsgAdd: e->i = S(U(a) + U(b)); break;
        case kAsgSub: e->i = S(U(a) - U(b)); break;
        case kAsgShl: e->i = S(U(a) << (b & 31)); break;
        case kAsgShr: e->i = a >> (b & 31); break;
        case kAsgAnd: e->i = a & b; break;
        case kAsgXor: e->i = a ^ b; break;
        default: e->i = a | b; break;
      }
      SetInt(top, e->i);
    } else {
      float a = e->f, b = AsFloat(top);
      switch (K) {
        case kAsgMul: e->f = a * b; break;
        case kAsgDiv: e->f = b == 0.0f ? a * 10000.0f : a / b; break;
        case kAsgAdd: e->f = a + b; break;
        default: e->f = a - b; break;
      }
      SetFloat(top, e->f);
    }
    DropTop(KEEP);
  }
}

// Which (operation, type) pairs exist.
constexpr bool VarFormExists(int k, int type) {
  switch (k) {
    case kAsgSet: return type <= kTypeStringArray;
    case kAsgMul:
    case kAsgDiv:
    case kAsgSub: return type <= kTypeFloat;
    case kAsgAdd: return type <= kTypeString;
    default: return type == kTypeInt;
  }
}
// Elements are ints, floats or strings, so the array types are missing even from plain set.
constexpr bool ElemFormExists(int k, int type) {
  switch (k) {
    case kAsgSet:
    case kAsgAdd: return type <= kTypeString;
    case kAsgMul:
    case kAsgDiv:
    case kAsgSub: return type <= kTypeFloat;
    default: return type == kTypeInt;
  }
}

// Strings can be added and compared, arrays only tested for equality; remainder, shifts, bit and
// logic operators exist for ints alone.
constexpr bool BinaryExists(int base, int type) {
  switch (base) {
    case kOpMul:
    case kOpDiv:
    case kOpSub: return type <= kTypeFloat;
    case kOpAdd:
    case kOpLe:
    case kOpLt:
    case kOpGe:
    case kOpGt: return type <= kTypeString;
    case kOpEq:
    case kOpNe: return type <= kTypeStringArray;
    default: return type == kTypeInt;
  }
}

constexpr int kExprFirst = 0x0100;
// Inclusive, so the table has 0x221 entries.
constexpr int kExprLast = 0x0320;

// Decodes one opcode at compile time and gives null for a form that does not exist.
template <int OP>
constexpr VmOpHandler HandlerFor() {
  if constexpr (OP < 0x0190) {
    if constexpr (BinaryExists(OP & ~7, OP & 7)) return &OpBinary<OP>;
    return nullptr;
  } else if constexpr (OP < 0x01B0) {
    if constexpr (OP == kOpLNot || OP == 0x0191 || OP == kOpBNot || OP == kOpNeg ||
                  OP == kOpNeg + 1 || OP == 0x01A8 || OP == 0x01A9)
      return &OpUnary;
    return nullptr;
  } else {
    // Each assignment family has 0x60 opcodes that keep the value, then as many that discard it,
    // in groups of eight types per operation. A distance of 0x69 from the base is thus a
    // discarding form with rel 9: operation 1, type 1.
    constexpr bool elem = OP >= kOpElemAssignKeep;
    constexpr int base0 = elem ? kOpElemAssignKeep : kOpAssignKeep;
    constexpr int rel0 = OP - base0;
    constexpr bool keep = rel0 < 0x60;
    constexpr int rel = keep ? rel0 : rel0 - 0x60;
    constexpr int k = rel / 8, type = rel % 8;
    if constexpr (k >= kAsgCount)
      return nullptr;
    else if constexpr (elem) {
      if constexpr (ElemFormExists(k, type)) return &OpAssignElem<k, type, keep>;
      return nullptr;
    } else {
      // Array types all share one instance, since plain set treats every non-numeric value alike.
      if constexpr (VarFormExists(k, type))
        return &OpAssignVar<k, (type <= kTypeString ? type : kTypeString + 1), keep>;
      return nullptr;
    }
  }
}

template <int... I>
constexpr std::array<VmOpHandler, sizeof...(I)> MakeTable(std::integer_sequence<int, I...>) {
  return {HandlerFor<kExprFirst + I>()...};
}

constexpr auto kTable = MakeTable(std::make_integer_sequence<int, kExprLast - kExprFirst + 1>{});

}  // namespace

VmOpHandler OperatorHandler(uint16_t op) {
  // Both ends are tested before the table is indexed. Gaps inside the range give null as well, so
  // a caller has to test the result before calling it.
  if (op < kExprFirst || op > kExprLast) return nullptr;
  return kTable[op - kExprFirst];
}
