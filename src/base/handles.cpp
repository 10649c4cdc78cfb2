// The shared handle table: ids index a vector of slots; only closed text files' ids are reused.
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
std::vector<uint32_t> g_free_text_files;  // slot indexes of closed text files
uint32_t g_counts[5] = {};
std::mutex g_lock;
}  // namespace

uint32_t HandleAlloc(HandleKind kind, void* record) {
  std::lock_guard<std::mutex> guard(g_lock);
  ++g_counts[static_cast<int>(kind)];
  if (kind == HandleKind::TextFile && !g_free_text_files.empty()) {
    uint32_t at = g_free_text_files.back();
    g_free_text_files.pop_back();
    g_slots[at] = {kind, record};
    return kFirstId + at;
  }
  g_slots.push_back({kind, record});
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
  if (s.kind == HandleKind::TextFile) g_free_text_files.push_back(id - kFirstId);
  s = Slot{};
}

uint32_t HandleCount(HandleKind kind) {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_counts[static_cast<int>(kind)];
}
