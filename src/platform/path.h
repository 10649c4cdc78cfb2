// Mapping of game paths to host paths. Game data names use '\\' (and '/') as separators and
// are CP932; the host file system is case-sensitive and UTF-8. The resolver walks a path
// component by component under a host folder, matching each case-insensitively against the
// real entries, trying the CP932 name converted to UTF-8 and the raw bytes. Host names
// written with the JIS mapping of Shift_JIS (U+301C for U+FF5E and six more) match too.
//
// Game paths come from scripts and data files and stay inside the folder they are resolved
// in: a path that starts at a root ('/' or '\') or whose ".." components climb above that
// folder names nothing. Folder listings are kept until the folder changes (its modification
// time), so a lookup that misses the exact name costs a stat, not a listing.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Host path of an existing entry for game_path under host_base ("" when not found or when
// the path would leave host_base). "." components are dropped and ".." ones fold into the
// component before them.
std::string PathResolve(const std::string& host_base, std::string_view game_path);
// Host path for a file that may not exist yet: folders resolved as far as they exist, the
// rest converted to UTF-8 as written. "" when the path would leave host_base, also through a
// symbolic link below host_base that points outside it (or nowhere).
std::string PathResolveForWrite(const std::string& host_base, std::string_view game_path);
// True for one plain name: not empty, no separator, not "." or "..", no control bytes.
bool PathIsPlainComponent(std::string_view name);
// Converts one host (UTF-8) name to the engine's CP932 form.
std::string PathHostNameToCp932(const std::string& host_name);
// The UTF-8 text with the JIS-mapped code points replaced by the CP932 mapping's ones.
std::string PathHostToCp932Forms(std::string_view utf8);
// True when the real path real is real_base or lies below it (both from FsRealPath).
bool PathIsInside(const std::string& real, const std::string& real_base);
// Folder listings taken so far (tests and benchmarks), and forgetting the kept ones.
uint64_t PathDirListingCount();
void PathForgetListings();
