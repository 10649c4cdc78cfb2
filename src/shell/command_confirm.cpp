// Confirmation of command lines from game data, and its store in the user's configuration.
#include "shell/command_confirm.h"

#include <cstdio>
#include <set>
#include <utility>

#include "base/window.h"
#include "platform/cp932.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/probes.h"
#include "platform/winmsg.h"

namespace {

// Answers whether a command line may run by trying three sources in turn: the store file, the
// refusals held in memory, and a Yes/No box. A Yes is appended to the file and outlives the run,
// while a No goes into g_refused until CommandConfirmReset. Both are keyed by the absolute current
// folder together with the remembered line, so one line can have different answers in two folders.
// CommandLineText prepares the text callers pass in.
constexpr size_t kStoreMaxBytes = 1 << 20;

std::string g_store;
std::set<std::pair<std::string, std::string>> g_refused;  // (folder, line) refused this run

// Hex keeps blanks and line breaks of the data out of the record, so the separators in StoreLine
// stay unambiguous: "a b" becomes 612062. The unsigned loop variable keeps bytes from 0x80 up from
// giving a negative index.
std::string Hex(const std::string& s) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
  }
  return out;
}

std::string GameFolder() { return FsAbsolute(FsCurrentDir()); }

// One line per confirmation: the game folder and the command line, each in hex.
std::string StoreLine(const std::string& folder, const std::string& line) { return Hex(folder) + " " + Hex(line) + "\n"; }

bool Stored(const std::string& folder, const std::string& line) {
  std::string text;
  if (!FsReadFile(CommandConfirmStorePath(), &text, kStoreMaxBytes)) return false;
  std::string want = StoreLine(folder, line);
  // A hit counts only at the start of a line. The record of folder "/a" begins 2f61, which is also
  // the tail of "/b/a" (2f622f61), so a bare find would accept another folder's Yes.
  for (size_t at = 0; (at = text.find(want, at)) != std::string::npos; ++at)
    if (at == 0 || text[at - 1] == '\n') return true;
  return false;
}

void Store(const std::string& folder, const std::string& line) {
  std::string path = CommandConfirmStorePath();
  if (path.empty()) {
    std::fprintf(stderr, "zolvak: the confirmation is not kept: no configuration folder\n");
    return;
  }
  std::string text;
  FsReadFile(path, &text, kStoreMaxBytes);
  // Closes an unfinished last line, since Stored would not find a record that starts in the middle
  // of one.
  if (!text.empty() && text.back() != '\n') text.push_back('\n');
  text += StoreLine(folder, line);
  FsMakeDirs(FsDirName(path));
  std::string error;
  if (!FsWriteFileAtomic(path, text, &error))
    std::fprintf(stderr, "zolvak: the confirmation is not kept: %s\n", error.c_str());
}

// Control bytes as \xNN, so that nothing of the line is hidden from the box (a line break
// could push the rest out of sight).
std::string Visible(const std::string& s) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

}  // namespace

std::string CommandLineText(const std::vector<std::string>& argv) {
  std::string out;
  for (const std::string& w : argv) {
    if (!out.empty()) out.push_back(' ');
    // An empty word is quoted so that it stays visible; it also leaves out non-empty, so the blank
    // before the next word is still added.
    bool quote = w.empty() || w.find_first_of(" \t\"'\\") != std::string::npos;
    if (!quote) {
      out += w;
      continue;
    }
    // Quoted, with '"' and '\' escaped: each word reads back as one word.
    out.push_back('"');
    for (char c : w) {
      if (c == '"' || c == '\\') out.push_back('\\');
      out.push_back(c);
    }
    out.push_back('"');
  }
  return out;
}

void CommandConfirmSetStore(const std::string& host_path) { g_store = host_path; }

std::string CommandConfirmStorePath() {
  if (!g_store.empty()) return g_store;
  std::string config;  // $XDG_CONFIG_HOME or its default; none: nothing is kept
  if (!PlatformSpecialFolder(CSIDL_APPDATA, &config)) return "";
  return FsJoin(FsJoin(config, "zolvak"), "confirmed-commands");
}

void CommandConfirmReset() { g_refused.clear(); }

bool CommandConfirmStored(const std::string& remembered) { return Stored(GameFolder(), remembered); }

bool CommandConfirmed(const std::string& remembered, const std::string& shown) {
  if (remembered.empty()) return false;
  std::string folder = GameFolder();
  if (Stored(folder, remembered)) return true;
  if (g_refused.count({folder, remembered})) return false;
  std::string text = Cp932Lit("ゲームのデータが次のプログラムの実行を求めています。実行しますか？\n\n") +
                     Utf8ToCp932(Visible(shown));
  if (shown != remembered)
    text += Cp932Lit("\n\n（コマンドライン: ") + Utf8ToCp932(Visible(remembered)) + Cp932Lit("）");
  text += Cp932Lit("\n\nゲームフォルダ: ") + Utf8ToCp932(Visible(folder)) +
          Cp932Lit("\n「はい」を選ぶと、このフォルダでは次から確認しません。");
  // No is the default button, so a stray Enter does not start the program.
  int answer = PlatformMessageBox(text.c_str(), MainWndTitle(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
  if (answer != IDYES) {
    g_refused.insert({folder, remembered});
    std::fprintf(stderr, "zolvak: not started (not confirmed): %s\n", shown.c_str());
    return false;
  }
  // A failed write still lets this call succeed; the same line is then asked about again next
  // time.
  Store(folder, remembered);
  return true;
}
