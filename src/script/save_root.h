// The save root: the folder below which every file the engine writes for the player or the
// developer lies (save files, system file, read marks, glyph caches, the debug log, captures).
// Start-up sets it; SaveDataPath addresses a file below it.
#pragma once
#include <string>
#include <vector>

// Sets the root (a host folder; "" = none: files lie in the current folder).
void SaveRootSet(const std::string& root);
const std::string& SaveRootGet();
// The relative path itself when no root is set, else root, '\' and the relative path.
std::string SaveDataPath(const std::string& relative);
// Host path of SaveDataPath(relative), for opening the file.
std::string SaveDataHostPath(const std::string& relative);
// A proposed save root (host folder, relative ones taken from the current folder) with "." and
// ".." folded, when it lies in one of the allowed folders (or is one); else "" and *why tells
// which root was refused, for the caller's debug-log line once the root is set.
std::string SaveRootConfine(const std::string& proposed, const std::vector<std::string>& allowed, std::string* why);
