// The debug log.
#include "base/debuglog.h"

#include <cstdio>
#include <string>

#include "base/window.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/path.h"

namespace {
// Release mode writes no log; the script machine hands its run mode and save root down here.
bool g_enabled = true;
std::string g_folder;
}  // namespace

void DebugLogSetEnabled(bool on) { g_enabled = on; }
void DebugLogSetFolder(const std::string& host_root) { g_folder = host_root; }

void DebugLogWrite(const char* text) {
  if (!g_enabled) return;
  std::string path = PathResolveForWrite(g_folder, kDebugLogName);
  FILE* f = FsOpen(path, "a+");
  if (!f) return;
  PlatformLocalTime t = PlatformLocalTimeNow();
  std::fprintf(f, "%02d%02d%02d_%02d%02d %s\n", ((t.year % 100) + 100) % 100, t.month, t.day, t.hour,
               t.minute, text ? text : "");
  std::fclose(f);
}

void OpenErrorLog() {
  CallBoxHook();
  std::string path = PathResolveForWrite(g_folder, kDebugLogName);
  int code = 0;
  PlatformSpawn({"xdg-open", path}, false, &code);
}
