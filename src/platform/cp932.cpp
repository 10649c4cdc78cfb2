// CP932 conversions through iconv, and the character-aware helpers.
#include "platform/cp932.h"

#include <errno.h>
#include <iconv.h>

#include <mutex>
#include <string>
#include <unordered_map>

namespace {

// Converts between UTF-8 and CP932 through iconv, and folds, compares, searches and splits CP932
// bytes without taking a trail byte for a character. The public folds differ only in the two
// functions they hand to one shared walker, while the searches step by Cp932CharLen. Comparison
// folds both sides to upper case first. The only lasting state is the table of converted literals,
// guarded by a mutex; everything else works on its arguments alone.
std::string Convert(std::string_view in, const char* to, const char* from) {
  std::string out;
  iconv_t cd = iconv_open(to, from);
  // With no converter for this pair the text comes back unconverted instead of empty.
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
  out.reserve(in.size() * 3 / 2 + 4);
  char buf[1024];
  char* src = const_cast<char*>(in.data());
  size_t left = in.size();
  while (left > 0) {
    char* dst = buf;
    size_t room = sizeof(buf);
    size_t r = iconv(cd, &src, &left, &dst, &room);
    out.append(buf, dst - buf);
    if (r == static_cast<size_t>(-1)) {
      // The 1024-byte buffer is full. Its bytes are already in out, and iconv has moved src and
      // left forward, so the next pass resumes where this one stopped.
      if (errno == E2BIG) continue;
      // Invalid or incomplete sequence: replace one byte and go on.
      out.push_back('?');
      // One byte is skipped, not one character, so a three-byte UTF-8 character without a CP932
      // form can come out as three marks.
      ++src;
      --left;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  char* dst = buf;
  size_t room = sizeof(buf);
  iconv(cd, nullptr, nullptr, &dst, &room);
  out.append(buf, dst - buf);
  iconv_close(cd);
  return out;
}

// One two-byte character as a 16-bit value.
inline uint16_t Pair(uint8_t a, uint8_t b) { return static_cast<uint16_t>((a << 8) | b); }

// System case mapping of one two-byte character: full-width Latin, Greek and Cyrillic.
uint16_t UpperWide(uint16_t c) {
  if (c >= 0x8281 && c <= 0x829A) return c - 0x21;       // ａ-ｚ -> Ａ-Ｚ
  if (c >= 0x83BF && c <= 0x83D6) return c - 0x20;       // α-ω -> Α-Ω
  // Cyrillic needs two ranges because 0x7F is not a trail byte: the small letters jump from 0x847E
  // to 0x8480 while the capitals run on from 0x844E to 0x844F, so the distance grows from 0x30 to
  // 0x31.
  if (c >= 0x8470 && c <= 0x847E) return c - 0x30;       // а-н -> А-Н
  if (c >= 0x8480 && c <= 0x8491) return c - 0x31;       // о-я -> О-Я
  return c;
}
uint16_t LowerWide(uint16_t c) {
  if (c >= 0x8260 && c <= 0x8279) return c + 0x21;
  if (c >= 0x839F && c <= 0x83B6) return c + 0x20;
  if (c >= 0x8440 && c <= 0x844E) return c + 0x30;
  if (c >= 0x844F && c <= 0x8460) return c + 0x31;
  return c;
}

// Rewrites s in place of a copy, one-byte characters through single and two-byte ones through
// wide, so the length never changes.
template <typename Single, typename Wide>
std::string Map(std::string_view s, Single single, Wide wide) {
  std::string out(s);
  for (size_t i = 0; i < out.size();) {
    uint8_t c = static_cast<uint8_t>(out[i]);
    // Taking both bytes together keeps a trail byte such as the 0x41 in 0x83 0x41 from being
    // folded as the letter A. A lead byte with nothing after it goes through single.
    if (Cp932IsLead(c) && i + 1 < out.size()) {
      uint16_t w = wide(Pair(c, static_cast<uint8_t>(out[i + 1])));
      out[i] = static_cast<char>(w >> 8);
      out[i + 1] = static_cast<char>(w & 0xFF);
      i += 2;
    } else {
      out[i] = static_cast<char>(single(c));
      i += 1;
    }
  }
  return out;
}

uint8_t AsciiUpper(uint8_t c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }
uint8_t AsciiLower(uint8_t c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
uint16_t Same(uint16_t c) { return c; }

}  // namespace

// An index past the end also gives 1, never 0, so loops that add the result always advance.
size_t Cp932CharLen(std::string_view s, size_t i) {
  if (i < s.size() && Cp932IsLead(static_cast<uint8_t>(s[i])) && i + 1 < s.size()) return 2;
  return 1;
}

// For the bytes 61 82 A0, a limit of 2 gives 1, since the second character would end at 3; a limit
// of 3 gives 3.
size_t Cp932CutLength(std::string_view s, size_t max_bytes) {
  size_t n = 0;
  while (n < s.size()) {
    size_t len = Cp932CharLen(s, n);
    if (n + len > max_bytes) break;
    n += len;
  }
  return n;
}

std::string Cp932ToUtf8(std::string_view cp932) {
  // Bytes below 0x80 pass through unchanged, so plain ASCII needs no converter.
  bool ascii = true;
  for (char c : cp932) ascii = ascii && static_cast<uint8_t>(c) < 0x80;
  if (ascii) return std::string(cp932);
  return Convert(cp932, "UTF-8", "CP932");
}

std::string Utf8ToCp932(std::string_view utf8) {
  bool ascii = true;
  for (char c : utf8) ascii = ascii && static_cast<uint8_t>(c) < 0x80;
  if (ascii) return std::string(utf8);
  return Convert(utf8, "CP932", "UTF-8");
}

const char* Cp932Lit(const char* utf8) {
  static std::mutex lock;
  // Keyed by content, so the same text reached through any pointer maps to one entry; nodes of
  // an unordered_map never move, so the returned pointers stay valid.
  static auto* interned = new std::unordered_map<std::string, std::string>();
  // Held through the conversion too, so two threads asking for the same new text cannot both
  // insert it. The text must not be null, as it is made into a std::string key.
  std::lock_guard<std::mutex> guard(lock);
  auto it = interned->find(utf8);
  if (it == interned->end()) it = interned->emplace(utf8, Utf8ToCp932(utf8)).first;
  return it->second.c_str();
}

std::string Cp932LowerAscii(std::string_view s) { return Map(s, AsciiLower, Same); }
std::string Cp932UpperAscii(std::string_view s) { return Map(s, AsciiUpper, Same); }
std::string Cp932UpperSystem(std::string_view s) { return Map(s, AsciiUpper, UpperWide); }
std::string Cp932LowerSystem(std::string_view s) { return Map(s, AsciiLower, LowerWide); }

// Folding to upper case decides the order around punctuation: "a" becomes 0x41 and so sorts before
// "_" (0x5F). When one text is a prefix of the other, the shorter comes first.
int Cp932CompareNoCase(std::string_view a, std::string_view b) {
  std::string ua = Cp932UpperSystem(a), ub = Cp932UpperSystem(b);
  size_t n = std::min(ua.size(), ub.size());
  for (size_t i = 0; i < n; ++i) {
    uint8_t x = static_cast<uint8_t>(ua[i]), y = static_cast<uint8_t>(ub[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (ua.size() == ub.size()) return 0;
  return ua.size() < ub.size() ? -1 : 1;
}

size_t Cp932FindChar(std::string_view s, char c, size_t from) {
  // The walk starts at 0 even when from is larger, because a byte's role as lead or trail is known
  // only by stepping from the start.
  size_t i = 0;
  while (i < s.size()) {
    size_t len = Cp932CharLen(s, i);
    if (i >= from && len == 1 && s[i] == c) return i;
    i += len;
  }
  return std::string_view::npos;
}

size_t Cp932FindLastChar(std::string_view s, char c) {
  size_t found = std::string_view::npos;
  // Goes forward and keeps the latest hit; a backward scan could not tell a trail 0x5C from a real
  // backslash.
  for (size_t i = 0; i < s.size(); i += Cp932CharLen(s, i))
    if (Cp932CharLen(s, i) == 1 && s[i] == c) found = i;
  return found;
}

size_t Cp932FindStr(std::string_view s, std::string_view needle, size_t from) {
  // An empty needle is found at from itself, including the very end of s.
  if (needle.empty()) return from <= s.size() ? from : std::string_view::npos;
  for (size_t i = 0; i < s.size(); i += Cp932CharLen(s, i)) {
    if (i < from) continue;
    if (s.compare(i, needle.size(), needle) == 0) return i;
  }
  return std::string_view::npos;
}

// The parts are views into s, so its bytes must outlive them. Empty parts are kept: "a|b|" gives
// "a", "b" and "", and an empty s gives one empty part.
std::vector<std::string_view> Cp932Split(std::string_view s, char c) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i < s.size();) {
    size_t len = Cp932CharLen(s, i);
    if (len == 1 && s[i] == c) {
      parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
    i += len;
  }
  parts.push_back(s.substr(start));
  return parts;
}

std::string Cp932ReplaceChar(std::string_view s, char from, char to) {
  std::string out(s);
  for (size_t i = 0; i < out.size();) {
    size_t len = Cp932CharLen(out, i);
    if (len == 1 && out[i] == from) out[i] = to;
    i += len;
  }
  return out;
}
