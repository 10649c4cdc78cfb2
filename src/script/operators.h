// The expression opcodes: two-operand operators (0100 ... 0188, base + operand type), unary
// operators (0190 ... 01A9), assignments to variables (01B0 ... 0260) and to array elements
// (0270 ... 0320). The compiler has chosen each opcode by the operand types, so a handler trusts
// the type its opcode names; numeric operands of the other numeric type are converted by value.
// Script ints wrap; division and remainder never fault.
#pragma once
#include <cstdint>

// A handler runs with the code already past its operand; operand points at it (may be null).
using VmOpHandler = void (*)(uint16_t op, uint8_t* operand);

// The handler for an expression opcode, or null when the value is not one.
VmOpHandler OperatorHandler(uint16_t op);

// The int and float rules, shared with the commands that compute the same way.
int32_t OpIntDiv(int32_t l, int32_t r);  // r == 0: l * 10000; INT_MIN / -1: INT_MIN
int32_t OpIntMod(int32_t l, int32_t r);  // r == 0 or -1: 0
// Truncation toward zero; NaN and values outside int32 give INT_MIN (0x80000000).
int32_t OpFloatToInt(float f);
