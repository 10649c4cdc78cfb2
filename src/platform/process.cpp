// Exit path, environment, program launch and the single-instance lock.
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

extern char** environ;

namespace {
PlatformExitHandler g_exit_handler = nullptr;
PlatformSpawnHook g_spawn_hook = nullptr;
volatile sig_atomic_t g_term_signal = 0;
void OnTermSignal(int) { g_term_signal = 1; }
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
  if (g_spawn_hook) {
    if (exit_code) *exit_code = 0;
    return g_spawn_hook(argv);
  }
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  if (!wait) {
    // Reap children that ended meanwhile, so launched viewers leave no zombies behind.
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    return true;
  }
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

void PlatformSetSpawnHook(PlatformSpawnHook hook) { g_spawn_hook = hook; }

bool PlatformUrlAllowed(const std::string& url) {
  auto starts = [&](const char* scheme) { return strncasecmp(url.c_str(), scheme, std::strlen(scheme)) == 0; };
  size_t rest = starts("http://") ? 7 : starts("https://") ? 8 : 0;
  if (rest == 0 || url.size() <= rest) return false;
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7F) return false;
  return true;
}

bool PlatformOpenUrl(const std::string& url) {
  if (!PlatformUrlAllowed(url)) return false;
  return PlatformSpawn({"xdg-open", url}, false, nullptr);
}

void PlatformInstallTermSignals() {
  struct sigaction sa = {};
  sa.sa_handler = OnTermSignal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
}

bool PlatformTermSignalTake() {
  if (!g_term_signal) return false;
  g_term_signal = 0;
  return true;
}

void PlatformTermSignalRaise() { g_term_signal = 1; }
