// Confirmation of outside programs named by a game's own data (the editor line of the
// fast-read file, the compiler beside a source or named by the settings file): such a command
// line runs only after the player has answered Yes to a box that shows it. A Yes is kept per
// game folder in a file of the user's configuration ($XDG_CONFIG_HOME/zolvak/confirmed-commands,
// beside the registry store and outside every key the script registry commands reach), so it
// is asked once; a No, or no answer at all (headless and fixed-frame runs, a box that cannot be
// shown), refuses it for the rest of the run and is asked again next run.
#pragma once
#include <string>
#include <vector>

// Whether the command line may run: confirmed before for this game folder, or confirmed now.
// remembered is the line kept (the configured line, e.g. with its %fn% placeholder); shown is
// the exact command about to run, shown in the box with it. Both UTF-8.
bool CommandConfirmed(const std::string& remembered, const std::string& shown);
// Whether a Yes for the line is stored for the current game folder (no box).
bool CommandConfirmStored(const std::string& remembered);
// The store file; tests point it elsewhere ("" = the default).
void CommandConfirmSetStore(const std::string& host_path);
std::string CommandConfirmStorePath();
// Forgets the refusals of this run (tests).
void CommandConfirmReset();
// A command line for the box: words joined by blanks; a word that is empty or holds a blank,
// a quote or a backslash is put in double quotes with '"' and '\' escaped by a backslash.
std::string CommandLineText(const std::vector<std::string>& argv);
