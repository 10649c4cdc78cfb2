// The system and message-box commands.
#include "shell/system_commands.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/debuglog.h"
#include "base/env.h"
#include "graphics/dirty_grid.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/msgbox.h"
#include "platform/probes.h"
#include "platform/process.h"
#include "platform/textentry.h"
#include "platform/window.h"
#include "platform/winmsg.h"
#include "script/args_text.h"
#include "script/dispatch.h"
#include "script/error.h"
#include "script/value.h"
#include "script/vm_clock.h"
#include "shell/dialogs/settings_dialogs.h"
#include "shell/user_settings.h"

namespace {

// Both limits count the closing zero, so 512 leaves 511 bytes of text.
constexpr size_t kBoxTextMax = 512;
constexpr size_t kEntryTextMax = 512;
constexpr uint32_t kImeStatusClose = 1, kImeStatusOpen = 2;  // WM_IME_NOTIFY codes the filter swallows

// Holds the script's mode number unchanged, since DropAcceptEnabled has to tell 1 from 2; the
// window itself is only told on or off.
int g_drop_mode = 0;

// The fifteen message-box commands: style, the button that answers 1, error kind.
struct TBoxCommand {
  uint32_t key;
  uint32_t style;
  int yes_button;  // 0: the command always pushes 0
  // Marks the boxes whose text also goes to the debug log and which are answered without being
  // shown in run mode 1.
  bool error;
};
// The table serves both registration and lookup, so a new box command needs only a row here.
// yes_button must be one of the buttons its style shows, or the command could never answer 1.
constexpr TBoxCommand kBoxCommands[] = {
    {0x4D2D4277u, MB_OK, 0, false},
    {0x0D141855u, MB_OKCANCEL, IDOK, false},
    {0x693D9729u, MB_YESNO, IDYES, false},
    {0xE218BA5Fu, MB_RETRYCANCEL, IDRETRY, false},
    {0xD0F4B51Au, MB_OK | MB_ICONEXCLAMATION, 0, false},
    {0xEDFD552Cu, MB_OKCANCEL | MB_ICONEXCLAMATION, IDOK, false},
    {0x8DC0D2CDu, MB_YESNO | MB_ICONEXCLAMATION, IDYES, false},
    {0x67444F84u, MB_OK | MB_ICONQUESTION, 0, false},
    {0x1576CCECu, MB_OKCANCEL | MB_ICONQUESTION, IDOK, false},
    {0x5F7FFD3Bu, MB_YESNO | MB_ICONQUESTION, IDYES, false},
    {0x253982F4u, MB_RETRYCANCEL | MB_ICONQUESTION, IDRETRY, false},
    {0x6E7F7FB7u, MB_RETRYCANCEL | MB_ICONQUESTION, IDRETRY, false},
    {0xDF644F85u, MB_OK | MB_ICONHAND, 0, true},
    {0xB5551FDFu, MB_OKCANCEL | MB_ICONHAND, IDOK, true},
    {0x65D3B77Cu, MB_YESNO | MB_ICONHAND, IDYES, true},
    {0x4020C370u, MB_RETRYCANCEL | MB_ICONHAND, IDRETRY, true},
};

const TBoxCommand* BoxCommandFor(uint32_t key) {
  for (const TBoxCommand& c : kBoxCommands)
    if (c.key == key) return &c;
  return nullptr;
}

// One handler serves every row of the table and finds out which command was called from the key of
// the running command. Each path pushes exactly one integer, also for a key that is not in the
// table.
int BoxCommand(int argc, int) {
  const TBoxCommand* c = BoxCommandFor(VmCommandCurrentKey());
  if (!c) {
    VmPushInt(0);
    return 0;
  }
  // Run mode 1 shows no error boxes. The script gets the answer of the affirmative button, 1 for a
  // retry/cancel box and 0 for a plain OK box, and nothing is logged.
  if (c->error && RunModeGet() == 1) {
    VmPushInt(c->yes_button ? 1 : 0);
    return 0;
  }
  char text[kBoxTextMax];
  ArgsToText(text, sizeof(text), argc);
  if (c->error) DebugLogWrite(text);
  // Skipping ends and a frame is composed before the box opens, because the call below does not
  // return until the player has answered.
  VmSetSkipMode(0);
  FrameCompose();
  CallModalHook();
  PlatformWindowRaise();
  int answer = PlatformMessageBox(text, MainWndTitle(), c->style);
  // Ends skip mode a second time for error boxes, in case it was switched on again while the box
  // was open.
  if (c->error) VmSetSkipMode(0);
  // For an OK/cancel box, IDOK pushes 1 and cancel pushes 0. Rows with yes_button 0 push 0
  // whatever was pressed.
  VmPushInt(c->yes_button && answer == c->yes_button ? 1 : 0);
  return 0;
}

// Argument i as a text of at most max - 1 bytes, cut on a character boundary ("" for others).
std::string ArgText(int argc, int i, size_t max) {
  if (i >= argc) return "";
  const TValue* v = VmStackArg(i);
  if (v->type != kTypeString || !v->str) return "";
  std::string_view s = StrText(v->str);
  // With max 512 at most 511 bytes are kept. Cp932CutLength may give one less, so that a two-byte
  // character is not split at the end.
  return std::string(s.substr(0, Cp932CutLength(s, max - 1)));
}

// The IME is on only while the dialog is open. ImeDisable runs before the result is looked at, so
// a cancelled entry restores the main window's state too. Cancelling pushes an empty string, which
// a script cannot tell from an empty entry.
int EnterString(int argc, int) {
  std::string prompt = ArgText(argc, 0, kEntryTextMax);
  std::string initial = argc >= 2 ? ArgText(argc, 1, kEntryTextMax) : "";
  std::string result;
  ImeEnable();
  bool ok = PlatformTextEntry(prompt.c_str(), initial.c_str(), EnvTitleBar(), &result);
  ImeDisable();
  if (!ok) result.clear();
  result.resize(Cp932CutLength(result, kEntryTextMax - 1));
  VmPushString(result.c_str());
  return 0;
}

std::string GetDate() {
  // Eight characters and the closing zero need 9 of these 16 bytes.
  char buf[16];
  SystemDateText(PlatformLocalTimeNow(), buf);
  return buf;
}

std::string GetTime() {
  char buf[16];
  SystemTimeText(PlatformLocalTimeNow(), buf);
  return buf;
}

int32_t GetSystemLcid() { return static_cast<int32_t>(PlatformSystemLcid()); }

// A style other than 1 or 2 is passed on as 0, so 5 becomes 0.
int32_t SetWallpaper(const char* path, int32_t style) {
  return SetWallpaperFile(path, style == 1 || style == 2 ? style : 0);
}

int32_t DropAccept(int32_t mode) {
  g_drop_mode = mode;
  PlatformWindowAcceptDrops(mode != 0);
  // Switching on forgets the previous file, so GetDroppedFile answers empty until a new drop
  // arrives. Switching off keeps the last name readable.
  if (mode != 0) DropClearFile();
  return 0;
}

std::string GetDroppedFile() { return DropGetFile(); }

// The script gives the address without its scheme, which is put in front here. The text is CP932
// and is converted to UTF-8 for the platform call. The answer is 0 in every case, so a script
// cannot see a refusal.
int32_t OpenUrl(const char* address) {
  CallBoxHook();
  std::string url = std::string("http://") + address;
  // The address is a script's text: anything but a plain web address is refused.
  if (!PlatformOpenUrl(Cp932ToUtf8(url))) std::fprintf(stderr, "open_url: refused or failed: %s\n", url.c_str());
  return 0;
}

int32_t VolumeDialog() {
  VolumeConfigDialog();
  return 0;
}

int32_t SpeedDialog() {
  SpeedConfigDialog();
  return 0;
}

// Answers the flag it was given, not the mode that was set before.
int32_t SetFastMode(int32_t flag) {
  FastModeSet(flag);
  return flag;
}

// Every run mode except 1 counts as development.
int32_t IsDevMode() { return RunModeGet() != 1 ? 1 : 0; }
int32_t ClientWidth() { return EnvClientWidth(); }
int32_t ClientHeight() { return EnvClientHeight(); }
// In run mode 1 the settings read through here appear as 0 to scripts, whatever is stored:
// LogNoVoice, which defaults to 1, then reads 0.
int32_t DevOnly(int value) { return RunModeGet() == 1 ? 0 : value; }
int32_t ReprotNoVoice() { return DevOnly(GetReprotNoVoice()); }
int32_t ReprotNoPic() { return DevOnly(GetReprotNoPic()); }
int32_t LogNoVoice() { return DevOnly(GetLogNoVoice()); }
int32_t LogNoPic() { return DevOnly(GetLogNoPic()); }
int32_t Nanido() { return GetNanido(); }
int32_t GameSpeed() { return GetGameSpeed(); }

}  // namespace

int DropAcceptEnabled() { return g_drop_mode; }

int SetWallpaperFile(const char*, int) { return 4; }

// The filter is installed only while the IME is off, so its open and close notices are swallowed
// only in that state. Use this and ImeEnable as a pair, as EnterString does.
void ImeDisable() {
  PlatformImeEnable(false);
  HookAdd(ImeNotifyFilter);
}

void ImeEnable() {
  // The filter goes before the IME is switched on, so it cannot swallow the notice of that change.
  HookRemove(ImeNotifyFilter);
  PlatformImeEnable(true);
}

int ImeNotifyFilter(TWindow, uint32_t msg, uint64_t wparam, int64_t) {
  return msg == WM_IME_NOTIFY && (wparam == kImeStatusClose || wparam == kImeStatusOpen) ? 1 : 0;
}

// A window that fits the screen ends up wholly on it. Width 400 over a parent at x 1000 with width
// 200 gives 1000 + (200 - 400) / 2 = 900; on a 1280 wide screen 900 + 400 passes the edge, so x
// becomes 880.
void CenterWindowOver(int w, int h, const TCenterRect* parent, int screen_w, int screen_h, int* x, int* y) {
  TCenterRect p = parent ? *parent : TCenterRect{0, 0, screen_w, screen_h};
  int cx = p.x + (p.w - w) / 2, cy = p.y + (p.h - h) / 2;
  if (cx < 0) cx = 0;
  if (cy < 0) cy = 0;
  if (cx + w > screen_w) cx = screen_w - w;
  if (cy + h > screen_h) cy = screen_h - h;
  *x = cx;
  *y = cy;
}

// Nothing is clamped here: a 1000 wide window on an 800 wide screen gets x = -100, with equal
// parts hanging over both sides.
void CenterWindowOnScreen(int w, int h, int screen_w, int screen_h, int* x, int* y) {
  *x = (screen_w - w) / 2;
  *y = (screen_h - h) / 2;
}

void SystemDateText(const PlatformLocalTime& t, char out[16]) {
  // The remainders keep each field at two digits, so the text fits the 16 bytes: 7 March 2024
  // becomes "24/03/07".
  std::snprintf(out, 16, "%02d/%02d/%02d", t.year % 100, t.month % 100, t.day % 100);
}

void SystemTimeText(const PlatformLocalTime& t, char out[16]) {
  std::snprintf(out, 16, "%02d:%02d:%02d", t.hour % 100, t.minute % 100, t.second % 100);
}

void SystemCommandsRegister() {
  // The box commands and EnterString are registered untyped because they read their arguments from
  // the stack themselves; the typed registrations below take plain C++ functions.
  for (const TBoxCommand& c : kBoxCommands) VmCommandRegister(c.key, VmCommandKind::Call, BoxCommand);
  VmCommandRegister(0x7F01F772u, VmCommandKind::Call, EnterString);
  VmCommandRegisterTyped<GetDate>(0xFED7BFE9u);
  VmCommandRegisterTyped<GetTime>(0x0D389C2Fu);
  VmCommandRegisterTyped<GetSystemLcid>(0xF66CD6EAu);
  VmCommandRegisterTyped<SetWallpaper>(0x4AFC6E20u);
  VmCommandRegisterTyped<DropAccept>(0x42D7C922u);
  VmCommandRegisterTyped<GetDroppedFile>(0xC32E286Fu);
  VmCommandRegisterTyped<OpenUrl>(0xDACA10AFu);
  VmCommandRegisterTyped<VolumeDialog>(0x978047DBu);
  VmCommandRegisterTyped<SpeedDialog>(0xE90E0A19u);
  VmCommandRegisterTyped<SetFastMode>(0xC1D2B85Au);
  VmCommandRegisterTyped<IsDevMode>(0x6E6C641Au);
  VmCommandRegisterTyped<ClientWidth>(0xE06200C4u);
  VmCommandRegisterTyped<ClientHeight>(0x8C283F7Fu);
  VmCommandRegisterTyped<ReprotNoVoice>(0x067B44A4u);
  VmCommandRegisterTyped<ReprotNoPic>(0x619DE833u);
  VmCommandRegisterTyped<LogNoVoice>(0x3D4B9052u);
  VmCommandRegisterTyped<LogNoPic>(0x4B5AC64Bu);
  VmCommandRegisterTyped<Nanido>(0x0692314Au);
  VmCommandRegisterTyped<GameSpeed>(0x140C298Eu);
}

// Resets only the stored mode; the window is not told to stop accepting drops.
void SystemCommandsReset() { g_drop_mode = 0; }
