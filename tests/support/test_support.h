// Helpers shared by the tests: temporary folders and small file writers.
#pragma once
#include <functional>
#include <string>

// The per-process temporary root (created on first use, removed at exit).
std::string TestTempRoot();
// A new empty folder under the temporary root.
std::string TestMakeTempDir(const std::string& hint = "t");
// Writes bytes to a host file, creating folders; false on failure.
bool TestWriteFile(const std::string& path, const std::string& bytes);
// Runs body in a forked child and returns its result (0 ... 255), or 128 + the signal that
// ended it. With fsize_limit >= 0 the child may write files of at most that many bytes
// (RLIMIT_FSIZE, SIGXFSZ ignored, so a write past it fails with EFBIG as on a full disk).
int TestRunInChild(const std::function<int()>& body, long fsize_limit = -1);
// Resets the shared platform state a test may have changed (boxes, file dialogs, clocks,
// clipboard).
void TestResetPlatform();
