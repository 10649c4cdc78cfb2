// The save root and the paths below it.
#include "script/save_root.h"

#include "base/debuglog.h"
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
