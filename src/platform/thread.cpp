// Thread priority through the per-thread nice value (Linux applies setpriority to one thread
// when given its id). No real-time class is asked for: a worker never starves the system.
#include "platform/thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

bool PlatformRaiseThreadPriority() {
#if defined(__linux__)
  const id_t tid = static_cast<id_t>(::syscall(SYS_gettid));
  errno = 0;
  int current = ::getpriority(PRIO_PROCESS, tid);
  if (current == -1 && errno != 0) return false;
  return ::setpriority(PRIO_PROCESS, tid, current - 2) == 0;
#else
  return false;
#endif
}
