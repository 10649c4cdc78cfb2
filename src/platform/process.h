// Process services: the exit path, the environment and launching outside programs. The exit
// handler lets tests see an exit instead of losing the test process.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Ends the process with code (after the handler, if one is set; a handler may throw).
[[noreturn]] void PlatformExit(int code);
using PlatformExitHandler = void (*)(int code);
void PlatformSetExitHandler(PlatformExitHandler handler);
// Thrown by the exit handler that tests install (tests/support).
struct PlatformExitException {
  int code;
};

// Environment variable or "" when unset.
std::string PlatformGetEnv(const char* name);
bool PlatformHasEnv(const char* name);

// Starts a program with an argument vector (no shell) and only the standard streams. With wait,
// waits for it and returns its exit code in *exit_code. Without, it is collected later by its
// own id (PlatformReapDetached), never taking another child's end. False when it could not be
// started.
bool PlatformSpawn(const std::vector<std::string>& argv, bool wait, int* exit_code);
// Collects the programs started without waiting that have ended (the message pump calls it).
void PlatformReapDetached();
size_t PlatformDetachedCount();  // started without waiting, not collected yet
// Starts a program with an argument vector (no shell) in the folder cwd ("" = ours) without
// waiting; its process id, or -1 when it could not be started. Only the standard streams are
// inherited.
int PlatformSpawnAsync(const std::vector<std::string>& argv, const std::string& cwd);
// Waits at most timeout_ms real milliseconds for a program started by PlatformSpawnAsync: 1
// when it has ended (its exit code in *exit_code, -1 when a signal ended it), 0 while it runs,
// -1 for a process that is not ours (or was collected already).
int PlatformProcessWait(int pid, uint32_t timeout_ms, int* exit_code);
// Ends a program started by PlatformSpawnAsync and collects it.
void PlatformProcessKill(int pid);
// This process's id and user id; whether pid is this process or one of its ancestors (the
// program that started it, directly or through wrappers).
int PlatformSelfPid();
uint32_t PlatformSelfUid();
bool PlatformIsSelfOrAncestor(int pid);

// The address as handed to the browser: a well-formed "http://" or "https://" address (scheme
// compared without regard to case) whose authority is a host name or bracketed IPv6 address
// with an optional port (no user part); after it every byte other than the unreserved and
// reserved URL characters (and also the quote and '$') is percent-encoded, a '%' that starts
// an escape excepted. False (and *out untouched) for anything else.
bool PlatformUrlEncode(const std::string& url, std::string* out);
// Opens a web address in the desktop's browser: the encoded address, started as xdg-open with
// it as its one argument (never through a shell). False when refused or when xdg-open could
// not be started.
bool PlatformOpenUrl(const std::string& url);
// Whether PlatformOpenUrl would take the address.
bool PlatformUrlAllowed(const std::string& url);
// Tests: every spawn goes to the hook instead of starting a program (null: start programs).
using PlatformSpawnHook = bool (*)(const std::vector<std::string>& argv);
void PlatformSetSpawnHook(PlatformSpawnHook hook);

// Termination signals (SIGTERM, SIGINT, SIGHUP) end the program in order: the handler only
// notes the signal, and the next message peek hands out WM_ENDSESSION once.
void PlatformInstallTermSignals();
bool PlatformTermSignalTake();
// What the handler does (tests).
void PlatformTermSignalRaise();

// Single-instance lock: an flock on a file; false when another process holds it or the
// lock file cannot be opened (*already_running tells which).
bool PlatformInstanceLock(const std::string& host_path, bool* already_running);
void PlatformInstanceUnlock();
