// Script text files: field and line parsing, handles and the save dialog.
#include "base/textfile.h"

#include <cstring>
#include <vector>

#include "base/env.h"
#include "base/handles.h"
#include "base/window.h"
#include "platform/cp932.h"
#include "platform/filedialog.h"
#include "platform/fs.h"
#include "platform/input.h"
#include "platform/path.h"
#include "platform/probes.h"

namespace {


bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// Cuts the text at the first ';' and the first "//" and trims bytes of 0x20 and below at both
// ends (which also drops the CR of CRLF files). ';' and '/' are never CP932 trail bytes.
std::string CutAndTrim(std::string_view s) {
  size_t cut = s.find(';');
  size_t slash = s.find("//");
  if (slash < cut) cut = slash;
  if (cut != std::string_view::npos) s = s.substr(0, cut);
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) b++;
  while (e > b && IsBlank(s[e - 1])) e--;
  return std::string(s.substr(b, e - b));
}

void SetPending(TTextFile* tf, std::string_view text) {
  size_t n = text.size() < kTextLineMax ? text.size() : kTextLineMax;
  std::memcpy(tf->pending, text.data(), n);
  tf->pending[n] = 0;
}

// Reads the next line (at most kTextLineMax bytes) with comments cut and trimmed, skipping
// lines that are empty after that; false at the end of the file.
bool NextLine(TTextFile* tf, std::string* line) {
  if (!tf->file) return false;
  char buf[kTextLineMax + 1];
  for (;;) {
    if (!std::fgets(buf, sizeof buf, tf->file)) return false;
    *line = CutAndTrim(std::string_view(buf, std::strlen(buf)));
    if (!line->empty() || tf->keep_blank) return true;
  }
}

std::vector<uint32_t>& OpenIds() {
  static std::vector<uint32_t> ids;
  return ids;
}

}  // namespace

uint32_t TextFileOpenHandle(FILE* file) {
  TTextFile* tf = new TTextFile{};
  tf->file = file;
  uint32_t id = HandleAlloc(HandleKind::TextFile, tf);
  OpenIds().push_back(id);
  return id;
}

TTextFile* TextFileGet(uint32_t handle) {
  return static_cast<TTextFile*>(HandleGet(handle, HandleKind::TextFile));
}

bool TextFileClose(uint32_t handle) {
  TTextFile* tf = TextFileGet(handle);
  if (!tf) return false;
  if (tf->file) std::fclose(tf->file);
  delete tf;
  HandleFree(handle);
  std::vector<uint32_t>& ids = OpenIds();
  for (size_t k = 0; k < ids.size(); k++) {
    if (ids[k] == handle) {
      ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(k));
      break;
    }
  }
  return true;
}

void TextFileCloseAll() {
  std::vector<uint32_t> ids = OpenIds();
  for (uint32_t id : ids) TextFileClose(id);
  OpenIds().clear();
}

std::string TextFileReadField(TTextFile* tf) {
  if (!tf) return "";
  if (tf->pending[0] == 0) {
    std::string line;
    if (!NextLine(tf, &line)) return "";
    SetPending(tf, line);
    if (tf->pending[0] == 0) return "";
  }
  std::string_view p(tf->pending);
  size_t comma = p.find(',');
  std::string field;
  if (comma == std::string_view::npos) {
    field = CutAndTrim(p);
    tf->pending[0] = 0;
  } else {
    field = CutAndTrim(p.substr(0, comma));
    std::string rest(p.substr(comma + 1));
    // A comma at the end of the line leaves one more, empty field.
    SetPending(tf, rest.empty() ? std::string_view(" ") : std::string_view(rest));
  }
  return field;
}

int TextFileReadInt(TTextFile* tf) {
  std::string field = TextFileReadField(tf);
  return field.empty() ? 0 : EnvAtoi(field.c_str());
}

std::string TextFileReadStr(TTextFile* tf) {
  std::string field = TextFileReadField(tf);
  if (field.size() > 1 && field.front() == '"' && field.back() == '"') field = field.substr(1, field.size() - 2);
  return field;
}

std::string TextFileReadLine(TTextFile* tf) {
  if (!tf) return "";
  if (tf->pending[0] != 0) {
    std::string rest = CutAndTrim(tf->pending);
    tf->pending[0] = 0;
    if (!rest.empty()) return rest;
  }
  std::string line;
  return NextLine(tf, &line) ? line : "";
}

bool TextFileWriteLine(TTextFile* tf, const char* text) {
  if (!tf || !tf->file) return false;
  if (std::fputs(text ? text : "", tf->file) < 0) return false;
  return std::fputc('\n', tf->file) != EOF;
}

namespace {
void ImeOn() { PlatformImeEnable(true); }
void ImeOff() { PlatformImeEnable(false); }
void NoInputReset() {}
TTextDialogHooks g_dialog_hooks{ImeOn, ImeOff, NoInputReset};
}  // namespace

TTextDialogHooks& TextDialogHooks() { return g_dialog_hooks; }
void TextDialogHooksReset() { g_dialog_hooks = TTextDialogHooks{ImeOn, ImeOff, NoInputReset}; }

bool TextSaveDialog(const char* proposed_name, std::string* host_path, bool* bad_name) {
  if (bad_name) *bad_name = false;
  // Only the name's file-name part is proposed: a script cannot point the file outside the
  // proposed folder with separators or "..". A file there is replaced only after a Yes to the
  // overwrite question.
  std::string_view name = proposed_name ? proposed_name : "";
  size_t a = Cp932FindLastChar(name, '\\');
  size_t b = Cp932FindLastChar(name, '/');
  size_t start = 0;
  if (a != std::string_view::npos) start = a + 1;
  if (b != std::string_view::npos && b + 1 > start) start = b + 1;
  std::string_view file = name.substr(start);
  // One plain, visible file name: a leading dot would make a hidden (configuration) file.
  if (!PathIsPlainComponent(file) || file[0] == '.') {
    if (bad_name) *bad_name = true;
    return false;
  }
  std::string folder;
  if (!PlatformSpecialFolder(CSIDL_DESKTOPDIRECTORY, &folder) || !FsIsDir(folder)) folder = FsCurrentDir();

  PlatformSaveDialogSpec spec;
  spec.caption = Cp932Lit("テキストの保存");
  spec.filter_name = "TXT Files (*.TXT)";
  spec.filter_glob = "*.txt";
  spec.default_ext = "txt";
  spec.proposed_path = FsJoin(folder, Cp932ToUtf8(file));
  spec.overwrite_prompt = true;
  // The input method is on while the player types the name, off again after; the keys that
  // closed the dialog are forgotten.
  g_dialog_hooks.ime_enable();
  CallModalHook();
  std::string chosen;
  PlatformDialogResult r = PlatformSaveFileDialog(spec, &chosen);
  g_dialog_hooks.ime_disable();
  g_dialog_hooks.input_init();
  if (r == PlatformDialogResult::Cancelled) return false;
  if (r == PlatformDialogResult::Failed) {
    ErrorBoxText(Cp932Lit("エラーです"));
    return false;
  }
  if (!PlatformDialogPathFits(chosen)) {
    ErrorBoxText(Cp932Lit("ファイル名が長すぎます"));
    return false;
  }
  *host_path = chosen;
  return true;
}
