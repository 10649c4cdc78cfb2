// The script commands of the debug log, text files, registry values and data sources.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/archive.h"
#include "base/debuglog.h"
#include "base/env.h"
#include "base/registry.h"
#include "base/textfile.h"
#include "platform/cp932.h"
#include "platform/fs.h"
#include "script/args_text.h"
#include "script/dispatch.h"
#include "script/error.h"
#include "script/value.h"
#include "script/vm_hooks.h"

// Ties script commands to the log, text file, registry and archive services. Each command reads
// its arguments by index, calls its service and pushes exactly one result, even after a failure.
// Text files travel between commands as integer handles that are looked up again on each use.
// FileCommandsRegister puts the functions into the dispatcher's table.
void FileCommandsRegister();

namespace {

// A missing argument and one that is not a string both give def without a report, unlike the typed
// binding. Only the upper bound is checked, so i must not be negative.
const char* ArgText(int argc, int i, const char* def = "") {
  if (i >= argc) return def;
  const TValue* v = VmStackArg(i);
  return v->type == kTypeString && v->str ? StrText(v->str) : def;
}

int32_t ArgInt(int argc, int i, int32_t def = 0) { return VmArgInt(argc, i, def); }

// The format consumes a command name and then a signed int, so callers must pass both in that
// order.
const char* NotOpenText() { return Cp932Lit("%s : テキストファイルのハンドル[%d]は開かれていません。"); }

// The text file of the command's first argument, or null after a report naming the command.
TTextFile* ArgFile(int argc, const char* command, uint32_t* handle_out = nullptr) {
  uint32_t handle = static_cast<uint32_t>(ArgInt(argc, 0));
  // Stored before the lookup, so the caller gets the number even when no file is open under it.
  if (handle_out) *handle_out = handle;
  TTextFile* tf = TextFileGet(handle);
  if (!tf) VmReportError(NotOpenText(), command, static_cast<int32_t>(handle));
  return tf;
}

int CmdDebugLog(int argc, int) {
  // Only release mode skips the work; the start-up modes -1 and -2 still format and write.
  if (RunModeGet() != 1) {
    char text[kTextLineMax + 1];
    ArgsToText(text, sizeof text, argc);
    DebugLogWrite(text);
  }
  VmPushInt(0);
  return 0;
}

int CmdTextfileCreate(int argc, int) {
  std::string path;
  FILE* f = nullptr;
  bool bad_name = false;
  // f stays null when the dialog returns false or the open fails, and TextFileOpenHandle then
  // decides which handle the script gets. Only a bad name is reported.
  if (TextSaveDialog(ArgText(argc, 0), &path, &bad_name)) f = FsOpen(path, "w");
  if (bad_name) VmReportError(Cp932Lit("textfile_create : [%s]はファイル名として使えません。"), ArgText(argc, 0));
  VmPushInt(static_cast<int32_t>(TextFileOpenHandle(f)));
  return 0;
}

int CmdTextfileWriteLine(int argc, int) {
  uint32_t handle = 0;
  if (TTextFile* tf = ArgFile(argc, "textfile_write_line", &handle)) TextFileWriteLine(tf, ArgText(argc, 1));
  // The script gets its own handle back, whether or not the line was written.
  VmPushInt(static_cast<int32_t>(handle));
  return 0;
}

int CmdTextfileOpen(int argc, int) {
  FILE* f = Ffopen(ArgText(argc, 0), "r");
  VmPushInt(static_cast<int32_t>(TextFileOpenHandle(f)));
  return 0;
}

int CmdTextfileClose(int argc, int) {
  uint32_t handle = static_cast<uint32_t>(ArgInt(argc, 0));
  if (!TextFileClose(handle))
    VmReportError(NotOpenText(), "textfile_close", static_cast<int32_t>(handle));
  VmPushInt(0);
  return 0;
}

int CmdTextfileReadInt(int argc, int) {
  TTextFile* tf = ArgFile(argc, "textfile_read_int");
  // After a failed lookup the script sees 0, the same as a 0 read from the file.
  VmPushInt(tf ? TextFileReadInt(tf) : 0);
  return 0;
}

int CmdTextfileReadStr(int argc, int) {
  TTextFile* tf = ArgFile(argc, "textfile_read_str");
  VmPushString(tf ? TextFileReadStr(tf).c_str() : "");
  return 0;
}

int CmdTextfileReadLine(int argc, int) {
  TTextFile* tf = ArgFile(argc, "textfile_read_line");
  VmPushString(tf ? TextFileReadLine(tf).c_str() : "");
  return 0;
}

// Values the program keeps for the developer (the editor command line, the watch list): a
// script may read them but never write them, in its own key or another game's.
bool ProgramOwnValue(const char* command, const char* name) {
  static const char* const kOwn[] = {"EDITOR", "WATCHLIST"};
  // Registry value names ignore case, so "Editor" has to match EDITOR here; a longer name such as
  // "EDITOR2" passes.
  std::string upper = Cp932UpperAscii(name ? name : "");
  for (const char* own : kOwn) {
    if (upper != own) continue;
    char line[kTextLineMax + 1];
    // Written straight to stderr and the log, not through VmReportError, so a refusal opens no box
    // and does not raise the error count.
    std::snprintf(line, sizeof line, "%s : [%s] is kept by the program; not written", command, name);
    std::fprintf(stderr, "%s\n", line);
    DebugLogWrite(line);
    return true;
  }
  return false;
}

int CmdRegWriteInt(int argc, int) {
  if (!ProgramOwnValue("reg_write_int", ArgText(argc, 0)))
    RegWriteAppInt(EnvRegGlobal(), EnvRegLocal(), ArgText(argc, 0), ArgInt(argc, 1));
  VmPushInt(0);
  return 0;
}

int CmdRegWriteStr(int argc, int) {
  if (!ProgramOwnValue("reg_write_str", ArgText(argc, 0)))
    RegWriteAppStr(EnvRegGlobal(), EnvRegLocal(), ArgText(argc, 0), ArgText(argc, 1));
  VmPushInt(0);
  return 0;
}

int CmdRegReadInt(int argc, int) {
  VmPushInt(RegReadAppInt(EnvRegGlobal(), EnvRegLocal(), ArgText(argc, 0), ArgInt(argc, 1)));
  return 0;
}

int CmdRegReadStr(int argc, int) {
  char buf[kRegMaxValue + 1];
  RegReadAppStr(EnvRegGlobal(), EnvRegLocal(), ArgText(argc, 0), ArgText(argc, 1), buf, sizeof buf);
  VmPushString(buf);
  return 0;
}

// The file name of a path without folders and extension (separators found character-wise).
std::string BaseNameOf(std::string_view path) {
  size_t a = Cp932FindLastChar(path, '\\');
  size_t b = Cp932FindLastChar(path, '/');
  size_t start = 0;
  if (a != std::string_view::npos) start = a + 1;
  // The later separator wins: in "data\sub/pack.v1.arc" they stand at 4 and 8, so start is 9, and
  // cutting at the last dot leaves "pack.v1".
  if (b != std::string_view::npos && b + 1 > start) start = b + 1;
  std::string_view file = path.substr(start);
  size_t dot = Cp932FindLastChar(file, '.');
  if (dot != std::string_view::npos) file = file.substr(0, dot);
  return std::string(file);
}

int CmdArcOpen(int argc, int) {
  std::string base = BaseNameOf(ArgText(argc, 0));
  // A path ending in a separator leaves an empty name and registers nothing, yet the script still
  // gets 0.
  if (!base.empty()) ArcRegister(base.c_str(), 0);
  VmPushInt(0);
  return 0;
}

int CmdArcClose(int argc, int) {
  // Reduced the same way as in CmdArcOpen, so a different folder or extension still names the same
  // archive.
  std::string base = BaseNameOf(ArgText(argc, 0));
  if (!base.empty()) ArcRelease(base.c_str());
  VmPushInt(0);
  return 0;
}

}  // namespace

void FileCommandsRegister() {
  struct Entry {
    uint32_t key;
    VmCommandFn fn;
  };
  static const Entry kCommands[] = {
      {0xF3679C34u, CmdDebugLog},        {0xD1921ED9u, CmdTextfileCreate}, {0x63B8CB23u, CmdTextfileWriteLine},
      {0xE4E3B40Du, CmdTextfileOpen},    {0xD6333B3Cu, CmdTextfileClose},  {0x2539D212u, CmdTextfileReadInt},
      {0x55232561u, CmdTextfileReadStr}, {0x6008BEBBu, CmdTextfileReadLine}, {0x9A1ACECAu, CmdRegWriteInt},
      {0xEDB64309u, CmdRegWriteStr},     {0x80177286u, CmdRegReadInt},     {0xA2E45C9Cu, CmdRegReadStr},
      {0x4FAC462Cu, CmdArcOpen},         {0xF4BB403Du, CmdArcClose},
  };
  // A refused key does not stop the loop; it shows up only in VmCommandRefusedCount.
  for (const Entry& e : kCommands) VmCommandRegister(e.key, VmCommandKind::Call, e.fn);
}
