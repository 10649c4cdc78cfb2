// The program's string table. String 1 names the settings file; a text that begins with a
// blank means the default name "zolvak.env".
#pragma once

// The string with that id, or "" when there is none.
const char* ResourceString(int id);
