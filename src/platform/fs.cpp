// Host file-system helpers (POSIX).
#include "platform/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

bool FsStat(const std::string& path, FsEntry* out) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  if (out) {
    out->name = FsBaseName(path);
    out->is_dir = S_ISDIR(st.st_mode);
    out->size = static_cast<uint64_t>(st.st_size);
    out->mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  }
  return true;
}

bool FsIsDir(const std::string& path) {
  FsEntry e;
  return FsStat(path, &e) && e.is_dir;
}

bool FsIsFile(const std::string& path) {
  FsEntry e;
  return FsStat(path, &e) && !e.is_dir;
}

bool FsListDir(const std::string& path, std::vector<FsEntry>* out) {
  out->clear();
  DIR* d = ::opendir(path.c_str());
  if (!d) return false;
  while (struct dirent* de = ::readdir(d)) {
    if (std::strcmp(de->d_name, ".") == 0 || std::strcmp(de->d_name, "..") == 0) continue;
    FsEntry e;
    if (!FsStat(FsJoin(path, de->d_name), &e)) continue;
    e.name = de->d_name;
    out->push_back(std::move(e));
  }
  ::closedir(d);
  std::sort(out->begin(), out->end(), [](const FsEntry& a, const FsEntry& b) { return a.name < b.name; });
  return true;
}

bool FsMakeDirs(const std::string& path) {
  if (path.empty()) return false;
  if (FsIsDir(path)) return true;
  std::string parent = FsDirName(path);
  if (!parent.empty() && parent != path && !FsIsDir(parent) && !FsMakeDirs(parent)) return false;
  return ::mkdir(path.c_str(), 0755) == 0 || (errno == EEXIST && FsIsDir(path));
}

bool FsRemove(const std::string& path) { return ::remove(path.c_str()) == 0; }

bool FsRemoveTree(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (S_ISDIR(st.st_mode)) {
    std::vector<FsEntry> entries;
    DIR* d = ::opendir(path.c_str());
    if (d) {
      while (struct dirent* de = ::readdir(d)) {
        if (std::strcmp(de->d_name, ".") == 0 || std::strcmp(de->d_name, "..") == 0) continue;
        FsRemoveTree(FsJoin(path, de->d_name));
      }
      ::closedir(d);
    }
    return ::rmdir(path.c_str()) == 0;
  }
  return ::unlink(path.c_str()) == 0;
}

bool FsRename(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()) == 0; }

bool FsReadFile(const std::string& path, std::string* out, size_t max_bytes) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  out->clear();
  char buf[65536];
  size_t n;
  bool ok = true;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) {
    if (out->size() + n > max_bytes) {
      ok = false;
      break;
    }
    out->append(buf, n);
  }
  if (std::ferror(f)) ok = false;
  std::fclose(f);
  return ok;
}

bool FsWriteFileAtomic(const std::string& path, const std::string& data) {
  std::string tmp = path + ".tmp" + std::to_string(::getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < data.size()) {
    ssize_t w = ::write(fd, data.data() + done, data.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    done += static_cast<size_t>(w);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

FILE* FsOpen(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

std::string FsJoin(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  if (b[0] == '/') return b;
  if (a.back() == '/') return a + b;
  return a + "/" + b;
}

std::string FsDirName(const std::string& path) {
  size_t p = path.find_last_of('/');
  if (p == std::string::npos) return ".";
  if (p == 0) return "/";
  return path.substr(0, p);
}

std::string FsBaseName(const std::string& path) {
  size_t p = path.find_last_of('/');
  return p == std::string::npos ? path : path.substr(p + 1);
}

std::string FsCurrentDir() {
  char buf[PATH_MAX];
  if (!::getcwd(buf, sizeof(buf))) return ".";
  return buf;
}

bool FsSetCurrentDir(const std::string& path) { return ::chdir(path.c_str()) == 0; }

std::string FsProgramDir() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return FsCurrentDir();
  buf[n] = 0;
  return FsDirName(buf);
}

std::string FsAbsolute(const std::string& path) {
  std::string full = (!path.empty() && path[0] == '/') ? path : FsJoin(FsCurrentDir(), path);
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= full.size()) {
    size_t j = full.find('/', i);
    if (j == std::string::npos) j = full.size();
    std::string part = full.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out;
  for (const auto& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

uint64_t FsFileTimeFromUnixNs(int64_t ns) {
  // 11644473600 seconds lie between 1601-01-01 and 1970-01-01.
  return static_cast<uint64_t>(ns / 100 + 116444736000000000LL);
}
