// Cached platform probes.
#include "base/probes.h"

#include <cstring>

#include "platform/cp932.h"
#include "platform/probes.h"

namespace {
// In the int caches below, -1 means not probed yet, since a real answer is 0 or more.
int64_t g_free = -1;
int g_procs = -1;
int g_aspect = -1;
int g_mmx = -1;
int g_mon_w = 0, g_mon_h = 0;
}  // namespace

// Asks the platform on every call; a negative answer is replaced by the fallback.
int64_t FreePhysMemory() {
  int64_t v = PlatformFreeMemory();
  return v < 0 ? 0x100000 : v;
}

// The engine runs the newer code paths of the original everywhere.
int IsNtFamily() { return 1; }
int IsNt6OrLater() { return 1; }
int HasMmx() {
  if (g_mmx < 0) g_mmx = PlatformHasMmx() ? 1 : 0;
  return g_mmx;
}

int ProcessorCount() {
  if (g_procs < 0) {
    int n = PlatformProcessorCount();
    g_procs = n < 1 ? 1 : n;
  }
  return g_procs;
}

// The product is 64-bit so a large width cannot overflow. The quotient is cut, not rounded:
// 1024x768 gives 133 and class 0, 1280x800 gives 160 and class 1, 1920x1080 gives 177 and class 2.
int AspectClassOf(int width, int height) {
  if (height <= 0) return 0;
  int r = static_cast<int>(static_cast<int64_t>(width) * 100 / height);
  if (r <= 135) return 0;
  if (r < 175) return 1;
  return 2;
}

int MonitorAspectClass() {
  if (g_aspect < 0) {
    PlatformDesktopSize(&g_mon_w, &g_mon_h);
    g_aspect = AspectClassOf(g_mon_w, g_mon_h);
  }
  return g_aspect;
}

// Width and height stay 0 until MonitorAspectClass has run.
int MonitorWidth() { return g_mon_w; }
int MonitorHeight() { return g_mon_h; }

int GetSpecialFolderPath(int, int csidl, char out[260]) {
  std::string path;
  if (!out || !PlatformSpecialFolder(csidl, &path)) return 0;
  std::string cp = Utf8ToCp932(path);
  // 260 bytes include the terminator; a longer path is refused whole and out stays untouched.
  if (cp.size() >= 260) return 0;
  std::memcpy(out, cp.c_str(), cp.size() + 1);
  return 1;
}

void ProbesReset() {
  g_free = -1;
  g_procs = -1;
  g_aspect = -1;
  g_mmx = -1;
  g_mon_w = g_mon_h = 0;
}
