// Host file-system helpers (POSIX).
#include "platform/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

// Wraps POSIX calls to query, list, create, remove, read and replace files, and edits
// slash-separated paths as plain strings. Most queries follow symbolic links through stat, while
// the link test and tree removal look at the link itself. FsReadFile reads through FsOpen and so
// accepts only regular files. FsWriteFileAtomic opens its own descriptor on a temporary file,
// renames that over the target and reports each stage to a process-wide hook.
bool FsStat(const std::string& path, FsEntry* out) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  if (out) {
    out->name = FsBaseName(path);
    out->is_dir = S_ISDIR(st.st_mode);
    out->size = static_cast<uint64_t>(st.st_size);
    out->mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    out->dev = static_cast<uint64_t>(st.st_dev);
    out->ino = static_cast<uint64_t>(st.st_ino);
  }
  return true;
}

bool FsIsDir(const std::string& path) {
  FsEntry e;
  return FsStat(path, &e) && e.is_dir;
}

// Follows links, so a link to a regular file counts; a folder, FIFO, device or dangling link does
// not.
bool FsIsFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FsListDir(const std::string& path, std::vector<FsEntry>* out) {
  out->clear();
  DIR* d = ::opendir(path.c_str());
  if (!d) return false;
  while (struct dirent* de = ::readdir(d)) {
    if (std::strcmp(de->d_name, ".") == 0 || std::strcmp(de->d_name, "..") == 0) continue;
    FsEntry e;
    // Entries that cannot be examined, such as dangling links or files deleted meanwhile, are left
    // out of the listing.
    if (!FsStat(FsJoin(path, de->d_name), &e)) continue;
    e.name = de->d_name;
    // FsStat followed the link, so size and is_dir describe its target. The link flag comes from
    // d_type, with an extra lstat only where the file system gives no type.
    if (de->d_type == DT_LNK) {
      e.is_link = true;
    } else if (de->d_type == DT_UNKNOWN) {
      e.is_link = FsIsLink(FsJoin(path, de->d_name));
    }
    out->push_back(std::move(e));
  }
  ::closedir(d);
  // readdir promises no order; this one is bytewise, so "Z" comes before "a".
  std::sort(out->begin(), out->end(), [](const FsEntry& a, const FsEntry& b) { return a.name < b.name; });
  return true;
}

bool FsMakeDirs(const std::string& path) {
  if (path.empty()) return false;
  if (FsIsDir(path)) return true;
  std::string parent = FsDirName(path);
  // Parents are made first: "a/b/c" recurses to "a/b", then to "a", whose parent "." already
  // exists.
  if (!parent.empty() && parent != path && !FsIsDir(parent) && !FsMakeDirs(parent)) return false;
  // EEXIST is success if a folder is there: another process may have made it, or the path was
  // "a/b/" and the parent step just made "a/b".
  return ::mkdir(path.c_str(), 0755) == 0 || (errno == EEXIST && FsIsDir(path));
}

bool FsRemove(const std::string& path) { return ::remove(path.c_str()) == 0; }

bool FsRemoveTree(const std::string& path) {
  struct stat st;
  // A path that is already gone counts as removed. With lstat, a link to a folder is unlinked
  // below and its target is not entered.
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (S_ISDIR(st.st_mode)) {
    std::vector<FsEntry> entries;
    DIR* d = ::opendir(path.c_str());
    if (d) {
      while (struct dirent* de = ::readdir(d)) {
        if (std::strcmp(de->d_name, ".") == 0 || std::strcmp(de->d_name, "..") == 0) continue;
        // The result can be ignored, because a child left behind makes the rmdir below fail.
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
  FILE* f = FsOpen(path, "rb");
  if (!f) return false;
  out->clear();
  char buf[65536];
  size_t n;
  bool ok = true;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) {
    // Checked before appending, so out never exceeds max_bytes and a file of exactly that size
    // passes. After a failure here, out keeps the chunks already read.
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

namespace {

void (*g_atomic_step_hook)(FsAtomicStep) = nullptr;
unsigned g_atomic_counter = 0;

void AtomicStep(FsAtomicStep step) {
  if (g_atomic_step_hook) g_atomic_step_hook(step);
}

// Takes the error number by value, since the callers' close and unlink may change errno first.
bool AtomicFail(std::string* error, const char* step, int err, const std::string& path) {
  if (error) *error = std::string(step) + " " + path + ": " + std::strerror(err);
  return false;
}

// Writes all bytes, retrying short writes and interruptions; errno tells why it failed.
bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A zero return sets no errno, and retrying it could loop forever.
    if (w == 0) {
      errno = EIO;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

void FsSetAtomicWriteStepHook(void (*hook)(FsAtomicStep)) { g_atomic_step_hook = hook; }

// The temporary file sits beside the target, so the rename stays within one file system and
// readers see either the old or the new contents. Failures up to the rename leave the old file
// untouched. If path is a link, the link itself is replaced.
bool FsWriteFileAtomic(const std::string& path, const std::string& data, std::string* error) {
  AtomicStep(FsAtomicStep::Begin);
  // A fresh name; one left behind by a process that died (and had the same id) is skipped.
  std::string tmp;
  int fd = -1;
  for (int tries = 0; fd < 0 && tries < 100; ++tries) {
    tmp = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(++g_atomic_counter);
    // O_EXCL refuses an existing name; EEXIST moves on to the next counter value, and other errors
    // end the loop.
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return AtomicFail(error, "cannot create", errno, tmp);
  // Split so that the Writing step runs with a partial file: 5 bytes go out as 2, then 3.
  size_t half = data.size() / 2;
  bool ok = WriteAll(fd, data.data(), half);
  if (ok) {
    AtomicStep(FsAtomicStep::Writing);
    ok = WriteAll(fd, data.data() + half, data.size() - half);
  }
  // The data must reach the disk before the rename, or a crash could leave the new name on
  // incomplete contents.
  if (!ok || ::fsync(fd) != 0) {
    int err = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    return AtomicFail(error, "cannot write", err, tmp);
  }
  // close can still report a delayed write error, so it is checked before the old file is
  // replaced.
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return AtomicFail(error, "cannot write", err, tmp);
  }
  AtomicStep(FsAtomicStep::Synced);
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return AtomicFail(error, "cannot replace", err, path);
  }
  AtomicStep(FsAtomicStep::Renamed);
  // The new name reaches the disk with the folder. A folder that cannot be synced (some file
  // systems refuse) leaves a complete file in place, so the write still counts as done.
  int dir = ::open(FsDirName(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  AtomicStep(FsAtomicStep::Done);
  return true;
}

FILE* FsOpen(const std::string& path, const char* mode) {
  if (!mode || !mode[0]) {
    errno = EINVAL;
    return nullptr;
  }
  bool plus = std::strchr(mode, '+') != nullptr;
  // Non-blocking applies only to the open and is cleared again before the stream is handed out.
  int flags = O_CLOEXEC | O_NONBLOCK;
  bool write = mode[0] != 'r';
  if (mode[0] == 'r') {
    flags |= plus ? O_RDWR : O_RDONLY;
  } else if (mode[0] == 'w' || mode[0] == 'a') {
    flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | (mode[0] == 'a' ? O_APPEND : 0);
  } else {
    errno = EINVAL;
    return nullptr;
  }
  // Nothing is written through a symbolic link; a FIFO or device never blocks the open.
  if (write || plus) flags |= O_NOFOLLOW;
  int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) return nullptr;
  struct stat st = {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    // A folder gives EISDIR; FIFOs, devices and a failed fstat (st stays zeroed) give ENOENT.
    errno = S_ISDIR(st.st_mode) ? EISDIR : ENOENT;
    return nullptr;
  }
  // Truncated only once it is known to be a regular file.
  if (mode[0] == 'w' && ::ftruncate(fd, 0) != 0) {
    int err = errno;
    ::close(fd);
    errno = err;
    return nullptr;
  }
  int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  // fdopen takes the same mode letters ('t' and 'e' are not its business).
  char fmode[4] = {mode[0], 0, 0, 0};
  // "rb+" becomes "r+"; POSIX ignores the 'b'.
  if (plus) fmode[1] = '+';
  FILE* f = ::fdopen(fd, fmode);
  // On success the stream owns the descriptor and fclose closes it; on failure it must be closed
  // here.
  if (!f) {
    int err = errno;
    ::close(fd);
    errno = err;
  }
  return f;
}

std::string FsJoin(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  // An absolute second part replaces the first.
  if (b[0] == '/') return b;
  if (a.back() == '/') return a + b;
  return a + "/" + b;
}

// "a" gives ".", "/a" gives "/", and "a/b/" gives "a/b".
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
  // readlink adds no terminator, so one byte is kept free for it.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return FsCurrentDir();
  buf[n] = 0;
  return FsDirName(buf);
}

// Resolves links, so the path must exist; otherwise the result is empty. The buffer realpath
// allocates is freed here.
std::string FsRealPath(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return "";
  std::string out = real;
  std::free(real);
  return out;
}

bool FsIsLink(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Works on the text alone, without resolving links: "/a/./b/../c" becomes "/a/c", and ".." at the
// root is dropped.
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

// Counts 100 ns ticks from 1601: 0 gives 116444736000000000, and one second later adds 10000000.
uint64_t FsFileTimeFromUnixNs(int64_t ns) {
  // 11644473600 seconds lie between 1601-01-01 and 1970-01-01.
  return static_cast<uint64_t>(ns / 100 + 116444736000000000LL);
}
