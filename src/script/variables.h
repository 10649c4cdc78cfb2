// Script variables in four scopes: eternal ("#") and global ("@") tables of the whole
// process, the current thread's "%" table, and locals on the thread's value stack. Variables
// are found by the CRC-32 of their name; the bytecode's variable operand carries a slot that
// caches a global's index and is written back into the code. Also the load opcodes for
// variables and array elements, and array subscripting.
#pragma once
#include <cstdint>

#include "script/value.h"
#include "script/vm_state.h"

constexpr int32_t kVarTableInitialCapacity = 1024;
constexpr uint32_t kSwitchValueHash = 0x11F91FD3u;

// Fields of the variable operand's flags word.
inline int VarFlagIncDec(uint16_t f) { return f & 7; }
inline int VarFlagUnary(uint16_t f) { return (f >> 3) & 3; }
inline uint8_t VarFlagScope(uint16_t f) { return static_cast<uint8_t>((f >> 5) & 7); }
inline uint8_t VarFlagType(uint16_t f) { return static_cast<uint8_t>((f >> 8) & 7); }
inline int VarFlagSubscripts(uint16_t f) { return static_cast<int16_t>(f) >> 11; }
enum { kIncNone = 0, kIncPre = 1, kDecPre = 2, kIncPost = 3, kDecPost = 4 };
enum { kUnaryNone = 0, kUnaryNeg = 1, kUnaryNot = 2, kUnaryBitNot = 3 };

// The key's scope decides the table. slot, when not null, points at the operand's 16-bit
// little-endian slot in the code (a hint for scopes 0 and 1, written back; the local index for
// scope 3; without a slot a local is not addressable). Scope 3 with
// a slot outside the current frame's stack reports an error and gives null.
TValue* VarFind(const TValue* key, uint8_t* slot);
// As VarFind; a missing 0/1/2 variable is appended. Releases the record's old value and
// copies the key's four words into it (the caller's reference moves in). Null only for a bad
// local slot or an unknown scope; the key's reference is then released.
TValue* VarFindOrCreate(const TValue* key, uint8_t* slot);
TValue* VarFindByHash(uint32_t hash);
TValue* VarFindGlobal(uint32_t hash);

// Pops the subscripts (last on top) and returns the flat element index, reduced into range.
int32_t ArrayElemIndex(const TValue* array_var, int subscripts);

// Loads for opcodes 0802 and 0837; pc points at the operand, which is 8 bytes.
void OpLoadVar(uint8_t* operand);
void OpLoadElem(uint8_t* operand);

// The array variable of an element operation (operand type = element type); a missing one is
// reported and created with the default array. Null after a report when unusable. `above` is
// the number of operand values on the stack (subscripts, value): a local array must lie below.
TValue* VarFindArray(uint8_t* operand, int above);

// Table helpers.
bool VarTableInit(TVarTable* t, int32_t capacity);
void VarTableClear(TVarTable* t);  // releases every value, count 0
void VarTableFree(TVarTable* t);
// Appends a type-0 record and returns it (growth rule applied); null only on allocation failure.
TValue* VarTableAppend(TVarTable* t, uint32_t hash, uint8_t scope);
// The eternal table, created empty when it does not exist yet.
void VarEternalEnsure();
// VmResetRun: every global released and the count set to 0.
void VarGlobalsReset();
