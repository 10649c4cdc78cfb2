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
