// Helpers shared by the tests: temporary folders and small file writers.
#pragma once
#include <string>

// The per-process temporary root (created on first use, removed at exit).
std::string TestTempRoot();
// A new empty folder under the temporary root.
std::string TestMakeTempDir(const std::string& hint = "t");
// Writes bytes to a host file, creating folders; false on failure.
bool TestWriteFile(const std::string& path, const std::string& bytes);
// Resets the shared platform state a test may have changed (boxes, file dialogs, clocks,
// clipboard).
void TestResetPlatform();
