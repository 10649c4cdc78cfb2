// Mapping of game paths to host paths. Game data names use '\\' (and '/') as separators and
// are CP932; the host file system is case-sensitive and UTF-8. The resolver walks a path
// component by component under a host folder, matching each case-insensitively against the
// real entries, trying the CP932 name converted to UTF-8 and the raw bytes.
#pragma once
#include <string>
#include <string_view>

// Host path of an existing entry for game_path under host_base ("" when not found). An
// absolute host path (starting with '/') is resolved from the root. "." and ".." components
// are kept as they are.
std::string PathResolve(const std::string& host_base, std::string_view game_path);
// Host path for a file that may not exist yet: folders resolved as far as they exist, the
// rest converted to UTF-8 as written.
std::string PathResolveForWrite(const std::string& host_base, std::string_view game_path);
// True for one plain name: not empty, no separator, not "." or "..", no control bytes.
bool PathIsPlainComponent(std::string_view name);
// Converts one host (UTF-8) name to the engine's CP932 form.
std::string PathHostNameToCp932(const std::string& host_name);
