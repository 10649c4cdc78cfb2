// File-backed registry store. Layout under the root: <hive>/<key component>/.../@values,
// where @values holds one "name<TAB>value" line per value (backslash, tab, CR and LF escaped).
// A component starting with '@' is stored with one more '@', so it never meets the values file.
// Keys and value names are matched without regard to ASCII case, as the registry does. The
// store is kept in memory: each key is found on disk and its values read once, and a change is
// written through at once (atomically); before a read or a write the values file is read again
// when another program replaced or changed it (one stat tells), so no read is stale and no
// write drops a value written from outside. A values file that is there but cannot be read
// refuses every write (reported once), so that one setting written never erases the others;
// a write that would make the file too large to be read back is refused.
#include "platform/regstore.h"

#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <mutex>

#include "platform/cp932.h"
#include "platform/fs.h"
#include "platform/path.h"
#include "platform/probes.h"
#include "platform/process.h"

namespace {

std::string g_root;

// A values file larger than this is not read (it counts as unreadable).
constexpr size_t kValuesMaxBytes = size_t{8} << 20;

const char* HiveDir(RegHive hive) { return hive == RegHive::CurrentUser ? "HKCU" : "HKLM"; }

std::string Escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      char n = s[++i];
      out += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string FolderName(const std::string& component) {
  return (!component.empty() && component[0] == '@') ? "@" + component : component;
}

// Folder of a key found or made on disk (components matched without regard to case); with
// create, missing folders are made. "" when invalid or missing.
std::string ResolveKeyDir(RegHive hive, std::string_view key, bool create) {
  std::string root = RegStoreRoot();
  if (!RegStoreKeyValid(key) || root.empty()) return "";
  std::string dir = FsJoin(root, HiveDir(hive));
  if (create && !FsMakeDirs(dir)) return "";
  for (auto part : Cp932Split(key, '\\')) {
    if (part.empty()) continue;
    std::string name = FolderName(std::string(part));
    std::string found;
    std::vector<FsEntry> entries;
    if (FsListDir(dir, &entries)) {
      for (const auto& e : entries)
        if (e.is_dir && Cp932UpperAscii(e.name) == Cp932UpperAscii(name)) {
          found = e.name;
          break;
        }
    }
    if (found.empty()) {
      if (!create) return "";
      found = name;
      if (!FsMakeDirs(FsJoin(dir, found))) return "";
    }
    dir = FsJoin(dir, found);
  }
  return dir;
}

using Values = std::map<std::string, std::pair<std::string, std::string>>;  // upper name -> (name, value)

Values ParseValues(const std::string& text) {
  Values v;
  size_t i = 0;
  while (i < text.size()) {
    size_t nl = text.find('\n', i);
    if (nl == std::string::npos) nl = text.size();
    std::string_view line(text.data() + i, nl - i);
    size_t tab = line.find('\t');
    if (tab != std::string_view::npos) {
      std::string name = Unescape(line.substr(0, tab));
      v[Cp932UpperAscii(name)] = {name, Unescape(line.substr(tab + 1))};
    }
    i = nl + 1;
  }
  return v;
}

std::string FormatValues(const Values& v) {
  std::string text;
  for (const auto& [upper, nv] : v) text += Escape(nv.first) + "\t" + Escape(nv.second) + "\n";
  return text;
}

// The store kept in memory: each key's folder and values, read once and written through on
// change. Before a write, a values file that is no longer the file that was read (its
// identity, size or time changed: another program wrote it) is read again.
struct FileId {
  bool exists = false;
  uint64_t dev = 0, ino = 0, size = 0;
  int64_t mtime_ns = 0;
  bool operator==(const FileId& o) const {
    return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size && mtime_ns == o.mtime_ns;
  }
};

FileId IdOf(const std::string& path) {
  FileId id;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return id;
  id.exists = true;
  id.dev = st.st_dev;
  id.ino = st.st_ino;
  id.size = static_cast<uint64_t>(st.st_size);
  id.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return id;
}

struct KeyState {
  std::string dir;  // "" while the key does not exist
  bool values_read = false;
  FileId id;             // the values file as read
  bool unreadable = false;  // it is there but could not be read: writes are refused
  bool reported = false;
  bool too_large_reported = false;
  bool swept = false;    // stale temporary files of its folder removed
  Values values;
};

std::mutex g_mutex;
std::map<std::string, KeyState> g_keys;  // hive + upper-case key path -> state

std::string CacheName(RegHive hive, std::string_view key) {
  std::string out = HiveDir(hive);
  for (auto part : Cp932Split(key, '\\')) {
    if (part.empty()) continue;
    out += '\\';
    out += Cp932UpperAscii(part);
  }
  return out;
}

// The key's state with its folder resolved (made when create is set); null when the key is
// invalid, or missing and not to be made. A missing key is remembered as missing until this
// program makes folders in the store.
KeyState* Key(RegHive hive, std::string_view key, bool create) {
  if (!RegStoreKeyValid(key)) return nullptr;
  std::string name = CacheName(hive, key);
  auto it = g_keys.find(name);
  if (it != g_keys.end()) {
    KeyState& k = it->second;
    if (!k.dir.empty()) return &k;  // a folder removed since is made again by a failed write
    if (k.dir.empty() && !create) return nullptr;
  }
  std::string dir = ResolveKeyDir(hive, key, create);
  if (create) {
    // Folders may have been made: keys remembered as missing are looked up again.
    for (auto m = g_keys.begin(); m != g_keys.end();) m = m->second.dir.empty() ? g_keys.erase(m) : std::next(m);
  }
  KeyState& k = g_keys[name];
  k = KeyState{};
  k.dir = dir;
  return dir.empty() ? nullptr : &k;
}

// The key's values: read once; with check (every read and write) read again when another
// program has changed the file since, so that no read is stale and no write drops what it
// wrote.
const Values& ValuesOf(KeyState* k, bool check = false) {
  if (k->values_read && !check) return k->values;
  std::string path = FsJoin(k->dir, "@values");
  FileId id = IdOf(path);
  if (k->values_read && id == k->id) return k->values;
  if (!k->swept) {
    FsRemoveStaleTemps(k->dir);
    k->swept = true;
  }
  k->values.clear();
  k->unreadable = false;
  std::string text;
  if (id.exists) {
    if (FsReadFile(path, &text, kValuesMaxBytes)) k->values = ParseValues(text);
    else k->unreadable = true;
  }
  k->id = id;
  k->values_read = true;
  return k->values;
}

enum class Written { Yes, Failed, Refused };

// Writes the key's values through (atomically); refused for a file that could not be read,
// which would otherwise lose every value in it (the values are kept in memory for this run),
// and for values that could not be read back.
Written WriteValues(KeyState* k, const Values& v) {
  std::string path = FsJoin(k->dir, "@values");
  if (k->unreadable) {
    if (!k->reported)
      std::fprintf(stderr, "registry: %s cannot be read; no setting is written to it\n", path.c_str());
    k->reported = true;
    k->values = v;  // this run still sees what it set (a quick save's number, a volume)
    return Written::Refused;
  }
  std::string text = FormatValues(v);
  if (text.size() > kValuesMaxBytes) {
    // It could not be read back: the next run would find every setting of the key unreadable.
    if (!k->too_large_reported)
      std::fprintf(stderr, "registry: %s would grow past %zu bytes; the value is not written\n", path.c_str(),
                   kValuesMaxBytes);
    k->too_large_reported = true;
    return Written::Refused;
  }
  if (!FsWriteFileAtomic(path, text)) {
    k->values_read = false;  // read again next time
    return Written::Failed;
  }
  k->values = v;
  k->id = IdOf(path);
  k->values_read = true;
  return Written::Yes;
}

}  // namespace

void RegStoreSetRoot(const std::string& host_dir) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_root = host_dir;
  g_keys.clear();
}

std::string RegStoreRoot() {
  if (!g_root.empty()) return g_root;
  // The user's configuration folder, never one relative to the current (the game's) folder:
  // "" when there is none, and the store then holds nothing.
  std::string base;
  if (!PlatformSpecialFolder(CSIDL_APPDATA, &base)) return "";
  return FsJoin(FsJoin(base, "zolvak"), "registry");
}

bool RegStoreKeyValid(std::string_view key) {
  if (key.empty()) return false;
  for (auto part : Cp932Split(key, '\\')) {
    if (part.empty()) continue;  // doubled or trailing separators are harmless
    if (!PathIsPlainComponent(part)) return false;
  }
  return true;
}

bool RegStoreKeyExists(RegHive hive, std::string_view key) {
  std::lock_guard<std::mutex> lock(g_mutex);
  KeyState* k = Key(hive, key, false);
  if (k && !FsIsDir(k->dir)) {
    g_keys.erase(CacheName(hive, key));  // removed by another program
    return false;
  }
  return k != nullptr;
}

bool RegStoreCreateKey(RegHive hive, std::string_view key) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return Key(hive, key, true) != nullptr;
}

bool RegStoreRead(RegHive hive, std::string_view key, std::string_view name, std::string* value) {
  std::lock_guard<std::mutex> lock(g_mutex);
  KeyState* k = Key(hive, key, false);
  if (!k) return false;
  // One look at the file (its identity): a value another program wrote is read, as the
  // registry shows it at once.
  const Values& v = ValuesOf(k, true);
  auto it = v.find(Cp932UpperAscii(name));
  if (it == v.end()) return false;
  if (value) *value = it->second.second;
  return true;
}

bool RegStoreWrite(RegHive hive, std::string_view key, std::string_view name, std::string_view value) {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (int attempt = 0; attempt < 2; ++attempt) {
    KeyState* k = Key(hive, key, true);
    if (!k) return false;
    const Values& now = ValuesOf(k, true);
    std::string upper = Cp932UpperAscii(name);
    auto it = now.find(upper);
    if (!k->unreadable && it != now.end() && it->second.first == name && it->second.second == value)
      return true;  // unchanged: nothing to write
    Values v = now;
    v[upper] = {std::string(name), std::string(value)};
    Written w = WriteValues(k, v);
    if (w != Written::Failed) return w == Written::Yes;
    g_keys.erase(CacheName(hive, key));  // the folder may have gone: find or make it again
  }
  return false;
}

bool RegStoreDeleteValue(RegHive hive, std::string_view key, std::string_view name) {
  std::lock_guard<std::mutex> lock(g_mutex);
  KeyState* k = Key(hive, key, false);
  if (!k) return false;
  Values v = ValuesOf(k, true);
  if (v.erase(Cp932UpperAscii(name)) == 0) return false;
  return WriteValues(k, v) == Written::Yes;
}

bool RegStoreDeleteTree(RegHive hive, std::string_view key) {
  std::lock_guard<std::mutex> lock(g_mutex);
  KeyState* k = Key(hive, key, false);
  if (!k) return false;
  std::string dir = k->dir;
  g_keys.clear();  // the key and every key below it
  return FsRemoveTree(dir);
}

bool RegStoreListValues(RegHive hive, std::string_view key, std::vector<std::string>* names) {
  std::lock_guard<std::mutex> lock(g_mutex);
  names->clear();
  KeyState* k = Key(hive, key, false);
  if (!k) return false;
  for (const auto& [upper, nv] : ValuesOf(k, true)) names->push_back(nv.first);
  return true;
}

bool RegStoreListSubkeys(RegHive hive, std::string_view key, std::vector<std::string>* names) {
  std::lock_guard<std::mutex> lock(g_mutex);
  names->clear();
  KeyState* k = Key(hive, key, false);
  if (!k) return false;
  std::vector<FsEntry> entries;
  if (!FsListDir(k->dir, &entries)) return false;
  for (const auto& e : entries) {
    if (!e.is_dir) continue;
    // Folder names that start with '@' carry one extra '@' (see FolderName).
    names->push_back(!e.name.empty() && e.name[0] == '@' ? e.name.substr(1) : e.name);
  }
  return true;
}
