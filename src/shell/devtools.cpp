// Development tools: title trace, error-line buffer, watch line, compiler and editor launch,
// and the recompile check of LoadObject.
#include "shell/devtools.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/archive.h"
#include "base/clipboard.h"
#include "base/env.h"
#include "base/hash.h"
#include "base/window.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/fs.h"
#include "platform/menubar.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/window.h"
#include "script/dev_hooks.h"
#include "script/error.h"
#include "script/object.h"
#include "script/thread.h"
#include "script/variables.h"
#include "script/vm_hooks.h"
#include "script/vm_state.h"
#include "shell/command_confirm.h"
#include "shell/startup.h"
#include "shell/user_settings.h"
#include "text/text_hooks.h"

namespace {

constexpr uint32_t kWatchIntervalMs = 10;
constexpr uint32_t kCompilePollMs = 10;
constexpr int64_t kNewerMargin = 40;  // 100 ns units: a source 4 us after its object is not newer

struct Child {
  int pid;
  bool answers;  // a compiler: posts its answer when it ends
};

struct DevState {
  std::string file;  // remembered position
  int line = 0;
  std::string error_line;
  bool error_line_made = false;
  bool status_bar = false;
  std::string status_text;
  uint32_t last_watch = 0;
  bool watched = false;
  int compile_done = 0;
  uint32_t last_answer = 0;
  uint32_t timeout_ms = kCompileTimeoutMs;
  std::vector<Child> children;
  std::string drop_host;  // host path of the last dropped file
  std::string drop_cp932;  // ... and the name the script was given for it
};
DevState g_dev;

bool Release() { return RunModeGet() == 1; }

// The name part of an object or file name: no drive, folder or extension.
std::string NamePart(const char* name) {
  std::string s = name ? name : "";
  size_t slash = Cp932FindLastChar(s, '\\');
  size_t fwd = Cp932FindLastChar(s, '/');
  size_t cut = std::string::npos;
  if (slash != std::string::npos) cut = slash;
  if (fwd != std::string::npos && (cut == std::string::npos || fwd > cut)) cut = fwd;
  if (cut != std::string::npos) s = s.substr(cut + 1);
  size_t colon = Cp932FindLastChar(s, ':');
  if (colon != std::string::npos) s = s.substr(colon + 1);
  size_t dot = Cp932FindLastChar(s, '.');
  if (dot != std::string::npos) s = s.substr(0, dot);
  return s;
}

// Appends within the buffer's bound, never splitting a two-byte character.
void ErrorLineAdd(std::string_view text) {
  std::string& b = g_dev.error_line;
  g_dev.error_line_made = true;
  b.append(text.substr(0, Cp932CutLength(text, kErrorLineBufferSize - 1 - b.size())));
}

bool HasReadMark(const TFrame& f) { return f.read_mark && f.read_mark != kReadMarkNone; }

void PostAnswer(int exit_code) { PlatformPostMessage(exit_code == 0 ? kMsgCompileDone : kMsgCompileFailed, 0, 0); }

// The pump source: programs that ended are collected; a compiler's end is its answer.
int ChildPoll() {
  PlatformReapDetached();
  int answered = 0;
  for (size_t i = 0; i < g_dev.children.size();) {
    int code = 0;
    int r = PlatformProcessWait(g_dev.children[i].pid, 0, &code);
    if (r == 0) {
      ++i;
      continue;
    }
    if (r == 1 && g_dev.children[i].answers) {
      PostAnswer(code);
      ++answered;
    }
    g_dev.children.erase(g_dev.children.begin() + static_cast<long>(i));
  }
  return answered;
}

// The compiler's answers set the compile-done flag (the window handler does the rest).
int DevToolsMsgHook(TWindow, uint32_t msg, uint64_t, int64_t) {
  if (msg == kMsgCompileDone || msg == kMsgCompileFailed) {
    g_dev.last_answer = msg;
    CompileDoneSet();
  }
  return 0;
}

// The compiler is named by the game's data (beside the source, or by the settings file): it
// runs once the player has confirmed it for this game folder.
bool CompilerConfirmed(const std::string& source_path) {
  return CommandConfirmed(CompilerConfirmLine(source_path), CommandLineText(CompilerArgv(source_path, nullptr)));
}

int StartCompiler(const std::string& source_path) {
  std::string folder;
  std::vector<std::string> argv = CompilerArgv(source_path, &folder);
  if (!CompilerConfirmed(source_path)) return -1;
  int pid = PlatformSpawnAsync(argv, folder);
  if (pid < 0) std::fprintf(stderr, "cannot start the script compiler %s\n", argv[0].c_str());
  return pid;
}

// Words of a command line: blanks split, double quotes group (and go).
std::vector<std::string> SplitCommand(const std::string& command) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, any = false;
  for (char c : command) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (any) words.push_back(word);
      word.clear();
      any = false;
    } else {
      word.push_back(c);
      any = true;
    }
  }
  if (any) words.push_back(word);
  return words;
}

// Fills the first occurrence of a placeholder in the words; true when there was one.
bool FillFirst(std::vector<std::string>* words, const std::string& key, const std::string& value) {
  for (std::string& w : *words) {
    size_t at = w.find(key);
    if (at != std::string::npos) {
      w.replace(at, key.size(), value);
      return true;
    }
  }
  return false;
}

bool IsZvoPath(const std::string& path) {
  return path.size() >= 4 && PathHasExt(path.c_str(), "zvo");
}

int64_t FileTime(const std::string& host_path, bool* ok) {
  FsEntry e;
  *ok = FsStat(host_path, &e) && !e.is_dir;
  return *ok ? static_cast<int64_t>(FsFileTimeFromUnixNs(e.mtime_ns)) : 0;
}

void RegisterScenarioAgain() {
  ArcRegister("scenario", 0);
  for (int n = 12; n >= 1; --n) ArcRegister(("scenario" + std::to_string(n)).c_str(), 0);
}

}  // namespace

void TitleTrace(const char* text) {
  if (!Release() && text) PlatformWindowSetTitle(text);
}

void TitleShowScriptLine() {
  if (Release()) return;
  TThread* t = g_vm.thread;
  if (!t) return;
  int d = t->depth;
  while (d > 0 && !HasReadMark(t->frames[d])) --d;
  const TFrame& f = t->frames[d];
  const TObject* obj = ObjectFindByCode(f.code);
  if (!obj) return;
  DevRememberPosition(NamePart(obj->name).c_str(), f.line);
  char title[300];
  std::snprintf(title, sizeof title, "%s(%d)", g_dev.file.c_str(), g_dev.line);
  PlatformWindowSetTitle(title);
}

void DevRememberPosition(const char* file_name, int line) {
  std::string name = file_name ? file_name : "";
  if (name.size() > 259) name.resize(259);
  g_dev.file = name;
  g_dev.line = line;
}
const char* DevRememberedFile() { return g_dev.file.c_str(); }
int DevRememberedLine() { return g_dev.line; }

void ErrorLineBegin() {
  if (Release()) return;
  g_dev.error_line.clear();
  char head[300];
  std::snprintf(head, sizeof head, "%s.zvs(%d)\n", g_dev.file.c_str(), g_dev.line);
  ErrorLineAdd(head);
}

void ErrorLineAppend(const char* text) {
  if (Release() || !text) return;
  ErrorLineAdd(text);
}

const std::string& ErrorLineText() { return g_dev.error_line; }

void ErrorLineCopyToClipboard() {
  if (Release()) return;
  ErrorLineAdd("\r\n\r\n");
  ClipboardSetText(g_dev.error_line.c_str());
}

void WatchStatusBarCreate() {
  if (Release()) return;
  g_dev.status_bar = true;
  g_dev.status_text = Cp932Lit(
      "ヘルプ -> バージョン情報で変数のウオッチが可能です　↑この部分にゴミが出るのはデバッグモードでの仕様です。製品では大丈夫です");
  PlatformWindowSetStatusText(g_dev.status_text.c_str());
}
const std::string& WatchStatusText() { return g_dev.status_text; }
int DevStatusBarSpace() { return PlatformMenuBarHeight() + 10; }
int DevStatusBarHeight() { return !Release() && g_dev.status_bar ? DevStatusBarSpace() : 0; }

std::string WatchListLine(const std::string& list) {
  std::string line;
  char num[64];
  for (std::string_view token : Cp932Split(list, ' ')) {
    if (token.empty() || (token[0] != '@' && token[0] != '#')) continue;
    std::string name(token);
    if (Cp932FindChar(name, '@', 1) == std::string::npos) name += "@GLOBAL";
    const TValue* v = VarFindGlobal(Crc32String(name.c_str()));
    if (v && v->type == kTypeInt) {
      std::snprintf(num, sizeof num, "%d ", v->i);
      line += num;
    } else if (v && v->type == kTypeFloat) {
      std::snprintf(num, sizeof num, "%e ", static_cast<double>(v->f));
      line += num;
    } else if (v && v->type == kTypeString && v->str) {
      line += "\"";
      line += StrText(v->str);
      line += "\" ";
    } else {
      line += "??? ";
    }
  }
  return line;
}

void WatchListUpdate() {
  if (Release() || !g_dev.status_bar || Startup().watch_list.empty()) return;
  uint32_t now = PlatformTimeMs();
  int32_t diff = static_cast<int32_t>(now - g_dev.last_watch);
  if (g_dev.watched && (diff < 0 ? -diff : diff) < static_cast<int32_t>(kWatchIntervalMs)) return;
  g_dev.watched = true;
  g_dev.last_watch = now;
  g_dev.status_text = WatchListLine(Startup().watch_list);
  PlatformWindowSetStatusText(g_dev.status_text.c_str());
}

std::vector<std::string> CompilerArgv(const std::string& source_path, std::string* folder) {
  std::string dir = FsDirName(source_path);
  if (folder) *folder = dir;
  std::string program;
  std::string named = EnvKeyStr("COMPILER");
  if (!named.empty()) {
    std::string host = Cp932ToUtf8(named.c_str());
    program = host[0] == '/' ? host : FsJoin(dir, host);
  } else {
    program = PathResolve(dir, kCompilerProgram);
    if (program.empty()) program = FsJoin(dir, kCompilerProgram);
  }
  return {program, "/f", "/t", "/d", "/txt", "/s" + source_path};
}

void DevDropRemember(const std::string& host_path, const std::string& cp932_name) {
  g_dev.drop_host = host_path;
  g_dev.drop_cp932 = cp932_name;
}

std::string DevDroppedHostPath() {
  const char* dropped = DropGetFile();
  if (!dropped || !dropped[0]) return "";
  // The script's name is CP932; the host's own path of the same drop is what the host opens.
  if (g_dev.drop_cp932 == dropped && !g_dev.drop_host.empty()) return g_dev.drop_host;
  return Cp932ToUtf8(dropped);
}

std::string CompilerConfirmLine(const std::string& source_path) {
  std::vector<std::string> argv = CompilerArgv(source_path, nullptr);
  argv.back() = "/s%fn%";
  return CommandLineText(argv);
}

int CompileDroppedScript() {
  if (Release()) return 0;
  std::string dropped = DevDroppedHostPath();
  if (dropped.empty()) return 0;
  // A compiler that cannot start (or is not confirmed) does nothing further: no answer comes,
  // and the dropped name stays for get_dropped_file.
  int pid = StartCompiler(dropped);
  if (pid < 0) return 0;
  g_dev.children.push_back(Child{pid, true});
  return 1;
}

int CompileScriptAndWait(const char* source_path) {
  if (Release() || !source_path) return 0;
  g_dev.compile_done = 0;
  g_dev.last_answer = 0;
  int pid = StartCompiler(source_path);
  if (pid < 0) return 0;  // nothing would ever answer
  uint32_t start = PlatformTimeMs();
  while (!g_dev.compile_done) {
    int code = 0;
    int r = pid > 0 ? PlatformProcessWait(pid, kCompilePollMs, &code) : 0;
    if (r != 0) {
      PostAnswer(r == 1 ? code : -1);
      pid = 0;
    }
    if (PlatformClockIsVirtual()) PlatformSleep(kCompilePollMs);
    PumpMessages();
    if (!g_dev.compile_done && PlatformTimeMs() - start >= g_dev.timeout_ms) {
      if (pid > 0) PlatformProcessKill(pid);
      std::string text = std::string("CompileScriptAndWait : the script compiler did not answer within ") +
                         std::to_string(g_dev.timeout_ms) + " ms: " + source_path;
      ErrorBoxText(text.c_str());
      return 0;
    }
  }
  if (pid > 0) g_dev.children.push_back(Child{pid, false});  // another answer came first
  return g_dev.last_answer == kMsgCompileDone ? 1 : 0;
}

size_t DevChildCount() { return g_dev.children.size(); }

void CompileDoneSet() { g_dev.compile_done = 1; }
int CompileDoneFlag() { return g_dev.compile_done; }
void CompileSetTimeout(uint32_t ms) { g_dev.timeout_ms = ms; }

std::string DevSourcePathOf(const char* object_name) {
  std::string name = NamePart(object_name);
  std::string obj_path;
  if (name.empty() || !ArcContainerPathFind((name + ".zvo").c_str(), &obj_path) || !IsZvoPath(obj_path)) return "";
  // The object's folder without its trailing separator, then cut at its last separator.
  std::string folder = obj_path.substr(0, obj_path.rfind('/') + 1);
  if (!folder.empty() && folder.back() == '/') folder.pop_back();
  size_t cut = folder.rfind('/');
  if (cut != std::string::npos) folder.resize(cut);
  std::string base = folder.empty() ? "/" : folder;
  std::string txt = PathResolve(base, name + ".txt");
  if (!txt.empty() && FsIsFile(txt)) return txt;
  std::string zvs = PathResolve(base, name + ".zvs");
  if (!zvs.empty()) return zvs;
  return PathResolveForWrite(base, name + ".zvs");
}

std::vector<std::string> EditorArgv(const std::string& command, const std::string& source_path, int line) {
  std::vector<std::string> words = SplitCommand(Cp932ToUtf8(command.c_str()));
  // The line first: a source path holding "%line%" stays as it is.
  FillFirst(&words, "%line%", std::to_string(line));
  FillFirst(&words, "%fn%", source_path);
  return words;
}

namespace {

// Whether the part of a source path the game named (below the game folder, else the file name)
// holds a blank, a control byte or a character a shell reads specially: spliced into an editor
// line that hands it to a shell, such a name could add words or commands of its own.
bool NameAShellWouldRead(const std::string& source) {
  std::string game = FsAbsolute(FsCurrentDir());
  std::string named = source.compare(0, game.size() + 1, game + "/") == 0 ? source.substr(game.size() + 1)
                                                                          : FsBaseName(source);
  for (unsigned char c : named)
    if (c <= 0x20 || c == 0x7F || std::strchr("\"'`$\\;&|<>()*?[]{}!#~^", c)) return true;
  return false;
}

}  // namespace

void OpenScriptInEditor(const char* file_name, int line) {
  if (Release() || Startup().editor.empty()) return;
  CallBoxHook();
  std::string source = DevSourcePathOf(file_name);
  std::vector<std::string> argv = EditorArgv(Startup().editor, source, line);
  if (argv.empty()) return;
  std::string shown = CommandLineText(argv);
  if (Startup().editor.find("%fn%") != std::string::npos && NameAShellWouldRead(source)) {
    // The game's own text in the line: this very line is confirmed, whoever wrote the editor line.
    if (!CommandConfirmed(shown, shown)) return;
  } else if (Startup().editor_from_data && !CommandConfirmed(Cp932ToUtf8(Startup().editor.c_str()), shown)) {
    // An editor line from the game's own files runs once the player has confirmed it.
    return;
  }
  int pid = PlatformSpawnAsync(argv, "");
  if (pid > 0) g_dev.children.push_back(Child{pid, false});
}

void OpenRememberedInEditor() { OpenScriptInEditor(g_dev.file.c_str(), g_dev.line); }

int LoadObject(const char* object_name) {
  if (Release() || !object_name) return 0;
  std::string name = NamePart(object_name);
  for (;;) {
    std::string obj_path;
    if (ArcContainerPathFind((name + ".zvo").c_str(), &obj_path)) {
      if (!IsZvoPath(obj_path)) return 0;  // packed in an archive: nothing to compile
      std::string source = DevSourcePathOf(name.c_str());
      bool source_ok = false, object_ok = false;
      int64_t source_time = FileTime(source, &source_ok);
      int64_t object_time = FileTime(obj_path, &object_ok);
      if (!source_ok) return 0;  // an object without its source is kept as it is
      if (object_ok && object_time + kNewerMargin >= source_time) return 0;
      // A compiler the player did not confirm leaves the object as it is.
      if (!CompilerConfirmed(source)) return 0;
      FsRemove(obj_path);
      CompileScriptAndWait(source.c_str());
      return 1;
    }
    std::string source;
    if (ArcContainerPathFind((name + ".txt").c_str(), &source) || ArcContainerPathFind((name + ".zvs").c_str(), &source)) {
      CompileScriptAndWait(source.c_str());
      RegisterScenarioAgain();
      return 1;
    }
    VmReportError(Cp932Lit("LoadObject : ファイル[%s.zvo]が存在しません。"), name.c_str());
    RegisterScenarioAgain();
  }
}

void DevToolsInstall() {
  VmHooks().watch_list_update = WatchListUpdate;
  TDevHooks& dev = DevHooks();
  dev.auto_open_error_line = GetAutoOpenErrorLine;
  dev.open_in_editor = OpenScriptInEditor;
  TTextHooks& text = TextHooks();
  text.error_line_begin = ErrorLineBegin;
  text.error_line_append = ErrorLineAppend;
  text.title_show_script_line = TitleShowScriptLine;
  HookAdd(DevToolsMsgHook);
  PumpSourceAdd(ChildPoll);
}

void DevToolsReset() {
  for (const Child& c : g_dev.children) PlatformProcessKill(c.pid);
  g_dev = DevState{};
  PlatformWindowSetStatusText("");
}
