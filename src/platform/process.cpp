// Exit path, environment, program launch and the single-instance lock.
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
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

namespace {

// Programs started without waiting; collected by their own ids only, so no other child's end
// (a compiler's answer) is taken from its owner.
std::vector<pid_t>& Detached() {
  static std::vector<pid_t> pids;
  return pids;
}

// The program file of a name: a name with a '/' as it stands; a bare name in PATH's absolute
// folders only (an empty or relative entry would be the current folder, the game's). "" when
// there is none.
std::string ProgramFile(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* env = std::getenv("PATH");
  std::string path = env ? env : "/bin:/usr/bin";
  for (size_t at = 0; at <= path.size();) {
    size_t colon = path.find(':', at);
    if (colon == std::string::npos) colon = path.size();
    std::string dir = path.substr(at, colon - at);
    at = colon + 1;
    if (dir.empty() || dir[0] != '/') continue;
    std::string file = dir + "/" + name;
    struct stat st;
    if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0) return file;
  }
  return "";
}

// Starts argv[0] (a bare name searched on PATH) with only the standard streams, in cwd ("" = ours).
pid_t SpawnClean(const std::vector<std::string>& argv, const std::string& cwd) {
  std::string program = ProgramFile(argv[0]);
  if (program.empty()) return -1;
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  bool ok = posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;
  if (ok && !cwd.empty()) ok = posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str()) == 0;
  pid_t pid = -1;
  if (ok && posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return ok ? pid : -1;
}

}  // namespace

void PlatformReapDetached() {
  std::vector<pid_t>& pids = Detached();
  for (size_t i = 0; i < pids.size();) {
    pid_t r = waitpid(pids[i], nullptr, WNOHANG);
    if (r == 0 || (r < 0 && errno == EINTR)) {
      ++i;
      continue;
    }
    pids.erase(pids.begin() + static_cast<long>(i));
  }
}

size_t PlatformDetachedCount() { return Detached().size(); }

bool PlatformSpawn(const std::vector<std::string>& argv, bool wait, int* exit_code) {
  if (argv.empty() || argv[0].empty()) return false;
  if (g_spawn_hook) {
    if (exit_code) *exit_code = 0;
    return g_spawn_hook(argv);
  }
  pid_t pid = SpawnClean(argv, "");
  if (pid < 0) return false;
  if (!wait) {
    // Launched viewers leave no zombies behind: ours are collected here and by the pump.
    Detached().push_back(pid);
    PlatformReapDetached();
    return true;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (exit_code) *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return true;
}

int PlatformSpawnAsync(const std::vector<std::string>& argv, const std::string& cwd) {
  if (argv.empty() || argv[0].empty()) return -1;
  // A program that could not be executed after the fork ends at once with 127.
  return SpawnClean(argv, cwd);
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

namespace {

bool IsAlnum(unsigned char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'); }
bool IsHex(unsigned char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }

// Bytes handed on as they are after the authority: the unreserved and reserved URL characters,
// except the quote and the dollar sign, which shell scripts (xdg-open is one) treat specially.
bool KeepInUrl(unsigned char c) {
  if (IsAlnum(c)) return true;
  return c != 0 && std::strchr("-._~:/?#[]@!&()*+,;=", c) != nullptr;
}

// host [":" port]: a name of letters, digits, '-' and '.', or a bracketed IPv6 address.
bool AuthorityOk(std::string_view a) {
  std::string_view host = a, port;
  if (!a.empty() && a[0] == '[') {
    size_t close = a.find(']');
    if (close == std::string_view::npos || close < 2) return false;
    for (unsigned char c : a.substr(1, close - 1))
      if (!IsHex(c) && c != ':' && c != '.') return false;
    host = a.substr(0, close + 1);
    std::string_view rest = a.substr(close + 1);
    if (!rest.empty()) {
      if (rest[0] != ':') return false;
      port = rest.substr(1);
      if (port.empty()) return false;
    }
  } else {
    size_t colon = a.find(':');
    if (colon != std::string_view::npos) {
      host = a.substr(0, colon);
      port = a.substr(colon + 1);
      if (port.empty()) return false;
    }
    if (host.empty() || host[0] == '.' || host[0] == '-') return false;
    for (unsigned char c : host)
      if (!IsAlnum(c) && c != '-' && c != '.') return false;
  }
  if (port.size() > 5) return false;
  for (unsigned char c : port)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

bool PlatformUrlEncode(const std::string& url, std::string* out) {
  auto starts = [&](const char* scheme) { return strncasecmp(url.c_str(), scheme, std::strlen(scheme)) == 0; };
  size_t rest = starts("http://") ? 7 : starts("https://") ? 8 : 0;
  if (rest == 0) return false;
  size_t end = url.find_first_of("/?#", rest);
  if (end == std::string::npos) end = url.size();
  std::string_view authority(url.data() + rest, end - rest);
  if (!AuthorityOk(authority)) return false;
  std::string s = rest == 7 ? "http://" : "https://";
  s.append(authority);
  static const char kHex[] = "0123456789ABCDEF";
  for (size_t i = end; i < url.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(url[i]);
    if (KeepInUrl(c) || (c == '%' && i + 2 < url.size() && IsHex(url[i + 1]) && IsHex(url[i + 2]))) {
      s.push_back(static_cast<char>(c));
    } else {
      s.push_back('%');
      s.push_back(kHex[c >> 4]);
      s.push_back(kHex[c & 15]);
    }
  }
  if (out) *out = s;
  return true;
}

bool PlatformUrlAllowed(const std::string& url) { return PlatformUrlEncode(url, nullptr); }

bool PlatformOpenUrl(const std::string& url) {
  std::string safe;
  if (!PlatformUrlEncode(url, &safe)) return false;
  return PlatformSpawn({"xdg-open", safe}, false, nullptr);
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
