// Machine probes: /proc/meminfo, the processor count, the desktop, XDG user folders.
#include "platform/probes.h"

#include <SDL.h>
#include <cpuid.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>

#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/platform.h"
#include "platform/process.h"

namespace {
// Answers handed out while the headless backend is selected, so results do not depend on the
// machine. PlatformProbesSetFixed fills the members by position, so their order must match its
// braces.
struct Fixed {
  int processors = 4;
  int64_t free_memory = int64_t(1) << 30;
  int desktop_w = 1920, desktop_h = 1080;
};
Fixed g_fixed;

// A folder variable's value when it is an absolute path; a relative one would name a folder
// below the current one, the game's, and is ignored.
std::string AbsoluteEnv(const char* var) {
  std::string v = PlatformGetEnv(var);
  return !v.empty() && v[0] == '/' ? v : "";
}

// The home folder: $HOME when absolute, else the account's; "" when neither is.
std::string HomeDir() {
  std::string home = AbsoluteEnv("HOME");
  if (!home.empty()) return home;
  struct passwd pw, *found = nullptr;
  char buf[4096];
  // The call can return 0 with found still null, which means the user id has no account entry.
  // pw_dir points into buf, so it is copied into the returned string before buf goes out of scope.
  if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return found->pw_dir;
  return "";
}

// Reads one folder from $XDG_CONFIG_HOME/user-dirs.dirs ("XDG_DOCUMENTS_DIR="$HOME/Documents"").
std::string UserDir(const char* var, const char* fallback) {
  // Three sources in order: an absolute environment variable of the same name, the entry in the
  // user-dirs file, then the fallback name below the home folder.
  std::string env = AbsoluteEnv(var);
  if (!env.empty()) return env;
  std::string home = HomeDir();
  if (home.empty()) return "";
  std::string config = AbsoluteEnv("XDG_CONFIG_HOME");
  if (config.empty()) config = FsJoin(home, ".config");
  std::string text;
  if (FsReadFile(FsJoin(config, "user-dirs.dirs"), &text, 1 << 16)) {
    std::string key = std::string(var) + "=\"";
    size_t p = text.find(key);
    if (p != std::string::npos) {
      size_t start = p + key.size();
      size_t end = text.find('"', start);
      if (end != std::string::npos) {
        std::string v = text.substr(start, end - start);
        // Only a leading $HOME is expanded: with home /home/me, "$HOME/Documents" keeps
        // "/Documents" after the 5 dropped characters and gives "/home/me/Documents". Other values
        // pass through as written, and PlatformSpecialFolder rejects those that are not absolute.
        if (v.rfind("$HOME", 0) == 0) v = home + v.substr(5);
        return v;
      }
    }
  }
  return FsJoin(home, fallback);
}
}  // namespace

int PlatformProcessorCount() {
  if (PlatformIsHeadless()) return g_fixed.processors;
  unsigned n = std::thread::hardware_concurrency();
  // The library returns 0 when the count cannot be determined; callers still get at least one.
  return n == 0 ? 1 : static_cast<int>(n);
}

int64_t PlatformFreeMemory() {
  if (PlatformIsHeadless()) return g_fixed.free_memory;
  std::string text;
  if (!FsReadFile("/proc/meminfo", &text, 1 << 16)) return -1;
  size_t p = text.find("MemAvailable:");
  if (p == std::string::npos) return -1;
  long long kb = 0;
  // 13 is the length of "MemAvailable:", and %lld skips the blanks after it. The kernel reports
  // kibibytes, so 2048 becomes 2097152 bytes; a missing or unreadable figure gives -1.
  if (std::sscanf(text.c_str() + p + 13, "%lld", &kb) != 1) return -1;
  return static_cast<int64_t>(kb) * 1024;
}

void PlatformDesktopSize(int* w, int* h) {
  if (PlatformIsHeadless()) {
    *w = g_fixed.desktop_w;
    *h = g_fixed.desktop_h;
    return;
  }
  PlatformBackendImplGet()->DesktopSize(w, h);
}

bool PlatformHasMmx() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned a, b, c, d;
  // Bit 23 of EDX in CPUID leaf 1 is the MMX flag; the call returns 0 when the processor lacks
  // that leaf.
  if (__get_cpuid(1, &a, &b, &c, &d)) return (d & (1u << 23)) != 0;
  return false;
#else
  return true;  // the pixel formulas do not depend on it
#endif
}

bool PlatformSpecialFolder(int csidl, std::string* out) {
  std::string home = HomeDir();
  switch (csidl) {
    case CSIDL_PERSONAL: *out = UserDir("XDG_DOCUMENTS_DIR", "Documents"); break;
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY: *out = UserDir("XDG_DESKTOP_DIR", "Desktop"); break;
    case CSIDL_MYPICTURES: *out = UserDir("XDG_PICTURES_DIR", "Pictures"); break;
    case CSIDL_MYMUSIC: *out = UserDir("XDG_MUSIC_DIR", "Music"); break;
    case CSIDL_APPDATA: {
      std::string c = AbsoluteEnv("XDG_CONFIG_HOME");
      *out = !c.empty() ? c : home.empty() ? "" : FsJoin(home, ".config");
      break;
    }
    case CSIDL_LOCAL_APPDATA: {
      std::string c = AbsoluteEnv("XDG_DATA_HOME");
      *out = !c.empty() ? c : home.empty() ? "" : FsJoin(home, ".local/share");
      break;
    }
    case CSIDL_FONTS: *out = home.empty() ? "" : FsJoin(home, ".local/share/fonts"); break;
    // An unlisted number, CSIDL_COMMON_APPDATA among them, leaves *out untouched, while a listed
    // folder that cannot be resolved clears it.
    default: return false;
  }
  // Only an absolute folder: a relative one would lie in the game's folder.
  if (out->empty() || (*out)[0] != '/') {
    out->clear();
    return false;
  }
  return true;
}

void PlatformProbesSetFixed(int processors, int64_t free_memory, int desktop_w, int desktop_h) {
  g_fixed = {processors, free_memory, desktop_w, desktop_h};
}

uint32_t PlatformSeedTime() {
  // The clock decides here, not the backend kind as in the other probes.
  if (PlatformClockIsVirtual()) return 0x5EED;
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

void PlatformInhibitScreenSaver(bool inhibit) {
  // SDL's screen saver switch belongs to its video subsystem, so a request made before that is up
  // is dropped and not remembered.
  if (PlatformIsHeadless() || !SDL_WasInit(SDL_INIT_VIDEO)) return;
  if (inhibit) SDL_DisableScreenSaver();
  else SDL_EnableScreenSaver();
}

uint32_t PlatformSystemLcid() {
  if (PlatformIsHeadless()) return 0x0411;
  std::string name;
  // The first non-empty variable wins, in the POSIX order of precedence; an empty one counts as
  // unset.
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    name = PlatformGetEnv(var);
    if (!name.empty()) break;
  }
  // The first matching prefix wins, so a regional entry must stand before its bare language:
  // "en_GB.UTF-8" gives 0x0809, but would give 0x0409 if "en" came first.
  static const struct {
    const char* prefix;
    uint32_t lcid;
  } kLocales[] = {{"ja", 0x0411}, {"en_GB", 0x0809}, {"en", 0x0409}, {"zh_TW", 0x0404}, {"zh", 0x0804},
                  {"ko", 0x0412}, {"de", 0x0407},    {"fr", 0x040C}, {"es", 0x0C0A},    {"it", 0x0410}};
  for (const auto& l : kLocales)
    if (name.compare(0, std::strlen(l.prefix), l.prefix) == 0) return l.lcid;
  // Names without an entry, such as "C", and an empty environment end up as US English.
  return 0x0409;
}
