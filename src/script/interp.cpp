#include "script/interp.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <vector>

#include "base/env.h"
#include "base/window.h"
#include "platform/cp932.h"
#include "platform/process.h"
#include "script/bytecode.h"
#include "script/debugger.h"
#include "script/error.h"
#include "script/event_hooks.h"
#include "script/object.h"
#include "script/operators.h"
#include "script/save.h"
#include "script/thread.h"
#include "script/variables.h"
#include "script/vm_hooks.h"
#include "script/vm_state.h"

namespace {

// Code range of the object that holds the current frame's code position.
const uint8_t* g_begin = nullptr;
const uint8_t* g_end = nullptr;
uint64_t g_step_budget = 0;
bool g_inline_paths = true;

bool RefreshRange(const uint8_t* pc) {
  if (ObjectCodeRange(pc, &g_begin, &g_end)) return true;
  g_begin = g_end = nullptr;
  return false;
}

inline size_t Avail(const uint8_t* p) {
  return p >= g_begin && p <= g_end ? static_cast<size_t>(g_end - p) : 0;
}

// The current frame cannot go on: report, drop its code position and end the turn, so that
// the next turn unwinds it like a return.
void BadCode(const char* what, uint16_t op) {
  TFrame* f = g_vm.frame;
  uint32_t at = g_begin && f->code >= g_begin ? static_cast<uint32_t>(f->code - g_begin) : 0;
  VmReportError("%s (opcode [%04X] at offset %u)", what, op, at);
  if (g_vm.frame == f) {
    f->code = nullptr;
    if (g_vm.state == kVmRun) g_vm.state = kVmYield;
  }
}

// Target of a jump operand whose end is `end`; null after a report when it leaves the code.
uint8_t* JumpTarget(uint8_t* end, int32_t offset, uint16_t op) {
  int64_t pos = (end - g_begin) + int64_t{offset};
  if (!g_begin || pos < 0 || pos >= g_end - g_begin) {
    BadCode("jump outside the code", op);
    return nullptr;
  }
  return const_cast<uint8_t*>(g_begin) + pos;
}

inline TValue* Slot(int32_t i) { return &g_vm.thread->stack[i]; }

void DoReturn() {
  TThread* t = g_vm.thread;
  for (;;) {
    TFrame* f = g_vm.frame;
    if (f->end_handler) {
      f->code = f->end_handler;
      f->end_handler = nullptr;
      return;
    }
    if (t->depth == 0) {
      switch (t->state) {
        case kThreadRunning: t->state = kThreadEndRequested; break;
        case kThreadEnding: t->state = kThreadHandlersDone; break;
        case kThreadRestarted: t->state = kThreadToFree; break;
        default:
          if (f->code && f->code - 2 >= g_begin) f->code -= 2;  // the return runs again
          break;
      }
      g_vm.state = kVmSwitch;
      return;
    }
    TFrame* callee = f;
    t->depth--;
    g_vm.frame = &t->frames[t->depth];
    if (callee->sp < g_vm.frame->sp) {
      // The callee popped values of its caller: those are released, so the caller no longer
      // holds them.
      VmReportError("function returned with fewer values than its caller had (%d < %d)", callee->sp,
                    g_vm.frame->sp);
      g_vm.frame->sp = callee->sp;
    }
    VmStackCut(g_vm.frame->sp, callee->sp, g_vm.frame->discard);
    if (g_vm.frame->code) return;
  }
}

// ---- handlers ----

void OpPushInt(uint16_t, uint8_t* p) { VmFastPushInt(CodeI32(p)); }

void OpPushFloat(uint16_t, uint8_t* p) {
  uint32_t bits = CodeU32(p);
  float f;
  memcpy(&f, &bits, 4);
  VmPushFloat(f);
}

// Reads a counted operand (int16 count, then the bytes); null after a report naming what it is
// when it does not fit in the code.
const uint8_t* CountedOperand(uint16_t op, int* count, const char* what) {
  TFrame* fr = g_vm.frame;
  int n = Avail(fr->code) < 2 ? -1 : CodeI16(fr->code);
  if (n < 0 || Avail(fr->code + 2) < static_cast<size_t>(n)) {
    BadCode(what, op);
    return nullptr;
  }
  const uint8_t* bytes = fr->code + 2;
  fr->code += 2 + n;
  *count = n;
  return bytes;
}

// A text operand and a type list are both counted operands.
const uint8_t* TextOperand(uint16_t op, int* count) {
  return CountedOperand(op, count, "text operand beyond the end of the code");
}

void OpPushString(uint16_t op, uint8_t*) {
  int n;
  const uint8_t* text = TextOperand(op, &n);
  if (!text) return;
  TStringBlock* s;
  if (n == 0 || text[n - 1] != 0) {
    VmReportError("text operand without its terminator (opcode [%04X])", op);
    s = StringBlockNew(reinterpret_cast<const char*>(text), static_cast<uint32_t>(n) + 1);
  } else {
    s = StringBlockNew(reinterpret_cast<const char*>(text), static_cast<uint32_t>(n));
  }
  VmPushStringBlock(s);
}

void OpLoadVarH(uint16_t, uint8_t* p) { OpLoadVar(p); }
void OpLoadElemH(uint16_t, uint8_t* p) { OpLoadElem(p); }

void OpCallH(uint16_t op, uint8_t* p) {
  uint32_t hash = CodeU32(p);
  uint32_t cache = CodeU32(p + 4);
  int32_t argc = CodeI16(p + 8);
  TThread* t = g_vm.thread;
  TFrame* caller = g_vm.frame;
  if (argc < 0 || argc > caller->sp - 1) {
    VmReportError("call [%08X] with %d arguments but %d values on the stack", hash, argc,
                  caller->sp - 1);
    argc = argc < 0 ? 0 : caller->sp - 1;
  }
  uint8_t* target = ObjectCachedFunction(cache, hash);
  if (!target) {
    target = VmFindFunction(hash);
    TObject* o = ObjectFindByCode(target);
    CodePutU32(p + 4,
               o ? ObjectCacheFunction(hash, o, static_cast<uint32_t>(target - o->code)) : 0);
  }
  VmFastPushInt(argc);
  caller->discard = op == kOpCallDrop ? 1 : 0;
  FramePush(t);
  caller->sp -= argc + 1;
  g_vm.frame->code = target;
}

const uint8_t* TypeList(uint16_t op, int* count) {
  return CountedOperand(op, count, "type list beyond the end of the code");
}

void PushDefaultOf(uint8_t type) {
  TValue v{};
  v.type = type <= kTypeStringArray ? type : kTypeInt;
  v.scope = kScopeLocal;
  ValueInitDefault(&v);
  VmFastPushValue(&v);
}

void OpLocals(uint16_t op, uint8_t*) {
  int n;
  const uint8_t* types = TypeList(op, &n);
  if (!types) return;
  for (int k = 0; k < n; k++) PushDefaultOf(types[k]);
}

void OpCheckArgs(uint16_t op, uint8_t*) {
  int n;
  const uint8_t* types = TypeList(op, &n);
  if (!types) return;
  TFrame* f = g_vm.frame;
  // Slot 0 (the thread's bottom int 0) stands below a bottom frame entered without a count.
  int32_t given_at = f->local_base - 1;
  TValue* count = Slot(given_at < 0 ? 0 : given_at);
  int32_t given = count->type == kTypeInt ? count->i : 0;
  if (n > given) {
    VmReportError(Cp932Lit("関数のパラメータが不足しています。"));
    for (int k = n - 1; k >= 0; k--) PushDefaultOf(types[k]);
    VmFastPushInt(n);
    g_vm.frame->local_base = g_vm.frame->sp;
    return;
  }
  for (int k = 1; k <= n; k++) {
    int32_t at = f->local_base - 1 - k;
    if (at < 1) break;
    if (Slot(at)->type != types[k - 1]) {
      VmReportError(Cp932Lit("関数のパラメータが(%d個中、%d番目)間違っています。"), n, k);
    }
  }
}

void OpReturn(uint16_t, uint8_t*) { DoReturn(); }

void OpJump(uint16_t op, uint8_t* p) {
  if (uint8_t* to = JumpTarget(p + 4, CodeI32(p), op)) g_vm.frame->code = to;
}

void OpJumpCond(uint16_t op, uint8_t* p) {
  if (g_vm.frame->sp < 2) {
    BadCode("conditional jump without a value", op);
    return;
  }
  bool truth = ValueIsTrue(VmFastTop());
  VmFastPop();
  if (truth == (op == kOpJumpTrue)) OpJump(op, p);
}

void OpPopH(uint16_t, uint8_t*) { VmFastPop(); }

void OpSwitch(uint16_t op, uint8_t* p) {
  TFrame* f = g_vm.frame;
  if (f->sp < 2) {
    BadCode("switch without a value", op);
    return;
  }
  TValue key = *VmFastTop();
  key.hash = kSwitchValueHash;
  key.scope = kScopeThread;
  f->sp--;  // the reference moves into the variable
  VarFindOrCreate(&key, nullptr);
  OpJump(op, p);
}

void OpCase(uint16_t op, uint8_t* p) {
  if (g_vm.frame->sp < 2) {
    BadCode("case without a value", op);
    return;
  }
  TValue probe{};
  probe.hash = kSwitchValueHash;
  probe.scope = kScopeThread;
  const TValue* sw = VarFind(&probe, nullptr);
  TValue zero{};
  if (!sw) sw = &zero;
  const TValue* top = VmFastTop();
  // By the top's type: the switch value's payload is read as that type, not converted (a
  // reference to a string or array reads as 0).
  int c;
  if (top->type == kTypeFloat) {
    float a = top->f;
    float b = ValueIsBlock(sw->type) ? 0.0f : sw->f;
    c = a < b ? -1 : a > b ? 1 : 0;
    if (a != a || b != b) c = 2;  // unordered: only "not equal"-like tests could hold; none here
  } else if (top->type == kTypeString) {
    std::string_view a(StrText(top->str), top->str->length - 1);
    std::string_view b;
    if (sw->type == kTypeString && sw->str)
      b = std::string_view(StrText(sw->str), sw->str->length - 1);
    c = Cp932CompareNoCase(a, b);
  } else {
    int32_t a = ValueIsBlock(top->type) ? 0 : top->i;
    int32_t b = ValueIsBlock(sw->type) ? 0 : sw->i;
    c = a < b ? -1 : a > b ? 1 : 0;
  }
  bool holds;
  switch (op) {
    case kOpCaseEq: holds = c == 0; break;
    case kOpCaseGt: holds = c == 1 || (c > 0 && c != 2); break;
    case kOpCaseLt: holds = c < 0; break;
    case kOpCaseLe: holds = c <= 0; break;
    default: holds = c >= 0 && c != 2; break;
  }
  if (c == 2) holds = false;
  if (!holds) OpJump(op, p);
}

void OpCommand(uint16_t op, uint8_t*) {
  if (Avail(g_vm.frame->code) < static_cast<size_t>(kOperandCommand)) {
    BadCode("command operand beyond the end of the code", op);
    return;
  }
  VmHooks().syscall(op == kOpCommandDrop ? 1 : 0);
}

void OpLine(uint16_t, uint8_t* p) {
  int line = CodeI16(p);
  g_vm.frame->line = line;
  VmHooks().line_marker(line);
  if (DebuggerWindow()) DebuggerCheckLine(line);
}

int ResumeIndex(uint16_t op) {
  switch (op) {
    case kOpResume130: return kResume130;
    case kOpResume131: return kResume131;
    default: return kResume136;
  }
}

void TakeResumeNow(int b) {
  TThread* t = g_vm.thread;
  TFrame* f = g_vm.frame;
  if (t->pending[b] == 0 || !f->resume[b]) return;
  f->code = f->resume[b];
  f->resume[b] = nullptr;
  f->wait_until = 0;
  f->wait2 = 0;
  t->pending[b] = 0;
}

void OpResume(uint16_t op, uint8_t* p) {
  uint8_t* to = JumpTarget(p + 4, CodeI32(p), op);
  if (!to) return;
  int b = ResumeIndex(op);
  g_vm.frame->resume[b] = to;
  TakeResumeNow(b);
}

void OpResumeAll(uint16_t op, uint8_t* p) {
  uint8_t* to = JumpTarget(p + 4, CodeI32(p), op);
  if (!to) return;
  TFrame* f = g_vm.frame;
  f->resume[kResume130] = f->resume[kResume131] = f->resume[kResume136] = to;
  TakeResumeNow(kResume130);
  TakeResumeNow(kResume136);
  TakeResumeNow(kResume131);
}

void OpResumeClear(uint16_t, uint8_t*) {
  TFrame* f = g_vm.frame;
  f->resume[0] = f->resume[1] = f->resume[2] = nullptr;
}

void OpFloatToIntH(uint16_t op, uint8_t*) {
  if (g_vm.frame->sp < 2) return;
  TValue* v = VmFastTop();
  if (ValueIsBlock(v->type)) {
    VmReportError("conversion [%04X] of a string or array", op);
    VmFastPop();
    VmFastPushInt(0);
    return;
  }
  int32_t i = OpFloatToInt(v->f);
  v->raw = 0;
  v->i = i;
  v->type = kTypeInt;
}

void OpIntToFloatH(uint16_t op, uint8_t*) {
  if (g_vm.frame->sp < 2) return;
  TValue* v = VmFastTop();
  if (ValueIsBlock(v->type)) {
    VmReportError("conversion [%04X] of a string or array", op);
    VmFastPop();
    VmFastPushInt(0);
    return;
  }
  float f = static_cast<float>(v->i);
  v->raw = 0;
  v->f = f;
  v->type = kTypeFloat;
}

void OpMessageText(uint16_t op, uint8_t*) {
  int n;
  const uint8_t* text = TextOperand(op, &n);
  if (text) VmHooks().message_text(reinterpret_cast<const char*>(text), n);
}

void OpMessage(uint16_t, uint8_t*) {
  // The output may give a script hook a frame on this thread (it then runs first, next pass);
  // the instruction that runs again is the one of this frame.
  TFrame* f = g_vm.frame;
  if (VmHooks().message_output() != 0) {
    f->code -= 2;
    g_vm.state = kVmYield;
  }
}

void OpMessageCode(uint16_t op, uint8_t*) {
  int n;
  const uint8_t* text = TextOperand(op, &n);
  if (text) VmHooks().message_code(reinterpret_cast<const char*>(text), n);
}

void OpSkipPoint(uint16_t op, uint8_t* p) {
  if (uint8_t* to = JumpTarget(p + 4, CodeI32(p), op)) g_vm.frame->skip_point = to;
}

void OpSkipJump(uint16_t, uint8_t*) {
  TThread* t = g_vm.thread;
  for (int d = t->depth; d >= 0; d--) {
    TFrame& f = t->frames[d];
    if (reinterpret_cast<uintptr_t>(f.code) < reinterpret_cast<uintptr_t>(f.skip_point)) {
      f.code = f.skip_point;
      f.skip_point = nullptr;
      f.wait_until = 0;
      f.wait2 = 0;
      return;
    }
  }
}

void OpEndHandler(uint16_t op, uint8_t* p) {
  uint8_t* to = JumpTarget(p + 4, CodeI32(p), op);
  if (!to) return;
  TFrame* f = g_vm.frame;
  f->end_handler = to;
  f->wait_until = 0;
  f->wait2 = 0;
}

void OpJumpTable(uint16_t op, uint8_t*) {
  TFrame* f = g_vm.frame;
  if (Avail(f->code) < 2) {
    BadCode("jump table beyond the end of the code", op);
    return;
  }
  int n = CodeI16(f->code);
  if (n < 1 || Avail(f->code + 2) < static_cast<size_t>(n) * 4) {
    BadCode("jump table beyond the end of the code or empty", op);
    return;
  }
  uint8_t* entries = f->code + 2;
  f->code = entries + 4 * n;
  if (f->sp < 2) {
    BadCode("jump table without an index", op);
    return;
  }
  int32_t i = VmFastTop()->i;
  VmFastPop();
  if (i < 0 || i >= n) i = n - 1;
  uint8_t* e = entries + 4 * i;
  if (uint8_t* to = JumpTarget(e + 4, CodeI32(e), op)) f->code = to;
}

// ---- opcode table ----

struct OpEntry {
  VmOpHandler fn;
  int8_t size;  // fixed operand bytes skipped before the handler; 0 = the handler reads its own
};

constexpr int kOpTableSize = 0x0851;

struct OpTable {
  OpEntry e[kOpTableSize];
  OpTable() : e{} {
    for (int op = 0; op < kOpTableSize; op++) {
      if (VmOpHandler h = OperatorHandler(static_cast<uint16_t>(op))) {
        e[op] = {h, static_cast<int8_t>(op >= kOpAssignKeep ? kOperandVar : 0)};
      }
    }
    e[kOpPushInt] = {OpPushInt, 4};
    e[kOpPushString] = {OpPushString, 0};
    e[kOpLoadVar] = {OpLoadVarH, kOperandVar};
    e[kOpPushFloat] = {OpPushFloat, 4};
    e[kOpCall] = {OpCallH, kOperandCall};
    e[kOpCallDrop] = {OpCallH, kOperandCall};
    e[kOpLocals] = {OpLocals, 0};
    e[kOpReturn] = {OpReturn, 0};
    e[kOpJump] = {OpJump, kOperandJump};
    e[kOpJumpTrue] = {OpJumpCond, kOperandJump};
    e[kOpJumpFalse] = {OpJumpCond, kOperandJump};
    e[kOpPop] = {OpPopH, 0};
    e[kOpSwitch] = {OpSwitch, kOperandJump};
    for (uint16_t c : {kOpCaseEq, kOpCaseGt, kOpCaseLt, kOpCaseLe, kOpCaseGe})
      e[c] = {OpCase, kOperandJump};
    e[kOpCommand] = {OpCommand, 0};
    e[kOpCommandDrop] = {OpCommand, 0};
    e[kOpCheckArgs] = {OpCheckArgs, 0};
    e[kOpLoadElem] = {OpLoadElemH, kOperandVar};
    e[kOpLine] = {OpLine, 2};
    for (uint16_t c : {kOpResume130, kOpResume131, kOpResume136}) e[c] = {OpResume, kOperandJump};
    e[kOpFloatToInt] = {OpFloatToIntH, 0};
    e[kOpIntToFloat] = {OpIntToFloatH, 0};
    e[kOpMessageText] = {OpMessageText, 0};
    e[kOpMessage] = {OpMessage, 0};
    e[kOpMessageCode] = {OpMessageCode, 0};
    e[kOpResumeAll] = {OpResumeAll, kOperandJump};
    e[kOpResumeClear] = {OpResumeClear, 0};
    e[kOpSkipPoint] = {OpSkipPoint, kOperandJump};
    e[kOpSkipJump] = {OpSkipJump, 0};
    e[kOpEndHandler] = {OpEndHandler, kOperandJump};
    e[kOpJumpTable] = {OpJumpTable, 0};
  }
};

const OpTable& Ops() {
  static const OpTable table;
  return table;
}

// The interpreter loop. The opcodes of tight loops (int and string locals, pushes, jumps,
// int compares and adds, string joins, local assignments) run inline with the frame's stack
// index and code position held in locals; each does exactly what its table handler does for
// those operands and leaves every other case to the handler. Before a handler runs, the
// position and stack index go back into the frame; after it, everything is read again, since
// a handler may switch frames, grow the stack or change the state word. Dispatch goes through
// a table of label addresses, one indirect jump per opcode.
// The int compares of the fused compare-and-jump, from kOpLe on in steps of 8: which of
// less (bit 0), equal (bit 1) and greater (bit 2) make each true; 0 for kOpGe, which gives
// -1 and is left to its handler.
static_assert(kOpLt == kOpLe + 8 && kOpGt == kOpLe + 24 && kOpEq == kOpLe + 32 &&
              kOpNe == kOpLe + 40);
constexpr uint8_t kCompareOutcomes[6] = {0b011, 0b001, 0, 0b100, 0b010, 0b101};

// The int operators run inline: compares give 1 or 0, sums wrap.
inline uint32_t IntInline(uint16_t op, int32_t a, int32_t b) {
  switch (op) {
    case kOpLt: return a < b;
    case kOpLe: return a <= b;
    case kOpGt: return a > b;
    case kOpEq: return a == b;
    case kOpNe: return a != b;
    case kOpAdd: return static_cast<uint32_t>(a) + static_cast<uint32_t>(b);
    default: return static_cast<uint32_t>(a) - static_cast<uint32_t>(b);
  }
}

// Releases the strings and arrays among st[from] ... st[to - 1] (out of line: the loop's
// registers need not be saved around it when there are none).
[[gnu::noinline]] void ReleaseValues(TValue* st, int32_t from, int32_t to) {
  for (int32_t k = from; k < to; k++)
    if (ValueIsBlock(st[k].type)) ValueRelease(&st[k]);
}

// Whether a stack index names a value below the top (slot 0 excluded).
inline bool InStack(int64_t idx, int32_t sp) {
  return static_cast<uint64_t>(idx - 1) < static_cast<uint64_t>(int64_t{sp} - 1);
}

// Writes the hash, type, local scope and pad of a value in one store.
inline void SetHead(TValue* v, uint32_t hash, uint8_t type, uint16_t pad) {
  const uint64_t head = uint64_t{hash} | uint64_t{type} << 32 | uint64_t{kScopeLocal} << 40 | uint64_t{pad} << 48;
  static_assert(std::endian::native == std::endian::little && offsetof(TValue, hash) == 0 &&
                offsetof(TValue, type) == 4 && offsetof(TValue, scope) == 5 && offsetof(TValue, pad) == 6);
  memcpy(static_cast<void*>(v), &head, 8);
}

// The int operators that run inline (IntInline).
inline bool IsIntInline(uint16_t op) {
  return op == kOpLt || op == kOpLe || op == kOpGt || op == kOpEq || op == kOpNe || op == kOpAdd || op == kOpSub;
}

// Writes a local-scope value field by field. Whole-value copies of a slot that was just
// written field by field make the processor wait for those stores to complete; these do not.
inline void SetFields(TValue* v, uint32_t hash, uint8_t type, uint16_t pad, uint64_t raw) {
  v->hash = hash;
  v->type = type;
  v->scope = kScopeLocal;
  v->pad = pad;
  v->raw = raw;
}

// The value an int assignment handler leaves in the slot of the value it consumed.
inline void SetSpentInt(TValue* v, uint32_t i) {
  v->type = kTypeInt;
  v->scope = kScopeLocal;
  v->raw = i;
}

// The fused "load local int, push int, compare, conditional jump": the compare's outcome, with
// the values the load and the compare (at) and the push (at + 1) leave in their slots.
inline bool FusedCompare(TValue* at, const TValue* var, int32_t b, uint32_t outcomes) {
  const int32_t a = var->i;
  const bool res = (outcomes >> ((a >= b) + (a > b))) & 1;
  at->hash = var->hash;
  at->type = kTypeInt;
  at->scope = kScopeLocal;
  at->pad = 0;
  at->raw = res ? 1u : 0u;
  SetSpentInt(at + 1, static_cast<uint32_t>(b));
  return res;
}

constexpr uint16_t kLocalInt = kScopeLocal << 5;  // flags: local int, no increment or unary
constexpr uint16_t kLocalString = kScopeLocal << 5 | kTypeString << 8;
constexpr uint16_t kOpSetPopInt = kOpAssignPop + 8 * kAsgSet + kTypeInt;
constexpr uint16_t kOpSetPopString = kOpAssignPop + 8 * kAsgSet + kTypeString;
constexpr uint16_t kOpAddPopInt = kOpAssignPop + 8 * kAsgAdd + kTypeInt;
constexpr uint16_t kOpSubPopInt = kOpAssignPop + 8 * kAsgSub + kTypeInt;
constexpr uint16_t kOpJoin = kOpAdd + kTypeString;

void ExecuteLoop() {
  const OpEntry* ops = Ops().e;
  static const void* labels_inline[kOpTableSize];
  static const void* labels_handlers[kOpTableSize];
  static bool labels_made = false;
  if (!labels_made) {
    for (const void*& l : labels_handlers) l = &&slow;
    const void** labels = labels_inline;
    for (const void*& l : labels_inline) l = &&slow;
    labels[kOpPushInt] = &&push_int;
    labels[kOpLoadVar] = &&load_var;
    labels[kOpAddPopInt] = &&add_sub_local;
    labels[kOpSubPopInt] = &&add_sub_local;
    labels[kOpSetPopInt] = &&set_local_int;
    labels[kOpSetPopString] = &&set_local_string;
    for (uint16_t c : {kOpLt, kOpLe, kOpGt, kOpEq, kOpNe, kOpAdd, kOpSub}) labels[c] = &&int_binary;
    labels[kOpJoin] = &&join;
    labels[kOpJump] = &&jump;
    labels[kOpJumpTrue] = &&jump;
    labels[kOpJumpFalse] = &&jump;
    labels[kOpCall] = &&call;
    labels[kOpCallDrop] = &&call;
    labels[kOpCheckArgs] = &&check_args;
    labels[kOpReturn] = &&ret;
    labels_made = true;
  }
  TFrame* f;
  TValue* st;
  int32_t sp;
  int32_t base;     // the frame's first local
  int32_t grow_at;  // a push reaching this stack index grows the stack
  uint8_t* pc;
  uint16_t op;
  const bool inline_paths = g_inline_paths;
  const void* const* labels = inline_paths ? labels_inline : labels_handlers;
  const uint8_t* begin;
  const uint8_t* last;  // the last position an opcode fits at
  // Steps left before the step budget ends the program; a budget of 0 (none) counts from the
  // largest value, which no run reaches.
  uint64_t steps;
  bool budgeted;
  // The two fused loop steps, decoded at the position where their operands were last found
  // good. Code changes only inside handlers (call caches), and every handler ends in a
  // reload, which forgets them; the checks that depend on the stack are made every time.
  const uint8_t* cj_not_at = nullptr;  // where that step was last looked for and not found
  const uint8_t* cj_at = nullptr;  // "load local int, push int, compare, jump"
  int32_t cj_var = 0, cj_k = 0;
  uint32_t cj_outcomes = 0;
  bool cj_on_true = false;
  uint8_t* cj_target = nullptr;
  const uint8_t* ai_at = nullptr;  // "push int, add or subtract into a local int"
  int32_t ai_var = 0;
  uint32_t ai_k = 0;
  uint32_t ai_hash = 0;
  bool ai_add = false;
  uint8_t* ai_jump = nullptr;  // the loop's closing jump taken with it; null = none
  const uint8_t* call_at = nullptr;  // a call and the function its cache word named
  uint8_t* call_target = nullptr;
  // The argument list the function opens with, when it lies in this object (null = none).
  const uint8_t* call_types = nullptr;
  int32_t call_ntypes = 0;

// Stores the locals into the frame and the budget before anything outside the loop looks.
#define ZV_SYNC() (f->sp = sp, f->code = pc, g_step_budget = budgeted ? steps : 0)
#define ZV_NEXT()                                                    \
  do {                                                               \
    if (pc > last) [[unlikely]]                                      \
      goto check_range;                                              \
    if (--steps == 0) [[unlikely]]                                   \
      goto out_of_steps;                                             \
    op = CodeU16(pc);                                                \
    pc += 2;                                                         \
    goto *(op < kOpTableSize ? labels[op] : &&slow);                 \
  } while (0)
// As ZV_NEXT, with a direct branch for the opcode that most often comes next.
#define ZV_NEXT_LIKELY(OPCODE, LABEL)                                \
  do {                                                               \
    if (pc > last) [[unlikely]]                                      \
      goto check_range;                                              \
    if (--steps == 0) [[unlikely]]                                   \
      goto out_of_steps;                                             \
    op = CodeU16(pc);                                                \
    pc += 2;                                                         \
    if (op == (OPCODE)) goto LABEL; /* inline labels run only with inline paths on */ \
    goto *(op < kOpTableSize ? labels[op] : &&slow);                 \
  } while (0)
#define ZV_PUSHED()                                         \
  do {                                                      \
    if (sp >= grow_at) [[unlikely]] {                       \
      ZV_SYNC();                                            \
      VmStackGrowCheck();                                   \
      st = g_vm.thread->stack;                              \
      grow_at = g_vm.thread->stack_capacity - kStackGrowMargin; \
    }                                                       \
  } while (0)

reload:
  if (g_vm.state != kVmRun) return;
  cj_at = cj_not_at = ai_at = call_at = nullptr;
  f = g_vm.frame;
  st = g_vm.thread->stack;
  sp = f->sp;
  base = f->local_base;
  grow_at = g_vm.thread->stack_capacity - kStackGrowMargin;
  pc = f->code;
  budgeted = g_step_budget != 0;
  steps = budgeted ? g_step_budget : ~uint64_t{0};
  // Every position reached by a handler, a call or a return is checked against its object's
  // code; within one object the inline opcodes check their own operands and jump targets.
check_range:
  if (pc < g_begin || pc >= g_end || g_end - pc < 2) [[unlikely]] {
    ZV_SYNC();
    if (!RefreshRange(pc) || g_end - pc < 2) {
      BadCode(pc ? "code position outside the code" : "no code position", 0);
      return;
    }
  }
  begin = g_begin;
  last = g_end - 2;
  if (--steps == 0) [[unlikely]]
    goto out_of_steps;
fetch:
  op = CodeU16(pc);
  pc += 2;
  goto *(op < kOpTableSize ? labels[op] : &&slow);

out_of_steps:
  // The budget is used up: the program ends here (should the exit return, the run goes on
  // without a budget).
  budgeted = false;
  ZV_SYNC();
  PlatformExit(-1);
  steps = ~uint64_t{0};
  goto fetch;

push_int : {
  if (pc == ai_at) [[unlikely]] {
    const int64_t idx = int64_t{base} + ai_var;
    if (steps > 1 && sp + 1 < grow_at && InStack(idx, sp) && st[idx].type == kTypeInt) {
      const uint32_t a = static_cast<uint32_t>(st[idx].i);
      const uint32_t res = ai_add ? a + ai_k : a - ai_k;
      st[idx].i = static_cast<int32_t>(res);
      SetSpentInt(&st[sp], res);
      st[sp].hash = ai_hash;
      steps -= 1;
      pc += 14;
      if (ai_jump && steps > 1) {
        steps -= 1;
        pc = ai_jump;
      }
      ZV_NEXT_LIKELY(kOpLoadVar, load_var);
    }
  }
  if (last + 2 - pc < 4) goto slow;
  if (const uint16_t next = CodeU16(pc + 4);
      (next == kOpAddPopInt || next == kOpSubPopInt) && last + 2 - pc >= 14 && steps > 1 &&
      sp + 1 < grow_at && CodeU16(pc + 6) == kLocalInt) {
    // "push int, add or subtract into a local int" as one step.
    const int64_t idx = int64_t{base} + CodeI16(pc + 12);
    if (idx >= 1 && idx < sp && st[idx].type == kTypeInt) {
      const uint32_t k = static_cast<uint32_t>(CodeI32(pc));
      const uint32_t a = static_cast<uint32_t>(st[idx].i);
      const uint32_t res = next == kOpAddPopInt ? a + k : a - k;
      st[idx].i = static_cast<int32_t>(res);
      SetSpentInt(&st[sp], res);
      st[sp].hash = CodeU32(pc + 8);
      ai_at = pc;
      ai_hash = st[sp].hash;
      ai_var = CodeI16(pc + 12);
      ai_k = k;
      ai_add = next == kOpAddPopInt;
      ai_jump = nullptr;
      steps -= 1;
      pc += 14;
      // A loop's closing jump goes with it.
      if (CodeU16(pc) == kOpJump && last + 2 - pc >= 6) {
        const int64_t pos = (pc + 6 - begin) + int64_t{CodeI32(pc + 2)};
        if (pos >= 0 && pos < last + 2 - begin) {
          ai_jump = const_cast<uint8_t*>(begin) + pos;
          if (steps > 1) {
            steps -= 1;
            pc = ai_jump;
          }
        }
      }
      ZV_NEXT_LIKELY(kOpLoadVar, load_var);
    }
  }
  TValue* slot = &st[sp++];
  slot->type = kTypeInt;
  slot->scope = kScopeLocal;
  slot->raw = static_cast<uint32_t>(CodeI32(pc));
  pc += 4;
  ZV_PUSHED();
  ZV_NEXT();
}

load_var : {
  if (pc == cj_at) [[unlikely]] {
    const int64_t idx = int64_t{base} + cj_var;
    if (steps > 3 && sp + 2 < grow_at && InStack(idx, sp) && st[idx].type == kTypeInt) {
      const TValue* var = &st[idx];
      const bool res = FusedCompare(&st[sp], var, cj_k, cj_outcomes);
      steps -= 3;
      pc = res == cj_on_true ? cj_target : pc + 22;
      ZV_NEXT_LIKELY(kOpPushInt, push_int);
    }
  }
  if (last + 2 - pc < 8) goto slow;
  const uint16_t flags = CodeU16(pc);
  const int64_t idx = int64_t{base} + CodeI16(pc + 6);
  if (!InStack(idx, sp)) goto slow;
  const TValue* var = &st[idx];
  if (flags == kLocalInt && var->type == kTypeInt) {
    if (pc != cj_not_at && CodeU16(pc + 8) == kOpPushInt) goto load_push;
    if (CodeU16(pc + 8) == kOpLoadVar && last + 2 - pc >= 20 && CodeU16(pc + 10) == kLocalInt &&
        IsIntInline(CodeU16(pc + 18)) && steps > 2 && sp + 2 < grow_at) {
      // "load local int, load local int, int operator" as one step, writing what the three
      // leave: the result in the first load's slot, the second value just above the top.
      const int64_t idx2 = int64_t{base} + CodeI16(pc + 16);
      if (InStack(idx2, sp) && st[idx2].type == kTypeInt) {
        const TValue* var2 = &st[idx2];
        const int32_t b = var2->i;
        TValue* slot = &st[sp];
        SetHead(slot + 1, var2->hash, kTypeInt, 0);
        slot[1].raw = static_cast<uint32_t>(b);
        SetHead(slot, var->hash, kTypeInt, 0);
        slot->raw = IntInline(CodeU16(pc + 18), var->i, b);
        sp++;
        steps -= 2;
        pc += 20;
        ZV_NEXT();
      }
    }
  load_int : {
    // As the load handler pushes the value taken: the record's hash, no pad.
    TValue* slot = &st[sp++];
    SetHead(slot, var->hash, kTypeInt, 0);
    slot->raw = static_cast<uint32_t>(var->i);
    pc += 8;
    ZV_PUSHED();
    ZV_NEXT();
  }
  }
  if (flags != kLocalString || var->type != kTypeString) goto slow;
  {
    // A copy of the record holding one more reference.
    TValue* slot = &st[sp++];
    SetFields(slot, var->hash, kTypeString, var->pad, var->raw);
    if (slot->str) slot->str->refs++;
    pc += 8;
    ZV_PUSHED();
    ZV_NEXT();
  }
load_push: {
    // "load local int, push int, compare, conditional jump" as one step: the same values
    // are written to the two stack slots the four opcodes use, without reading them back.
    const uint16_t jop = CodeU16(pc + 16);
    const uint32_t cmp_at = static_cast<uint32_t>(CodeU16(pc + 14)) - kOpLe;
    const uint32_t outcomes = cmp_at <= kOpNe - kOpLe && (cmp_at & 7) == 0
                                  ? kCompareOutcomes[cmp_at >> 3] : 0;
    if ((jop == kOpJumpFalse || jop == kOpJumpTrue) && outcomes != 0 &&
        last + 2 - pc >= 22 && steps > 3 && sp + 2 < grow_at) {
      uint8_t* after = pc + 22;
      const int64_t pos = (after - begin) + int64_t{CodeI32(pc + 18)};
      if (pos >= 0 && pos < last + 2 - begin) {
        const int32_t b = CodeI32(pc + 10);
        const bool res = FusedCompare(&st[sp], var, b, outcomes);
        cj_at = pc;
        cj_var = CodeI16(pc + 6);
        cj_k = b;
        cj_outcomes = outcomes;
        cj_on_true = jop == kOpJumpTrue;
        cj_target = const_cast<uint8_t*>(begin) + pos;
        steps -= 3;
        pc = res == cj_on_true ? cj_target : after;
        ZV_NEXT_LIKELY(kOpPushInt, push_int);
      }
    }
    cj_not_at = pc;  // a load and push that do not open the fused step (until code changes)
    goto load_int;
  }
}

add_sub_local : {
  if (last + 2 - pc < 8 || CodeU16(pc) != kLocalInt) goto slow;
  const int64_t idx = int64_t{base} + CodeI16(pc + 6);
  TValue* top = &st[sp - 1];
  if (idx < 1 || idx >= sp - 1 || st[idx].type != kTypeInt || top->type != kTypeInt) goto slow;
  const uint32_t a = static_cast<uint32_t>(st[idx].i), b = static_cast<uint32_t>(top->i);
  const uint32_t res = op == kOpAddPopInt ? a + b : a - b;
  st[idx].i = static_cast<int32_t>(res);
  SetSpentInt(top, res);
  top->hash = CodeU32(pc + 2);  // the popped value took the operand's hash, as in the handler
  pc += 8;
  sp--;
  ZV_NEXT();
}

// The local record an assignment writes, below the value on top, which must have type TYPE.
#define ZV_ASSIGN_TARGET(TYPE)                                                    \
  if (last + 2 - pc < 8 || VarFlagScope(CodeU16(pc)) != kScopeLocal) goto slow;  \
  const int64_t idx = int64_t{base} + CodeI16(pc + 6);                            \
  TValue* top = &st[sp - 1];                                                      \
  if (!InStack(idx, sp - 1) || top->type != (TYPE)) goto slow;                   \
  TValue* rec = &st[idx]

set_local_int : {
  // The record takes the value with the operand's hash; the value's own slot keeps what the
  // handler leaves there.
  ZV_ASSIGN_TARGET(kTypeInt);
  const int32_t i = top->i;
  const uint32_t hash = CodeU32(pc + 2);
  const uint16_t pad = top->pad;
  top->raw = static_cast<uint32_t>(i);
  top->hash = hash;
  top->scope = kScopeLocal;
  if (ValueIsBlock(rec->type)) ValueRelease(rec);
  SetFields(rec, hash, kTypeInt, pad, static_cast<uint32_t>(i));
  pc += 8;
  sp--;
  ZV_NEXT();
}

set_local_string : {
  ZV_ASSIGN_TARGET(kTypeString);
  // The reference moves from the value into the record.
  const uint16_t pad = top->pad;
  const uint64_t payload = top->raw;
  if (rec->type == kTypeString)
    StringBlockRelease(rec->str);
  else if (ValueIsBlock(rec->type))
    ValueRelease(rec);
  SetFields(rec, CodeU32(pc + 2), kTypeString, pad, payload);
  top->hash = CodeU32(pc + 2);  // the dropped value took the variable's hash, as in the handler
  pc += 8;
  sp--;
  ZV_NEXT();
}

int_binary : {
  if (sp < 3) goto slow;
  TValue* r = &st[sp - 1];
  TValue* l = r - 1;
  if (l->type != kTypeInt || r->type != kTypeInt) goto slow;
  l->scope = kScopeLocal;
  l->raw = IntInline(op, l->i, r->i);
  sp--;
  ZV_NEXT();
}

join : {
  if (sp < 3) goto slow;
  TValue* r = &st[sp - 1];
  TValue* l = r - 1;
  if (l->type != kTypeString || r->type != kTypeString || !l->str || !r->str) goto slow;
  TStringBlock* joined = StringBlockJoin(l->str, r->str);
  StringBlockRelease(r->str);
  StringBlockRelease(l->str);
  l->type = kTypeString;
  l->scope = kScopeLocal;
  l->str = joined ? joined : StringBlockEmptyFallback();
  sp--;
  ZV_PUSHED();
  ZV_NEXT();
}

jump : {
  if (last + 2 - pc < 4) goto slow;
  bool take = true;
  if (op != kOpJump) {
    if (sp < 2 || st[sp - 1].type != kTypeInt) goto slow;
    take = (st[sp - 1].i != 0) == (op == kOpJumpTrue);
    sp--;
  }
  uint8_t* after = pc + 4;
  if (take) {
    const int64_t pos = (after - begin) + int64_t{CodeI32(pc)};
    if (pos < 0 || pos >= last + 2 - begin) [[unlikely]] {
      pc = after;
      ZV_SYNC();
      BadCode("jump outside the code", op);
      goto reload;
    }
    pc = const_cast<uint8_t*>(begin) + pos;
  } else {
    pc = after;
  }
  ZV_NEXT();
}

call : {
  // A call whose cache word already names its function, with the stack and the frames
  // having room; the rest (first calls, bad counts, growth, too deep) goes to the handler.
  if (last + 2 - pc < kOperandCall) goto slow;
  const int32_t argc = CodeI16(pc + 8);
  if (argc < 0 || argc > sp - 1 || sp + 1 >= grow_at) goto slow;
  TThread* t = g_vm.thread;
  if (t->depth + 1 >= kFrameCount) goto slow;
  if (pc != call_at) {
    call_target = ObjectCachedFunction(CodeU32(pc + 4), CodeU32(pc));
    if (!call_target) goto slow;
    call_at = pc;
    // An argument list the check below can take over: in this object, its operand inside
    // the code as the check_args label requires.
    call_types = nullptr;
    if (call_target >= begin && call_target <= last && CodeU16(call_target) == kOpCheckArgs) {
      const uint8_t* p = call_target + 2;
      if (last + 2 - p >= 2) {
        const int32_t n = CodeI16(p);
        if (n >= 0 && last - p >= n) {
          call_types = p + 2;
          call_ntypes = n;
        }
      }
    }
  }
  uint8_t* target = call_target;
  TValue* count = &st[sp++];
  count->type = kTypeInt;
  count->scope = kScopeLocal;
  count->raw = static_cast<uint32_t>(argc);
  pc += kOperandCall;
  // As FramePush (the depth was checked above and the thread is the current one), from the
  // values held here: the caller's fields were just written, and reading them back would wait
  // for those stores.
  f->discard = op == kOpCallDrop ? 1 : 0;
  f->code = pc;
  f->sp = sp - (argc + 1);
  TFrame* callee = f + 1;  // f is t->frames[t->depth]
  FrameInitCallee(callee, pc, sp, f->line);
  t->depth++;
  g_vm.frame = callee;
  f = callee;
  f->code = target;
  pc = target;
  base = sp;
  if (call_types && steps > 1 && call_ntypes <= argc) {
    // The function's argument list as check_args takes it, in the same step: all there with
    // the listed types (the count is argc); otherwise check_args runs and reports.
    // Argument k lies at base - 1 - k, at least slot 1 (argc was checked against the stack).
    bool typed = true;
    for (int32_t k = 1; k <= call_ntypes; k++) {
      if (st[base - 1 - k].type != call_types[k - 1]) {
        typed = false;
        break;
      }
    }
    if (typed) {
      steps -= 1;
      pc = const_cast<uint8_t*>(call_types) + call_ntypes;
      ZV_NEXT_LIKELY(kOpLoadVar, load_var);  // the function lies in this object
    }
  }
  goto check_range;  // the function may lie in another object
}

check_args : {
  // Arguments that are all there with the listed types; a short or mistyped list is
  // reported by the handler.
  if (last + 2 - pc < 2) goto slow;
  const int32_t n = CodeI16(pc);
  if (n < 0 || last - pc < n) goto slow;
  const uint8_t* types = pc + 2;
  const TValue* count = &st[base - 1 < 0 ? 0 : base - 1];
  if (n > (count->type == kTypeInt ? count->i : 0)) goto slow;
  for (int32_t k = 1; k <= n; k++) {
    const int64_t at = int64_t{base} - 1 - k;
    if (at < 1) break;
    if (st[at].type != types[k - 1]) goto slow;
  }
  pc += 2 + n;
  ZV_NEXT();
}

ret : {
  // A return to a caller with a code position, from a frame without an end handler that
  // did not pop its caller's values; the rest goes to the handler.
  TThread* t = g_vm.thread;
  if (f->end_handler || t->depth == 0) goto slow;
  TFrame* caller = f - 1;  // f is t->frames[t->depth]
  const int32_t caller_sp = caller->sp;
  uint8_t* const caller_code = caller->code;
  if (sp < caller_sp || !caller_code) goto slow;
  f->sp = sp;
  f->code = pc;
  t->depth--;
  g_vm.frame = caller;
  f = caller;
  pc = caller_code;
  base = f->local_base;
  if (const int32_t at = caller_sp < 1 ? 1 : caller_sp; f->discard == 0 && sp > at) {
    // As VmStackCut keeping the result: the values below it are released and it moves down
    // field by field (it was most often just written so).
    // (A search that stops at the first string or array: a plain loop for the few values a
    // call leaves, where a vectorised one would cost more than it saves.)
    for (int32_t k = at; k <= sp - 2; k++) {
      if (ValueIsBlock(st[k].type)) [[unlikely]] {
        ReleaseValues(st, k, sp - 1);
        break;
      }
    }
    const TValue* res = &st[sp - 1];
    if (res->type == kTypeInt && steps > 1 && pc >= begin && last + 2 - pc >= 10 && CodeU16(pc) == kOpSetPopInt &&
        VarFlagScope(CodeU16(pc + 2)) == kScopeLocal) {
      // The int result assigned to a local below it in the same step: what the move and the
      // assignment leave, in the result's slot and in the record.
      if (const int64_t idx = int64_t{base} + CodeI16(pc + 8); InStack(idx, at)) {
        const uint32_t i = static_cast<uint32_t>(res->i);
        const uint32_t hash = CodeU32(pc + 4);
        const uint16_t pad = res->pad;
        TValue* rec = &st[idx];
        SetHead(&st[at], hash, kTypeInt, pad);
        st[at].raw = i;
        if (ValueIsBlock(rec->type)) [[unlikely]]
          ValueRelease(rec);
        SetHead(rec, hash, kTypeInt, pad);
        rec->raw = i;
        sp = at;
        f->sp = sp;
        steps -= 1;
        pc += 10;
        ZV_NEXT();
      }
    }
    SetFields(&st[at], res->hash, res->type, res->pad, res->raw);
    st[at].scope = res->scope;
    sp = at + 1;
    f->sp = sp;
  } else {
    VmStackCut(caller_sp, sp, f->discard);
    sp = f->sp;
  }
  // Within this object up to its last opcode (a result is most often assigned next); the
  // caller may lie in another object.
  if (pc >= begin) ZV_NEXT_LIKELY(kOpSetPopInt, set_local_int);
  goto check_range;
}

slow : {
  ZV_SYNC();
  const OpEntry* e = op < kOpTableSize ? &ops[op] : nullptr;
  if (!e || !e->fn) {
    f->code = pc;
    VmReportError(Cp932Lit("コード[%04X]は定義されていません"), op);
    goto reload;
  }
  if (e->size > 0) {
    if (g_end - pc < e->size) {
      f->code = pc;
      BadCode("operand beyond the end of the code", op);
      return;
    }
    f->code = pc + e->size;
  } else {
    f->code = pc;
  }
  e->fn(op, pc);
  goto reload;
}
#undef ZV_PUSHED
#undef ZV_NEXT
#undef ZV_NEXT_LIKELY
#undef ZV_ASSIGN_TARGET
#undef ZV_SYNC
}

bool ResumeAfter(const uint8_t* point, const uint8_t* code) {
  return reinterpret_cast<uintptr_t>(point) > reinterpret_cast<uintptr_t>(code);
}

void DistributeButtons() {
  TThread** snap = ThreadSnapshot();
  if (!snap) return;
  std::vector<TThread*> threads;
  for (int k = 0; snap[k]; k++) threads.push_back(snap[k]);
  TVmHooks& h = VmHooks();
  h.input_snapshot();
  uint32_t press[3] = {h.input_triggered(130), h.input_triggered(131), h.input_triggered(136)};
  for (TThread* t : threads) {
    if (!ThreadExists(t)) continue;
    for (int b = 0; b < 3; b++) {
      if (press[b]) t->pending[b] = press[b];
    }
    bool skipping = h.skip_now();
    if (!press[0] && !press[1] && !press[2] && !skipping) continue;
    for (int d = 0; d <= t->depth; d++) {
      TFrame& f = t->frames[d];
      for (int b = 0; b < 3; b++) {
        if ((press[b] || skipping) && f.resume[b] && ResumeAfter(f.resume[b], f.code)) {
          f.code = f.resume[b];
          f.resume[0] = f.resume[1] = f.resume[2] = nullptr;
          f.wait_until = 0;
          if (d == t->depth) t->pending[0] = t->pending[1] = t->pending[2] = 0;
        }
      }
    }
  }
}

}  // namespace

void VmStepBudgetSet(uint64_t steps) { g_step_budget = steps; }
void VmInlinePathsSet(bool on) { g_inline_paths = on; }

int32_t VmSetState(int32_t value) { return g_vm.state = value; }
int32_t VmGetState() { return g_vm.state; }

int16_t VmFetchWord() {
  TFrame* f = g_vm.frame;
  if (!f || !f->code) return 0;
  if (!(f->code >= g_begin && f->code < g_end)) RefreshRange(f->code);
  if (Avail(f->code) < 2) return 0;
  int16_t w = CodeI16(f->code);
  f->code += 2;
  return w;
}

void VmRunThreadTurn() {
  g_vm.state = kVmRun;
  g_begin = g_end = nullptr;
  if (!g_vm.frame->code) DoReturn();
  ExecuteLoop();
}

int32_t VmAggSkip() {
  if (!g_vm.aggskip_read) {
    int v = VmHooks().env_aggskip();
    g_vm.aggskip_k = v <= 0 ? 0 : v >= 4 ? 4 : v + 1;
    g_vm.aggskip_read = true;
  }
  return g_vm.aggskip_k;
}

void VmAggSkipReset() { g_vm.aggskip_read = false; }

bool VmFrameComposeDue() {
  TVmHooks& h = VmHooks();
  if (h.skip_forced()) return false;
  int32_t k = VmAggSkip();
  if (k > 0 && h.noskip_count() == 0 && h.skip_now())
    return g_vm.frame_counter % static_cast<uint32_t>(k) == 0;
  return true;
}

int VmRun() {
  TVmHooks& h = VmHooks();
  g_vm.break_flag = false;
  std::vector<TThread*> threads;
  for (;;) {
    // 1. Clock.
    if (h.catch_up()) {
      uint32_t real = h.real_time();
      uint32_t d = real - g_vm.frame_time;
      if (static_cast<int32_t>(d) > 500 || static_cast<int32_t>(d) < -500) h.catch_up_clear();
    } else {
      g_vm.frame_time = h.clock_read();
    }
    // 2. Threads of this pass, newest first.
    TThread** snap = ThreadSnapshot();
    if (!snap) return kVmRestart;
    threads.clear();
    for (int k = 0; snap[k]; k++) threads.push_back(snap[k]);
    // 3. Each thread's turn.
    for (TThread* t : threads) {
      if (!ThreadExists(t)) continue;
      ThreadSwitch(t);
      VmRunThreadTurn();
      if (t->state < 0 && ThreadExists(t)) {
        bool main = t->id == 0;
        ThreadFree(t);
        if (main) g_vm.state = kVmRestart;
      }
      if (g_vm.state == kVmLoad || g_vm.state == kVmRestart) return g_vm.state;
    }
    // 4. End and restart states.
    if (ThreadEndChildren()) {
      if (!ThreadEndProcessing()) return kVmRestart;
    }
    bool catch_up = h.catch_up();
    // 5. Frame, messages, system events.
    if (!catch_up) {
      if (h.frame_gate(g_vm.redraw)) {
        if (VmFrameComposeDue()) h.frame_compose();
        g_vm.frame_counter++;
        g_vm.redraw = 0;
        h.after_frame();
      }
      h.joystick_poll();
      h.pump_messages();
      if (h.screen_update_lock_count() == 0) {
        h.sys_event_close_screen();
        if (h.sys_event_dispatch() != 0) {
          g_vm.state = kVmLoad;
          return kVmLoad;
        }
      }
      if (g_vm.break_flag) return kVmRestart;  // not held back by a screen-update lock
    }
    // 6. Resume-point buttons.
    if (!ThreadListHead()) return kVmRestart;
    DistributeButtons();
    // 7. Sleep.
    if (!catch_up) {
      h.watch_list_update();
      h.sleep(static_cast<uint32_t>(ThreadNextWake()));
    }
  }
}

void VmCallFromNative(uint32_t hash, int argc) {
  TThread* t = g_vm.thread;
  if (!t) return;
  TFrame* caller = g_vm.frame;
  if (argc < 0 || argc > caller->sp - 1) argc = argc < 0 ? 0 : caller->sp - 1;
  uint8_t* target = VmFindFunction(hash);
  VmFastPushInt(argc);
  caller->discard = 0;
  FramePush(t);
  caller->sp -= argc + 1;
  g_vm.frame->code = target;
}

void VmResetRun() {
  TVmHooks& h = VmHooks();
  h.reset_run_services();
  EventFreeUnmarked();
  if (!g_vm.eternal_exists) {
    h.eternal_load();
    VarEternalEnsure();
  }
  VarGlobalsReset();
  SaveRunReset();
  ThreadFreeAll();
  ThreadSwitch(ThreadCreate(0));
  g_vm.state = kVmRun;
  h.menu_refresh();
}

bool VmStartMain(TObject* obj, uint32_t function_hash) {
  if (!obj || !g_vm.thread) return false;
  for (int32_t k = 0; k < obj->function_count; k++) {
    if (obj->functions[k].hash == function_hash) {
      TThread* main = ThreadFindById(0);
      if (!main) return false;
      main->frames[main->depth].code = obj->code + obj->functions[k].offset;
      return true;
    }
  }
  return false;
}

void ScreenModeRequest(int full_screen) {
  TVmHooks& h = VmHooks();
  if (EnvIgnoreScreenMode() == 0) {
    h.full_screen_set(full_screen);
    return;
  }
  int event = full_screen ? 92 : 93;
  if (h.sys_event_accept(event)) h.sys_event_request(event);
}

void ConfirmReturnToTitle() {
  if (YesNoBoxText(Cp932Lit("タイトルに戻ります。よろしいですか？"))) {
    VmHooks().movie_close();
    g_vm.break_flag = true;
  }
}
