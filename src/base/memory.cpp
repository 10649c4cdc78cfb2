// The allocation pair with the out-of-memory box.
#include "base/memory.h"

#include <cstdlib>

#include "base/window.h"
#include "platform/cp932.h"
#include "platform/msgbox.h"
#include "platform/winmsg.h"

namespace {
constexpr size_t kSlack = 32;
size_t g_fail_above = 0;

void OutOfMemoryBox(const char* caption) {
  // Without owner and with the fixed caption of the failing call.
  PlatformMessageBox(Cp932Lit("メモリ容量が不足しています。処理を中断します。"), caption, MB_ICONHAND);
}

bool Refused(size_t size) { return g_fail_above != 0 && size >= g_fail_above; }
}  // namespace

void* MemAlloc(size_t size) {
  void* p = (Refused(size) || size > SIZE_MAX - kSlack) ? nullptr : std::malloc(size + kSlack);
  if (!p) OutOfMemoryBox("malloc");
  return p;
}

void* MemRealloc(void* block, size_t size) {
  void* p = (Refused(size) || size > SIZE_MAX - kSlack) ? nullptr : std::realloc(block, size + kSlack);
  if (!p) OutOfMemoryBox("realloc");
  return p;
}

void MemFree(void* block) { std::free(block); }

void MemSetFailAbove(size_t min_size) { g_fail_above = min_size; }
