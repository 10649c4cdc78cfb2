// Exit path, environment, program launch and the single-instance lock.
#include "platform/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

extern char** environ;

namespace {
PlatformExitHandler g_exit_handler = nullptr;
int g_lock_fd = -1;
}  // namespace

void PlatformExit(int code) {
  if (g_exit_handler) g_exit_handler(code);
  std::fflush(nullptr);
  std::exit(code);
}

void PlatformSetExitHandler(PlatformExitHandler handler) { g_exit_handler = handler; }

std::string PlatformGetEnv(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

bool PlatformHasEnv(const char* name) { return std::getenv(name) != nullptr; }

bool PlatformSpawn(const std::vector<std::string>& argv, bool wait, int* exit_code) {
  if (argv.empty()) return false;
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  if (!wait) return true;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  if (exit_code) *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return true;
}

bool PlatformInstanceLock(const std::string& host_path, bool* already_running) {
  if (already_running) *already_running = false;
  PlatformInstanceUnlock();
  int fd = ::open(host_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Only a lock held elsewhere means another instance; any other error is a failure.
    if (already_running) *already_running = (errno == EWOULDBLOCK);
    ::close(fd);
    return false;
  }
  g_lock_fd = fd;
  return true;
}

void PlatformInstanceUnlock() {
  if (g_lock_fd >= 0) {
    ::flock(g_lock_fd, LOCK_UN);
    ::close(g_lock_fd);
    g_lock_fd = -1;
  }
}
