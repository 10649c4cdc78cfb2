#include "graphics/picture_source.h"

#include "base/archive.h"
#include "platform/fs.h"
#include "platform/path.h"

namespace {

// The data sources in lookup order; a missing file gets Ffopen's retry box.
FILE* DataOpen(const char* name) { return Ffopen(name, "rb"); }
int DataExists(const char* name) { return ArcExists(name); }

// Loose files under one host folder (tools).
std::string g_base;

std::string ResolveLoose(const char* name) {
  if (!name || !*name) return {};
  std::string path = PathResolve(g_base, name);
  if (path.empty() || !FsIsFile(path)) return {};
  return path;
}

FILE* LooseOpen(const char* name) {
  std::string path = ResolveLoose(name);
  return path.empty() ? nullptr : FsOpen(path, "rb");
}

int LooseExists(const char* name) { return ResolveLoose(name).empty() ? 0 : 1; }

PicOpenFn g_open = DataOpen;
PicExistsFn g_exists = DataExists;
int64_t g_pixel_limit = kPicDefaultPixelLimit;

}  // namespace

FILE* PicOpen(const char* name) { return g_open(name); }
int PicExists(const char* name) { return g_exists(name); }

void PicSetSource(PicOpenFn open, PicExistsFn exists) {
  g_open = open ? open : DataOpen;
  g_exists = exists ? exists : DataExists;
}

void PicSetBaseFolder(const std::string& host_folder) {
  g_base = host_folder;
  g_open = LooseOpen;
  g_exists = LooseExists;
}

long PicFileSize(FILE* file) {
  // Archive member streams keep the archive's own offsets: measure from here to the end.
  long here = ftell(file);
  if (here < 0 || fseek(file, 0, SEEK_END) != 0) return -1;
  long end = ftell(file);
  if (fseek(file, here, SEEK_SET) != 0 || end < here) return -1;
  return end - here;
}

int64_t PicPixelLimit() { return g_pixel_limit; }
void PicSetPixelLimit(int64_t pixels) { g_pixel_limit = pixels > 0 ? pixels : kPicDefaultPixelLimit; }
