// Data sources: every data file of a game (settings, script objects, pictures, sounds, text
// files) is opened by its name alone, and this area finds it in a fixed order over the base
// folder and the registered sources (archives ".arc" and data folders registered under base
// names such as "update", "data" or "stream"). Used by the settings reader, the object loader,
// the picture and sound readers, the start-up and the archive commands. Names are CP932 game
// names ('\\' or '/' between folders); paths handed out are host paths.
//
// A stream opened on an archive member is bounded to the member: reads stop at its end and
// SEEK_END means its end, while ftell/fseek positions are the archive file's own offsets, so a
// caller may reopen the container path later and seek to a position it took.
#pragma once
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

struct TArcEntry32 {  // index entry of versions 1 and 2
  uint32_t hash;
  uint32_t offset;
  uint32_t size;
};

struct TArcEntry64 {  // index entry of version 3
  uint64_t hash;
  uint32_t offset;
  uint32_t size;
};

struct TFolderEntry {
  uint64_t hash;        // Crc64String of the lower-case CP932 file name
  uint32_t folder;      // index into TArcSource::folders
  std::string name;     // the name as it is on disk (host bytes)
  std::string lower;    // lower-case CP932 form, to confirm a hash hit
};

// Kinds of source.
inline constexpr int kArcKindFolder = 0;
inline constexpr int kArcKindV12 = 1;
inline constexpr int kArcKindV3 = 2;

// One registered source (archive file or data folder).
struct TArcSource {
  std::string container_path;  // archive's host path, or the folder's host path ending in '/'
  std::string base_name;       // as registered
  uint8_t header[28] = {};     // copy of the archive header; zero for folders
  bool has_index = false;      // an archive index is loaded (may hold zero entries)
  std::vector<TArcEntry32> index32;
  std::vector<TArcEntry64> index64;
  std::vector<std::string> folders;  // host paths of the scanned directories, no trailing '/'
  std::vector<TFolderEntry> table;
  int media_only = 0;  // registration value: 1 for streamed sources
  int kind = kArcKindFolder;
};

// Registers (or re-reads) a source; the kind, or -1 when neither an archive nor a non-empty
// folder of that name exists, or when the base name is not one plain name (a folder part, "."
// or "..", a leading '.'). A scan walks each real folder once and follows a symbolic link only
// to something inside the source's folder. A damaged archive shows an error box and ends the
// program (-1).
int ArcRegister(const char* base_name, int media_only);
// Empties the source of that name (case-insensitive); it stays registered but is passed over.
TArcSource* ArcRelease(const char* base_name);
// Folder searched before (ordinary data) or after (sounds) the sources; "" for none.
void ArcSetBaseFolder(const char* folder);
const char* ArcBaseFolder();
// Opens a data file; repeats behind a Retry/Cancel box until it opens (Cancel ends the program).
FILE* Ffopen(const char* name, const char* mode);
// Opens a data file positioned at its first byte, or null.
FILE* ArcLookup(const char* name, const char* mode);
int ArcExists(const char* name);
// Host path of the file holding the data (the archive for members) in out (out_len bytes), or
// null with out emptied (also when the path does not fit).
char* ArcContainerPath(const char* name, char* out, size_t out_len = 260);
// The same lookup without a length limit; false (out emptied) when not found.
bool ArcContainerPathFind(const char* name, std::string* out);
uint32_t ArcFileSize(const char* name);
// Last-write time of a loose or folder file as FILETIME (100 ns since 1601); 0 otherwise.
uint64_t ArcFileTime(const char* name);

// The lock over the source list and every index. The sound feeder takes it after its
// stream-list lock, so nothing is done under it that could take a sound lock: folder scans
// and archive reads run outside it (they pump messages, show boxes and may end the program)
// and only their result is put in place under it.
std::recursive_mutex& ArcLock();
// The registered sources in search order (tests and tools; hold ArcLock while looking).
const std::vector<TArcSource*>& ArcSources();
// Forgets every source and the base folder (tests).
void ArcReset();

// 1 when the text after the last '.' of name equals ext (with or without its dot), ignoring the
// case of A-Z.
int PathHasExt(const char* name, const char* ext);
// Opens a bounded stream on bytes [offset, offset + size) of an open file, which the stream takes
// over (closed with it). Positions are the file's own offsets. Null on failure (file closed).
FILE* ArcOpenMemberStream(FILE* file, uint64_t offset, uint64_t size);
