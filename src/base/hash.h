// Name hashes and the table descramblers. Names that the engine looks up by value (variables,
// functions, hooks, objects, archive members, command keys) are reduced to a CRC-32 or to the
// engine's own 64-bit table CRC. The two XOR routines unscramble script object code and
// scrambled pictures with 1,024-byte key tables.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

// Standard CRC-32 (reflected, 0xEDB88320, all-ones preset, complemented) of the text's bytes.
uint32_t Crc32String(const char* text);
uint32_t Crc32Bytes(const void* data, size_t len);
// The engine's 64-bit table CRC ("abc" -> 0xE11E20057089DB01).
uint64_t Crc64String(const char* text);
uint64_t Crc64Bytes(const void* data, size_t len);

// XORs byte j of the buffer with byte (j mod 1024) of the object key table.
void ObjectCodeXor(void* buffer, uint32_t length);
// Derives the picture key table from a key text (empty or null text: table unchanged).
void KeyTableBuild(const char* key_text);
// XORs the buffer with the picture key table (zeros until a key is set).
void KeyTableXor(void* buffer, uint32_t length);

// The object key table (256 little-endian words). It must match the table the assembler
// scrambles with; ObjectKeyTableSet replaces it (e.g. with a table taken from game data).
const uint32_t* ObjectKeyTable();
void ObjectKeyTableSet(const uint32_t table[256]);
// Restores the built-in object key table and clears the picture key table (tests).
void KeyTablesReset();
