// Data sources: registration of archives and data folders, the lookup order, and bounded
// member streams.
#include "base/archive.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <unordered_map>
#include <utility>

#include "base/archive_format.h"
#include "base/hash.h"
#include "base/window.h"
#include "platform/cp932.h"
#include "platform/fs.h"
#include "platform/path.h"
#include "platform/process.h"

namespace {

// All data-source state.
struct ArcState {
  std::vector<std::unique_ptr<TArcSource>> owned;
  std::vector<TArcSource*> list;  // registration order = search order
  std::string base_folder;        // "" or ending in a separator
};

ArcState& St() {
  static ArcState state;
  return state;
}

constexpr size_t kMaxBaseName = 255;
// Folder trees deeper than this are not entered.
constexpr int kMaxScanDepth = 32;
// ArcOpenSource's answer for a damaged archive (reported by the caller, without the lock).
constexpr int kArcDamaged = -2;

// File extensions a folder scan never indexes.
constexpr const char* kSkippedExts[] = {".lnk", ".exe", ".com", ".dll", ".log", ".sue",
                                        ".vix", ".zdb", ".zvh", ".db",  ".bat"};
// Subfolder names (compared ignoring case) a folder scan never enters.
constexpr const char* kSkippedFolders[] = {"debuginfo", "zdb"};

const char* MsgDamaged() { return Cp932Lit("ファイル[%s]が破損しています。再インストールしてください"); }
const char* MsgDuplicate() { return Cp932Lit("ファイル[ %s ]が[ %s ]と[ %s ]に存在します"); }
const char* MsgFfopen() { return Cp932Lit("Ffopen : ファイル[%s]の読み込みで失敗しました"); }

bool IsSep(char c) { return c == '\\' || c == '/'; }

// Position just after the last folder separator ('\\' or '/'), trail bytes skipped.
size_t FileNameStart(std::string_view name) {
  size_t a = Cp932FindLastChar(name, '\\');
  size_t b = Cp932FindLastChar(name, '/');
  size_t best = std::string_view::npos;
  if (a != std::string_view::npos) best = a;
  if (b != std::string_view::npos && (best == std::string_view::npos || b > best)) best = b;
  return best == std::string_view::npos ? 0 : best + 1;
}

bool HasSeparator(std::string_view name) {
  return Cp932FindChar(name, '\\') != std::string_view::npos ||
         Cp932FindChar(name, '/') != std::string_view::npos;
}

bool IsMediaName(std::string_view name) {
  std::string file(name.substr(FileNameStart(name)));
  return PathHasExt(file.c_str(), "ogg") || PathHasExt(file.c_str(), "wav");
}

// The lookup key of one call: the lower-case file-name part and its hashes, each computed once.
struct LookupKey {
  std::string lower;
  bool have32 = false, have64 = false;
  uint32_t h32 = 0;
  uint64_t h64 = 0;
  explicit LookupKey(std::string_view name)
      : lower(Cp932LowerAscii(name.substr(FileNameStart(name)))) {}
  uint32_t Hash32() {
    if (!have32) h32 = Crc32String(lower.c_str()), have32 = true;
    return h32;
  }
  uint64_t Hash64() {
    if (!have64) h64 = Crc64String(lower.c_str()), have64 = true;
    return h64;
  }
};

std::string StripTrailingSep(std::string s) {
  while (s.size() > 1 && IsSep(s.back())) s.pop_back();
  return s;
}

// Host path of an existing regular file name below host_dir, or "".
std::string ResolveFile(const std::string& host_dir, std::string_view name) {
  std::string p = PathResolve(host_dir, name);
  return (!p.empty() && FsIsFile(p)) ? p : std::string();
}

// Host folder a base folder setting names, or "" when none is set or it does not exist. The
// setting is the program's own: a host path as it stands, or a game path below the current
// folder.
std::string BaseHostDir(const std::string& base) {
  if (base.empty()) return "";
  std::string b = StripTrailingSep(base);
  std::string p = b[0] == '/' ? b : PathResolve(FsCurrentDir(), b);
  return (!p.empty() && FsIsDir(p)) ? p : std::string();
}

std::string LooseInBase(std::string_view name) {
  std::string dir = BaseHostDir(St().base_folder);
  return dir.empty() ? std::string() : ResolveFile(dir, name);
}

// A candidate place of a file's data.
struct Hit {
  bool member = false;
  std::string path;  // the loose file, or the archive holding the member
  uint32_t offset = 0, size = 0;
};

bool ArcCompareHash32(const TArcEntry32& e, uint32_t h) { return e.hash < h; }
bool ArcCompareHash64(const TArcEntry64& e, uint64_t h) { return e.hash < h; }

// Walks the sources in order and hands every candidate to take() until it returns true.
// Returns whether one was taken. With media_only_rule, streamed folder sources are searched for
// media names only.
template <typename Take>
bool VisitSources(std::string_view name, LookupKey& key, bool media_only_rule, Take take) {
  bool media = IsMediaName(name);
  bool sep = HasSeparator(name);
  for (TArcSource* s : St().list) {
    if (s->kind == kArcKindFolder) {
      if (s->table.empty()) continue;
      if (media_only_rule && s->media_only == 1 && !media) continue;
      uint64_t h = key.Hash64();
      for (const TFolderEntry& e : s->table) {
        if (e.hash != h || e.lower != key.lower) continue;
        Hit hit;
        if (sep) {
          hit.path = ResolveFile(s->folders[e.folder], name);
          if (hit.path.empty()) continue;
        } else {
          hit.path = FsJoin(s->folders[e.folder], e.name);
        }
        if (take(hit)) return true;
      }
    } else if (s->kind == kArcKindV12) {
      if (!s->has_index) continue;
      uint32_t h = key.Hash32();
      auto it = std::lower_bound(s->index32.begin(), s->index32.end(), h, ArcCompareHash32);
      if (it == s->index32.end() || it->hash != h) continue;
      Hit hit{true, s->container_path, it->offset, it->size};
      if (take(hit)) return true;
    } else if (s->kind == kArcKindV3) {
      if (!s->has_index) continue;
      uint64_t h = key.Hash64();
      auto it = std::lower_bound(s->index64.begin(), s->index64.end(), h, ArcCompareHash64);
      if (it == s->index64.end() || it->hash != h) continue;
      Hit hit{true, s->container_path, it->offset, it->size};
      if (take(hit)) return true;
    }
  }
  return false;
}

// ---- archive index reader ----

uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint64_t Le64(const uint8_t* p) { return uint64_t(Le32(p)) | uint64_t(Le32(p + 4)) << 32; }

struct FileCloser {
  void operator()(FILE* f) const {
    if (f) fclose(f);
  }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Reads the header and index of an archive into s: the kind, -1 when it does not open, or
// kArcDamaged (s untouched).
int ReadArchive(TArcSource* s, const std::string& path, const std::string& base_name) {
  FilePtr f(FsOpen(path, "rb"));
  if (!f) return -1;
  uint64_t file_size = 0;
  if (fseeko(f.get(), 0, SEEK_END) == 0) {
    off_t end = ftello(f.get());
    if (end > 0) file_size = uint64_t(end);
  }
  if (fseeko(f.get(), 0, SEEK_SET) != 0) return kArcDamaged;

  uint8_t header[arcfmt::kHeaderSize];
  if (file_size < arcfmt::kHeaderSize || fread(header, 1, sizeof header, f.get()) != sizeof header)
    return kArcDamaged;
  int version = 0;
  if (memcmp(header, arcfmt::kMagicV1, arcfmt::kMagicSize) == 0) version = 1;
  else if (memcmp(header, arcfmt::kMagicV2, arcfmt::kMagicSize) == 0) version = 2;
  else if (memcmp(header, arcfmt::kMagicV3, arcfmt::kMagicSize) == 0) version = 3;
  else return kArcDamaged;

  uint64_t n = Le32(header + arcfmt::kCountOffset);
  uint64_t rec = version == 1 ? arcfmt::kV1PairSize : version == 2 ? arcfmt::kV2EntrySize
                                                                    : arcfmt::kV3EntrySize;
  uint64_t records = version == 1 ? n + 1 : n;
  // The index must fit in the file before anything is allocated for it.
  if (records > (file_size - arcfmt::kHeaderSize) / rec) return kArcDamaged;
  uint64_t index_bytes = records * rec;
  uint64_t index_end = arcfmt::kIndexOffset + index_bytes;

  std::vector<uint8_t> raw;
  std::vector<TArcEntry32> idx32;
  std::vector<TArcEntry64> idx64;
  try {
    raw.resize(size_t(index_bytes));
    if (version == 3) idx64.resize(size_t(n));
    else idx32.resize(size_t(n));
  } catch (const std::bad_alloc&) {
    return kArcDamaged;
  }
  if (index_bytes && fread(raw.data(), 1, raw.size(), f.get()) != raw.size()) return kArcDamaged;

  // End of the data; every member must lie between the index and that end.
  uint64_t data_end = index_end;
  if (version == 1) {
    uint64_t prev = 0;
    for (uint64_t i = 0; i <= n; ++i) {
      const uint8_t* p = raw.data() + i * arcfmt::kV1PairSize;
      uint64_t off = Le32(p + 4);
      if (off < index_end || (i > 0 && off < prev)) return kArcDamaged;
      if (i > 0) idx32[i - 1].size = uint32_t(off - prev);
      if (i < n) idx32[i].hash = Le32(p), idx32[i].offset = uint32_t(off);
      prev = off;
    }
    data_end = prev;
  } else {
    for (uint64_t i = 0; i < n; ++i) {
      const uint8_t* p = raw.data() + i * rec;
      uint64_t off, size;
      if (version == 2) {
        idx32[i] = {Le32(p), Le32(p + 4), Le32(p + 8)};
        off = idx32[i].offset, size = idx32[i].size;
      } else {
        idx64[i] = {Le64(p), Le32(p + 8), Le32(p + 12)};
        off = idx64[i].offset, size = idx64[i].size;
      }
      if (off < index_end) return kArcDamaged;
      data_end = std::max(data_end, off + size);
    }
  }
  // The data must end exactly at the end of the file: one byte readable at end - 1, then EOF.
  uint8_t probe[2];
  if (data_end == 0 || fseeko(f.get(), off_t(data_end - 1), SEEK_SET) != 0 ||
      fread(probe, 1, 2, f.get()) != 1)
    return kArcDamaged;

  memcpy(s->header, header, sizeof header);
  s->index32 = std::move(idx32);
  s->index64 = std::move(idx64);
  s->has_index = true;
  s->container_path = path;
  s->base_name = base_name;
  s->kind = version == 3 ? kArcKindV3 : kArcKindV12;
  return s->kind;
}

// ---- folder scan ----

struct ScanState {
  std::string root_real;  // real path of the source's folder: links may not lead out of it
  std::set<std::pair<uint64_t, uint64_t>> visited;  // (device, inode) of every folder entered
  std::vector<std::string> folders;
  std::vector<TFolderEntry> table;
  std::unordered_multimap<uint64_t, size_t> by_hash;
};

bool FolderSkipped(const std::string& name) {
  if (name.empty() || name.back() == '.') return true;
  for (const char* skip : kSkippedFolders)
    if (Cp932CompareNoCase(name, skip) == 0) return true;
  return name.find("backup") != std::string::npos;
}

bool FileSkipped(const std::string& name) {
  for (const char* ext : kSkippedExts)
    if (PathHasExt(name.c_str(), ext)) return true;
  return false;
}

void ArcScanFolder(ScanState& scan, const std::string& dir, int depth);

void ArcScanEntry(ScanState& scan, uint32_t folder, const FsEntry& e, int depth) {
  // Names starting with '.' are the hidden entries of this file system.
  if (e.name.empty() || e.name[0] == '.') return;
  const std::string dir = scan.folders[folder];
  std::string path = FsJoin(dir, e.name);
  // A link is followed only to something inside the source's folder.
  if (e.is_link && !PathIsInside(FsRealPath(path), scan.root_real)) return;
  if (e.is_dir) {
    if (FolderSkipped(e.name) || depth + 1 > kMaxScanDepth) return;
    if (!scan.visited.insert({e.dev, e.ino}).second) return;  // each real folder once
    ArcScanFolder(scan, path, depth + 1);
    return;
  }
  if (FileSkipped(e.name)) return;
  TFolderEntry entry;
  entry.name = e.name;
  std::string cp = PathHostNameToCp932(e.name);
  entry.lower = Cp932LowerAscii(cp);
  entry.hash = Crc64String(entry.lower.c_str());
  entry.folder = folder;
  if (!PathHasExt(entry.lower.c_str(), "txt")) {
    std::vector<size_t> earlier;
    auto range = scan.by_hash.equal_range(entry.hash);
    for (auto it = range.first; it != range.second; ++it) earlier.push_back(it->second);
    std::sort(earlier.begin(), earlier.end());
    for (size_t i : earlier) {
      std::string earlier_dir = Utf8ToCp932(scan.folders[scan.table[i].folder]);
      std::string this_dir = Utf8ToCp932(dir);
      ErrorBoxRetryCancel(MsgDuplicate(), cp.c_str(), earlier_dir.c_str(), this_dir.c_str());
    }
  }
  scan.by_hash.emplace(entry.hash, scan.table.size());
  scan.table.push_back(std::move(entry));
  PumpMessages();
}

// A folder's entries in the order a case-insensitive file system lists them: by the names'
// upper-case CP932 forms, the host bytes breaking ties.
void SortCaseInsensitive(std::vector<FsEntry>* entries) {
  std::vector<std::pair<std::string, size_t>> keys;
  keys.reserve(entries->size());
  for (size_t i = 0; i < entries->size(); ++i)
    keys.emplace_back(Cp932UpperSystem(PathHostNameToCp932((*entries)[i].name)), i);
  std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return (*entries)[a.second].name < (*entries)[b.second].name;
  });
  std::vector<FsEntry> sorted;
  sorted.reserve(entries->size());
  for (const auto& k : keys) sorted.push_back(std::move((*entries)[k.second]));
  *entries = std::move(sorted);
}

void ArcScanFolder(ScanState& scan, const std::string& dir, int depth) {
  std::vector<FsEntry> entries;
  if (!FsListDir(dir, &entries)) return;
  SortCaseInsensitive(&entries);
  scan.folders.push_back(dir);
  uint32_t folder = uint32_t(scan.folders.size() - 1);
  for (const FsEntry& e : entries) ArcScanEntry(scan, folder, e, depth);
}

// Reads one source (archive or folder) into s: the kind, -1, or kArcDamaged. Runs without the
// archive lock: it reads files, pumps messages and may show the duplicate box.
int ArcOpenSource(TArcSource* s, const std::string& name, const std::string& base_folder) {
  std::string cwd = FsCurrentDir();
  std::string arc_name = name + ".arc";
  std::string base_dir = BaseHostDir(base_folder);
  std::string arc_path;
  if (!base_dir.empty()) arc_path = ResolveFile(base_dir, arc_name);
  if (arc_path.empty()) arc_path = ResolveFile(cwd, arc_name);
  if (!arc_path.empty()) {
    int kind = ReadArchive(s, FsAbsolute(arc_path), name);
    if (kind >= 0 || kind == kArcDamaged) return kind;
  }

  std::string dir;
  if (!base_dir.empty()) {
    std::string p = PathResolve(base_dir, name);
    if (!p.empty() && FsIsDir(p)) dir = p;
  }
  if (dir.empty()) {
    std::string p = PathResolve(cwd, name);
    if (!p.empty() && FsIsDir(p)) dir = p;
  }
  if (dir.empty()) return -1;
  dir = StripTrailingSep(FsAbsolute(dir));

  ScanState scan;
  scan.root_real = FsRealPath(dir);
  FsEntry root;
  if (scan.root_real.empty() || !FsStat(dir, &root)) return -1;
  scan.visited.insert({root.dev, root.ino});
  ArcScanFolder(scan, dir, 0);
  if (scan.table.empty()) return -1;
  memset(s->header, 0, sizeof s->header);
  s->base_name = name;
  s->container_path = dir + "/";
  s->kind = kArcKindFolder;
  s->has_index = false;
  s->folders = std::move(scan.folders);
  s->table = std::move(scan.table);
  return kArcKindFolder;
}

// A base name is one plain name: no folder part, no "." or "..", not hidden.
bool BaseNameValid(const char* base_name) {
  if (!base_name || !*base_name || strlen(base_name) > kMaxBaseName) return false;
  return base_name[0] != '.' && PathIsPlainComponent(base_name);
}

TArcSource* FindSource(const char* base_name) {
  for (TArcSource* s : St().list)
    if (Cp932CompareNoCase(s->base_name, base_name) == 0) return s;
  return nullptr;
}

void EmptySource(TArcSource* s) {
  s->index32.clear();
  s->index32.shrink_to_fit();
  s->index64.clear();
  s->index64.shrink_to_fit();
  s->has_index = false;
  s->table.clear();
  s->table.shrink_to_fit();
  s->folders.clear();
}

// ---- bounded member streams ----

struct MemberCookie {
  FILE* file;
  uint64_t start, end, pos;
  uint64_t file_pos;  // where the underlying file stands (UINT64_MAX: unknown)
};

ssize_t MemberRead(void* c, char* buf, size_t size) {
  auto* m = static_cast<MemberCookie*>(c);
  // Nothing is readable outside the member. (Positions before it are reachable because the
  // C library seeks to block boundaries and skips forward from there.)
  if (m->pos < m->start || m->pos >= m->end || size == 0) return 0;
  size_t n = size_t(std::min<uint64_t>(size, m->end - m->pos));
  if (m->file_pos != m->pos) {
    if (fseeko(m->file, off_t(m->pos), SEEK_SET) != 0) return -1;
    m->file_pos = m->pos;
  }
  size_t got = fread(buf, 1, n, m->file);
  m->pos += got;
  m->file_pos = m->pos;
  if (got == 0 && ferror(m->file)) return -1;
  return ssize_t(got);
}

int MemberSeek(void* c, off64_t* offset, int whence) {
  auto* m = static_cast<MemberCookie*>(c);
  int64_t base;
  switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = int64_t(m->pos); break;
    case SEEK_END: base = int64_t(m->end); break;
    default: errno = EINVAL; return -1;
  }
  int64_t target = base + int64_t(*offset);
  if (target < 0) {
    errno = EINVAL;
    return -1;
  }
  if (uint64_t(target) > m->end) target = int64_t(m->end);
  m->pos = uint64_t(target);
  *offset = target;
  return 0;
}

int MemberClose(void* c) {
  auto* m = static_cast<MemberCookie*>(c);
  int r = fclose(m->file);
  delete m;
  return r;
}

}  // namespace

std::recursive_mutex& ArcLock() {
  static std::recursive_mutex lock;
  return lock;
}

const std::vector<TArcSource*>& ArcSources() { return St().list; }

void ArcReset() {
  std::lock_guard<std::recursive_mutex> g(ArcLock());
  St().list.clear();
  St().owned.clear();
  St().base_folder.clear();
}

int PathHasExt(const char* name, const char* ext) {
  if (!name || !ext) return 0;
  if (*ext == '.') ++ext;
  const char* dot = strrchr(name, '.');
  if (!dot) return 0;
  return Cp932LowerAscii(dot + 1) == Cp932LowerAscii(ext) ? 1 : 0;
}

FILE* ArcOpenMemberStream(FILE* file, uint64_t offset, uint64_t size) {
  if (!file) return nullptr;
  setvbuf(file, nullptr, _IONBF, 0);
  auto* m = new MemberCookie{file, offset, offset + size, offset, UINT64_MAX};
  cookie_io_functions_t io{MemberRead, nullptr, MemberSeek, MemberClose};
  FILE* f = fopencookie(m, "r", io);
  if (!f) {
    fclose(file);
    delete m;
  }
  return f;
}

int ArcRegister(const char* base_name, int media_only) {
  if (!BaseNameValid(base_name)) return -1;
  TArcSource fresh;
  fresh.media_only = media_only;
  std::string base_folder;
  {
    std::lock_guard<std::recursive_mutex> g(ArcLock());
    if (TArcSource* s = FindSource(base_name)) {
      if (s->kind == kArcKindV12 && s->has_index) return kArcKindV12;
      fresh.media_only = s->media_only;
    }
    base_folder = St().base_folder;
  }
  // Read without the lock (the scan pumps messages and shows boxes; the damaged archive ends
  // the program), then put in place under it: lookups meanwhile see the source as it was.
  int kind = ArcOpenSource(&fresh, base_name, base_folder);
  if (kind == kArcDamaged) {
    ErrorBox(MsgDamaged(), base_name);
    PlatformExit(-1);
  }
  std::lock_guard<std::recursive_mutex> g(ArcLock());
  if (TArcSource* s = FindSource(base_name)) {
    if (kind < 0) {
      EmptySource(s);
      return -1;
    }
    *s = std::move(fresh);
    return kind;
  }
  if (kind < 0) return -1;
  St().list.push_back(St().owned.emplace_back(std::make_unique<TArcSource>(std::move(fresh))).get());
  return kind;
}

TArcSource* ArcRelease(const char* base_name) {
  if (!base_name) return nullptr;
  std::lock_guard<std::recursive_mutex> g(ArcLock());
  TArcSource* s = FindSource(base_name);
  if (s) EmptySource(s);
  return s;
}

void ArcSetBaseFolder(const char* folder) {
  std::lock_guard<std::recursive_mutex> g(ArcLock());
  std::string f = folder ? folder : "";
  if (!f.empty() && !IsSep(f.back())) f += '\\';
  St().base_folder = f;
}

const char* ArcBaseFolder() { return St().base_folder.c_str(); }

FILE* ArcLookup(const char* name, const char* mode) {
  if (!name || !*name) return nullptr;
  if (!mode) mode = "rb";
  std::lock_guard<std::recursive_mutex> g(ArcLock());
  std::string_view n(name);
  bool media = IsMediaName(n);
  if (!media) {
    std::string p = LooseInBase(n);
    if (!p.empty())
      if (FILE* f = FsOpen(p, mode)) return f;
  }
  if (HasSeparator(n)) return nullptr;
  LookupKey key(n);
  FILE* out = nullptr;
  VisitSources(n, key, false, [&](const Hit& hit) {
    FILE* f = FsOpen(hit.path, mode);
    if (!f) return false;
    if (hit.member) {
      out = ArcOpenMemberStream(f, hit.offset, hit.size);
      return out != nullptr;
    }
    out = f;
    return true;
  });
  if (out) return out;
  if (media) {
    std::string p = LooseInBase(n);
    if (!p.empty()) return FsOpen(p, mode);
  }
  return nullptr;
}

FILE* Ffopen(const char* name, const char* mode) {
  for (;;) {
    if (FILE* f = ArcLookup(name, mode)) return f;
    ErrorBoxRetryCancel(MsgFfopen(), name ? name : "");
  }
}

namespace {
bool Openable(const std::string& path) {
  FILE* f = FsOpen(path, "rb");
  if (!f) return false;
  fclose(f);
  return true;
}
}  // namespace

bool ArcContainerPathFind(const char* name, std::string* out) {
  out->clear();
  if (!name || !*name) return false;
  std::lock_guard<std::recursive_mutex> g(ArcLock());
  std::string_view n(name);
  bool media = IsMediaName(n);
  std::string found;
  if (!media) {
    std::string p = LooseInBase(n);
    if (!p.empty() && Openable(p)) found = p;
  }
  if (found.empty()) {
    if (HasSeparator(n)) return false;
    LookupKey key(n);
    VisitSources(n, key, false, [&](const Hit& hit) {
      if (!hit.member && !Openable(hit.path)) return false;
      found = hit.path;
      return true;
    });
    if (found.empty() && media) {
      std::string p = LooseInBase(n);
      if (!p.empty() && Openable(p)) found = p;
    }
  }
  *out = found;
  return !found.empty();
}

char* ArcContainerPath(const char* name, char* out, size_t out_len) {
  if (!out || !out_len) return nullptr;
  out[0] = 0;
  std::string found;
  if (!ArcContainerPathFind(name, &found) || found.size() + 1 > out_len) return nullptr;
  memcpy(out, found.c_str(), found.size() + 1);
  return out;
}

int ArcExists(const char* name) {
  std::string found;
  return ArcContainerPathFind(name, &found) ? 1 : 0;
}

namespace {
bool LooseSize(const std::string& path, uint32_t* size) {
  FILE* f = FsOpen(path, "rb");
  if (!f) return false;
  bool ok = fseeko(f, 0, SEEK_END) == 0;
  off_t len = ok ? ftello(f) : -1;
  fclose(f);
  if (len < 0) return false;
  *size = uint32_t(std::min<uint64_t>(uint64_t(len), UINT32_MAX));
  return true;
}

bool LooseTime(const std::string& path, uint64_t* time) {
  FsEntry e;
  if (!FsStat(path, &e) || e.is_dir) return false;
  *time = FsFileTimeFromUnixNs(e.mtime_ns);
  return true;
}
}  // namespace

uint32_t ArcFileSize(const char* name) {
  if (!name || !*name) return 0;
  std::lock_guard<std::recursive_mutex> g(ArcLock());
  std::string_view n(name);
  bool media = IsMediaName(n);
  uint32_t size = 0;
  if (!media) {
    std::string p = LooseInBase(n);
    if (!p.empty() && LooseSize(p, &size)) return size;
  }
  LookupKey key(n);
  bool found = VisitSources(n, key, true, [&](const Hit& hit) {
    if (hit.member) {
      size = hit.size;
      return true;
    }
    return LooseSize(hit.path, &size);
  });
  if (found) return size;
  if (media) {
    std::string p = LooseInBase(n);
    if (!p.empty() && LooseSize(p, &size)) return size;
  }
  return 0;
}

uint64_t ArcFileTime(const char* name) {
  if (!name || !*name) return 0;
  std::lock_guard<std::recursive_mutex> g(ArcLock());
  std::string_view n(name);
  bool media = IsMediaName(n);
  uint64_t time = 0;
  if (!media) {
    std::string p = LooseInBase(n);
    if (!p.empty() && LooseTime(p, &time)) return time;
  }
  LookupKey key(n);
  bool found = VisitSources(n, key, false, [&](const Hit& hit) {
    return !hit.member && LooseTime(hit.path, &time);
  });
  if (found) return time;
  if (media) {
    std::string p = LooseInBase(n);
    if (!p.empty() && LooseTime(p, &time)) return time;
  }
  return 0;
}
