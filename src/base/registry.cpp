// Registry access on the platform's key store.
#include "base/registry.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/env.h"
#include "platform/cp932.h"
#include "platform/path.h"

namespace {

constexpr const char* kSoftware = "Software";

// Copies at most len - 1 bytes and always terminates. Null text gives an empty string, and memmove
// lets text overlap buf. The cut counts bytes, not characters.
void CopyCut(char* buf, size_t len, const char* text) {
  if (!buf || len == 0) return;
  size_t n = strnlen(text ? text : "", len - 1);
  if (n) memmove(buf, text, n);
  buf[n] = 0;
}

// A key name of the settings file as store components: '\\' separates subkeys (empty parts
// are dropped), and every part must be a plain name, so no key leaves the program's tree.
// "" when refused.
std::string KeyPart(const char* name) {
  if (!name) return "";
  std::string out;
  // Leading, trailing and doubled separators vanish here, so "\A\\B\" becomes "A\B".
  for (std::string_view part : Cp932Split(name, '\\')) {
    if (part.empty()) continue;
    if (!PathIsPlainComponent(part)) return "";
    if (!out.empty()) out += '\\';
    out.append(part);
  }
  return out;
}

// Returns 0 once the parent key is found, even if the second key was missing or its deletion
// failed. With a first name of "A\B" only Software\A\B can be removed as the empty parent;
// Software\A stays.
int DeleteAppKey(RegHive hive, const char* first, const char* second) {
  std::string first_key = KeyPart(first), second_key = KeyPart(second);
  if (first_key.empty() || second_key.empty()) return -1;
  std::string parent = std::string(kSoftware) + "\\" + first_key;
  if (!RegStoreKeyExists(hive, parent)) return -1;
  RegDeleteTree(hive, parent.c_str(), second_key.c_str());
  std::vector<std::string> subkeys, values;
  // Both listings must succeed and be empty: if either fails, the parent may still hold data and
  // is kept.
  if (RegStoreListSubkeys(hive, parent, &subkeys) && RegStoreListValues(hive, parent, &values) &&
      subkeys.empty() && values.empty())
    RegStoreDeleteTree(hive, parent);
  return 0;
}

}  // namespace

// Both names are required, so the result always lies at least two levels below Software: "A\B" and
// "C" give "Software\A\B\C".
std::string RegAppKeyPath(const char* first, const char* second) {
  std::string first_key = KeyPart(first), second_key = KeyPart(second);
  if (first_key.empty() || second_key.empty()) return "";
  return std::string(kSoftware) + "\\" + first_key + "\\" + second_key;
}

int RegReadStr(RegHive root, const char* subkey, const char* value, const char* def, char* buf,
               size_t len) {
  // The default goes in first, so each failure return below leaves it in buf.
  CopyCut(buf, len, def);
  if (!subkey || !value || !RegStoreKeyValid(subkey)) return -1;
  std::string text;
  if (!RegStoreRead(root, subkey, value, &text)) return -1;
  // An overlong value is refused even if buf could hold it, while a shorter one that exceeds buf
  // is cut and still counts as read.
  if (text.size() > kRegMaxValue) return -1;
  CopyCut(buf, len, text.c_str());
  return 0;
}

int RegWriteStr(RegHive root, const char* subkey, const char* value, const char* text, int) {
  // Null text is refused, but an empty string is a valid value to write.
  if (!subkey || !value || !text || !RegStoreKeyValid(subkey)) return -1;
  return RegStoreWrite(root, subkey, value, text) ? 0 : -1;
}

int RegReadAppStr(const char* first, const char* second, const char* value, const char* def,
                  char* buf, size_t len) {
  std::string key = RegAppKeyPath(first, second);
  if (key.empty()) {
    // RegReadStr is not reached with a refused key, so the default must be copied here.
    CopyCut(buf, len, def);
    return -1;
  }
  return RegReadStr(RegHive::CurrentUser, key.c_str(), value, def, buf, len);
}

int RegWriteAppStr(const char* first, const char* second, const char* value, const char* text) {
  std::string key = RegAppKeyPath(first, second);
  if (key.empty()) return -1;
  return RegWriteStr(RegHive::CurrentUser, key.c_str(), value, text, 0);
}

int RegWriteAppStrFlush(const char* first, const char* second, const char* value, const char* text) {
  std::string key = RegAppKeyPath(first, second);
  if (key.empty()) return -1;
  return RegWriteStr(RegHive::CurrentUser, key.c_str(), value, text, 1);
}

int RegWriteAppInt(const char* first, const char* second, const char* value, int number) {
  // The longest int, "-2147483648", needs 12 bytes with its terminator.
  char text[16];
  snprintf(text, sizeof text, "%d", number);
  return RegWriteAppStr(first, second, value, text);
}

// The default travels as text, so both outcomes end in the same parse and the read's return code
// is not needed. A stored value that is not a number is still parsed and does not bring def back.
int RegReadAppInt(const char* first, const char* second, const char* value, int def) {
  char def_text[16], buf[kRegMaxValue + 1];
  snprintf(def_text, sizeof def_text, "%d", def);
  RegReadAppStr(first, second, value, def_text, buf, sizeof buf);
  return EnvAtoi(buf);
}

int RegDeleteTree(RegHive root, const char* parent, const char* subkey) {
  // An empty subkey is refused so that the call cannot be aimed at the parent itself.
  if (!parent || !subkey || !*subkey) return 0;
  std::string key = std::string(parent) + "\\" + subkey;
  if (!RegStoreKeyValid(key) || !RegStoreKeyExists(root, key)) return 0;
  return RegStoreDeleteTree(root, key) ? 1 : 0;
}

int RegDeleteAppKeyUser(const char* first, const char* second) {
  return DeleteAppKey(RegHive::CurrentUser, first, second);
}

int RegDeleteAppKeyMachine(const char* first, const char* second) {
  return DeleteAppKey(RegHive::LocalMachine, first, second);
}
