// Real and virtual millisecond clocks.
#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>

#include "platform/platform.h"

namespace {
// Serves milliseconds either from the steady clock or from a counter that moves only when told to,
// with one switch deciding which one reads and sleeps use. Calendar time is separate: a fixed
// value wins, then the headless constant, then the host's local time.
std::atomic<bool> g_virtual{false};
std::atomic<bool> g_frozen{false};
std::atomic<uint32_t> g_virtual_now{kPlatformClockStart};
const auto g_real_start = std::chrono::steady_clock::now();
}  // namespace

uint32_t PlatformTimeMs() {
  if (g_virtual) return g_virtual_now.load();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - g_real_start).count();
  return kPlatformClockStart + static_cast<uint32_t>(ms);
}

void PlatformSleep(uint32_t ms) {
  if (g_virtual) {
    // A frozen clock makes the sleep return at once with no time passed.
    if (!g_frozen) g_virtual_now.fetch_add(ms);
    return;
  }
  if (ms == 0) {
    std::this_thread::yield();
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
}

void PlatformClockUseVirtual(bool on) {
  // Takes over the current reading before the switch flips, so time does not jump; switching on
  // again keeps the counter.
  if (on && !g_virtual) g_virtual_now = PlatformTimeMs();
  g_virtual = on;
}
bool PlatformClockIsVirtual() { return g_virtual; }
void PlatformClockAdvance(uint32_t ms) { g_virtual_now.fetch_add(ms); }
void PlatformClockSet(uint32_t now) { g_virtual_now = now; }
void PlatformClockFreeze(bool frozen) { g_frozen = frozen; }

namespace {
// Guards the flag and the value together, so a reader never sees a half-changed time.
std::mutex g_local_mutex;
bool g_local_fixed = false;
PlatformLocalTime g_local_fix{};
constexpr PlatformLocalTime kHeadlessLocalTime{2011, 4, 8, 3, 13, 0};
}  // namespace

PlatformLocalTime PlatformLocalTimeNow() {
  {
    std::lock_guard<std::mutex> lock(g_local_mutex);
    if (g_local_fixed) return g_local_fix;
  }
  if (PlatformIsHeadless()) return kHeadlessLocalTime;
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  if (!localtime_r(&now, &tm)) return kHeadlessLocalTime;
  // The C library counts years from 1900 and months from 0, so 111 and 3 mean April 2011.
  return PlatformLocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

PlatformLocalTime PlatformLocalTimeOf(int64_t unix_ns) {
  // Drops the fraction of a second. Neither the fixed time nor headless mode affects this
  // conversion.
  std::time_t t = static_cast<std::time_t>(unix_ns / 1000000000LL);
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return PlatformLocalTime{1970, 1, 1, 0, 0, 0};
  return PlatformLocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void PlatformLocalTimeFix(const PlatformLocalTime* t) {
  std::lock_guard<std::mutex> lock(g_local_mutex);
  g_local_fixed = t != nullptr;
  if (t) g_local_fix = *t;
}
