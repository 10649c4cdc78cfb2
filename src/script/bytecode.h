// The script bytecode: opcode values, operand sizes and the little-endian operand readers used
// by the interpreter, the operators and the assembler. Code is read in 16-bit units; operands
// are little-endian and unaligned; jump offsets are relative to the end of their operand.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

inline uint16_t CodeU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline int16_t CodeI16(const uint8_t* p) { return static_cast<int16_t>(CodeU16(p)); }
inline uint32_t CodeU32(const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}
inline int32_t CodeI32(const uint8_t* p) { return static_cast<int32_t>(CodeU32(p)); }
inline void CodePutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void CodePutU32(uint8_t* p, uint32_t v) {
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  memcpy(p, &v, 4);
}

// Operand sizes in bytes.
constexpr int kOperandVar = 8;      // uint16 flags, uint32 hash, int16 slot
constexpr int kOperandJump = 4;     // int32 offset
constexpr int kOperandCall = 10;    // uint32 hash, uint32 cache, int16 argument count
constexpr int kOperandCommand = 6;  // uint32 key, int16 argument count
// The bytes a waiting command steps back to run again: opcode, key, count.
constexpr int kCommandRewind = 2 + kOperandCommand;

enum : uint16_t {
  kOpMul = 0x0100,
  kOpDiv = 0x0108,
  kOpMod = 0x0110,
  kOpAdd = 0x0118,
  kOpSub = 0x0120,
  kOpShr = 0x0128,
  kOpShl = 0x0130,
  kOpLe = 0x0138,
  kOpLt = 0x0140,
  kOpGe = 0x0148,
  kOpGt = 0x0150,
  kOpEq = 0x0158,
  kOpNe = 0x0160,
  kOpXor = 0x0168,
  kOpLAnd = 0x0170,
  kOpLOr = 0x0178,
  kOpAnd = 0x0180,
  kOpOr = 0x0188,
  kOpLNot = 0x0190,
  kOpBNot = 0x0198,
  kOpNeg = 0x01A0,
  kOpAssignKeep = 0x01B0,  // + 8 * operation + type
  kOpAssignPop = 0x0210,
  kOpElemAssignKeep = 0x0270,
  kOpElemAssignPop = 0x02D0,
  kOpPushInt = 0x0800,
  kOpPushString = 0x0801,
  kOpLoadVar = 0x0802,
  kOpPushFloat = 0x0803,
  kOpCall = 0x080F,
  kOpCallDrop = 0x0810,
  kOpLocals = 0x0829,
  kOpReturn = 0x082B,
  kOpJump = 0x082C,
  kOpJumpTrue = 0x082D,
  kOpJumpFalse = 0x082E,
  kOpPop = 0x082F,
  kOpSwitch = 0x0830,
  kOpCaseEq = 0x0831,
  kOpCaseGt = 0x0832,
  kOpCaseLt = 0x0833,
  kOpCommand = 0x0834,
  kOpCommandDrop = 0x0835,
  kOpCheckArgs = 0x0836,
  kOpLoadElem = 0x0837,
  kOpCaseLe = 0x0838,
  kOpCaseGe = 0x0839,
  kOpLine = 0x083A,
  kOpResume130 = 0x083B,
  kOpResume136 = 0x083C,
  kOpResume131 = 0x083D,
  kOpFloatToInt = 0x083E,
  kOpIntToFloat = 0x083F,
  kOpMessageText = 0x0840,
  kOpMessage = 0x0841,
  kOpMessageCode = 0x0842,
  kOpResumeAll = 0x0843,
  kOpResumeClear = 0x0844,
  kOpSkipPoint = 0x0845,
  kOpSkipJump = 0x0846,
  kOpEndHandler = 0x0847,
  kOpJumpTable = 0x0850,
};

// Assignment operations k (opcode = base + 8 * k + type).
enum {
  kAsgSet = 0,
  kAsgMul = 1,
  kAsgDiv = 2,
  kAsgMod = 3,
  kAsgAdd = 4,
  kAsgSub = 5,
  kAsgShl = 6,
  kAsgShr = 7,
  kAsgAnd = 8,
  kAsgXor = 9,
  kAsgOr = 10,
  kAsgCount = 11,
};
