// Development tools (run mode not 1): the window title traces the script file and line being
// run and the steps of the shutdown, an error-line buffer collects the position and text of the
// last message for the clipboard, a status line at the bottom of the window watches chosen
// variables, dropped script sources and sources newer than their objects are compiled by
// launching the script compiler, and the current line opens in the external editor. In
// release mode every routine here does nothing. Called by the message and console-code output
// (through the text hooks), the interpreter and the error reports (through the script hooks),
// the window handler (dropped files, the compiler's answers, F11, the C key), the object
// commands (LoadObject) and the shutdown (TitleTrace). DevToolsInstall wires the hooks.
//
// Outside programs are started with an argument vector, never through a shell. The compiler and
// an editor line from the game's fast-read file are named by game data: they start only once
// the player has confirmed them (shell/command_confirm.h). The compiler
// answers when it ends: exit code 0 posts kMsgCompileDone to the window, any other code (or
// a signal) kMsgCompileFailed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kMsgCompileDone = 0x9002;
constexpr uint32_t kMsgCompileFailed = 0x9003;
// The compiler program expected in the folder of the source it compiles (the settings key
// COMPILER names another: absolute, or relative to that folder).
constexpr const char* kCompilerProgram = "ZolvakCompile.exe";
constexpr uint32_t kCompileTimeoutMs = 60000;
constexpr size_t kErrorLineBufferSize = 8192;
constexpr int kStatusBarId = 100;

// Title trace: the text as the window title (shutdown steps).
void TitleTrace(const char* text);
// Shows and remembers the current script position: "NAME(line)" in the title.
void TitleShowScriptLine();
// Remembers a position (menu 40004 does this with the current frame's).
void DevRememberPosition(const char* file_name, int line);
const char* DevRememberedFile();
int DevRememberedLine();

// The error-line buffer: "NAME.zvs(line)\n" starts it, texts are appended, at most 8,191
// bytes in all (never cutting a two-byte character).
void ErrorLineBegin();
void ErrorLineAppend(const char* text);
const std::string& ErrorLineText();
// The C key: appends "\r\n\r\n" and copies the buffer to the clipboard.
void ErrorLineCopyToClipboard();

// The watch list's status line. Created by start-up in development mode with its hint text;
// the window shows it in the strip WindowSetup reserves below the picture.
void WatchStatusBarCreate();
const std::string& WatchStatusText();
// The room the status line takes: one menu line and 10 pixels (DevStatusBarSpace), or 0 while
// there is no status line (DevStatusBarHeight).
int DevStatusBarSpace();
int DevStatusBarHeight();
// The line for a watch list (blank-separated "@name" and "#name" tokens; others skipped).
std::string WatchListLine(const std::string& list);
// Refreshes the status line from the WatchList setting, at most every 10 ms.
void WatchListUpdate();

// The compiler's argument vector and folder for a source (host path).
std::vector<std::string> CompilerArgv(const std::string& source_path, std::string* folder);
// The compiler's command line as the player confirms it for a source's folder: the program and
// its arguments with the source as "%fn%".
std::string CompilerConfirmLine(const std::string& source_path);
// The window handler notes a drop: the host path and the CP932 name the script gets for it.
void DevDropRemember(const std::string& host_path, const std::string& cp932_name);
// The host path of the dropped file (DropGetFile), "" when none.
std::string DevDroppedHostPath();
// Starts the compiler on the dropped file (DropGetFile); 1 when it started. Does not wait;
// 0 when it did not start (the dropped name stays).
int CompileDroppedScript();
// Starts the compiler on a source and waits (pumping messages) for its answer, at most the
// timeout of the platform clock; 1 when it compiled, 0 when it failed, did not start or did
// not answer in time (then it is ended and reported).
int CompileScriptAndWait(const char* source_path);
// The compile-done flag, set by the compiler's answers (the window handler calls this).
void CompileDoneSet();
int CompileDoneFlag();
void CompileSetTimeout(uint32_t ms);  // tests
size_t DevChildCount();  // started programs not collected yet (tests)

// The source path (host) of an object: NAME.txt, else NAME.zvs, in the folder above the one
// that holds NAME.zvo; "" when the object is not a loose file.
std::string DevSourcePathOf(const char* object_name);
// The editor's argument vector from its command line: words split at blanks, double quotes
// group; the first %fn% and the first %line% are filled inside their word.
std::vector<std::string> EditorArgv(const std::string& command, const std::string& source_path, int line);
// Opens the object's source at the line in the editor (the Editor setting).
void OpenScriptInEditor(const char* file_name, int line);
// F11: the remembered position in the editor.
void OpenRememberedInEditor();
// Recompiles an object whose source is newer than it, or whose object is missing; 1 when a
// compile was started or needed, 0 when the object is up to date.
int LoadObject(const char* name);

// Wires the text, script and pump hooks.
void DevToolsInstall();
void DevToolsReset();
