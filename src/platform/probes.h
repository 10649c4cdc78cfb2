// Probes of the machine: processors, free memory, desktop size, special folders. Headless
// answers fixed values that tests may change.
#pragma once
#include <cstdint>
#include <string>

int PlatformProcessorCount();
// Available physical memory in bytes.
int64_t PlatformFreeMemory();
// Desktop size in pixels (0 x 0 when there is none).
void PlatformDesktopSize(int* w, int* h);
bool PlatformHasMmx();

// Shell special folders, by their CSIDL numbers.
constexpr int CSIDL_DESKTOP = 0x0000;
constexpr int CSIDL_PERSONAL = 0x0005;
constexpr int CSIDL_MYMUSIC = 0x000D;
constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
constexpr int CSIDL_FONTS = 0x0014;
constexpr int CSIDL_APPDATA = 0x001A;
constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
constexpr int CSIDL_COMMON_APPDATA = 0x0023;
constexpr int CSIDL_MYPICTURES = 0x0027;
// Host path of a special folder from the XDG user folders; false when unknown.
bool PlatformSpecialFolder(int csidl, std::string* out);

// Seconds since 1970 for seeding the random generator; a fixed value on the virtual clock, so
// that fixed-frame runs repeat exactly.
uint32_t PlatformSeedTime();
// Keeps the screen saver from starting while the program runs (false: allow it again).
void PlatformInhibitScreenSaver(bool inhibit);

// The system's default locale as a Windows locale id (0x0411 Japanese, 0x0409 English US...),
// from the locale environment; headless answers 0x0411.
uint32_t PlatformSystemLcid();

// Headless probe values.
void PlatformProbesSetFixed(int processors, int64_t free_memory, int desktop_w, int desktop_h);
