// The shared 15-bit generator.
#include "platform/random.h"

namespace {
uint32_t g_state = 1;
std::function<int()> g_source;
}  // namespace

void RandomSeed(uint32_t seed) { g_state = seed; }

int RandomNext() {
  // A source leaves g_state untouched; its -1 would come out as 32767.
  if (g_source) return g_source() & 0x7FFF;
  // Unsigned arithmetic wraps modulo 2^32; seed 1 gives 2745024, then 41.
  g_state = g_state * 214013u + 2531011u;
  return static_cast<int>((g_state >> 16) & 0x7FFF);
}

uint32_t RandomState() { return g_state; }
void RandomSetSource(std::function<int()> source) { g_source = std::move(source); }
