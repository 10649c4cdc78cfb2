/*
 * Packs named byte strings into an archive whose index is ordered by name hash. Members come from
 * a recursive folder walk or straight from the caller, are hashed by bare file name, sorted, and
 * laid out as header, index and data. Since the index has a known size, each offset is settled
 * before any data is appended. The whole archive is held in memory and written only once complete;
 * a failure comes back as false or an empty string, with the reason in the optional error text.
 */
#include "arcpack.h"

#include <algorithm>
#include <cstring>

#include "base/archive_format.h"
#include "base/hash.h"
#include "platform/cp932.h"
#include "platform/fs.h"
#include "platform/path.h"

namespace {

void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
}
void Put64(std::string& out, uint64_t v) {
  Put32(out, uint32_t(v));
  Put32(out, uint32_t(v >> 32));
}

// A CP932 trail byte can have the value of a backslash (0x5C), so a plain byte search could cut a
// name inside a character. The later of the two separators wins: "a\b/c" gives "c".
std::string FileNamePart(const std::string& name) {
  size_t a = Cp932FindLastChar(name, '\\');
  size_t b = Cp932FindLastChar(name, '/');
  size_t cut = 0;
  if (a != std::string::npos) cut = a + 1;
  if (b != std::string::npos && b + 1 > cut) cut = b + 1;
  return name.substr(cut);
}

bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

// *ok is only ever set to false here, so the caller must start it at true.
void Collect(const std::string& dir, std::vector<ArcPackMember>* out, bool* ok, std::string* error) {
  std::vector<FsEntry> entries;
  if (!FsListDir(dir, &entries)) {
    *ok = Fail(error, "cannot read folder " + dir);
    return;
  }
  for (const FsEntry& e : entries) {
    std::string path = FsJoin(dir, e.name);
    if (e.is_dir) {
      Collect(path, out, ok, error);
      continue;
    }
    ArcPackMember m;
    // The folder is dropped from the name, so files of the same name in two subfolders both arrive
    // here and are then refused by ArcPackBuild for sharing a hash.
    m.name = PathHostNameToCp932(e.name);
    if (!FsReadFile(path, &m.data)) {
      *ok = Fail(error, "cannot read " + path);
      return;
    }
    out->push_back(std::move(m));
  }
}

}  // namespace

uint64_t ArcPackHash(int version, const std::string& name) {
  std::string key = Cp932LowerAscii(FileNamePart(name));
  return version == 3 ? Crc64String(key.c_str()) : Crc32String(key.c_str());
}

std::string ArcPackBuild(int version, const std::vector<ArcPackMember>& members, std::string* error) {
  if (version < 1 || version > 3) return Fail(error, "version must be 1, 2 or 3"), "";
  struct Item {
    uint64_t hash;
    const ArcPackMember* member;
  };
  std::vector<Item> items;
  for (const auto& m : members) items.push_back({ArcPackHash(version, m.name), &m});
  std::stable_sort(items.begin(), items.end(),
                   [](const Item& a, const Item& b) { return a.hash < b.hash; });
  // After the sort equal hashes are neighbours, so comparing each item with the one before finds
  // every clash.
  for (size_t i = 1; i < items.size(); ++i)
    if (items[i].hash == items[i - 1].hash)
      return Fail(error, "names share one hash: " + items[i - 1].member->name + " and " +
                             items[i].member->name),
             "";

  uint64_t n = items.size();
  // Version 1 entries carry no size, so one extra pair closes the index with the end offset; three
  // members take four pairs.
  uint64_t index = version == 1 ? (n + 1) * arcfmt::kV1PairSize
                 : version == 2 ? n * arcfmt::kV2EntrySize
                                : n * arcfmt::kV3EntrySize;
  uint64_t offset = arcfmt::kIndexOffset + index;
  std::string out;
  out.append(version == 1 ? arcfmt::kMagicV1 : version == 2 ? arcfmt::kMagicV2 : arcfmt::kMagicV3,
             arcfmt::kMagicSize);
  Put32(out, uint32_t(n));
  Put32(out, 0);
  Put32(out, 0);
  for (const Item& it : items) {
    uint64_t size = it.member->data.size();
    // Offsets are stored in 32 bits but summed in 64, so the limit is tested before the cast could
    // cut them.
    if (offset + size > UINT32_MAX) return Fail(error, "archive larger than 4 GiB"), "";
    if (version == 1) {
      Put32(out, uint32_t(it.hash));
      Put32(out, uint32_t(offset));
    } else if (version == 2) {
      Put32(out, uint32_t(it.hash));
      Put32(out, uint32_t(offset));
      Put32(out, uint32_t(size));
    } else {
      Put64(out, it.hash);
      Put32(out, uint32_t(offset));
      Put32(out, uint32_t(size));
    }
    offset += size;
  }
  if (version == 1) {
    Put32(out, 0);
    Put32(out, uint32_t(offset));
  }
  // This must run in the same sorted order as the index loop, which assigned the offsets.
  for (const Item& it : items) out += it.member->data;
  return out;
}

bool ArcPackCollectFolder(const std::string& host_dir, std::vector<ArcPackMember>* out,
                          std::string* error) {
  bool ok = true;
  Collect(host_dir, out, &ok, error);
  return ok;
}

bool ArcPackWriteFile(const std::string& host_path, int version,
                      const std::vector<ArcPackMember>& members, std::string* error) {
  std::string bytes = ArcPackBuild(version, members, error);
  // Empty can only mean failure, as an archive without members still has its header.
  if (bytes.empty()) return false;
  if (!FsWriteFileAtomic(host_path, bytes)) return Fail(error, "cannot write " + host_path);
  return true;
}
