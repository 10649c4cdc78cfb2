// Process services: the exit path, the environment and launching outside programs. The exit
// handler lets tests see an exit instead of losing the test process.
#pragma once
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

// Starts a program with an argument vector (no shell). With wait, waits for it and returns its
// exit code in *exit_code. False when it could not be started.
bool PlatformSpawn(const std::vector<std::string>& argv, bool wait, int* exit_code);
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

// Opens a web address in the desktop's browser: only "http://" and "https://" addresses
// (scheme compared without regard to case) without control characters or blanks, started as
// xdg-open with the address as its one argument (never through a shell). False when refused
// or when xdg-open could not be started.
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
