// The text form of a command's arguments.
#include "script/args_text.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/cp932.h"
#include "script/value.h"

namespace {

// Appends text to out (capacity cap including the NUL) whole characters at a time; false when
// it did not fit completely.
bool Append(char* out, size_t cap, size_t* len, std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    size_t n = Cp932CharLen(text, i);
    if (*len + n + 1 > cap) {
      out[*len] = 0;
      return false;
    }
    std::memcpy(out + *len, text.data() + i, n);
    *len += n;
    i += n;
  }
  out[*len] = 0;
  return true;
}

}  // namespace

size_t ArgsToText(char* out, size_t out_len, int argc) {
  if (!out || out_len == 0) return 0;
  size_t len = 0;
  out[0] = 0;
  for (int k = 0; k < argc; k++) {
    const TValue* v = VmStackArg(k);
    char num[64];
    std::string_view piece;
    std::string text;
    switch (v->type) {
      case kTypeInt:
        std::snprintf(num, sizeof num, "%d ", v->i);
        piece = num;
        break;
      case kTypeFloat:
        std::snprintf(num, sizeof num, "%f ", static_cast<double>(v->f));
        text = num;  // a huge float prints more than 64 bytes: fall back to the full text
        if (text.size() == sizeof num - 1) {
          int need = std::snprintf(nullptr, 0, "%f ", static_cast<double>(v->f));
          text.resize(static_cast<size_t>(need) + 1);
          std::snprintf(text.data(), text.size(), "%f ", static_cast<double>(v->f));
          text.resize(static_cast<size_t>(need));
        }
        piece = text;
        break;
      case kTypeString:
        text = v->str ? StrText(v->str) : "";
        text += ' ';
        piece = text;
        break;
      case kTypeIntArray: piece = "[INT_ARRAY] "; break;
      case kTypeFloatArray: piece = "[FIXED_ARRAY] "; break;
      case kTypeStringArray: piece = "[STRING_ARRAY] "; break;
      default: piece = ""; break;
    }
    if (!Append(out, out_len, &len, piece)) break;
  }
  return len;
}

