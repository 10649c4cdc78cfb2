// The built-in commands that need nothing but the script machine: random numbers, the script
// clock, int utilities, array creation and copying, code page 932 aware string operations,
// trigonometry in degrees, comma-separated fields and variables by name. All are call-kind
// commands; VmRegisterAllCommands registers them through CoreCommandsRegister.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

void CoreCommandsRegister();

// Text helpers the commands share (also used by the tests). Character counts and positions
// treat a code page 932 lead byte and its trail byte as one character.
size_t CoreCharCount(std::string_view s);
// Byte offset of character `index` (s.size() when the text has fewer characters).
size_t CoreCharOffset(std::string_view s, size_t index);
// Compares two texts character by character, a double-byte character as one 16-bit unit
// (lead byte high): -1, 0 or 1.
int CoreCompareUnits(std::string_view a, std::string_view b);
// Field n (0-based) of a comma-separated text, blanks and surrounding double quotes removed.
std::string CoreCsvField(std::string_view text, uint32_t n);
// A variable name as the variable commands hash it: "@GLOBAL" appended when no "@" follows
// the scope character.
std::string CoreVariableName(std::string_view name);
