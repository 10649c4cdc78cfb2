// Copies kept beside damaged files, and the removal of temporary files that a killed process
// left behind.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/fs.h"

namespace {

bool AllDigits(std::string_view s) {
  if (s.empty() || s.size() > 18) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The process id of a temporary name "<name>.tmp<pid>-<n>", or -1 for any other name.
long TempOwner(std::string_view name) {
  size_t at = name.rfind(".tmp");
  if (at == std::string_view::npos || at == 0) return -1;
  std::string_view rest = name.substr(at + 4);
  size_t dash = rest.find('-');
  if (dash == std::string_view::npos || !AllDigits(rest.substr(0, dash)) || !AllDigits(rest.substr(dash + 1)))
    return -1;
  long pid = 0;
  for (char c : rest.substr(0, dash)) pid = pid * 10 + (c - '0');
  return pid;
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

}  // namespace

bool FsKeepCopy(const std::string& path, const std::string& copy_path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (::unlink(copy_path.c_str()) != 0 && errno != ENOENT) return false;
  if (::link(path.c_str(), copy_path.c_str()) == 0) return true;
  return CopyBytes(path, copy_path);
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
