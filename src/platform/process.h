// Process services: the exit path, the environment and launching outside programs. The exit
// handler lets tests see an exit instead of losing the test process.
#pragma once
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

// Single-instance lock: an flock on a file; false when another process holds it or the
// lock file cannot be opened (*already_running tells which).
bool PlatformInstanceLock(const std::string& host_path, bool* already_running);
void PlatformInstanceUnlock();
