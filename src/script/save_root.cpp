// The save root and the paths below it.
#include "script/save_root.h"

#include "base/debuglog.h"
#include "platform/fs.h"
#include "platform/path.h"

namespace {
std::string g_root;
}

void SaveRootSet(const std::string& root) {
  g_root = root;
  DebugLogSetFolder(root);
}
const std::string& SaveRootGet() { return g_root; }

std::string SaveDataPath(const std::string& relative) {
  if (g_root.empty()) return relative;
  return g_root + "\\" + relative;
}

std::string SaveDataHostPath(const std::string& relative) {
  return PathResolveForWrite(g_root, relative);
}

namespace {

// The folder a path really names: the real path of its deepest existing folder (links
// followed) with the rest of its components after it.
std::string RealFolder(const std::string& absolute) {
  std::string head = absolute, rest;
  for (;;) {
    std::string real = FsRealPath(head);
    if (!real.empty()) return rest.empty() ? real : FsJoin(real, rest);
    std::string parent = FsDirName(head);
    if (parent.empty() || parent == head) return absolute;
    rest = rest.empty() ? FsBaseName(head) : FsJoin(FsBaseName(head), rest);
    head = parent;
  }
}

bool Within(const std::string& path, const std::string& base) {
  return path == base || base == "/" || path.compare(0, base.size() + 1, base + "/") == 0;
}

}  // namespace

std::string SaveRootConfine(const std::string& proposed, const std::vector<std::string>& allowed, std::string* why) {
  if (proposed.empty()) return "";
  std::string root = FsAbsolute(proposed);
  // Both as written and as the folders really are: a link in the game folder that leads out
  // of it does not carry the root along.
  std::string real_root = RealFolder(root);
  for (const std::string& folder : allowed) {
    if (folder.empty()) continue;
    std::string base = FsAbsolute(folder);
    if (Within(root, base) && Within(real_root, RealFolder(base))) return root;
  }
  if (why) *why = "save root [" + proposed + "] lies outside the game and user data folders; the default is used";
  return "";
}
