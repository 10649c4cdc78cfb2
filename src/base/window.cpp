// Main window core: hook chain, window procedure, pump and message boxes.
#include "base/window.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/clipboard.h"
#include "platform/cp932.h"
#include "platform/clock.h"
#include "platform/menubar.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/window.h"
#include "platform/winmsg.h"

namespace {

TWindow g_main_window = 0;
char g_title[260];
TMsgHook g_hooks[kHookSlots];
int64_t g_hook_result = 0;
TBoxHook g_box_hook = nullptr;
TBoxHook g_exit_hook = nullptr;
TBoxHook g_modal_hook = nullptr;
constexpr int kPumpSources = 8;
TPumpSource g_pump_sources[kPumpSources];

constexpr size_t kBoxText = 1024;
bool g_namecache_open = false;

int ShowBox(const char* text, uint32_t style) {
  PlatformWindowRaise();
  return PlatformMessageBox(text, MainWndTitle(), style);
}

// A box text cut to what the box holds (1,023 bytes), never inside a two-byte character.
std::string BoxText(const char* text) {
  std::string_view s = text ? text : "";
  return std::string(s.substr(0, Cp932CutLength(s, kBoxText - 1)));
}

// The whole formatted text; the box cuts it on a character boundary afterwards.
std::string FormatBox(const char* format, va_list ap) {
  if (!format) return "";
  va_list again;
  va_copy(again, ap);
  int need = std::vsnprintf(nullptr, 0, format, ap);
  std::string out;
  if (need > 0) {
    out.resize(static_cast<size_t>(need) + 1);
    std::vsnprintf(out.data(), out.size(), format, again);
    out.resize(static_cast<size_t>(need));
  }
  va_end(again);
  return out;
}

}  // namespace

void MainWndSet(TWindow window) { g_main_window = window; }
TWindow MainWndGet() { return g_main_window; }

const char* MainWndTitle() {
  std::string t = PlatformWindowTitle();
  // Cut between characters: a lone lead byte would show in every box caption.
  size_t n = Cp932CutLength(t, sizeof(g_title) - 1);
  std::memcpy(g_title, t.data(), n);
  g_title[n] = 0;
  return g_title;
}

int64_t DefaultWndProc(TWindow window, uint32_t msg, uint64_t, int64_t lparam) {
  // A menu key no hook claimed opens the menu bar.
  if ((msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP) && (lparam & kPlatformMenuKeyBit)) PlatformMenuOpenByKey();
  if (msg == WM_CLOSE) {
    PlatformWindowDestroy();
    MainClassWndProc(window, WM_DESTROY, 0, 0);
  }
  return 0;
}

int64_t MainClassWndProc(TWindow window, uint32_t msg, uint64_t wparam, int64_t lparam) {
  int64_t saved = g_hook_result;
  g_hook_result = 0;
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    g_hook_result = saved;
    return 1;
  }
  // Walk a snapshot: a hook that adds or removes hooks does not make another one miss this
  // message or see it twice.
  TMsgHook snapshot[kHookSlots];
  std::memcpy(snapshot, g_hooks, sizeof(snapshot));
  int claimed = 0;
  for (int i = 0; i < kHookSlots && snapshot[i]; ++i) claimed |= snapshot[i](window, msg, wparam, lparam);
  int64_t result = g_hook_result;
  g_hook_result = saved;
  if (claimed) return result;
  return DefaultWndProc(window, msg, wparam, lparam);
}

void HookSetResult(int64_t value) { g_hook_result = value; }

int HookAdd(TMsgHook hook) {
  if (!hook) return 1;
  for (int i = 0; i < kHookSlots; ++i) {
    if (g_hooks[i] == hook) return 1;
    if (!g_hooks[i]) {
      g_hooks[i] = hook;
      return 0;
    }
  }
  return 1;
}

int HookRemove(TMsgHook hook) {
  for (int i = 0; i < kHookSlots && g_hooks[i]; ++i) {
    if (g_hooks[i] == hook) {
      for (int j = i; j + 1 < kHookSlots; ++j) g_hooks[j] = g_hooks[j + 1];
      g_hooks[kHookSlots - 1] = nullptr;
      return 0;
    }
  }
  return 1;
}

int HookCount() {
  int n = 0;
  while (n < kHookSlots && g_hooks[n]) ++n;
  return n;
}

int PumpSourceAdd(TPumpSource source) {
  if (!source) return 1;
  for (TPumpSource& slot : g_pump_sources) {
    if (slot == source) return 1;
  }
  for (TPumpSource& slot : g_pump_sources) {
    if (!slot) {
      slot = source;
      return 0;
    }
  }
  return 1;
}

void PumpSourceRemove(TPumpSource source) {
  for (TPumpSource& slot : g_pump_sources) {
    if (slot == source) slot = nullptr;
  }
}

int PumpMessages() {
  int count = 0;
  for (TPumpSource source : g_pump_sources) {
    if (source) count += source();
  }
  PlatformMsg m;
  while (PlatformPeekMessage(&m)) {
    if (m.id == WM_QUIT) PlatformExit(static_cast<int>(m.wparam));
    if (m.id < WM_REGISTERED_FIRST) MainClassWndProc(g_main_window, m.id, m.wparam, m.lparam);
    ++count;
  }
  return count;
}

void PostQuitMessage(int code) { PlatformPostMessage(WM_QUIT, static_cast<uint32_t>(code), 0); }

void SetBoxHook(TBoxHook hook) { g_box_hook = hook; }
void SetExitHook(TBoxHook hook) { g_exit_hook = hook; }
void SetModalHook(TBoxHook hook) { g_modal_hook = hook; }
void CallBoxHook() {
  if (g_box_hook) g_box_hook();
}
void CallModalHook() {
  if (g_modal_hook) g_modal_hook();
}

int ErrorBoxRetryCancelText(const char* raw) {
  std::string cut = BoxText(raw);
  const char* text = cut.c_str();
  CallBoxHook();
  ClipboardAddText(text);
  int r = ShowBox(text, MB_TOPMOST | MB_ICONHAND | MB_RETRYCANCEL);
  if (r == IDCANCEL) {
    if (g_exit_hook) g_exit_hook();
    PlatformExit(-1);
  }
  return r;
}

int ErrorBoxText(const char* raw) {
  std::string cut = BoxText(raw);
  const char* text = cut.c_str();
  CallBoxHook();
  ClipboardAddText(text);
  return ShowBox(text, MB_TOPMOST | MB_ICONHAND | MB_OK);
}

int WarningBoxText(const char* raw) {
  std::string cut = BoxText(raw);
  const char* text = cut.c_str();
  CallModalHook();
  ClipboardAddText(text);
  return ShowBox(text, MB_TOPMOST | MB_ICONEXCLAMATION | MB_OK);
}

int NoticeBoxText(const char* raw) {
  std::string cut = BoxText(raw);
  const char* text = cut.c_str();
  CallModalHook();
  return ShowBox(text, MB_TOPMOST | MB_OK);
}

int YesNoBoxText(const char* raw) {
  std::string cut = BoxText(raw);
  const char* text = cut.c_str();
  CallModalHook();
  return ShowBox(text, MB_YESNO | MB_ICONQUESTION) == IDYES ? 1 : 0;
}

#define ZOLVAK_BOX_VARIANT(name)            \
  int name(const char* format, ...) {       \
    va_list ap;                             \
    va_start(ap, format);                   \
    std::string text = FormatBox(format, ap); \
    va_end(ap);                             \
    return name##Text(text.c_str());        \
  }
ZOLVAK_BOX_VARIANT(ErrorBoxRetryCancel)
ZOLVAK_BOX_VARIANT(ErrorBox)
ZOLVAK_BOX_VARIANT(WarningBox)
ZOLVAK_BOX_VARIANT(NoticeBox)
ZOLVAK_BOX_VARIANT(YesNoBox)
#undef ZOLVAK_BOX_VARIANT

namespace {
constexpr char kNameCacheCaption[] = "BOOTING ZOLVAK...";
constexpr uint32_t kNoticeDelayMs = 300, kNoticeRepaintMs = 100;
uint32_t g_namecache_since = 0, g_notice_painted = 0;

// Runs with every pump while the indexing notice is open: a scan that lasts longer than a
// moment shows the notice window (and keeps it painted); a quick one never shows it.
int NameCacheNoticePump() {
  uint32_t now = PlatformTimeMs();
  if (now - g_namecache_since < kNoticeDelayMs) return 0;
  if (PlatformNoticeIsShown() && now - g_notice_painted < kNoticeRepaintMs) return 0;
  g_notice_painted = now;
  PlatformNoticeShow(kNameCacheCaption, Cp932Lit("フォルダ情報の読み込み中…"));
  return 0;
}
}  // namespace

int NameCacheDlgShow(TWindow, const char* template_name) {
  if (g_namecache_open) {
    NameCacheDlgClose();
    PumpMessages();
  }
  if (!template_name || std::strcmp(template_name, "NAMECACHE") != 0) return -1;
  // The notice goes to the log stream at once (where a player who starts the game from a
  // terminal sees it) and to a window of its own when the indexing takes a while.
  std::fprintf(stderr, "[%s] %s\n", kNameCacheCaption, "フォルダ情報の読み込み中…");
  g_namecache_open = true;
  g_namecache_since = PlatformTimeMs();
  PumpSourceAdd(NameCacheNoticePump);
  PumpMessages();
  return 0;
}

int NameCacheDlgClose() {
  if (!g_namecache_open) return 1;
  g_namecache_open = false;
  PumpSourceRemove(NameCacheNoticePump);
  PlatformNoticeClose();
  return 0;
}

bool NameCacheDlgIsOpen() { return g_namecache_open; }

void WindowCoreReset() {
  g_namecache_open = false;
  PlatformNoticeClose();
  std::memset(g_hooks, 0, sizeof(g_hooks));
  g_hook_result = 0;
  g_box_hook = g_exit_hook = g_modal_hook = nullptr;
  for (TPumpSource& slot : g_pump_sources) slot = nullptr;
  g_main_window = 0;
}
