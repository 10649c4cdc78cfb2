// The built-in command dispatcher. Scripts name a command by its 32-bit key and argument count
// (opcodes 0834 and 0835); VmSyscall finds the key in the command table (generated from
// src/script/commands.tsv) and runs the command by its kind, rewinds the instruction of a command
// that must wait, and cuts the stack to the result. Every area attaches its command functions
// with VmCommandRegister from its <Area>CommandsRegister function (command_groups.cpp); a key of
// the table without a function reports that the command is not defined. The typed binding at the
// end of this header lets an area register a plain typed function in one line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "script/operators.h"
#include "script/value.h"

enum class VmCommandKind { Call, Inline, Direct, Wait };
// Call, Inline and Wait kinds: reads its arguments in place, pushes exactly one result and
// returns 0, or returns nonzero (Wait, Inline) without pushing to run again next pass.
// Direct kind: gets (argument count, discard flag) and leaves the stack as a script call does.
using VmCommandFn = int (*)(int argc, int discard);

// Attaches the function to a key of the table. Refused (false, nothing changes) for a key the
// table does not list or a kind other than the table's, so that a mistyped key shows at once.
bool VmCommandRegister(uint32_t key, VmCommandKind kind, VmCommandFn fn);
// Commands outside the table (tests and tools only; a key of the table is refused here).
bool VmCommandRegisterExtra(uint32_t key, VmCommandKind kind, VmCommandFn fn);
// Back to the table with no functions, then every area registers again (VmRegisterAllCommands).
void VmCommandsReset();
// Registrations refused since the last reset (a nonzero figure after start-up is a fault).
int VmCommandRefusedCount();

// Opcodes 0834 (discard 0: the result stays) and 0835 (discard 1: the result is dropped).
void VmSyscall(int discard);

struct VmCommandInfo {
  uint32_t key;
  const char* name;
  VmCommandKind kind;
  const char* group;
  VmCommandFn fn;  // null: not defined yet
};
// The table in file order (tests); count in *count.
const VmCommandInfo* VmCommandTable(size_t* count);
// The row of a key, or null when the table does not list it.
const VmCommandInfo* VmCommandFind(uint32_t key);
// Key and name of the command that is running (0 and "" outside a command).
uint32_t VmCommandCurrentKey();
const char* VmCommandCurrentName();

// The dispatcher's own inline commands and the thread commands.
void DispatchCommandsRegister();
void ThreadCommandsRegister();

// Argument i of the running command (0 = first) as a number for commands that read their
// arguments by hand: an int as it stands, a float converted the script machine's way (NaN or
// out of range: INT_MIN); def when the argument is missing or not a number.
inline int32_t VmArgInt(int argc, int i, int32_t def = 0) {
  if (i < 0 || i >= argc) return def;
  const TValue* v = VmStackArg(i);
  if (v->type == kTypeInt) return v->i;
  if (v->type == kTypeFloat) return OpFloatToInt(v->f);
  return def;
}
// The same as a double (an int argument converted exactly).
inline double VmArgDouble(int argc, int i, double def = 0.0) {
  if (i < 0 || i >= argc) return def;
  const TValue* v = VmStackArg(i);
  if (v->type == kTypeFloat) return v->f;
  if (v->type == kTypeInt) return v->i;
  return def;
}

// ---- Typed binding ----
//
// VmTypedCommand<F> is a command function of the Call kind made from a plain function F:
//   int32_t page_create(int32_t width, int32_t height, std::optional<int32_t> colour);
//   VmCommandRegisterTyped<page_create>(0x83D81F59u);
// Parameter i reads argument i (0 = first = top of the stack):
//   int32_t, int, bool and other integers of up to 32 bits: an int argument as it stands, a
//     float argument truncated as the float-to-int conversion does;
//   float, double: a float argument, or an int argument converted by value;
//   const char*: the text of a string argument (valid during the call);
//   std::optional<T>: present only when the script passed that argument.
// A missing required argument is reported naming the command and F is not called; an argument
// of the wrong kind (a string for a number, a number for a text) is reported and read as 0 or "".
// The result is pushed as an int (integers, bool), a float (float, double) or a string
// (const char*, std::string); a void function pushes the int 0.

namespace vm_bind {

void ReportMissing(int index, const char* type);
void ReportMismatch(int index, const char* type);

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {
  using Inner = T;
};

template <typename T>
constexpr bool kIsInteger = [] {
  if constexpr (std::is_integral_v<T>) return sizeof(T) <= 4;
  else return false;
}();

template <typename T>
constexpr const char* TypeName() {
  if constexpr (std::is_floating_point_v<T>) return "float";
  else if constexpr (std::is_same_v<T, const char*>) return "string";
  else return "int";
}

// Reads argument i as T (present).
template <typename T>
T ReadArg(int i) {
  const TValue* v = VmStackArg(i);
  if constexpr (std::is_same_v<T, bool>) {
    if (v->type == kTypeInt) return v->i != 0;
    if (v->type == kTypeFloat) return OpFloatToInt(v->f) != 0;
    ReportMismatch(i, "int");
    return false;
  } else if constexpr (kIsInteger<T>) {
    if (v->type == kTypeInt) return static_cast<T>(v->i);
    if (v->type == kTypeFloat) return static_cast<T>(OpFloatToInt(v->f));
    ReportMismatch(i, "int");
    return T{0};
  } else if constexpr (std::is_floating_point_v<T>) {
    if (v->type == kTypeFloat) return static_cast<T>(v->f);
    if (v->type == kTypeInt) return static_cast<T>(static_cast<float>(v->i));
    ReportMismatch(i, "float");
    return T{0};
  } else if constexpr (std::is_same_v<T, const char*>) {
    if (v->type == kTypeString && v->str) return StrText(v->str);
    ReportMismatch(i, "string");
    return "";
  } else {
    static_assert(sizeof(T) == 0, "unsupported parameter type for a typed command");
  }
}

template <typename P>
using Stored = std::remove_cv_t<std::remove_reference_t<P>>;

// Reads parameter i; false when a required argument is missing.
template <typename P>
bool ReadParam(int i, int argc, Stored<P>* out) {
  using T = Stored<P>;
  if constexpr (IsOptional<T>::value) {
    if (i < argc) *out = ReadArg<typename IsOptional<T>::Inner>(i);
    else out->reset();
    return true;
  } else {
    if (i >= argc) {
      ReportMissing(i, TypeName<T>());
      return false;
    }
    *out = ReadArg<T>(i);
    return true;
  }
}

template <typename R>
void PushResult(R r) {
  if constexpr (std::is_same_v<R, bool>) VmPushInt(r ? 1 : 0);
  else if constexpr (kIsInteger<R>) VmPushInt(static_cast<int32_t>(r));
  else if constexpr (std::is_floating_point_v<R>) VmPushFloat(static_cast<float>(r));
  else if constexpr (std::is_same_v<R, const char*> || std::is_same_v<R, char*>) VmPushString(r ? r : "");
  else if constexpr (std::is_same_v<R, std::string>) VmPushString(r.c_str());
  else static_assert(sizeof(R) == 0, "unsupported result type for a typed command");
}

template <typename R>
void PushZero() {
  if constexpr (std::is_void_v<R> || std::is_same_v<R, bool> || kIsInteger<R>) VmPushInt(0);
  else if constexpr (std::is_floating_point_v<R>) VmPushFloat(0.0f);
  else VmPushString("");
}

template <typename F>
struct Sig;
template <typename R, typename... P>
struct Sig<R (*)(P...)> {
  template <auto Fn, size_t... I>
  static int Run([[maybe_unused]] int argc, std::index_sequence<I...>) {
    [[maybe_unused]] std::tuple<Stored<P>...> args{};
    bool ok = true;
    ((ok = ok && ReadParam<P>(static_cast<int>(I), argc, &std::get<I>(args))), ...);
    if (!ok) {
      PushZero<R>();
      return 0;
    }
    if constexpr (std::is_void_v<R>) {
      Fn(std::get<I>(args)...);
      VmPushInt(0);
    } else {
      PushResult<R>(Fn(std::get<I>(args)...));
    }
    return 0;
  }
  static constexpr size_t kCount = sizeof...(P);
};
template <typename R, typename... P>
struct Sig<R (*)(P...) noexcept> : Sig<R (*)(P...)> {};

}  // namespace vm_bind

template <auto Fn>
int VmTypedCommand(int argc, int /*discard*/) {
  using S = vm_bind::Sig<decltype(Fn)>;
  return S::template Run<Fn>(argc, std::make_index_sequence<S::kCount>{});
}

// Registers a typed function as a Call-kind command (refused like VmCommandRegister).
template <auto Fn>
bool VmCommandRegisterTyped(uint32_t key) {
  return VmCommandRegister(key, VmCommandKind::Call, &VmTypedCommand<Fn>);
}
