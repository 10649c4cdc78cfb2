// About, user support and screen options.
#include "shell/dialogs/info_dialogs.h"

#include <cstdio>

#include "base/env.h"
#include "base/probes.h"
#include "base/window.h"
#include "graphics/dirty_grid.h"
#include "graphics/page.h"
#include "graphics/picture_cache.h"
#include "graphics/sprite.h"
#include "platform/cp932.h"
#include "platform/input.h"
#include "platform/probes.h"
#include "platform/process.h"
#include "script/error.h"
#include "script/interp.h"
#include "script/thread.h"
#include "shell/dialogs/dialog_build.h"
#include "shell/user_settings.h"
#include "script/save.h"
#include "shell/screen_modes.h"
#include "shell/startup.h"
#include "shell/system_commands.h"
#include "sound/sound.h"

namespace {

// Builds each dialog as a DlgModel, runs it modally and, after OK, reads the controls back out of
// the same model. The about and support dialogs share InfoCommand, which opens the settings file's
// link through a replaceable spawn hook. The development about dialog writes its fields to the
// user settings, the registry and the start-up values in use. The screen dialog offers a list of
// modes and stretch choices, then applies fit, mode and reduction in that order before full screen
// is set up again.
constexpr int kText = 1007, kLink = 1012, kSupportText = 1060;
constexpr size_t kLinkMax = 512, kAboutKeyMax = 128, kEditMax = 260;
constexpr int kVkControl = 0x11;
constexpr char kEngineLine[] = "ZOLVAK script engine runtime";
constexpr char kCopyrightLine[] = "Copyright (C) ZOLVAK";

bool SpawnDetached(const std::vector<std::string>& argv) { return PlatformSpawn(argv, false, nullptr); }
TInfoDlgHooks g_hooks{SpawnDetached};

std::string EnvText(const char* key, size_t max) { return DlgBoundText(EnvKeyStr(key), max); }

void AddLink(DlgModel& d, const char* key, int x, int y, int w) {
  DlgControl link = DlgStatic(kLink, "", x, y, w);
  std::string url = EnvText(key, kLinkMax);
  // The settings text is already CP932, so it is set directly instead of going through DlgStatic,
  // which converts from UTF-8. An empty address leaves a plain label that cannot be clicked.
  link.label = url;
  link.link = !url.empty();
  d.controls.push_back(link);
}

// Command 1012 (a click on the link), the OK and Cancel buttons.
int InfoCommand(DlgModel& d, int id) {
  if (id == kLink) {
    CallBoxHook();
    LinkOpen(DlgFind(d, kLink)->label);
    return -1;
  }
  // OK gives 1 and Cancel 2 as the dialog's result; -1, which the link also returns, is no result
  // and leaves the dialog open.
  return id == kDlgIdOk ? 1 : id == kDlgIdCancel ? 2 : -1;
}

}  // namespace

TInfoDlgHooks& InfoDlgHooks() { return g_hooks; }
void InfoDlgHooksReset() { g_hooks = TInfoDlgHooks{SpawnDetached}; }

bool LinkOpen(const std::string& url_cp932) {
  // The address is the settings file's: only a web address, percent-encoded as open_url's.
  std::string url;
  if (!PlatformUrlEncode(Cp932ToUtf8(url_cp932), &url)) return false;
  return g_hooks.spawn({"xdg-open", url});
}

std::string AboutText(bool ctrl_held) {
  char text[1024];
  if (ctrl_held) {
    // The strings from EnvText are temporaries that live until the end of this statement, so their
    // c_str pointers may be used only inside the call. Cached pictures are taken out of the page
    // count, and the budget is shown in MiB: 67108864 >> 20 gives 64.
    std::snprintf(text, sizeof(text), "\n%s\n%s\n%s\nSPR(%d) PAGE(%d) EXTPAGE(%d) CACHE(%dM/%d%%)\nThread(%d)",
                  kEngineLine, EnvText("VERSION", kAboutKeyMax).c_str(), kCopyrightLine, SpriteCount(),
                  PageCount() - ImageCacheCount(), DirtyGridCount(), static_cast<int>(ImageCacheBudget() >> 20),
                  ImageCacheHitRate(), ThreadCount());
  } else {
    std::snprintf(text, sizeof(text), "\n%s\n%s\n\n%s", EnvText("APPNAME", kAboutKeyMax).c_str(),
                  EnvText("VERSION", kAboutKeyMax).c_str(), EnvText("COPYRIGHT", kAboutKeyMax).c_str());
  }
  return text;
}

std::string UserSupportText() {
  std::string s = EnvText("SUPPORTSTR", kLinkMax), out;
  for (size_t i = 0; i < s.size();) {
    // Steps by whole characters, because the two bytes of the mark can also meet across a
    // boundary: 83 81 followed by A5 is a two-byte character and a half-width one, not a line
    // break.
    size_t len = Cp932CharLen(s, i);
    if (len == 2 && s.compare(i, 2, "\x81\xa5") == 0) out += '\n';  // "▼"
    else out.append(s, i, len);
    i += len;
  }
  return out;
}

namespace {
// One row drives both directions: the field fills the box when the dialog is built, and after OK
// the box goes back to the field and to the registry value named by reg.
struct AboutCheck {
  int id;
  const char* label;
  const char* reg;
  int32_t TUserSettings::*field;
};
const AboutCheck kAboutChecks[] = {
    {1004, "音声抜けをDialogBoxにて表示", "ReprotNoVoice", &TUserSettings::reprot_no_voice},
    {1013, "ログに記録", "LogNoVoice", &TUserSettings::log_no_voice},
    {1005, "画像抜けをDialogBoxにて表示", "ReprotNoPic", &TUserSettings::reprot_no_pic},
    {1014, "ログに記録", "LogNoPic", &TUserSettings::log_no_pic},
    {1008, "音声再生の倍速化(16bit/Monoのみ)", "FastVoicePlay", &TUserSettings::fast_voice_play},
    {1006, "エラー行を自動で開く", "AutoOpenErrorLine", &TUserSettings::auto_open_error_line},
};
// Left, top and width of each check box, in the order of kAboutChecks. The build loop indexes both
// tables together, so a new check needs a row here too.
const int kAboutCheckPos[][3] = {{5, 85, 114}, {120, 85, 95}, {5, 100, 114}, {120, 100, 95}, {5, 110, 190}, {5, 125, 220}};
constexpr int kEditWatch = 1011, kEditEditor = 1010;
}  // namespace

int AboutDialog() {
  // Only mode 0 gets the development dialog; any mode other than 0 gets the short one.
  bool development = RunModeGet() == 0;
  DlgModel d;
  d.name = development ? "ABOUTDIALOG_DEBUG" : "ABOUTDIALOG";
  d.caption = Cp932Lit("バージョン情報");
  TUserSettings& s = UserSettings();
  // The high bit means the key is down now. It is read before the dialog runs, so pressing Ctrl
  // later does not change the text.
  bool ctrl = (PlatformKeyState(kVkControl) & 0x8000) != 0;
  if (development) {
    // Wider than the template by 19 units, so that the help texts show whole in the dialog font.
    d.width = 250, d.height = 303;
    d.controls.push_back(DlgButton(kDlgIdOk, "OK", 195, 280));
    for (size_t i = 0; i < std::size(kAboutChecks); ++i) {
      const AboutCheck& c = kAboutChecks[i];
      d.controls.push_back(DlgCheck(c.id, c.label, kAboutCheckPos[i][0], kAboutCheckPos[i][1], kAboutCheckPos[i][2]));
      DlgSetValue(d, c.id, s.*c.field);
    }
    // Replaces the value the loop just set, so this box shows what GetFastVoicePlay reports
    // instead of the raw field.
    DlgSetValue(d, 1008, GetFastVoicePlay());
    d.controls.push_back(DlgEdit(kEditWatch, 5, 170, 220, kEditMax));
    d.controls.push_back(DlgEdit(kEditEditor, 55, 230, 170, kEditMax));
    // The values in use (the editor found at start-up, say), not only what the registry holds.
    DlgSetText(d, kEditWatch, Startup().watch_list);
    DlgSetText(d, kEditEditor, Startup().editor);
    d.controls.push_back(DlgStatic(kText, "", 40, 5, 171, 50));
    d.controls.push_back(DlgStatic(0, "エディタ設定", 5, 230, 45, 15));
    d.controls.push_back(DlgStatic(0,
                                   "ソースフォルダ、エディタの設定をすると、[F11]にて\n実行中のソース位置をエディタで開くことが出来ます。\n"
                                   "エディタ設定の%fn%はファイル名に%line%はライン数に\n変換されます。",
                                   5, 255, 185, 40));
    AddLink(d, "URL", 35, 60, 180);
    d.controls.push_back(DlgStatic(0,
                                   "変数ウオッチ : ステータスバーに変数を表示できます(@と#のみ)\nスペースで区切って入れて下さい "
                                   "例)@flag_a #flag_a @pic_back$@PIC",
                                   5, 145, 240, 20));
  } else {
    d.width = 209, d.height = 85;
    d.controls.push_back(DlgButton(kDlgIdOk, "OK", 90, 70));
    d.controls.push_back(DlgStatic(kText, "", 33, 5, 171, 45));
    AddLink(d, "URL", 30, 55, 175);
  }
  DlgSetLabel(d, kText, AboutText(ctrl));
  d.on_command = InfoCommand;
  CallModalHook();
  int code = PlatformDialogRun(d);
  // The short dialog has none of the check boxes or edit fields read below, so it must leave here
  // even after OK.
  if (code != 1 || !development) return code;
  for (const auto& c : kAboutChecks) {
    // development was read before the dialog ran, so the mode is read again: unless it is still 0,
    // the fast voice field and its registry value stay as they were.
    if (c.id == 1008 && RunModeGet() != 0) continue;
    s.*c.field = DlgValue(d, c.id);
    UserRegWriteInt(c.reg, s.*c.field);
  }
  std::string watch = DlgBoundText(DlgFind(d, kEditWatch)->text, kEditMax - 1);
  std::string editor = DlgBoundText(DlgFind(d, kEditEditor)->text, kEditMax - 1);
  UserRegWriteStr("WatchList", watch.c_str());
  // An editor line of the game's fast-read file left as it was shown is not made the user's
  // own value (which runs unasked): it stays the game's, confirmed before it runs.
  bool from_data = Startup().editor_from_data && editor == DlgBoundText(Startup().editor, kEditMax - 1);
  // The start-up line was cut to 259 bytes for the comparison just as the edited text was;
  // otherwise a longer line left untouched would count as changed and be stored as the user's own.
  if (!from_data) UserRegWriteStr("Editor", editor.c_str());
  // In use at once: the status line and [F11] read these.
  Startup().watch_list = watch;
  Startup().editor = editor;
  Startup().editor_from_data = from_data;
  return code;
}

int UserSupportDialog() {
  DlgModel d = DlgNew("USERSUPPORT", "ユーザーサポート", 210, 95);
  d.controls.push_back(DlgButton(kDlgIdOk, "OK", 90, 80));
  d.controls.push_back(DlgStatic(kText, "より新しいサポート情報は\n下記のホームページにてご確認ください。", 31, 7, 171, 18));
  AddLink(d, "SUPPORTURL", 30, 30, 175);
  d.controls.push_back(DlgStatic(kSupportText, "", 30, 45, 175, 30));
  // Set after the control is made because the settings text is CP932 already.
  DlgSetLabel(d, kSupportText, UserSupportText());
  d.on_command = InfoCommand;
  CallModalHook();
  return PlatformDialogRun(d);
}

// ---- Screen options ------------------------------------------------------------------------

namespace {
constexpr int kCheckTopmost = 1005, kCheckFit = 1006, kCombo = 1009;
constexpr int kSizeRadios[] = {1054, 1055, 1075};

// The reduction mode of 1280-wide games: the stored choice, forced down on small screens.
int ReductionRule() {
  // The stored choice is only ever raised, and the steps build on each other: a stored 0 on a
  // 1000-wide monitor becomes 1, then 2, while a stored 2 stays 2 on a wide one.
  if (EnvClientWidth() < 1280) return 0;
  int r = UserRegReadInt("RegSyukusyou", 0);
  if (MonitorWidth() < 1280 && r < 1) r = 1;
  if (MonitorWidth() < 1024 && r < 2) r = 2;
  return r;
}

int StoredFit() { return UserRegReadInt("FullScreenFit", 0); }

}  // namespace

std::vector<TScreenEntry> ScreenOptionEntries(int* selected) {
  std::vector<TScreenEntry> list;
  *selected = -1;
  bool detect = EnvDetectWideMonitor() != 0;
  int aspect = MonitorAspectClass();
  int sw = MonitorWidth(), sh = MonitorHeight();
  int cw = EnvClientWidth(), ch = EnvClientHeight();
  list.push_back({Cp932Lit(detect ? "標準(4:3優先)/高速" : "標準"), 0, 0, 0, 0, 0});
  if (detect && aspect != 0) {
    list.push_back({Cp932Lit("標準(16:10優先)/高速"), 0, 0, 1, 0, 0});
    list.push_back({Cp932Lit("標準(16:9優先)/高速"), 0, 0, 2, 0, 0});
    int ww = 0, wh = 0;
    // A larger 5:4 or 4:3 size is offered only when the monitor holds it in both directions: a
    // 1024x768 game on 1920x1080 gets 1280x1024, but on 1366x768 nothing.
    if (cw == 1024 && ch == 768 && sw >= 1280 && sh >= 1024) ww = 1280, wh = 1024;
    if (cw == 800 && ch == 600 && sw >= 1024 && sh >= 768) ww = 1024, wh = 768;
    if (ww) {
      list.push_back({Cp932Lit("ワイド対策 - 最適化拡大/やや高速"), 0, 0, 3, ww, wh});
      if (aspect == 1) list.push_back({Cp932Lit("ワイド対策 - 最適化拡大２/中速"), 0, 0, 4, ww, wh});
    }
  }
  // The first entries stand in the order of the aspect classes, so the class serves as the index.
  // Without wide detection the list has one entry here, and a wide monitor leaves the selection at
  // -1 for ScreenAppendModes to work from.
  if (aspect < static_cast<int>(list.size())) *selected = aspect;
  int min_w = std::min(cw, sw);
  // The smallest mode worth listing is the game's size, capped at the monitor's. With WideMode set
  // the height counts as three quarters: 768 gives 576.
  int min_h = std::min(UserRegReadInt("WideMode", 0) ? ch * 3 / 4 : ch, sh);
  int reduction = ReductionRule();
  if (reduction == 1) min_w = std::min(min_w, 1024), min_h = std::min(min_h, 512);
  if (reduction == 2) min_w = std::min(min_w, 800), min_h = std::min(min_h, 450);
  ScreenAppendModes(&list, min_w, min_h, selected);
  return list;
}

int ScreenOptionDialog() {
  bool half_hd = EnvClientWidth() >= 1280;
  DlgModel d;
  d.name = half_hd ? "SCREENOPTION_HALFHD" : "SCREENOPTION";
  d.caption = Cp932Lit("スクリーン詳細設定");
  int cx = half_hd ? 50 : 25;
  if (half_hd) d.width = 263, d.height = 139;
  else d.width = 231, d.height = 79;
  d.controls.push_back(DlgButton(kDlgIdOk, "OK", half_hd ? 150 : 120, half_hd ? 115 : 60));
  d.controls.push_back(DlgButton(kDlgIdCancel, "ｷｬﾝｾﾙ", half_hd ? 205 : 175, half_hd ? 115 : 60));
  DlgControl combo = DlgMake(kCombo, DlgKind::Combo, nullptr, 50, 10, half_hd ? 205 : 175, 197);
  int selected = -1;
  std::vector<TScreenEntry> entries = ScreenOptionEntries(&selected);
  // Items are added in the order of entries, so the chosen index leads back to its entry after the
  // dialog.
  for (const auto& e : entries) combo.items.push_back(e.text);
  combo.value = selected;
  d.controls.push_back(combo);
  d.controls.push_back(DlgStatic(0, "全画面モード", 0, 10, 45, 15));
  d.controls.push_back(DlgCheck(kCheckTopmost, "常に手前に表示", cx, 30, 205));
  d.controls.push_back(DlgCheck(kCheckFit, "全画面時に拡大する（中～低速にパフォーマンスは低下）", cx, 45, 205));
  DlgSetValue(d, kCheckTopmost, GetTopmost());
  DlgSetValue(d, kCheckFit, StoredFit() != 0);
  // The box is removed only after its value was set; the code after OK reads it only when
  // FITTOSCREEN is not 0.
  if (EnvKeyInt("FITTOSCREEN") == 0) DlgRemove(d, kCheckFit);
  if (half_hd) {
    d.controls.push_back(DlgRadio(1054, "1280x720(実サイズ / 高速 / 推奨)", 1, 50, 70, 200));
    d.controls.push_back(DlgRadio(1055, "1024x576", 1, 50, 85, 200));
    d.controls.push_back(DlgRadio(1075, "800x450", 1, 50, 100, 205));
    d.controls.push_back(DlgStatic(0, "画面サイズ", 5, 70, 40, 10));
    // Disables the sizes that ReductionRule would force down anyway, so the radio selected below
    // is one that can be chosen.
    if (MonitorWidth() < 1280) DlgEnable(d, 1054, false);
    if (MonitorWidth() < 1024) DlgEnable(d, 1055, false);
    // The position in kSizeRadios is the reduction mode itself: 1054 is 0, 1055 is 1 and 1075 is
    // 2. Reordering the array would change the meaning of stored values.
    DlgRadioSelect(d, kSizeRadios, 3, ReductionRule());
  }
  CallModalHook();
  int code = PlatformDialogRun(d);
  if (code != 1) return code;

  SetTopmost(DlgValue(d, kCheckTopmost));
  int sel = DlgValue(d, kCombo, -1);
  const TScreenEntry* e = sel >= 0 && sel < static_cast<int>(entries.size()) ? &entries[static_cast<size_t>(sel)] : nullptr;
  int fit = -1;
  // These entries exist only for aspect classes other than 0, so class 1 gives 2 and class 2 gives
  // 3, apart from the 0 and 1 that the check box uses.
  if (e && e->kind == 3) fit = MonitorAspectClass() + 1;
  else if (e && e->kind == 4) fit = 4;
  else if (EnvKeyInt("FITTOSCREEN")) {
    fit = DlgValue(d, kCheckFit) ? 1 : 0;
    // Compared before SetFullScreenFit below, while the earlier choice can still be read.
    if (fit != StoredFit()) ScreenModeRequest(0);
  }
  // -1 means that neither a stretch entry nor the check box decided, and the present fit is kept.
  if (fit != -1) SetFullScreenFit(fit);
  if (e && !ScreenEntryIsStored(*e)) ScreenApplyMode(*e);
  if (half_hd) {
    int r = DlgRadioIndex(d, kSizeRadios, 3);
    // Must come before the SetReductionMode call, since ReductionRule reads this value back and
    // applies the monitor's limit to it.
    if (r >= 0) UserRegWriteInt("RegSyukusyou", r);
  }
  SetReductionMode(ReductionRule());
  // Runs last, once fit, mode and reduction are all in place.
  FullScreenReapply();
  return code;
}
