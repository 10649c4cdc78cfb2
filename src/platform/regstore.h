// The registry store: a file-backed key/value store in place of the system registry. Each key
// is a folder under the store root (per hive), and its values are kept in one file "values"
// in that folder, rewritten atomically. Keys are '\\'-separated paths whose components must
// be plain names (no "..", no '/'), so no key can point outside the store. Values are text.
#pragma once
#include <string>
#include <string_view>
#include <vector>

enum class RegHive { CurrentUser, LocalMachine };

// Root folder of the store; defaults to $XDG_CONFIG_HOME/zolvak/registry.
void RegStoreSetRoot(const std::string& host_dir);
std::string RegStoreRoot();

bool RegStoreKeyValid(std::string_view key);
bool RegStoreKeyExists(RegHive hive, std::string_view key);
bool RegStoreCreateKey(RegHive hive, std::string_view key);
bool RegStoreRead(RegHive hive, std::string_view key, std::string_view name, std::string* value);
bool RegStoreWrite(RegHive hive, std::string_view key, std::string_view name, std::string_view value);
bool RegStoreDeleteValue(RegHive hive, std::string_view key, std::string_view name);
// Deletes the key with all its subkeys and values.
bool RegStoreDeleteTree(RegHive hive, std::string_view key);
// Names of the values of a key.
bool RegStoreListValues(RegHive hive, std::string_view key, std::vector<std::string>* names);
// Names of the direct subkeys of a key.
bool RegStoreListSubkeys(RegHive hive, std::string_view key, std::vector<std::string>* names);
