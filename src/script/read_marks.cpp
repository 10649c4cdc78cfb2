#include "script/read_marks.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "base/env.h"
#include "platform/cp932.h"
#include "platform/fs.h"
#include "script/object.h"
#include "script/save_root.h"
#include "script/thread.h"
#include "script/vm_clock.h"
#include "script/vm_state.h"

namespace {

struct ReadMarkState {
  TReadMark* head = nullptr;
  // Records replaced since they were attached: frames may still point at them, so they stay
  // allocated (and are never written) until the records are freed as a whole.
  std::vector<TReadMark*> retired;
  bool loaded = false;
  // The file read at start was not read to its end: it is kept beside before it is replaced.
  bool damaged = false;
};

// Larger files are not read (as for the system file).
constexpr size_t kReadMarkFileMaxBytes = size_t{1} << 30;
constexpr const char* kReadMarkDamagedSuffix = ".damaged";
ReadMarkState g_rm;

uint32_t GetU32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
void PutU32(std::string* out, uint32_t v) {
  for (int k = 0; k < 4; k++) out->push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
}

std::string_view NameOf(const TReadMark* r) { return std::string_view(r->name, strnlen(r->name, kReadMarkNameSize)); }

void LinkAtHead(TReadMark* r) {
  r->prev = nullptr;
  r->next = g_rm.head;
  if (g_rm.head) g_rm.head->prev = r;
  g_rm.head = r;
}

void Unlink(TReadMark* r) {
  if (r->prev) r->prev->next = r->next;
  else g_rm.head = r->next;
  if (r->next) r->next->prev = r->prev;
  r->next = r->prev = nullptr;
}

void FreeRecord(TReadMark* r) {
  delete[] r->bitmap;
  delete r;
}

// The record is taken out of the list for good.
void Retire(TReadMark* r) {
  Unlink(r);
  g_rm.retired.push_back(r);
}

TReadMark* NewRecord(std::string_view name, uint32_t bitmap_size, uint32_t line_count) {
  TReadMark* r = new (std::nothrow) TReadMark{};
  if (!r) return nullptr;
  r->bitmap = bitmap_size ? new (std::nothrow) uint8_t[bitmap_size]() : nullptr;
  if (bitmap_size && !r->bitmap) {
    delete r;
    return nullptr;
  }
  size_t n = name.size() < kReadMarkNameSize ? name.size() : kReadMarkNameSize - 1;
  if (n) memcpy(r->name, name.data(), n);
  r->bitmap_size = bitmap_size;
  r->line_count = line_count;
  return r;
}

// Objects and frames hold record pointers; they forget them when the records go.
void ForgetPointers() {
  for (TObject* o = ObjectListHead(); o; o = o->next) o->read_marks = nullptr;
  for (TThread* t = g_vm.head; t; t = t->next) {
    for (int d = 0; d <= t->depth && d < kFrameCount; d++) t->frames[d].read_mark = nullptr;
  }
}

void FreeAll() {
  ForgetPointers();
  while (TReadMark* r = g_rm.head) {
    Unlink(r);
    FreeRecord(r);
  }
  for (TReadMark* r : g_rm.retired) FreeRecord(r);
  g_rm.retired.clear();
}

// The object that holds the frame's code (the line opcode and its operand lie just before the
// code pointer).
TReadMark* LookupForFrame(const TFrame* f) {
  const uint8_t* at = f->code ? f->code - 4 : nullptr;
  TObject* obj = ObjectFindByCode(at);
  if (!obj) return kReadMarkNone;
  if (!obj->read_marks && obj->line_count > 0) obj->read_marks = ReadMarkAttach(obj->name, obj->line_count);
  return obj->read_marks ? obj->read_marks : kReadMarkNone;
}

}  // namespace

TReadMark* ReadMarkHead() { return g_rm.head; }

int ReadMarkParse(const uint8_t* data, size_t size, size_t* used) {
  int count = 0;
  size_t at = 0;
  while (size - at >= kReadMarkHeadSize) {
    const uint8_t* e = data + at;
    uint32_t b = GetU32(e + kReadMarkOffBitmapSize);
    uint32_t lines = GetU32(e + kReadMarkOffLineCount);
    if (b > size - at - kReadMarkHeadSize) break;  // the bitmap is cut short
    TReadMark* r = NewRecord({}, b, lines);
    if (!r) break;
    memcpy(r->name, e, kReadMarkNameSize);  // kept as stored, so that it is written back unchanged
    if (b) memcpy(r->bitmap, e + kReadMarkHeadSize, b);
    LinkAtHead(r);
    count++;
    at += kReadMarkHeadSize + b;
  }
  if (used) *used = at;
  return count;
}

std::string ReadMarkSerialize() {
  std::string out;
  for (const TReadMark* r = g_rm.head; r; r = r->next) {
    out.append(r->name, kReadMarkNameSize);
    PutU32(&out, r->bitmap_size);
    PutU32(&out, r->line_count);
    out.append(kReadMarkLinksSize, '\0');
    if (r->bitmap_size) out.append(reinterpret_cast<const char*>(r->bitmap), r->bitmap_size);
  }
  return out;
}

std::string ReadMarkFilePath() { return SaveDataHostPath(kReadMarkFileName); }

void ReadMarkLoad() {
  if (g_rm.loaded) return;
  g_rm.loaded = true;
  g_rm.damaged = false;
  std::string path = ReadMarkFilePath();
  FsRemoveStaleTemps(FsDirName(path));
  std::string data;
  size_t used = 0;
  if (!FsReadFile(path, &data, kReadMarkFileMaxBytes)) {
    if (!FsIsFile(path)) return;  // missing: no records
    std::fprintf(stderr, "read marks: %s cannot be read; it is kept as %s%s\n", path.c_str(), path.c_str(),
                 kReadMarkDamagedSuffix);
    g_rm.damaged = true;
    return;
  }
  ReadMarkParse(reinterpret_cast<const uint8_t*>(data.data()), data.size(), &used);
  if (used != data.size()) {
    std::fprintf(stderr, "read marks: %s is damaged after byte %zu (the entries before it are kept); it is kept "
                 "as %s%s\n", path.c_str(), used, path.c_str(), kReadMarkDamagedSuffix);
    g_rm.damaged = true;
  }
}

void ReadMarkSave() {
  if (g_rm.head && EnvLoadSaveDisable() != 1) {
    std::string path = ReadMarkFilePath();
    FsMakeDirs(FsDirName(path));
    // A file that was not read whole is not replaced by less than it held: it stays beside.
    std::string kept = path + kReadMarkDamagedSuffix;
    bool keep = !g_rm.damaged || !FsIsFile(path) || FsKeepCopy(path, kept, &kept);
    if (keep && kept != path + kReadMarkDamagedSuffix)
      std::fprintf(stderr, "read marks: an older copy stays; the damaged file is kept as %s\n", kept.c_str());
    if (keep) {
      g_rm.damaged = false;
      // Written whole through a temporary file: a failed write leaves the previous file.
      FsWriteFileAtomic(path, ReadMarkSerialize());
    } else {
      std::fprintf(stderr, "read marks: %s cannot be kept as %s%s; it is not replaced\n", path.c_str(),
                   path.c_str(), kReadMarkDamagedSuffix);
    }
  }
  FreeAll();
}

TReadMark* ReadMarkFind(const char* name) {
  if (!name) return nullptr;
  std::string_view n(name, strnlen(name, kReadMarkNameSize));
  for (TReadMark* r = g_rm.head; r; r = r->next) {
    if (Cp932CompareNoCase(NameOf(r), n) == 0) return r;
  }
  return nullptr;
}

TReadMark* ReadMarkAttach(const char* name, int32_t line_count) {
  TReadMark* found = ReadMarkFind(name);
  if (line_count <= 0) {
    if (found) Retire(found);
    return nullptr;
  }
  uint32_t lines = static_cast<uint32_t>(line_count);
  if (found) {
    // A bitmap that does not cover every line (a damaged file) is treated as a changed object.
    if (found->line_count == lines && found->bitmap_size >= (lines + 7) / 8) return found;
    Retire(found);
  }
  TReadMark* r = NewRecord(name ? std::string_view(name, strnlen(name, kReadMarkNameSize)) : std::string_view{},
                           ReadMarkBitmapBytes(lines), lines);
  if (r) LinkAtHead(r);
  return r;
}

bool ReadMarkTestAndSet(TReadMark* r, int32_t line) {
  if (!r || r == kReadMarkNone || line < 0) return false;
  uint32_t byte = static_cast<uint32_t>(line) / 8;
  if (byte >= r->bitmap_size) return false;
  uint8_t bit = static_cast<uint8_t>(1u << (line % 8));
  bool was = (r->bitmap[byte] & bit) != 0;
  r->bitmap[byte] |= bit;
  return was;
}

void ReadMarkLineMarker(int line) {
  TThread* t = g_vm.thread;
  TFrame* f = g_vm.frame;
  if (!t || !f) return;
  if (t->id == 0) {
    if (!f->read_mark) f->read_mark = LookupForFrame(f);
    if (f->read_mark == kReadMarkNone) {
      if (t->depth == 0) VmLineReadSet(0);
    } else {
      VmLineReadSet(ReadMarkTestAndSet(f->read_mark, line) ? 1 : 0);
    }
  }
  const char* search = ClockSearchText();
  if (search[0]) {
    const uint8_t* at = f->code ? f->code - 4 : nullptr;
    if (TObject* obj = ObjectFindByCode(at)) {
      if (obj->name[0] && Cp932FindStr(search, obj->name) != std::string_view::npos) VmLineReadSet(1);
    }
  }
}

void ReadMarkResetAll() {
  FreeAll();
  g_rm.loaded = false;
}
