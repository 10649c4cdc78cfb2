// Game path to host path resolution, one component at a time.
#include "platform/path.h"

#include <time.h>

#include <atomic>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/cp932.h"
#include "platform/fs.h"

namespace {

std::vector<std::string> SplitGamePath(std::string_view path) {
  std::vector<std::string> parts;
  std::string cur;
  for (size_t i = 0; i < path.size();) {
    size_t len = Cp932CharLen(path, i);
    char c = path[i];
    if (len == 1 && (c == '\\' || c == '/')) {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur.append(path.substr(i, len));
    }
    i += len;
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

// The components of a game path with "." dropped and ".." folded into the one before it.
// False for a path that starts at a root or climbs above the folder it is taken in.
bool SplitConfined(std::string_view path, std::vector<std::string>* out) {
  out->clear();
  if (!path.empty() && (path[0] == '/' || path[0] == '\\')) return false;
  for (auto& part : SplitGamePath(path)) {
    // A lead byte takes the next byte as its pair, but '/' and NUL are never a second byte:
    // on the host they would end the component (or the name) where the split did not.
    if (part.find_first_of(std::string_view("/\0", 2)) != std::string::npos) return false;
    if (part == ".") continue;
    if (part == "..") {
      if (out->empty()) return false;
      out->pop_back();
      continue;
    }
    out->push_back(std::move(part));
  }
  return true;
}

// Characters that Shift_JIS tools write with the JIS mapping where the CP932 mapping has
// another code point (UTF-8 forms: JIS first, CP932 second).
struct JisPair {
  std::string_view jis, cp932;
};
constexpr JisPair kJisForms[] = {
    {"\xE3\x80\x9C", "\xEF\xBD\x9E"},  // U+301C wave dash      -> U+FF5E
    {"\xE2\x88\x92", "\xEF\xBC\x8D"},  // U+2212 minus sign     -> U+FF0D
    {"\xE2\x80\x96", "\xE2\x88\xA5"},  // U+2016 double bar     -> U+2225
    {"\xE2\x80\x94", "\xE2\x80\x95"},  // U+2014 em dash        -> U+2015
    {"\xC2\xA2", "\xEF\xBF\xA0"},      // U+00A2 cent sign      -> U+FFE0
    {"\xC2\xA3", "\xEF\xBF\xA1"},      // U+00A3 pound sign     -> U+FFE1
    {"\xC2\xAC", "\xEF\xBF\xA2"},      // U+00AC not sign       -> U+FFE2
};

// ---- folder listings, kept until the folder changes ----

// A folder's entries by their case-folded CP932 forms. Kept while the folder's modification
// time stays the same; a listing taken while that time was recent is not kept, because a
// change within the file system's time granularity would leave the time unchanged.
struct Listing {
  int64_t mtime_ns = 0;
  uint64_t dev = 0, ino = 0;
  bool settled = false;
  std::unordered_map<std::string, std::string> converted;  // upper CP932 form -> entry name
  std::unordered_map<std::string, std::string> raw;        // upper raw bytes -> entry name
};

constexpr int64_t kSettleNs = 3'000'000'000LL;  // coarser than any file system's time stamps
constexpr size_t kMaxListings = 256;
constexpr size_t kMaxListedEntries = 100000;  // over all kept listings

std::mutex g_listing_lock;  // a leaf lock: nothing else is taken while it is held
std::unordered_map<std::string, Listing> g_listings;
size_t g_listed_entries = 0;
std::atomic<uint64_t> g_listing_count{0};

int64_t WallNowNs() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return int64_t(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

std::string Answer(const Listing& l, const std::string& want) {
  auto it = l.converted.find(want);
  if (it != l.converted.end()) return it->second;
  it = l.raw.find(want);
  return it != l.raw.end() ? it->second : std::string();
}

bool BuildListing(const std::string& dir, const FsEntry& stat, Listing* out) {
  int64_t now = WallNowNs();
  std::vector<FsEntry> entries;
  if (!FsListDir(dir, &entries)) return false;
  g_listing_count.fetch_add(1, std::memory_order_relaxed);
  out->mtime_ns = stat.mtime_ns;
  out->dev = stat.dev;
  out->ino = stat.ino;
  out->settled = stat.mtime_ns + kSettleNs <= now;
  // Entries come sorted by name: the first of equal folded forms wins, as a walk would find.
  for (const auto& e : entries) {
    out->converted.emplace(Cp932UpperSystem(PathHostNameToCp932(e.name)), e.name);
    out->raw.emplace(Cp932UpperSystem(e.name), e.name);
  }
  return true;
}

// The entry of folder dir whose folded name is want (upper CP932 form); "" when none.
std::string ListedEntry(const std::string& dir, const std::string& want) {
  FsEntry d;
  if (!FsStat(dir, &d) || !d.is_dir) return "";
  {
    std::lock_guard<std::mutex> g(g_listing_lock);
    auto it = g_listings.find(dir);
    if (it != g_listings.end() && it->second.settled && it->second.mtime_ns == d.mtime_ns &&
        it->second.dev == d.dev && it->second.ino == d.ino)
      return Answer(it->second, want);
  }
  Listing fresh;
  if (!BuildListing(dir, d, &fresh)) return "";
  std::string found = Answer(fresh, want);
  std::lock_guard<std::mutex> g(g_listing_lock);
  auto old = g_listings.find(dir);
  if (old != g_listings.end()) {
    g_listed_entries -= old->second.converted.size();
    g_listings.erase(old);
  }
  if (fresh.settled && fresh.converted.size() <= kMaxListedEntries) {
    if (g_listings.size() >= kMaxListings || g_listed_entries + fresh.converted.size() > kMaxListedEntries) {
      g_listings.clear();
      g_listed_entries = 0;
    }
    g_listed_entries += fresh.converted.size();
    g_listings.emplace(dir, std::move(fresh));
  }
  return found;
}

// Finds the entry of folder dir matching the CP932 component name; "" when none.
std::string MatchEntry(const std::string& dir, const std::string& name) {
  std::string utf8 = Cp932ToUtf8(name);
  // Exact names first (the common case costs one stat).
  if (FsStat(FsJoin(dir, utf8), nullptr)) return utf8;
  if (utf8 != name && FsStat(FsJoin(dir, name), nullptr)) return name;
  return ListedEntry(dir, Cp932UpperSystem(name));
}

}  // namespace

std::string PathHostNameToCp932(const std::string& host_name) {
  // A name that is valid UTF-8 is converted; anything else is taken as raw bytes.
  bool ascii = true;
  for (char c : host_name) ascii = ascii && static_cast<uint8_t>(c) < 0x80;
  if (ascii) return host_name;
  std::string utf8 = PathHostToCp932Forms(host_name);
  std::string cp = Utf8ToCp932(utf8);
  if (Cp932ToUtf8(cp) == utf8) return cp;
  return host_name;
}

std::string PathHostToCp932Forms(std::string_view utf8) {
  std::string out(utf8);
  for (const JisPair& p : kJisForms) {
    for (size_t at = out.find(p.jis); at != std::string::npos; at = out.find(p.jis, at + p.cp932.size()))
      out.replace(at, p.jis.size(), p.cp932);
  }
  return out;
}

namespace {
// The real path of a base folder, kept for the last base each thread asked about.
const std::string& RealBase(const std::string& base) {
  thread_local std::string last_base, last_real;
  if (base != last_base || last_real.empty()) {
    last_base = base;
    last_real = FsRealPath(base);
  }
  return last_real;
}
}  // namespace

std::string PathResolve(const std::string& host_base, std::string_view game_path) {
  std::vector<std::string> parts;
  if (!SplitConfined(game_path, &parts)) return "";
  const std::string base = host_base.empty() ? FsCurrentDir() : host_base;
  std::string cur = base;
  for (const auto& part : parts) {
    std::string found = MatchEntry(cur, part);
    if (found.empty()) return "";
    cur = FsJoin(cur, found);
  }
  if (!FsStat(cur, nullptr)) return "";
  // A link inside the folder that leads out of it is not followed, for reading either: the
  // folder scan does not leave its folder through a link, and neither does a lookup.
  if (!parts.empty() && !PathIsInside(FsRealPath(cur), RealBase(base))) return "";
  return cur;
}

std::string PathResolveForWrite(const std::string& host_base, std::string_view game_path) {
  std::vector<std::string> parts;
  if (!SplitConfined(game_path, &parts)) return "";
  const std::string base = host_base.empty() ? FsCurrentDir() : host_base;
  std::string cur = base, real_base;
  bool exists = true;
  for (const auto& part : parts) {
    std::string found = exists ? MatchEntry(cur, part) : "";
    if (found.empty()) {
      exists = false;
      found = Cp932ToUtf8(part);
    }
    cur = FsJoin(cur, found);
    // A link is written through only while it stays inside the folder (a dangling one never).
    if (FsIsLink(cur)) {
      if (real_base.empty()) real_base = FsRealPath(base);
      if (!PathIsInside(FsRealPath(cur), real_base)) return "";
    }
  }
  return cur;
}

bool PathIsPlainComponent(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (size_t i = 0; i < name.size();) {
    size_t len = Cp932CharLen(name, i);
    // Control bytes, '/' and DEL are refused even where they follow a lead byte (they are
    // never the second byte of a character); '\\' is one only as a second byte.
    for (size_t k = i; k < i + len; ++k) {
      uint8_t c = static_cast<uint8_t>(name[k]);
      if (c < 0x20 || c == '/' || c == 0x7F) return false;
    }
    if (len == 1 && name[i] == '\\') return false;
    i += len;
  }
  return true;
}

bool PathIsInside(const std::string& real, const std::string& real_base) {
  if (real.empty() || real_base.empty()) return false;
  if (real == real_base) return true;
  std::string prefix = real_base.back() == '/' ? real_base : real_base + "/";
  return real.compare(0, prefix.size(), prefix) == 0;
}

uint64_t PathDirListingCount() { return g_listing_count.load(std::memory_order_relaxed); }

void PathForgetListings() {
  std::lock_guard<std::mutex> g(g_listing_lock);
  g_listings.clear();
  g_listed_entries = 0;
}
