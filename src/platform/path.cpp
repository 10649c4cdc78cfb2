// Game path to host path resolution, one component at a time.
#include "platform/path.h"

#include <vector>

#include "platform/cp932.h"
#include "platform/fs.h"

namespace {

std::vector<std::string> SplitGamePath(std::string_view path) {
  std::vector<std::string> parts;
  std::string cur;
  for (size_t i = 0; i < path.size();) {
    size_t len = Cp932CharLen(path, i);
    char c = path[i];
    if (len == 1 && (c == '\\' || c == '/')) {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur.append(path.substr(i, len));
    }
    i += len;
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

// Finds the entry of folder dir matching the CP932 component name; "" when none.
std::string MatchEntry(const std::string& dir, const std::string& name) {
  if (name == "." || name == "..") return name;
  std::string utf8 = Cp932ToUtf8(name);
  // Exact names first (the common case costs one stat).
  if (FsStat(FsJoin(dir, utf8), nullptr)) return utf8;
  if (utf8 != name && FsStat(FsJoin(dir, name), nullptr)) return name;
  std::vector<FsEntry> entries;
  if (!FsListDir(dir, &entries)) return "";
  std::string want = Cp932UpperSystem(name);
  for (const auto& e : entries) {
    if (Cp932UpperSystem(PathHostNameToCp932(e.name)) == want) return e.name;
  }
  for (const auto& e : entries) {
    if (Cp932UpperSystem(e.name) == want) return e.name;  // raw CP932 bytes on disk
  }
  return "";
}

}  // namespace

std::string PathHostNameToCp932(const std::string& host_name) {
  // A name that is valid UTF-8 is converted; anything else is taken as raw bytes.
  bool ascii = true;
  for (char c : host_name) ascii = ascii && static_cast<uint8_t>(c) < 0x80;
  if (ascii) return host_name;
  std::string cp = Utf8ToCp932(host_name);
  if (Cp932ToUtf8(cp) == host_name) return cp;
  return host_name;
}

std::string PathResolve(const std::string& host_base, std::string_view game_path) {
  bool absolute = !game_path.empty() && game_path[0] == '/';
  std::string cur = absolute ? "/" : (host_base.empty() ? FsCurrentDir() : host_base);
  for (const auto& part : SplitGamePath(game_path)) {
    std::string found = MatchEntry(cur, part);
    if (found.empty()) return "";
    cur = FsJoin(cur, found);
  }
  if (!FsStat(cur, nullptr)) return "";
  return cur;
}

std::string PathResolveForWrite(const std::string& host_base, std::string_view game_path) {
  bool absolute = !game_path.empty() && game_path[0] == '/';
  std::string cur = absolute ? "/" : (host_base.empty() ? FsCurrentDir() : host_base);
  bool exists = true;
  for (const auto& part : SplitGamePath(game_path)) {
    std::string found = exists ? MatchEntry(cur, part) : "";
    if (found.empty()) {
      exists = false;
      found = Cp932ToUtf8(part);
    }
    cur = FsJoin(cur, found);
  }
  return cur;
}

bool PathIsPlainComponent(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (size_t i = 0; i < name.size();) {
    size_t len = Cp932CharLen(name, i);
    if (len == 1) {
      uint8_t c = static_cast<uint8_t>(name[i]);
      if (c < 0x20 || c == '/' || c == '\\' || c == 0x7F) return false;
    }
    i += len;
  }
  return true;
}
