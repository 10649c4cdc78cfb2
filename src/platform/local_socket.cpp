// Unix domain sockets in the user's private folder.
#include "platform/local_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/process.h"

namespace {

// Keeps names short, as folder and name together must fit into sun_path; FillAddress checks the
// full length.
constexpr size_t kNameMax = 64;

// A folder of ours, not a link, that nobody else may enter.
bool PrivateFolderOk(const std::string& path, std::string* error) {
  struct stat st;
  // lstat does not follow a link, so a link to a folder fails the S_ISDIR test below.
  if (::lstat(path.c_str(), &st) != 0) {
    if (error) *error = path + ": " + std::strerror(errno);
    return false;
  }
  // Any right for group or others refuses the folder: 0750 & 077 leaves 050, 0700 leaves 0.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
    if (error) *error = path + ": not a private folder of this user";
    return false;
  }
  return true;
}

bool FillAddress(const std::string& path, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  // The extra byte is the closing zero. On Linux sun_path has 108 bytes, so a path may have 107
  // characters at most.
  if (path.size() + 1 > sizeof addr->sun_path) return false;
  std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace

// Without a slash or a leading dot, a name stays one component inside the folder and cannot be
// "..".
bool LocalSocketNameValid(const std::string& name) {
  if (name.empty() || name.size() > kNameMax || name[0] == '.') return false;
  for (char c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
              c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

std::string LocalSocketFolder(std::string* error) {
  std::string base = PlatformGetEnv("XDG_RUNTIME_DIR");
  std::string folder;
  if (!base.empty() && base[0] == '/') {
    folder = base + "/zolvak-debug";
  } else {
    std::string tmp = PlatformGetEnv("TMPDIR");
    if (tmp.empty() || tmp[0] != '/') tmp = "/tmp";
    // The temporary folder is shared between users, so the user id keeps their folders apart.
    folder = tmp + "/zolvak-debug-" + std::to_string(::getuid());
  }
  // EEXIST is normal from the second run on, but the entry may belong to someone else; hence the
  // check that follows.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    if (error) *error = folder + ": " + std::strerror(errno);
    return "";
  }
  if (!PrivateFolderOk(folder, error)) return "";
  return folder;
}

// Makes the folder when it is missing, also on behalf of LocalSocketConnect and LocalSocketUnlink.
std::string LocalSocketPath(const std::string& name, std::string* error) {
  if (!LocalSocketNameValid(name)) {
    if (error) *error = "not a valid socket name: " + name;
    return "";
  }
  std::string folder = LocalSocketFolder(error);
  if (folder.empty()) return "";
  return folder + "/" + name;
}

int LocalSocketListen(const std::string& name, std::string* error) {
  std::string path = LocalSocketPath(name, error);
  if (path.empty()) return -1;
  sockaddr_un addr;
  if (!FillAddress(path, &addr)) {
    if (error) *error = path + ": path too long";
    return -1;
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    if (error) *error = std::string("socket: ") + std::strerror(errno);
    return -1;
  }
  // Only a socket may be replaced; anything else of that name stays and the bind fails.
  struct stat st;
  // A socket's name outlives its process, and bind fails on a name that exists.
  if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(path.c_str());
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0) {
    // The text is made before close, which may change errno.
    if (error) *error = path + ": " + std::strerror(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

int LocalSocketAccept(int listen_fd, uint32_t* peer_uid, int* peer_pid) {
  if (listen_fd < 0) return -1;
  // On Linux an accepted socket does not inherit the listener's non-blocking mode, so the flags
  // are given again. With no connection waiting the result is -1, as for an error.
  int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return -1;
  struct ucred cred;
  socklen_t len = sizeof cred;
  // The kernel recorded these ids when the peer connected. No user id is compared here; that is
  // left to the caller.
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) {
    ::close(fd);
    return -1;
  }
  if (peer_uid) *peer_uid = cred.uid;
  if (peer_pid) *peer_pid = cred.pid;
  return fd;
}

int LocalSocketConnect(const std::string& name) {
  std::string path = LocalSocketPath(name, nullptr);
  sockaddr_un addr;
  if (path.empty() || !FillAddress(path, &addr)) return -1;
  // Blocking during connect, so a full queue at the listener makes it wait instead of failing with
  // EAGAIN; O_NONBLOCK is set afterwards.
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  return fd;
}

// After false, part of the data may have gone out. The timeout holds for each wait, not the whole
// call: with 1000 ms, three waits of 900 ms still succeed.
bool LocalSocketSendAll(int fd, const void* data, size_t size, uint32_t timeout_ms) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error; otherwise SIGPIPE would by default end
    // the process.
    ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
    if (n > 0) {
      p += n;
      size -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd pfd{fd, POLLOUT, 0};
      if (::poll(&pfd, 1, static_cast<int>(timeout_ms)) <= 0) return false;
      continue;
    }
    return false;
  }
  return true;
}

// Returns the byte count, 0 when the peer has closed, -2 when nothing has arrived yet, -1 on an
// error.
long LocalSocketRecv(int fd, void* buf, size_t cap) {
  for (;;) {
    ssize_t n = ::recv(fd, buf, cap, 0);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return -2;
    return -1;
  }
}

bool LocalSocketWaitReadable(int fd, uint32_t timeout_ms) {
  if (fd < 0) return false;
  pollfd pfd{fd, POLLIN, 0};
  int r = ::poll(&pfd, 1, static_cast<int>(timeout_ms));
  // poll also counts a hang-up or an error, so true may mean that LocalSocketRecv will return 0 or
  // -1.
  return r > 0;
}

void LocalSocketClose(int fd) {
  if (fd >= 0) ::close(fd);
}

// Closing a listener leaves its name in the folder; this removes it, and only if it is a socket.
void LocalSocketUnlink(const std::string& name) {
  std::string path = LocalSocketPath(name, nullptr);
  struct stat st;
  if (!path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(path.c_str());
}
