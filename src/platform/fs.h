// Host file-system helpers on absolute paths (never the current directory's state). Paths
// here are host paths (UTF-8); game paths go through path.h first.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct FsEntry {
  std::string name;  // host name (UTF-8 bytes as stored)
  bool is_dir = false;
  uint64_t size = 0;
  int64_t mtime_ns = 0;  // modification time, ns since 1970
  bool is_link = false;  // the entry itself is a symbolic link (FsListDir only)
  uint64_t dev = 0, ino = 0;  // identity of what the entry names (links followed)
};

bool FsStat(const std::string& path, FsEntry* out);
bool FsIsDir(const std::string& path);
// A regular file (FIFOs, devices and sockets are not files here).
bool FsIsFile(const std::string& path);
// Lists a folder (without "." and ".."), sorted by name. False when it cannot be read.
bool FsListDir(const std::string& path, std::vector<FsEntry>* out);
bool FsMakeDirs(const std::string& path);
bool FsRemove(const std::string& path);
bool FsRemoveTree(const std::string& path);
bool FsRename(const std::string& from, const std::string& to);
// Reads a whole file, at most max_bytes (false when missing or larger).
bool FsReadFile(const std::string& path, std::string* out, size_t max_bytes = SIZE_MAX);
// Writes through a temporary file in the same folder: write, flush and fsync it, rename it
// over the old file, then fsync the folder, so a crash at any point leaves either the old file
// or the new one, complete. On failure (no right to write, disk full, file size limit) the
// temporary file goes, the old file stays, the result is false and *error (when given) says
// which step failed and why. Every file the engine keeps for the player is written here.
bool FsWriteFileAtomic(const std::string& path, const std::string& data, std::string* error = nullptr);
// Steps of an atomic write at which the test hook below is called.
enum class FsAtomicStep {
  Begin,    // nothing written yet
  Writing,  // half of the bytes are in the temporary file
  Synced,   // the temporary file is complete and synced, not renamed yet
  Renamed,  // renamed over the old file, folder not synced yet
  Done,     // folder synced
};
// Tests only: called at each step (null: none). A test forks, and kills the child at a step.
void FsSetAtomicWriteStepHook(void (*hook)(FsAtomicStep step));
// Opens a regular file with an fopen mode ("r", "rb", "w", "wb", "a+", ...). Every descriptor is
// close-on-exec; a mode that writes never follows a symbolic link in the last component; a FIFO,
// device or socket is refused (null, as a missing file) without blocking, and a file opened
// with "w" is emptied only after that check.
FILE* FsOpen(const std::string& path, const char* mode);
std::string FsJoin(const std::string& a, const std::string& b);
std::string FsDirName(const std::string& path);
std::string FsBaseName(const std::string& path);
std::string FsCurrentDir();
// Makes a folder the process's current folder (start-up only: the game folder).
bool FsSetCurrentDir(const std::string& path);
// Folder of the running program.
std::string FsProgramDir();
// The real path of an existing entry (every link resolved), or "" when it cannot be resolved.
std::string FsRealPath(const std::string& path);
// True when the entry itself is a symbolic link (not followed).
bool FsIsLink(const std::string& path);
// Makes an absolute, normalised path ("." and ".." folded) from a host path.
std::string FsAbsolute(const std::string& path);
// FILETIME (100 ns units since 1601-01-01) of a time in ns since 1970.
uint64_t FsFileTimeFromUnixNs(int64_t ns);

// Files the engine keeps for the player (fs_keep.cpp).
// Keeps a copy of a file under another name in the same folder (a hard link, or the bytes
// copied where links are not possible). An older copy of other bytes stays: the new one takes
// the first free name of copy_path, copy_path.2, copy_path.3 ... (*kept gets the name used).
// False when the file is missing or no copy could be made.
bool FsKeepCopy(const std::string& path, const std::string& copy_path, std::string* kept = nullptr);
// Removes the temporary files of FsWriteFileAtomic ("<name>.tmp<pid>-<n>") left in a folder by
// processes that are gone (killed in the middle of a write); files of live processes stay.
// Returns how many were removed.
int FsRemoveStaleTemps(const std::string& dir);
