#include "graphics/picture_source.h"

#include "platform/fs.h"
#include "platform/path.h"

namespace {

std::string g_base;

std::string ResolveDefault(const char* name) {
  if (!name || !*name) return {};
  if (g_base.empty()) g_base = FsCurrentDir();
  std::string path = PathResolve(g_base, name);
  if (path.empty() || !FsIsFile(path)) return {};
  return path;
}

FILE* DefaultOpen(const char* name) {
  std::string path = ResolveDefault(name);
  return path.empty() ? nullptr : FsOpen(path, "rb");
}

int DefaultExists(const char* name) { return ResolveDefault(name).empty() ? 0 : 1; }

PicOpenFn g_open = DefaultOpen;
PicExistsFn g_exists = DefaultExists;

}  // namespace

FILE* PicOpen(const char* name) { return g_open(name); }
int PicExists(const char* name) { return g_exists(name); }

void PicSetSource(PicOpenFn open, PicExistsFn exists) {
  g_open = open ? open : DefaultOpen;
  g_exists = exists ? exists : DefaultExists;
}

void PicSetBaseFolder(const std::string& host_folder) { g_base = host_folder; }

long PicFileSize(FILE* file) {
  long here = ftell(file);
  if (here < 0 || fseek(file, 0, SEEK_END) != 0) return -1;
  long size = ftell(file);
  if (fseek(file, here, SEEK_SET) != 0) return -1;
  return size;
}

namespace {
int64_t g_pixel_limit = kPicDefaultPixelLimit;
}

int64_t PicPixelLimit() { return g_pixel_limit; }
void PicSetPixelLimit(int64_t pixels) { g_pixel_limit = pixels > 0 ? pixels : kPicDefaultPixelLimit; }
