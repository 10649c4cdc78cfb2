// Clipboard text with the one-shot append mode.
#include "base/clipboard.h"

#include <cstring>
#include <string>

#include "platform/clipboard.h"
#include "platform/cp932.h"

namespace {
constexpr size_t kClipLimit = 4096;
bool g_append = false;

int Put(const std::string& cp932) { return PlatformClipboardSet(Cp932ToUtf8(cp932)) ? 0 : -1; }
}  // namespace

int ClipboardSetText(const char* text) {
  int r = Put(text ? text : "");
  // Append mode is armed only when the text really reached the clipboard.
  g_append = (r == 0);
  return r;
}

int ClipboardAddText(const char* text) {
  std::string add = text ? text : "";
  std::string result = add;
  if (g_append) {
    std::string current_utf8;
    std::string current;
    if (PlatformClipboardGet(&current_utf8)) current = Utf8ToCp932(current_utf8);
    if (current.size() > kClipLimit) current.resize(kClipLimit);
    if (current.size() + add.size() < kClipLimit) result = current + add;
  }
  g_append = false;
  return Put(result);
}

bool ClipboardAppendArmed() { return g_append; }
