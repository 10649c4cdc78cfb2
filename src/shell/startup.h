// Start-up and the run loop: WinMain prepares everything in a fixed order (data sources and run
// mode, settings file, development files, save root, single instance, crash flags, registry
// settings, window, display, sound, debugger link, main page), runs the start-up script once and
// then runs the game in a loop of runs until the interpreter reports an end. Also the small
// start-up routines (archive cache copy, MCI extension restore, abnormal-exit hook, editor
// probe, folder creators, fast-read file).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct TStartupArgs {
  std::string command_line;  // what follows the program name ("/DEBUG:..." is looked for)
  int show = 1;
  // Called after every composed frame (fixed-frame runs count and stop here).
  void (*on_frame)() = nullptr;
  // Called once when start-up is complete, before the first run (checks act here).
  void (*on_started)() = nullptr;
};

// Runs the program; returns the exit code of an orderly end.
int WinMain(const TStartupArgs& args);

// Start-up state shared with shutdown, the settings and the save code.
struct TStartupState {
  std::string env_name;      // settings-file name
  std::string fast_folder;   // archive cache folder (host path), usually empty
  std::string save_root;     // host folder under which "savedata" lies
  std::string title;         // window title (CP932)
  std::string editor;        // editor command line
  bool editor_from_data = false;  // the editor line came from the game's fast-read file
  std::string watch_list;
  std::string debugger;      // the "/DEBUG:" value of the command line
  int discard_cache = 0;
  int topmost = 0;
  int win_stat = 0;
  int win_pos_x = -9999, win_pos_y = -9999;
  int client_w = 0, client_h = 0;
  uint32_t cache_budget = 0;
  struct TPage* main_page = nullptr;
};
TStartupState& Startup();
void StartupReset();

// The lines of a fast-read file with comments (";", "//") cut and blanks trimmed; empty lines
// are dropped. Lines are read as at most 511 bytes each.
std::vector<std::string> FastReadParse(const std::string& text);
// The folder of the save data ("<save root>/savedata").
std::string StartupSaveFolder();
// The picture-cache budget for a free memory size: half, clamped to 4 MB ... 256 MB.
uint32_t StartupCacheBudget(int64_t free_memory);
// Stepping down of the movie method after a crash inside a movie (stored value, MOVIEMETHOD).
int StartupMovieMethodStepDown(int stored, int movie_method_key);
// A registry display size: 0 stays unset, others are clamped to lo ... 2560.
int StartupClampDisplaySize(int value, int lo);

// Tests: replaces VmRun in the run loop, and records the loop's steps ("object NAME", "run R",
// "load") when a trace is given.
void StartupSetRunFunction(int (*run)());
void StartupSetTrace(std::vector<std::string>* trace);

void ArchiveCacheCopy(const char* base_name);
void RestoreMciExtensions();
void AbnormalExitCallback();
void ProbeEditor(std::string* editor, const char* program_path, const char* command_line);
int CreateDirPath(const std::string& path);
void CreatePathDirs(const std::string& path);
void AtExitRestore();
