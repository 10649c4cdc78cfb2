// Bodies of the fuzz targets for the archive index reader and the settings parser, shared
// with the tests that replay their seed corpus.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/archive.h"
#include "base/env.h"
#include "platform/fs.h"
#include "platform/process.h"

// Registers the bytes as an archive found in host_dir and reads through what it indexes.
// A damaged archive ends in PlatformExitException (the handler must throw).
inline void FuzzArchiveIndexOne(const std::string& host_dir, const uint8_t* data, size_t size) {
  ArcReset();
  ArcSetBaseFolder(host_dir.c_str());
  std::string path = FsJoin(host_dir, "update.arc");
  FILE* f = FsOpen(path, "wb");
  if (!f) return;
  fwrite(data, 1, size, f);
  fclose(f);
  try {
    if (ArcRegister("update", 0) > 0) {
      ArcSetBaseFolder("");
      for (const char* name : {"a.png", "b.png", "title.png", "zolvak.env", "x.ogg"}) {
        uint32_t want = ArcFileSize(name);
        if (FILE* m = ArcLookup(name, "rb")) {
          char buf[256];
          size_t total = 0, n;
          while ((n = fread(buf, 1, sizeof buf, m)) > 0) total += n;
          fseek(m, 0, SEEK_END);
          fclose(m);
          if (total != want) __builtin_trap();  // a member reads exactly its size
        }
      }
    }
  } catch (const PlatformExitException&) {
  }
  ArcReset();
}

// Parses the bytes as a settings file and reads a few keys.
inline void FuzzSettingsOne(const uint8_t* data, size_t size) {
  EnvReset();
  std::string copy(reinterpret_cast<const char*>(data), size);
  FILE* f = fmemopen(copy.empty() ? nullptr : copy.data(), copy.size(), "rb");
  if (f) {
    EnvLoadStream(f);
    fclose(f);
  }
  char buf[16];
  EnvGetStr("TITLEBAR", buf, sizeof buf, "x");
  (void)EnvClientWidth();
  (void)EnvKeyInt("DEFAULTISWIDE");
  (void)EnvAltGender();
  EnvReset();
}
