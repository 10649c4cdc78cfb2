// File-backed registry store. Layout under the root: <hive>/<key component>/.../@values,
// where @values holds one "name<TAB>value" line per value (backslash, tab, CR and LF escaped).
// A component starting with '@' is stored with one more '@', so it never meets the values file.
// Keys and value names are matched without regard to ASCII case, as the registry does.
#include "platform/regstore.h"

#include <map>

#include "platform/cp932.h"
#include "platform/fs.h"
#include "platform/path.h"
#include "platform/process.h"

namespace {

std::string g_root;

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

// Folder of a key; with create, missing folders are made. "" when invalid or missing.
std::string KeyDir(RegHive hive, std::string_view key, bool create) {
  if (!RegStoreKeyValid(key)) return "";
  std::string dir = FsJoin(RegStoreRoot(), HiveDir(hive));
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

Values ReadValues(const std::string& dir) {
  Values v;
  std::string text;
  if (!FsReadFile(FsJoin(dir, "@values"), &text)) return v;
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

bool WriteValues(const std::string& dir, const Values& v) {
  std::string text;
  for (const auto& [upper, nv] : v) text += Escape(nv.first) + "\t" + Escape(nv.second) + "\n";
  return FsWriteFileAtomic(FsJoin(dir, "@values"), text);
}

}  // namespace

void RegStoreSetRoot(const std::string& host_dir) { g_root = host_dir; }

std::string RegStoreRoot() {
  if (!g_root.empty()) return g_root;
  std::string base = PlatformGetEnv("XDG_CONFIG_HOME");
  if (base.empty()) base = FsJoin(PlatformGetEnv("HOME"), ".config");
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

bool RegStoreKeyExists(RegHive hive, std::string_view key) { return !KeyDir(hive, key, false).empty(); }
bool RegStoreCreateKey(RegHive hive, std::string_view key) { return !KeyDir(hive, key, true).empty(); }

bool RegStoreRead(RegHive hive, std::string_view key, std::string_view name, std::string* value) {
  std::string dir = KeyDir(hive, key, false);
  if (dir.empty()) return false;
  Values v = ReadValues(dir);
  auto it = v.find(Cp932UpperAscii(name));
  if (it == v.end()) return false;
  if (value) *value = it->second.second;
  return true;
}

bool RegStoreWrite(RegHive hive, std::string_view key, std::string_view name, std::string_view value) {
  std::string dir = KeyDir(hive, key, true);
  if (dir.empty()) return false;
  Values v = ReadValues(dir);
  v[Cp932UpperAscii(name)] = {std::string(name), std::string(value)};
  return WriteValues(dir, v);
}

bool RegStoreDeleteValue(RegHive hive, std::string_view key, std::string_view name) {
  std::string dir = KeyDir(hive, key, false);
  if (dir.empty()) return false;
  Values v = ReadValues(dir);
  if (v.erase(Cp932UpperAscii(name)) == 0) return false;
  return WriteValues(dir, v);
}

bool RegStoreDeleteTree(RegHive hive, std::string_view key) {
  std::string dir = KeyDir(hive, key, false);
  if (dir.empty()) return false;
  return FsRemoveTree(dir);
}

bool RegStoreListValues(RegHive hive, std::string_view key, std::vector<std::string>* names) {
  names->clear();
  std::string dir = KeyDir(hive, key, false);
  if (dir.empty()) return false;
  for (const auto& [upper, nv] : ReadValues(dir)) names->push_back(nv.first);
  return true;
}

bool RegStoreListSubkeys(RegHive hive, std::string_view key, std::vector<std::string>* names) {
  names->clear();
  std::string dir = KeyDir(hive, key, false);
  if (dir.empty()) return false;
  std::vector<FsEntry> entries;
  if (!FsListDir(dir, &entries)) return false;
  for (const auto& e : entries) {
    if (!e.is_dir) continue;
    // Folder names that start with '@' carry one extra '@' (see FolderName).
    names->push_back(!e.name.empty() && e.name[0] == '@' ? e.name.substr(1) : e.name);
  }
  return true;
}
