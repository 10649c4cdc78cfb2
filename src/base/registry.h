// Registry values of the engine: the player's settings and the engine's own state flags, kept
// as text under one key per game, Software\<first>\<second> of the user tree, where the names
// come from the settings keys REG_GLOBAL and REG_LOCAL (EnvRegGlobal, EnvRegLocal). Integers are
// stored in decimal. Start-up also reads and writes the machine-wide tree. Built on the file-
// backed store of the platform layer; callers are the user settings, start-up and shutdown,
// save dialogs and the registry commands. Every failure is silent: reads keep the default.
#pragma once
#include <cstddef>
#include <string>

#include "platform/regstore.h"

// Longest value text read (longer values are not read and the default stays).
inline constexpr size_t kRegMaxValue = 511;

// Copies def into buf (cut to len - 1), then the value when it exists; 0 when it was read.
int RegReadStr(RegHive root, const char* subkey, const char* value, const char* def, char* buf,
               size_t len);
// Creates the key path as needed and sets the value; 0 or -1. Every write of the store is
// already durable, so flush asks for nothing more.
int RegWriteStr(RegHive root, const char* subkey, const char* value, const char* text, int flush);
int RegReadAppStr(const char* first, const char* second, const char* value, const char* def,
                  char* buf, size_t len);
int RegWriteAppStr(const char* first, const char* second, const char* value, const char* text);
int RegWriteAppStrFlush(const char* first, const char* second, const char* value, const char* text);
int RegWriteAppInt(const char* first, const char* second, const char* value, int number);
// The value's number (atoi of its text), or def when there is none.
int RegReadAppInt(const char* first, const char* second, const char* value, int def);
// Deletes parent\subkey with everything below it; 1 on success, 0 on failure.
int RegDeleteTree(RegHive root, const char* parent, const char* subkey);
// Deletes Software\<first>\<second>, then Software\<first> when nothing is left in it; 0 when
// Software\<first> existed, else -1.
int RegDeleteAppKeyUser(const char* first, const char* second);
int RegDeleteAppKeyMachine(const char* first, const char* second);
// Key path "Software\<first>\<second>"; a name may hold several subkeys separated by '\\',
// each a plain name. "" when a part is not (".." or "/" would leave the program's tree).
std::string RegAppKeyPath(const char* first, const char* second);
