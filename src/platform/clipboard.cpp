// Clipboard through the backend, with a failure switch for tests.
#include "platform/clipboard.h"

#include "platform/backend.h"

namespace {
bool g_failing = false;
}

bool PlatformClipboardSet(const std::string& utf8) {
  if (g_failing) return false;
  return PlatformBackendImplGet()->ClipboardSet(utf8);
}

bool PlatformClipboardGet(std::string* utf8) {
  if (g_failing) return false;
  return PlatformBackendImplGet()->ClipboardGet(utf8);
}

void PlatformClipboardSetFailing(bool failing) { g_failing = failing; }
