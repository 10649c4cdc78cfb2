// Body of the registry-store fuzz target, shared with its seed replay test: the bytes become a
// key's values file (which a user can edit or damage), then the store reads, lists, rewrites
// and reads again. Nothing may crash, and a written value must read back.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/regstore.h"

inline std::string& FuzzRegStoreRoot() {
  static std::string root;
  return root;
}

inline void FuzzRegStoreOne(const uint8_t* data, size_t size) {
  std::string& root = FuzzRegStoreRoot();
  if (root.empty()) {
    char tmpl[] = "/tmp/zolvak-fuzz-reg-XXXXXX";
    const char* d = mkdtemp(tmpl);
    root = d ? d : "/tmp/zolvak-fuzz-reg";
  }
  RegStoreSetRoot(root);
  std::string key_dir = root + "/HKCU/Software/Game";
  FsMakeDirs(key_dir);
  FsWriteFileAtomic(key_dir + "/@values", std::string(reinterpret_cast<const char*>(data), size));
  std::vector<std::string> names;
  RegStoreListValues(RegHive::CurrentUser, "Software\\Game", &names);
  std::string v;
  for (const std::string& n : names) RegStoreRead(RegHive::CurrentUser, "Software\\Game", n, &v);
  RegStoreRead(RegHive::CurrentUser, "Software\\Game", "MusicVolume", &v);
  if (!RegStoreWrite(RegHive::CurrentUser, "Software\\Game", "MusicVolume", "650")) std::abort();
  if (!RegStoreRead(RegHive::CurrentUser, "Software\\Game", "MusicVolume", &v) || v != "650") std::abort();
}
