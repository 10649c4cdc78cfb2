// Code page 932 text as the engine keeps it. All engine text is CP932 bytes; conversion to and
// from UTF-8 happens only at the edges (file names, window title, boxes, clipboard, fonts).
// Every search for '\\' or '|' and every case fold must walk characters, not bytes, because
// 0x5C, 0x7C and 0x40-0x7E occur as trail bytes; the helpers here do so.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// True for a byte that starts a two-byte character (0x81-0x9F, 0xE0-0xFC).
inline bool Cp932IsLead(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
// Length in bytes of the character at s[i] (1 or 2; 1 for a lead byte at the end).
size_t Cp932CharLen(std::string_view s, size_t i);
// Length of the longest start of s made of whole characters that fits in max_bytes.
size_t Cp932CutLength(std::string_view s, size_t max_bytes);

// Conversions. Bytes that cannot be converted become '?'.
std::string Cp932ToUtf8(std::string_view cp932);
std::string Utf8ToCp932(std::string_view utf8);
// CP932 form of a UTF-8 literal, converted once and kept for the life of the process.
const char* Cp932Lit(const char* utf8);

// Single-byte folding (A-Z only), skipping trail bytes.
std::string Cp932LowerAscii(std::string_view s);
std::string Cp932UpperAscii(std::string_view s);
// The system's case mapping: single-byte A-Z plus the full-width Latin, Greek and Cyrillic
// letters. Other characters are kept.
std::string Cp932UpperSystem(std::string_view s);
std::string Cp932LowerSystem(std::string_view s);
// Compares under the system's case mapping (upper-case forms, bytes unsigned): <0, 0, >0.
int Cp932CompareNoCase(std::string_view a, std::string_view b);

// Character-aware searches; npos when absent.
size_t Cp932FindChar(std::string_view s, char c, size_t from = 0);
size_t Cp932FindLastChar(std::string_view s, char c);
size_t Cp932FindStr(std::string_view s, std::string_view needle, size_t from = 0);
// Splits at every single-byte separator c (never at a trail byte).
std::vector<std::string_view> Cp932Split(std::string_view s, char c);
// Replaces every single-byte character from by to (never a trail byte).
std::string Cp932ReplaceChar(std::string_view s, char from, char to);
