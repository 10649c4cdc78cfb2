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
#include <csignal>
#include <ctime>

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

int PlatformSpawnAsync(const std::vector<std::string>& argv, const std::string& cwd) {
  if (argv.empty() || argv[0].empty()) return -1;
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  bool ok = true;
  if (!cwd.empty()) ok = posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str()) == 0;
  pid_t pid = -1;
  if (ok && posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  if (!ok) return -1;
  // A program that could not be executed after the fork ends at once with 127.
  return pid;
}

int PlatformProcessWait(int pid, uint32_t timeout_ms, int* exit_code) {
  if (pid <= 0) return -1;
  // Polls in steps of at most 1 ms: a child that ends early is seen at once.
  for (uint32_t waited = 0;; ++waited) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      if (exit_code) *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return 1;
    }
    if (r < 0 && errno != EINTR) return -1;
    if (waited >= timeout_ms) return 0;
    struct timespec ts = {0, 1000000};
    nanosleep(&ts, nullptr);
  }
}

void PlatformProcessKill(int pid) {
  if (pid <= 0) return;
  if (::kill(pid, SIGKILL) == 0) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

int PlatformSelfPid() { return static_cast<int>(::getpid()); }
uint32_t PlatformSelfUid() { return static_cast<uint32_t>(::getuid()); }

bool PlatformIsSelfOrAncestor(int pid) {
  if (pid <= 0) return false;
  // Walks the parent chain through /proc/<pid>/stat ("pid (comm) state ppid ...").
  int at = static_cast<int>(::getpid());
  for (int steps = 0; steps < 64 && at > 1; ++steps) {
    if (at == pid) return true;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", at);
    FILE* f = std::fopen(path, "r");
    if (!f) return false;
    char buf[512];
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = 0;
    const char* close = std::strrchr(buf, ')');
    if (!close) return false;
    char state = 0;
    int ppid = 0;
    if (std::sscanf(close + 1, " %c %d", &state, &ppid) != 2) return false;
    at = ppid;
  }
  return at == pid;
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
