// The millisecond clock behind timeGetTime and Sleep. Values are uint32 and wrap; the clock
// starts at a large offset so that 0 and 0xFFFFFFFF stay free for callers' sentinels. In
// virtual mode (headless, tests, and fixed-frame runs) time moves only when it is advanced
// or when something sleeps, so runs are deterministic.
#pragma once
#include <cstdint>

constexpr uint32_t kPlatformClockStart = 0x10000000u;

uint32_t PlatformTimeMs();
// Sleeps for ms milliseconds; in virtual mode the clock advances by ms instead (unless frozen).
void PlatformSleep(uint32_t ms);

// Virtual clock control.
void PlatformClockUseVirtual(bool on);
bool PlatformClockIsVirtual();
void PlatformClockAdvance(uint32_t ms);
void PlatformClockSet(uint32_t now);
// When frozen, PlatformSleep does not move the virtual clock (tests step it themselves).
void PlatformClockFreeze(bool frozen);

// Local calendar time (what the runtime library's date and time texts show). Headless answers
// a fixed time (2011-04-08 03:13:00 unless a test sets another) so that logs are reproducible;
// the sdl backend reads the host's local time.
struct PlatformLocalTime {
  int year;    // e.g. 2011
  int month;   // 1-12
  int day;     // 1-31
  int hour;    // 0-23
  int minute;  // 0-59
  int second;  // 0-59
};
PlatformLocalTime PlatformLocalTimeNow();
// Local calendar time of a file time (ns since 1970), e.g. a file's last write.
PlatformLocalTime PlatformLocalTimeOf(int64_t unix_ns);
// Fixes the local time (any backend; tests) or, with null, goes back to the backend's own.
void PlatformLocalTimeFix(const PlatformLocalTime* t);
