// The shared handle table: ids index a vector of slots; ids are never reused.
#include "base/handles.h"

#include <mutex>
#include <vector>

namespace {
struct Slot {
  HandleKind kind = HandleKind::None;
  void* record = nullptr;
};
// Ids start here so that small numbers a script may hold by mistake are never valid.
constexpr uint32_t kFirstId = 0x1001;
std::vector<Slot> g_slots;
uint32_t g_counts[5] = {};
std::mutex g_lock;
}  // namespace

uint32_t HandleAlloc(HandleKind kind, void* record) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_slots.push_back({kind, record});
  ++g_counts[static_cast<int>(kind)];
  return kFirstId + static_cast<uint32_t>(g_slots.size() - 1);
}

void* HandleGet(uint32_t id, HandleKind kind) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (id < kFirstId || id - kFirstId >= g_slots.size()) return nullptr;
  const Slot& s = g_slots[id - kFirstId];
  return s.kind == kind ? s.record : nullptr;
}

HandleKind HandleKindOf(uint32_t id) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (id < kFirstId || id - kFirstId >= g_slots.size()) return HandleKind::None;
  return g_slots[id - kFirstId].kind;
}

void HandleFree(uint32_t id) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (id < kFirstId || id - kFirstId >= g_slots.size()) return;
  Slot& s = g_slots[id - kFirstId];
  if (s.kind != HandleKind::None) --g_counts[static_cast<int>(s.kind)];
  s = Slot{};
}

uint32_t HandleCount(HandleKind kind) {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_counts[static_cast<int>(kind)];
}
