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

std::string SaveRootConfine(const std::string& proposed, const std::vector<std::string>& allowed, std::string* why) {
  if (proposed.empty()) return "";
  std::string root = FsAbsolute(proposed);
  for (const std::string& folder : allowed) {
    if (folder.empty()) continue;
    std::string base = FsAbsolute(folder);
    if (root == base || base == "/" || root.compare(0, base.size() + 1, base + "/") == 0) return root;
  }
  if (why) *why = "save root [" + proposed + "] lies outside the game and user data folders; the default is used";
  return "";
}
