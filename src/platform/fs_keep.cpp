// Copies kept beside damaged files, and the removal of temporary files that a killed process
// left behind.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/fs.h"

namespace {

// A number as FsWriteFileAtomic writes it: decimal digits without a leading zero, 1 ... max.
bool PlainNumber(std::string_view s, uint64_t max, uint64_t* out) {
  if (s.empty() || s.size() > 10 || s[0] == '0') return false;
  uint64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  *out = n;
  return n <= max;
}

// The process id of a temporary name "<name>.tmp<pid>-<n>", or -1 for any other name (names
// that only look alike, such as a pid of 0 or numbers with leading zeros, are not ours).
long TempOwner(std::string_view name) {
  size_t at = name.rfind(".tmp");
  if (at == std::string_view::npos || at == 0) return -1;
  std::string_view rest = name.substr(at + 4);
  size_t dash = rest.find('-');
  uint64_t pid = 0, n = 0;
  if (dash == std::string_view::npos || !PlainNumber(rest.substr(0, dash), 0x7FFFFFFF, &pid) ||
      !PlainNumber(rest.substr(dash + 1), 0xFFFFFFFFu, &n))
    return -1;
  return static_cast<long>(pid);
}

bool ProcessAlive(long pid) {
  if (pid <= 0 || pid > 0x7FFFFFFF) return false;
  if (pid == ::getpid()) return true;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool CopyBytes(const std::string& from, const std::string& to) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (in < 0) return false;
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (out < 0) {
    ::close(in);
    return false;
  }
  char buf[65536];
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    for (ssize_t done = 0; ok && done < n;) {
      ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) ok = false;
      else done += w;
    }
    if (!ok) break;
  }
  ok = ::fsync(out) == 0 && ok;
  ok = ::close(out) == 0 && ok;
  ::close(in);
  if (!ok) ::unlink(to.c_str());
  return ok;
}

// Copies kept of one file at most (then the file is not replaced).
constexpr int kMaxKeptCopies = 100;

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool SameBytes(const std::string& a, const std::string& b, const struct stat& sa, const struct stat& sb) {
  if (sa.st_size != sb.st_size) return false;
  int fa = ::open(a.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  int fb = fa < 0 ? -1 : ::open(b.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  bool same = fb >= 0;
  char ba[65536], bb[65536];
  while (same) {
    ssize_t n = ::read(fa, ba, sizeof ba);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      same = n == 0 && ::read(fb, bb, 1) == 0;
      break;
    }
    ssize_t got = 0;
    while (got < n) {
      ssize_t m = ::read(fb, bb + got, static_cast<size_t>(n - got));
      if (m < 0 && errno == EINTR) continue;
      if (m <= 0) break;
      got += m;
    }
    same = got == n && std::memcmp(ba, bb, static_cast<size_t>(n)) == 0;
  }
  if (fa >= 0) ::close(fa);
  if (fb >= 0) ::close(fb);
  return same;
}

}  // namespace

bool FsKeepCopy(const std::string& path, const std::string& copy_path, std::string* kept) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // An older copy holds what an earlier damaged file held: it is never replaced. The copy takes
  // the first free name of copy_path, copy_path.2, copy_path.3 ...; a copy of these very bytes
  // kept before (the file was not replaced since) is enough.
  for (int i = 1; i <= kMaxKeptCopies; ++i) {
    std::string name = i == 1 ? copy_path : copy_path + "." + std::to_string(i);
    struct stat cs;
    if (::lstat(name.c_str(), &cs) == 0) {
      if (!S_ISREG(cs.st_mode) || !(SameFile(st, cs) || SameBytes(path, name, st, cs))) continue;
    } else {
      if (errno != ENOENT) return false;
      // A name taken meanwhile (EEXIST) is passed over like one taken before.
      if (::link(path.c_str(), name.c_str()) != 0 && (errno == EEXIST || !CopyBytes(path, name))) {
        if (errno == EEXIST) continue;
        return false;
      }
    }
    if (kept) *kept = name;
    return true;
  }
  return false;
}

int FsRemoveStaleTemps(const std::string& dir) {
  std::vector<FsEntry> entries;
  if (!FsListDir(dir, &entries)) return 0;
  int removed = 0;
  for (const FsEntry& e : entries) {
    if (e.is_dir) continue;
    long pid = TempOwner(e.name);
    if (pid < 0 || ProcessAlive(pid)) continue;
    if (::unlink(FsJoin(dir, e.name).c_str()) == 0) ++removed;
  }
  return removed;
}
