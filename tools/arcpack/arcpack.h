// Writer of ".arc" data archives (versions 1, 2 and 3), for test fixtures and for packaging a
// game's data. Members are hashed as the runtime looks them up: the lower-case (A-Z only) CP932
// file name without any folder, CRC-32 for versions 1 and 2 and the 64-bit table CRC for
// version 3. The index is sorted by hash and the data follows it in index order.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct ArcPackMember {
  std::string name;  // CP932 file name (a folder part is ignored)
  std::string data;
};

// Hash of a member name as the index of that version stores it.
uint64_t ArcPackHash(int version, const std::string& name);
// Bytes of an archive; "" with *error set on failure (bad version, two names with one hash,
// data beyond 4 GiB).
std::string ArcPackBuild(int version, const std::vector<ArcPackMember>& members,
                         std::string* error = nullptr);
// Every file below a host folder (names converted to CP932), in path order.
bool ArcPackCollectFolder(const std::string& host_dir, std::vector<ArcPackMember>* out,
                          std::string* error = nullptr);
// Builds and writes an archive file.
bool ArcPackWriteFile(const std::string& host_path, int version,
                      const std::vector<ArcPackMember>& members, std::string* error = nullptr);
