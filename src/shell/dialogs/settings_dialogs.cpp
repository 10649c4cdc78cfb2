// The settings dialogs on dialog models.
#include "shell/dialogs/settings_dialogs.h"

#include <cstdio>
#include <memory>

#include "base/env.h"
#include "base/probes.h"
#include "base/window.h"
#include "platform/cp932.h"
#include "platform/font.h"
#include "platform/probes.h"
#include "script/error.h"
#include "script/interp.h"
#include "script/vm_clock.h"
#include "shell/dialogs/dialog_build.h"
#include "shell/user_settings.h"
#include "script/save.h"
#include "shell/screen_modes.h"
#include "shell/system_commands.h"
#include "sound/sound.h"

namespace {

// Script commands fill this state (face, pitch, voice names and labels) and the dialogs read it
// when they open, so a command has to run before the dialog it is meant for. The font pages write
// the chosen face back into font_name on OK.
TSettingDlgState g_state;

// The low two bits of the third value are the pitch that SelFontEnumProc tests: 1 for fixed and 2
// for proportional faces. The allowed face is added only when it is not one of the four and
// PlatformFontMatch finds something for it.
std::vector<TFontFamily> DefaultFontFamilies() {
  // The faces that the font map resolves to the installed Japanese fonts, and the face a game
  // admits with font_set_allowed (a font it ships and added, resolved the same way).
  std::vector<TFontFamily> families = {
      {Cp932Lit("ＭＳ ゴシック"), 128, 1 | 0x30, false, false},
      {Cp932Lit("ＭＳ 明朝"), 128, 1 | 0x10, false, false},
      {Cp932Lit("ＭＳ Ｐゴシック"), 128, 2 | 0x30, false, false},
      {Cp932Lit("ＭＳ Ｐ明朝"), 128, 2 | 0x10, false, false},
  };
  const std::string& allowed = g_state.allowed_face;
  bool listed = allowed.empty();
  for (const TFontFamily& f : families) listed = listed || f.full_name == allowed;
  if (!listed && !PlatformFontMatch(allowed.c_str()).empty()) families.push_back({allowed, 128, 2, false, false});
  return families;
}

// The list holds just the desktop's current size, with a refresh rate of 0, which
// ScreenAppendModes shows as a text without Hz. With no known desktop size the list is empty and
// the screen page offers only its fixed entries.
std::vector<TDisplayMode> DefaultDisplayModes() {
  int w = 0, h = 0;
  PlatformDesktopSize(&w, &h);
  if (w <= 0 || h <= 0) return {};
  return {{w, h, 32, 0}};
}

bool EngineIsNt6() { return IsNt6OrLater() != 0; }

TSettingDlgHooks g_hooks{DefaultFontFamilies, DefaultDisplayModes, EngineIsNt6, SoundRescaleMusic};

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }
// The sound check boxes say "off" while the settings say "on", so values pass through this in both
// directions; any nonzero setting becomes 0.
int Not(int v) { return v ? 0 : 1; }

// ---- Sound page (VOLUMECONFIG and the tabbed dialog's "サウンド") -------------------------

constexpr int kTrackVoice = 1002, kTrackMusic = 1001, kTrackSound = 1003, kTrackMusicdown = 1062;
constexpr int kCheckMale = 1004, kCheckFemale = 1005, kCheckMusic = 1006, kCheckSound = 1008;
constexpr int kCheckStopVoice = 1015, kCheckPanning = 1014, kCheckMusicdown = 1016;

// What a sound page changes before OK; Cancel puts it back.
struct SoundSnapshot {
  // The voice and effect volumes are missing because they stay in their sliders until OK.
  // music_volume is kept only so that SoundCancel can undo the preview.
  int32_t music_volume, talk_male, talk_female, play_music, play_sound, voice_continue, voice_panning,
      voice_musicdown, voice_musicdown_vol;
};

SoundSnapshot SoundTake() {
  const TUserSettings& s = UserSettings();
  // The values are listed by position, so their order must follow the fields of SoundSnapshot.
  return {s.music_volume,   s.talk_male,     s.talk_female,     s.play_music,         s.play_sound,
          s.voice_continue, s.voice_panning, s.voice_musicdown, s.voice_musicdown_vol};
}

void SoundPut(const SoundSnapshot& k) {
  TUserSettings& s = UserSettings();
  s.talk_male = k.talk_male;
  s.talk_female = k.talk_female;
  s.play_music = k.play_music;
  s.play_sound = k.play_sound;
  s.voice_continue = k.voice_continue;
  s.voice_panning = k.voice_panning;
  s.voice_musicdown = k.voice_musicdown;
  s.voice_musicdown_vol = k.voice_musicdown_vol;
}

// The male, female, music, sound and stop-voice boxes are inverted, for instance play_music 1
// leaves its box clear; panning and music-down show their setting as it is. sub is true for the
// tabbed dialog's page, which has the extra controls.
void SoundShowSwitches(DlgModel& d, bool sub) {
  const TUserSettings& s = UserSettings();
  DlgSetValue(d, kCheckMale, Not(s.talk_male));
  DlgSetValue(d, kCheckFemale, Not(s.talk_female));
  DlgSetValue(d, kCheckMusic, Not(s.play_music));
  DlgSetValue(d, kCheckSound, Not(s.play_sound));
  if (!sub) return;
  DlgSetValue(d, kCheckStopVoice, Not(s.voice_continue));
  DlgSetValue(d, kCheckPanning, s.voice_panning);
  DlgSetValue(d, kCheckMusicdown, s.voice_musicdown);
  DlgSetValue(d, kTrackMusicdown, s.voice_musicdown_vol);
}

void SoundBuild(DlgModel& d, bool sub) {
  auto& c = d.controls;
  c.push_back(DlgTrack(kTrackVoice, "音声", 0, 1000, 10));
  c.push_back(DlgTrack(kTrackMusic, "音楽", 0, 1000, 30));
  c.push_back(DlgTrack(kTrackSound, "効果音", 0, 1000, 50));
  c.push_back(DlgCheck(kCheckMale, "男性の音声をＯＦＦ", 10, 75));
  c.push_back(DlgCheck(kCheckFemale, "女性の音声をＯＦＦ", 110, 75));
  c.push_back(DlgCheck(kCheckMusic, "音楽をＯＦＦ", 10, 90));
  c.push_back(DlgCheck(kCheckSound, "効果音をOFF", 110, 90));
  if (sub) {
    c.push_back(DlgCheck(kCheckStopVoice, "次テキスト表示時に音声を停止する", 10, 105, 200));
    c.push_back(DlgCheck(kCheckPanning, "人物の場所に合わせて音声をパンニング", 10, 120, 200));
    c.push_back(DlgCheck(kCheckMusicdown, "音声再生中にBGM音量を下げる", 10, 135, 200));
    c.push_back(DlgTrack(kTrackMusicdown, "最小 … 最大", 0, 1000, 150));
  }
  const TUserSettings& s = UserSettings();
  DlgSetValue(d, kTrackVoice, s.voice_volume);
  DlgSetValue(d, kTrackMusic, s.music_volume);
  DlgSetValue(d, kTrackSound, s.sound_volume);
  SoundShowSwitches(d, sub);
  // Gender labels.
  const char* alt = EnvAltGender();
  // A game's own label names the male box and turns the female box into a general voice switch.
  // Without one, a gender-free game loses the male box altogether, and SoundOk then stores
  // talk_male as 1.
  if (alt && *alt) {
    DlgSetLabel(d, kCheckMale, alt);
    DlgSetLabel(d, kCheckFemale, Cp932Lit("音声をＯＦＦ"));
  } else if (EnvGenderFree()) {
    DlgRemove(d, kCheckMale);
    DlgSetLabel(d, kCheckFemale, Cp932Lit("音声をＯＦＦ"));
  }
}

void SoundOnChange(DlgModel& d, int id) {
  if (id == kTrackMusic) g_hooks.rescale_music(DlgValue(d, kTrackMusic));  // preview
}

// The volumes go only into the sliders, but the switches go straight into the settings and are
// then shown from there. That is why the callers take a SoundSnapshot first and hand it to
// SoundCancel.
void SoundReset(DlgModel& d, bool sub) {
  DlgSetValue(d, kTrackMusic, EnvMusicVol());
  DlgSetValue(d, kTrackVoice, EnvVoiceVol());
  DlgSetValue(d, kTrackSound, EnvSoundVol());
  TUserSettings& s = UserSettings();
  s.talk_male = EnvIsTalkMale();
  s.talk_female = EnvIsTalkFemale();
  s.play_music = EnvIsPlayMusic();
  s.play_sound = EnvIsPlaySound();
  if (sub) {
    s.voice_panning = EnvIsVoicePanning();
    s.voice_continue = 1;
    s.voice_musicdown = 0;
    s.voice_musicdown_vol = 500;
  }
  SoundShowSwitches(d, sub);
  g_hooks.rescale_music(DlgValue(d, kTrackMusic));
}

void SoundOk(const DlgModel& d, bool sub) {
  TUserSettings& s = UserSettings();
  s.music_volume = DlgValue(d, kTrackMusic);
  s.voice_volume = DlgValue(d, kTrackVoice);
  s.sound_volume = DlgValue(d, kTrackSound);
  // A removed check box counts as not ticked.
  s.talk_male = Not(DlgValue(d, kCheckMale));
  s.talk_female = Not(DlgValue(d, kCheckFemale));
  s.play_music = Not(DlgValue(d, kCheckMusic));
  s.play_sound = Not(DlgValue(d, kCheckSound));
  // VOLUMECONFIG has no controls for the remaining settings, so they must keep their values.
  if (!sub) return;
  s.voice_continue = Not(DlgValue(d, kCheckStopVoice));
  s.voice_panning = DlgValue(d, kCheckPanning);
  s.voice_musicdown = DlgValue(d, kCheckMusicdown);
  s.voice_musicdown_vol = DlgValue(d, kTrackMusicdown);
}

// Cancel: the switches "初期化" set and the previewed music volume go back.
void SoundCancel(const SoundSnapshot& before) {
  SoundPut(before);
  g_hooks.rescale_music(before.music_volume);
}

// Runs after the dialog has closed with OK, when SoundOk has already filled the settings. The
// enables are applied at the end for both forms of the page.
void SoundWriteRegistry(bool sub) {
  const TUserSettings& s = UserSettings();
  UserRegWriteInt("MusicVolume", s.music_volume);
  UserRegWriteInt("VoiceVolume", s.voice_volume);
  UserRegWriteInt("SoundVolume", s.sound_volume);
  UserRegWriteInt("TalkMale", s.talk_male);
  UserRegWriteInt("TalkFemale", s.talk_female);
  UserRegWriteInt("PlayMusic", s.play_music);
  UserRegWriteInt("PlaySound", s.play_sound);
  if (sub) {
    UserRegWriteInt("VoiceContinue", s.voice_continue);
    UserRegWriteInt("VoicePanning", s.voice_panning);
    UserRegWriteInt("VoiceMusicdown", s.voice_musicdown);
    UserRegWriteInt("VoiceMusicdownVol", s.voice_musicdown_vol);
  }
  SoundApplyEnables();
}

// ---- Speed page (SPEEDCONFIG and "システム") ---------------------------------------------

constexpr int kTrackEffect = 1001, kTrackMoji = 1002, kTrackAuto = 1003;
// Numbers such as 1004 and 1005 occur on several pages with different meanings. That works because
// each page is a DlgModel of its own, so look an id up only in the model it was built for.
constexpr int kCheckFastMode = 1004, kCheckKeepSkip = 1005, kCheckQuickload = 1006, kCheckQuicksave = 1008;
constexpr int kSpeedMax = 5000;

// The relative scale of the tabbed page: 1000 is the game's default. A default of 0 or less
// cannot scale, so the position is then the value itself.
int SpeedToPosition(int value, int def) {
  if (def <= 0) return value;
  // With a default of 40, a speed of 60 stands at 60 * 1000 / 40 = 1500. The product is taken in
  // 64 bits so that a large value cannot overflow before the division.
  return static_cast<int>(static_cast<int64_t>(value) * 1000 / def);
}
int SpeedFromPosition(int position, int def) {
  if (def <= 0) return position;
  // The way back: 1500 with a default of 40 gives 60 again. Both divisions drop the remainder.
  return static_cast<int>(static_cast<int64_t>(position) * def / 1000);
}

// The tabbed page (sub) shows speeds relative to the game's defaults, SPEEDCONFIG shows the stored
// numbers themselves. SpeedOk must be called with the same sub, or it would read positions on the
// wrong scale.
void SpeedBuild(DlgModel& d, bool sub) {
  auto& c = d.controls;
  c.push_back(DlgTrack(kTrackEffect, "画面効果", 0, kSpeedMax, 10));
  c.push_back(DlgTrack(kTrackMoji, "文字表示", 0, kSpeedMax, 30));
  c.push_back(DlgTrack(kTrackAuto, "オートモード", 0, kSpeedMax, 50));
  c.push_back(DlgStatic(0, "高速", 10, 68, 30));
  c.push_back(DlgStatic(0, "低速", 130, 68, 20));  // at the right end of the slider
  c.push_back(DlgCheck(kCheckFastMode, "CTRLキーのスキップ動作は既読のみ", 10, 80, 200));
  const TUserSettings& s = UserSettings();
  if (sub) {
    c.push_back(DlgCheck(kCheckKeepSkip, "選択肢後もスキップを継続", 10, 95, 200));
    c.push_back(DlgCheck(kCheckQuickload, "クイックロード時に確認ダイアログを表示する", 10, 110, 200));
    c.push_back(DlgCheck(kCheckQuicksave, "クイックセーブ時に確認ダイアログを表示する", 10, 125, 200));
    DlgSetValue(d, kTrackEffect, SpeedToPosition(s.effect_speed, EnvEffectSpeed()));
    DlgSetValue(d, kTrackMoji, SpeedToPosition(s.moji_speed, EnvMojiSpeed()));
    DlgSetValue(d, kTrackAuto, SpeedToPosition(s.auto_speed, EnvAutoSpeed()));
    DlgSetValue(d, kCheckKeepSkip, UserRegReadInt("KEEPFASTSKIP", 0));
    // A value of 2 takes away both confirmation boxes, the quick-save one too. SpeedOk notices
    // that and leaves their stored values alone.
    if (EnvKeyInt("QUICKLOAD_FAILSAFE") == 2) {
      DlgRemove(d, kCheckQuickload);
      DlgRemove(d, kCheckQuicksave);
    } else {
      DlgSetValue(d, kCheckQuickload, GetQuickloadFailsafe());
      DlgSetValue(d, kCheckQuicksave, GetQuicksaveFailsafe());
    }
  } else {
    DlgSetValue(d, kTrackEffect, s.effect_speed);
    DlgSetValue(d, kTrackMoji, s.moji_speed);
    DlgSetValue(d, kTrackAuto, s.auto_speed);
  }
  if (EnvCtrlKeyDef() != 0) DlgSetValue(d, kCheckFastMode, FastModeGet());
  else DlgRemove(d, kCheckFastMode);
}

// Only the controls change here; the settings follow in SpeedOk, so Cancel has nothing to undo.
void SpeedReset(DlgModel& d, bool sub) {
  if (sub) {
    DlgSetValue(d, kTrackEffect, 1000);
    DlgSetValue(d, kTrackMoji, 1000);
    DlgSetValue(d, kTrackAuto, 1000);
    // This box goes back to the stored value, not to a default.
    DlgSetValue(d, kCheckKeepSkip, UserRegReadInt("KEEPFASTSKIP", 0));
    DlgSetValue(d, kCheckQuickload, EnvKeyInt("QUICKLOAD_FAILSAFE"));
    DlgSetValue(d, kCheckQuicksave, EnvKeyInt("QUICKSAVE_FAILSAFE"));
  } else {
    DlgSetValue(d, kTrackEffect, EnvEffectSpeed());
    DlgSetValue(d, kTrackMoji, EnvMojiSpeed());
    DlgSetValue(d, kTrackAuto, EnvAutoSpeed());
  }
  DlgSetValue(d, kCheckFastMode, EnvCtrlKeyDef() == 1);
}

void SpeedOk(const DlgModel& d, bool sub) {
  TUserSettings& s = UserSettings();
  if (sub) {
    s.effect_speed = SpeedFromPosition(DlgValue(d, kTrackEffect), EnvEffectSpeed());
    s.moji_speed = SpeedFromPosition(DlgValue(d, kTrackMoji), EnvMojiSpeed());
    s.auto_speed = SpeedFromPosition(DlgValue(d, kTrackAuto), EnvAutoSpeed());
  } else {
    s.effect_speed = DlgValue(d, kTrackEffect);
    s.moji_speed = DlgValue(d, kTrackMoji);
    s.auto_speed = DlgValue(d, kTrackAuto);
  }
  if (EnvCtrlKeyDef() != 0) FastModeSet(DlgValue(d, kCheckFastMode));
  if (!sub) return;
  // The check boxes are written to the registry at once; the three speeds wait for
  // SpeedWriteRegistry after the dialog has closed.
  UserRegWriteInt("KEEPFASTSKIP", DlgValue(d, kCheckKeepSkip));
  // DlgRemove leaves the control in the list with present false, so the lookup still finds it. One
  // test is enough for both boxes because SpeedBuild removes them together.
  if (DlgFind(d, kCheckQuickload)->present) {
    UserRegWriteInt("QuickloadFailsafe", DlgValue(d, kCheckQuickload));
    UserRegWriteInt("QuicksaveFailsafe", DlgValue(d, kCheckQuicksave));
  }
}

void SpeedWriteRegistry() {
  const TUserSettings& s = UserSettings();
  UserRegWriteInt("EffectSpeed", s.effect_speed);
  UserRegWriteInt("MojiSpeed", s.moji_speed);
  UserRegWriteInt("AutoSpeed", s.auto_speed);
}

// ---- Font pages --------------------------------------------------------------------------

constexpr int kComboFont = 1009;
constexpr int kCheckAnti = 1004, kCheckShadow = 1005, kCheckFuchidori = 1006, kCheckBold = 1008;

// Where the sample is painted, in pixels of the dialog's client area.
int SampleY(bool sub) { return sub ? 64 : 60; }
void FontShowSample(DlgModel& d, bool sub) { SelFontPaintSample(d, 15, SampleY(sub)); }

// The combo box starts on the current face, or on the first one offered when that face is not in
// the list. The sample is then built from what the combo shows, so picture and selection agree
// from the start. With an empty list the value stays -1 and the sample keeps the current face.
void FontBuild(DlgModel& d, bool sub) {
  g_state.sample.face = g_state.font_name;
  SelFontBuildSample(g_state.font_name);
  d.controls.push_back(DlgStatic(0, "フォント名", 10, 10, 40));
  DlgControl combo{};
  combo.id = kComboFont;
  combo.kind = DlgKind::Combo;
  combo.x = 55, combo.y = 8, combo.w = 150, combo.h = 120;
  int selected = -1;
  combo.items = SelFontList(&selected);
  if (selected == -1 && !combo.items.empty()) selected = 0;
  combo.value = selected;
  d.controls.push_back(combo);
  d.controls.push_back(DlgMake(0, DlgKind::Preview, nullptr, 0, 0, 0, 0));
  if (sub) {
    d.controls.push_back(DlgCheck(kCheckAnti, "アンチエイリアス", 10, 80));
    d.controls.push_back(DlgCheck(kCheckShadow, "影付き", 10, 95));
    d.controls.push_back(DlgCheck(kCheckFuchidori, "縁取り", 110, 80));
    d.controls.push_back(DlgCheck(kCheckBold, "太字", 110, 95));
    DlgSetValue(d, kCheckAnti, GetFontAnti());
    DlgSetValue(d, kCheckShadow, GetFontShadow());
    DlgSetValue(d, kCheckFuchidori, GetFuchidori());
    DlgSetValue(d, kCheckBold, GetFontBold());
  }
  if (selected >= 0) g_state.sample.face = combo.items[static_cast<size_t>(selected)];
  SelFontBuildSample(g_state.sample.face);
  FontShowSample(d, sub);
}

void FontOnChange(DlgModel& d, int id) {
  if (id != kComboFont) return;
  const DlgControl* c = DlgFind(d, kComboFont);
  if (c->value < 0) return;
  // The sample follows each change, while font_name changes only in FontOk.
  SelFontBuildSample(c->items[static_cast<size_t>(c->value)]);
  // The change handler gets no sub flag, so the presence of the anti-alias box, which only the
  // tabbed page has, tells which position the sample takes.
  FontShowSample(d, DlgFind(d, kCheckAnti) != nullptr);
}

void FontOk(const DlgModel& d, bool sub) {
  const DlgControl* c = DlgFind(d, kComboFont);
  if (c->value >= 0) g_state.font_name = DlgBoundText(c->items[static_cast<size_t>(c->value)], kFaceNameMax);
  if (!sub) return;
  UserRegWriteInt("FontAnti", DlgValue(d, kCheckAnti));
  UserRegWriteInt("FontShadow", DlgValue(d, kCheckShadow));
  UserRegWriteInt("Fuchidori", DlgValue(d, kCheckFuchidori));
  UserRegWriteInt("FontBold", DlgValue(d, kCheckBold));
}

// Only the tabbed page has a reset button for fonts. It ticks anti-alias, shadow and outline,
// clears bold and leaves the chosen face alone.
void FontReset(DlgModel& d) {
  DlgSetValue(d, kCheckAnti, 1);
  DlgSetValue(d, kCheckShadow, 1);
  DlgSetValue(d, kCheckFuchidori, 1);
  DlgSetValue(d, kCheckBold, 0);
}

// ---- Dialog frames -----------------------------------------------------------------------

void AddButtons(DlgModel& d, bool reset, bool cancel) {
  // Positions are counted from the right and bottom edges, so width and height must be final
  // before this is called. At 220 by 130 with Cancel, OK stands at 110, 110 and Cancel at 165,
  // 110.
  int y = d.height - 20;
  d.controls.push_back(DlgButton(kDlgIdOk, "OK", d.width - (cancel ? 110 : 55), y));
  if (cancel) d.controls.push_back(DlgButton(kDlgIdCancel, "ｷｬﾝｾﾙ", d.width - 55, y));
  if (reset) d.controls.push_back(DlgButton(kDlgIdReset, "初期化", 5, y));
}

int RunModal(DlgModel& d) {
  CallModalHook();
  return PlatformDialogRun(d);
}

}  // namespace

TSettingDlgState& SettingDlgState() { return g_state; }
TSettingDlgHooks& SettingDlgHooks() { return g_hooks; }

void SettingDlgReset() {
  g_state = TSettingDlgState{};
  g_hooks = TSettingDlgHooks{DefaultFontFamilies, DefaultDisplayModes, EngineIsNt6, SoundRescaleMusic};
}

// The allowed face skips the pitch test below but not the others: it must still have character set
// 128, no leading @ and be neither a raster nor a device font.
bool SelFontEnumProc(const TFontFamily& f) {
  if (f.charset != 128) return false;
  if (!f.full_name.empty() && f.full_name[0] == '@') return false;  // vertical fonts
  if (g_hooks.is_nt6_or_later() && f.full_name == Cp932Lit("メイリオ")) return false;
  if (f.full_name != g_state.allowed_face) {
    // Fixed-pitch games get fixed faces only: 1 | 0x30 passes with pitch 1, 2 | 0x30 is refused.
    // In the proportional case a fixed face passes too, since only a value of 0 is turned away.
    if (g_state.font_proportional == 0 && (f.pitch_and_family & 3) != 1) return false;
    if (g_state.font_proportional != 0 && f.pitch_and_family == 0) return false;
  }
  if (f.raster || f.device) return false;
  return true;
}

std::vector<std::string> SelFontList(int* selected) {
  std::vector<std::string> names;
  *selected = -1;
  for (const auto& f : g_hooks.font_families()) {
    if (!SelFontEnumProc(f)) continue;
    names.push_back(f.full_name);
    // The index counts accepted names, not the families looped over, because it has to fit the
    // returned list. The first match wins, and case does not matter.
    if (*selected == -1 && Cp932CompareNoCase(f.full_name, g_state.font_name) == 0)
      *selected = static_cast<int>(names.size()) - 1;
  }
  return names;
}

void SelFontBuildSample(const std::string& face) {
  // face may be the sample's own face: take it before the sample is cleared.
  std::string bounded = DlgBoundText(face, kFaceNameMax);
  TSampleFont& s = g_state.sample;
  s = TSampleFont{};
  s.width = g_state.font_proportional ? 10 : 12;
  s.pitch = g_state.font_proportional ? 2 : 1;
  s.face = std::move(bounded);
}

// Draws two lines into a greyscale buffer and then turns it into 24-bit rows for the preview. If
// no font can be created, the picture is plain background.
void SelFontPaintSample(DlgModel& d, int x, int y) {
  const TSampleFont& s = g_state.sample;
  constexpr int kWidth = 320, kLineGap = 30;
  const int height = kLineGap + s.height;
  // The face colour of the dialogs, black ink; the whole picture is painted, so the previous
  // sample is gone (what the row of full-width spaces in front of each line erased).
  constexpr uint8_t kFace = 240;
  std::vector<uint8_t> ink(static_cast<size_t>(kWidth) * height, 255);
  if (PlatformFont* font = PlatformFontCreate(s.face.c_str(), s.height, s.width)) {
    const std::string lines[2] = {s.face, Cp932Lit("文字サンプルです。１２３４")};
    for (int line = 0; line < 2; ++line) {
      int pen = 0;
      const std::string& t = lines[line];
      for (size_t i = 0; i < t.size();) {
        size_t len = Cp932CharLen(t, i);
        // The lead byte goes into the low eight bits and the trail byte above it: the bytes 0x82
        // 0x50 give 0x5082. Single bytes are their own code.
        uint32_t code = static_cast<uint8_t>(t[i]);
        if (len == 2) code |= static_cast<uint32_t>(static_cast<uint8_t>(t[i + 1])) << 8;
        int32_t advance = PlatformFontAdvance(font, code);
        // The x handed over is the middle of the character's advance: with the pen at 24 and an
        // advance of 12 it is 30.
        PlatformFontDraw(font, code, ink.data(), kWidth, kWidth, height, pen + advance / 2, line * kLineGap);
        pen += advance;
        i += len;
      }
    }
    PlatformFontFree(font);
  }
  const int pitch = (kWidth * 3 + 3) & ~3;
  d.preview.assign(static_cast<size_t>(pitch) * height, 0);
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < kWidth; ++col) {
      // Scales white down to the dialog's face colour: 255 becomes 240, 128 becomes 120 and 0
      // stays black.
      uint8_t v = static_cast<uint8_t>(ink[static_cast<size_t>(row) * kWidth + col] * kFace / 255);
      uint8_t* px = &d.preview[static_cast<size_t>(row) * pitch + col * 3];
      px[0] = px[1] = px[2] = v;
    }
  d.preview_w = kWidth, d.preview_h = height;
  d.preview_x = x, d.preview_y = y;
  ++d.preview_version;
}

int VolumeConfigDialog() {
  DlgModel d = DlgNew("VOLUMECONFIG", "サウンド設定", 220, 130);
  // The snapshot must come before the handlers can run, since a reset writes into the settings. It
  // outlives the handler that refers to it because the dialog is modal.
  SoundSnapshot before = SoundTake();
  SoundBuild(d, false);
  AddButtons(d, true, true);
  d.on_change = SoundOnChange;
  d.on_command = [&before](DlgModel& m, int id) {
    if (id == kDlgIdReset) {
      SoundReset(m, false);
      return -1;
    }
    if (id == kDlgIdOk) SoundOk(m, false);
    if (id == kDlgIdCancel) SoundCancel(before);
    // 1 and 2 close the dialog as OK and Cancel; -1 keeps it open, as after a reset.
    return id == kDlgIdOk ? 1 : id == kDlgIdCancel ? 2 : -1;
  };
  int code = RunModal(d);
  if (code == 1) SoundWriteRegistry(false);
  return code;
}

int SpeedConfigDialog() {
  DlgModel d = DlgNew("SPEEDCONFIG", "スピード設定", 220, 120);
  SpeedBuild(d, false);
  AddButtons(d, true, true);
  d.on_command = [](DlgModel& m, int id) {
    if (id == kDlgIdReset) {
      SpeedReset(m, false);
      return -1;
    }
    if (id == kDlgIdOk) SpeedOk(m, false);
    return id == kDlgIdOk ? 1 : id == kDlgIdCancel ? 2 : -1;
  };
  int code = RunModal(d);
  if (code == 1) SpeedWriteRegistry();
  return code;
}

namespace {
// Owner check boxes 0 … 29 and label statics 0 … 14.
constexpr int kOwnerIds[kVoiceOwners] = {1004, 1005, 1006, 1008, 1013, 1014, 1015, 1016, 1017, 1018,
                                         1019, 1020, 1021, 1022, 1023, 1024, 1025, 1026, 1027, 1028,
                                         1029, 1030, 1031, 1032, 1033, 1034, 1035, 1036, 1037, 1038};
constexpr int kLabelIds[kVoiceLabels] = {1049, 1050, 1057, 1063, 1064, 1065, 1066, 1067,
                                         1068, 1069, 1070, 1071, 1072, 1073, 1074};
constexpr int kCheckAllVoiceOff = 1039;
}  // namespace

int VoiceSetupDialog() {
  DlgModel d = DlgNew("VOICE_SETUP", "音声個別設定", 330, 0);  // the height follows the labels
  TUserSettings& s = UserSettings();
  // The labels stand in rows of three above the three columns of owners, one row every 12
  // units; rows after the last label with a text take no room.
  constexpr int kColumn = 110, kLabelRow = 12, kOwnerRow = 14;
  int label_rows = 0;
  // The last label with a text decides: if that is number 4, 4 / 3 + 1 gives two rows. Empty
  // labels before it keep their place.
  for (int i = 0; i < kVoiceLabels; ++i)
    if (!g_state.labels[i].empty()) label_rows = i / 3 + 1;
  for (int i = 0; i < kVoiceLabels; ++i) {
    DlgControl c = DlgStatic(kLabelIds[i], "", 5 + (i % 3) * kColumn, 5 + (i / 3) * kLabelRow, 100);
    c.visible = !g_state.labels[i].empty();
    c.label = g_state.labels[i];
    d.controls.push_back(c);
  }
  // Two label rows put the owners at 8 + 24 = 32; the all-off box then stands at 176 and the
  // dialog is 211 high.
  const int owners_top = 8 + label_rows * kLabelRow;
  for (int i = 0; i < kVoiceOwners; ++i) {
    // Ten owners fill a column before the next begins: owner 13 stands in column 1, row 3, both
    // counted from 0.
    DlgControl c = DlgCheck(kOwnerIds[i], "", 5 + (i / 10) * kColumn, owners_top + (i % 10) * kOwnerRow);
    // An owner without a name gets no box. On OK it counts as not ticked, so its level is stored
    // as 1000.
    if (g_state.voice_names[i].empty()) c.present = false;
    else c.label = g_state.voice_names[i], c.value = s.voice_levels[i] == 0;
    d.controls.push_back(c);
  }
  const int all_off = owners_top + 10 * kOwnerRow + 4;
  d.height = all_off + 35;
  d.controls.push_back(DlgCheck(kCheckAllVoiceOff, "音声は全てOFF", 5, all_off));
  // The box for all voices is kept in talk_female, the same setting the female box of the sound
  // page shows; talk_male is not touched here.
  DlgSetValue(d, kCheckAllVoiceOff, Not(s.talk_female));
  d.controls.push_back(DlgButton(kDlgIdOk, "OK", d.width - 55, d.height - 20));
  int code = RunModal(d);
  if (code != 1) return code;
  s.talk_female = Not(DlgValue(d, kCheckAllVoiceOff));
  UserRegWriteInt("IsTalkFemale", s.talk_female);
  for (int i = 0; i < kVoiceOwners; ++i) {
    // A box knows only off and on, so any level other than 0 comes back as 1000.
    s.voice_levels[i] = DlgValue(d, kOwnerIds[i]) ? 0 : 1000;
    char name[32];
    std::snprintf(name, sizeof(name), "VoiceSetupLvl%d", i);
    UserRegWriteInt(name, s.voice_levels[i]);
  }
  UserRegWriteInt("TalkFemale", s.talk_female);
  SoundApplyEnables();
  return code;
}

int SelFontDialog() {
  DlgModel d = DlgNew("SELFONT", "フォント選択", 220, 130);
  FontBuild(d, false);
  AddButtons(d, false, true);
  d.on_change = FontOnChange;
  d.on_command = [](DlgModel& m, int id) {
    if (id == kDlgIdOk) FontOk(m, false);
    return id == kDlgIdOk ? 1 : id == kDlgIdCancel ? 2 : -1;
  };
  return RunModal(d);
}

// ---- Screen page ---------------------------------------------------------------------------

namespace {
constexpr int kRadioWindow = 1054, kRadioFull = 1055, kCheckTopmost = 1005, kCheckSavePos = 1006;
constexpr int kComboScreen = 1009;
constexpr int kScreenRadios[] = {kRadioWindow, kRadioFull};

bool SameMode(const TScreenEntry& e, int freq, int bits, int kind, int w, int h) {
  return e.freq == freq && e.bits == bits && e.kind == kind && e.width == w && e.height == h;
}
}  // namespace

// All five values must agree. ScreenAppendModes uses this to preselect the stored mode, ScreenOk
// to avoid setting up the same mode again.
bool ScreenEntryIsStored(const TScreenEntry& e) {
  return SameMode(e, GetFullScFreq(), GetFullScBits(), GetFullScWide(), GetRegWidth(), GetRegHeight());
}

// Appends to the fixed entries and touches *selected only when the stored mode turns up, so the
// caller's choice stays otherwise.
void ScreenAppendModes(std::vector<TScreenEntry>* list, int min_w, int min_h, int* selected) {
  bool detect = EnvDetectWideMonitor() != 0;
  int cw = EnvClientWidth(), ch = EnvClientHeight();
  for (const auto& m : SettingDlgHooks().display_modes()) {
    if (!detect && !(m.width == cw && m.height == ch && m.bits >= 15)) continue;
    bool listed = false;
    for (const auto& e : *list)
      if (e.freq == m.frequency && e.bits == m.bits && e.width == m.width && e.height == m.height) listed = true;
    if (listed || m.width < min_w || m.height < min_h || m.bits < 15) continue;
    char text[64];
    if (m.frequency) std::snprintf(text, sizeof(text), "%dx%d %dBit %dHz", m.width, m.height, m.bits, m.frequency);
    else std::snprintf(text, sizeof(text), "%dx%d %dBit", m.width, m.height, m.bits);
    int kind = AspectClassOf(m.width, m.height) != 0 ? 1 : 0;  // wider than 135:100
    list->push_back({text, m.frequency, m.bits, kind, m.width, m.height});
    if (ScreenEntryIsStored(list->back())) *selected = static_cast<int>(list->size()) - 1;
  }
}

// The order matters: the choice is stored first, since width and height are read back below, then
// window mode is requested (0), then the display mode is described, and only then is the window
// set up anew. ScreenOk asks for full screen afterwards.
void ScreenApplyMode(const TScreenEntry& e) {
  SetFullScFreq(e.freq);
  SetFullScBits(e.bits);
  UserRegWriteInt("FullScWide5", e.kind);
  UserRegWriteInt("RegWidth3", e.width);
  UserRegWriteInt("RegHeight3", e.height);
  ScreenModeRequest(0);
  if (EnvDetectWideMonitor()) {
    SetDisplayModeRow(e.kind);
    SetDisplayModeWidth(GetRegWidth());
    SetDisplayModeHeight(GetRegHeight());
  } else {
    SetDisplayModeRow(0);
    SetDisplayModeWidth(EnvClientWidth());
    SetDisplayModeHeight(EnvClientHeight());
  }
  WindowSetup(EnvClientWidth(), EnvClientHeight(), RunModeGet() == 0);
  SetFullScreenBits(e.freq, e.bits);
  FsMenuHeightInit();
}

// The fixed entries stand in the order of their kind, 0 to 4, so the stored kind doubles as list
// index. Any entry inserted among them must keep that.
std::vector<TScreenEntry> SubScreenOptionEntries(int* selected) {
  std::vector<TScreenEntry> list;
  *selected = -1;
  bool detect = EnvDetectWideMonitor() != 0;
  int aspect = MonitorAspectClass();
  int dw = 0, dh = 0;
  PlatformDesktopSize(&dw, &dh);
  int cw = EnvClientWidth(), ch = EnvClientHeight();
  list.push_back({Cp932Lit(detect ? "標準(4:3優先)" : "標準"), 0, 0, 0, 0, 0});
  if (detect && (aspect == 1 || aspect == 2)) {
    list.push_back({Cp932Lit("標準(16:10優先)/高速"), 0, 0, 1, 0, 0});
    list.push_back({Cp932Lit("標準(16:9優先)/高速"), 0, 0, 2, 0, 0});
    int ww = 0, wh = 0;
    // An 800-wide game is enlarged into 1024 x 768 and a 1024-wide one into 1280 x 1024, if the
    // desktop is large enough. In other cases ww stays 0 and the two wide strategies are left out.
    if (cw == 800 && dw >= 1024 && dh >= 768) ww = 1024, wh = 768;
    if (cw == 1024 && dw > 1279 && dh >= 1024) ww = 1280, wh = 1024;
    if (ww) {
      list.push_back({Cp932Lit("ワイド対策 - 最適化拡大/やや高速"), 0, 0, 3, ww, wh});
      if (aspect == 1) list.push_back({Cp932Lit("ワイド対策 - 最適化拡大２/中速"), 0, 0, 4, ww, wh});
    }
  }
  int wide = GetFullScWide();
  // This must come before the modes are appended: the size check then admits only fixed entries. A
  // stored 3 selects nothing here when just three entries exist. ScreenAppendModes may replace the
  // choice, as a display mode also stores kind 0 or 1.
  if (detect && wide >= 0 && wide < static_cast<int>(list.size())) *selected = wide;
  ScreenAppendModes(&list, cw, ch, selected);
  return list;
}

namespace {

struct ScreenPage {
  std::vector<TScreenEntry> entries;
};

void ScreenBuild(DlgModel& d, ScreenPage& page) {
  auto& c = d.controls;
  c.push_back(DlgRadio(kRadioWindow, "ウインドウモード", 1, 10, 10));
  c.push_back(DlgRadio(kRadioFull, "フルスクリーンモード", 1, 110, 10));
  c.push_back(DlgCheck(kCheckTopmost, "常に手前に表示", 10, 30));
  c.push_back(DlgCheck(kCheckSavePos, "終了時にウィンドウの位置を保存", 10, 45, 200));
  c.push_back(DlgStatic(0, "フルスクリーンモード時の画面設定", 10, 65, 200));
  int selected = -1;
  page.entries = SubScreenOptionEntries(&selected);
  DlgControl combo{};
  combo.id = kComboScreen;
  combo.kind = DlgKind::Combo;
  combo.x = 10, combo.y = 78, combo.w = 200, combo.h = 120;
  for (const auto& e : page.entries) combo.items.push_back(e.text);
  combo.value = selected;
  c.push_back(combo);
  DlgRadioSelect(d, kScreenRadios, 2, IsFullScreen() ? 1 : 0);
  DlgSetValue(d, kCheckTopmost, GetTopmost());
  DlgSetValue(d, kCheckSavePos, GetSaveScreenpos());
}

void ScreenReset(DlgModel& d) {
  DlgSetValue(d, kComboScreen, GetFullScWide());
  DlgRadioSelect(d, kScreenRadios, 2, IsFullScreen() ? 1 : 0);
  DlgSetValue(d, kCheckTopmost, 0);
  DlgSetValue(d, kCheckSavePos, 1);
}

void ScreenOk(const DlgModel& d, const ScreenPage& page) {
  SetTopmost(DlgValue(d, kCheckTopmost));
  UserRegWriteInt("SaveScreenpos", DlgValue(d, kCheckSavePos));
  int sel = DlgValue(d, kComboScreen, -1);
  if (sel >= 0 && sel < static_cast<int>(page.entries.size())) {
    const TScreenEntry& e = page.entries[static_cast<size_t>(sel)];
    // Check box 1006 of this page is the window-position one, so the fit changes only with
    // the wide strategies.
    if (e.kind == 3) SetFullScreenFit(MonitorAspectClass() + 1);
    if (e.kind == 4) SetFullScreenFit(4);
    if (!ScreenEntryIsStored(e)) ScreenApplyMode(e);
  }
  // This has to be last, because ScreenApplyMode asks for window mode and would undo a request for
  // full screen made before it.
  ScreenModeRequest(DlgRadioIndex(d, kScreenRadios, 2) == 1 ? 1 : 0);
}

}  // namespace

// ---- CONFIG_ALL ----------------------------------------------------------------------------

int ConfigAllDialog() {
  DlgModel d = DlgNew("CONFIG_ALL", "コンフィグレーション", 260, 230);
  DlgControl tab{};
  tab.id = 1048;
  tab.kind = DlgKind::Tab;
  tab.x = 0, tab.y = 0, tab.w = d.width, tab.h = d.height - 25;
  for (const char* t : {"システム", "サウンド", "スクリーン", "フォント"}) tab.items.push_back(Cp932Lit(t));
  tab.value = Clamp(UserRegReadInt("CONFIG_LASTPAGE", 0), 0, 3);
  d.controls.push_back(tab);
  AddButtons(d, true, true);
  const char* const names[4] = {"SUB_SPEEDCONFIG", "SUB_VOLUMECONFIG", "SUB_SCREENOPTION", "SUB_SELFONT"};
  // The pages get their final number here, before references to them are taken below; a later
  // resize could move them and leave the references dangling.
  d.pages.resize(4);
  for (int i = 0; i < 4; ++i) {
    d.pages[static_cast<size_t>(i)].name = names[i];
    d.pages[static_cast<size_t>(i)].width = d.width;
    d.pages[static_cast<size_t>(i)].height = d.height - 45;
  }
  DlgModel& speed = d.pages[0];
  DlgModel& sound = d.pages[1];
  DlgModel& screen = d.pages[2];
  DlgModel& font = d.pages[3];
  SoundSnapshot before = SoundTake();
  ScreenPage screen_page;
  SpeedBuild(speed, true);
  SoundBuild(sound, true);
  sound.on_change = SoundOnChange;
  ScreenBuild(screen, screen_page);
  FontBuild(font, true);
  font.on_change = FontOnChange;
  d.on_command = [&](DlgModel& m, int id) {
    int page = DlgValue(m, 1048);
    // Reset touches the page in view alone, while OK below takes over all four pages, opened or
    // not.
    if (id == kDlgIdReset) {
      if (page == 0) SpeedReset(speed, true);
      if (page == 1) SoundReset(sound, true);
      if (page == 2) ScreenReset(screen);
      if (page == 3) FontReset(font);
      return -1;
    }
    if (id != kDlgIdOk && id != kDlgIdCancel) return -1;
    if (id == kDlgIdOk) {
      SpeedOk(speed, true);
      SoundOk(sound, true);
      ScreenOk(screen, screen_page);
      FontOk(font, true);
    } else {
      // Sound is the only page with something to undo: its reset writes settings and its slider
      // changes the playing music.
      SoundCancel(before);
    }
    UserRegWriteInt("CONFIG_LASTPAGE", page);
    return id;
  };
  int code = RunModal(d);
  if (code == 1) {
    // Sound and speed settings are stored here after closing; ScreenOk and FontOk have written
    // their registry values already.
    SoundWriteRegistry(true);
    SpeedWriteRegistry();
  }
  return code;
}

// ---- EXTRASETUP ----------------------------------------------------------------------------

namespace {
// value names the registry entry, and what is stored there is the index of the chosen button, not
// its control id. Changing the order of the buttons changes the meaning of stored settings:
// WindowColor 1 is the button 1055.
struct RadioGroup {
  const char* value;
  std::vector<std::pair<int, const char*>> buttons;
  bool visible;
};
const RadioGroup kExtraGroups[] = {
    {"WindowColor",
     {{1054, "緑"}, {1055, "青"}, {1075, "深青"}, {1076, "パープル"}, {1077, "プラム"}, {1078, "茶"},
      {1079, "深緑"}, {1089, "灰"}},
     true},
    {"KokkaWait", {{1081, "クリックを待つ"}, {1082, "クリックを待たない"}}, true},
    {"SpkCont", {{1090, "音声を消去"}, {1091, "音声継続"}}, true},
    {"HSceneNormal", {{1083, "通常プレイ"}, {1084, "ダイジェスト・モード"}, {1085, "完全カット"}}, false},
    {"HSceneYuri", {{1086, "通常プレイ"}, {1087, "ダイジェスト・モード"}, {1088, "完全カット"}}, false},
};
// The caption above each group's row of buttons.
const char* const kExtraCaptions[] = {"ウインドウの色", "効果時のクリック待ち", "ページ送り時の音声",
                                      "Ｈシーン（通常）", "Ｈシーン（百合）"};
constexpr int kCheckHMale = 1004, kCheckHFemale = 1005;
}  // namespace

int ExtraSetupDialog() {
  DlgModel d = DlgNew("EXTRASETUP", "拡張設定", 300, 0);  // the height follows the shown groups
  // Each group: its caption, then its buttons, four to a row in a group of more than four. A
  // group that is not shown takes no room: the next one stands where it would have.
  constexpr int kRow = 14;
  int y = 5, group_no = 1;
  for (size_t k = 0; k < std::size(kExtraGroups); ++k) {
    const RadioGroup& g = kExtraGroups[k];
    DlgControl caption = DlgStatic(0, kExtraCaptions[k], 5, y, 200);
    caption.visible = g.visible;
    d.controls.push_back(caption);
    int stored = UserRegReadInt(g.value, 0);
    const int button_width = g.buttons.size() > 4 ? 70 : 95;
    for (size_t i = 0; i < g.buttons.size(); ++i) {
      DlgControl c = DlgRadio(g.buttons[i].first, g.buttons[i].second, group_no,
                              10 + static_cast<int>(i % 4) * button_width, y + 12 + static_cast<int>(i / 4) * kRow,
                              button_width - 5);
      c.visible = g.visible;
      c.value = static_cast<int>(i) == stored;  // a value outside the group selects none
      d.controls.push_back(c);
    }
    // Eight buttons take (8 + 3) / 4 = 2 rows and move y by 12 + 28 + 6 = 46; three take one row
    // and move it by 32. Hidden groups do not move it, so their controls share the place of the
    // next group.
    if (g.visible) y += 12 + static_cast<int>((g.buttons.size() + 3) / 4) * kRow + 6;
    ++group_no;
  }
  d.controls.push_back(DlgStatic(0, "Ｈシーンの音声カット", 5, y, 200));
  d.controls.push_back(DlgCheck(kCheckHMale, "♂ボイスをカット", 10, y + 12));
  d.controls.push_back(DlgCheck(kCheckHFemale, "♀ボイスをカット", 115, y + 12));
  d.height = y + 12 + kRow + 30;
  DlgSetValue(d, kCheckHMale, UserRegReadInt("HOnseiMale", 0));
  DlgSetValue(d, kCheckHFemale, UserRegReadInt("HOnseiFemale", 0));
  AddButtons(d, false, true);
  int code = RunModal(d);
  if (code != 1) return code;
  // Hidden groups are included; their stored index was selected when the dialog was built, so it
  // is written back unchanged.
  for (const auto& g : kExtraGroups) {
    std::vector<int> ids;
    for (const auto& b : g.buttons) ids.push_back(b.first);
    int index = DlgRadioIndex(d, ids.data(), static_cast<int>(ids.size()));
    // With no button selected (a stored value outside the group) the stored value stays.
    if (index >= 0) UserRegWriteInt(g.value, index);
  }
  UserRegWriteInt("HOnseiMale", DlgValue(d, kCheckHMale));
  UserRegWriteInt("HOnseiFemale", DlgValue(d, kCheckHFemale));
  return code;
}

// ---- Script commands -----------------------------------------------------------------------

#include "script/dispatch.h"
#include "script/value.h"

namespace {

// Argument i as text ("" when it is missing or not a string).
std::string ArgText(int argc, int i) {
  if (i < 0 || i >= argc) return "";
  const TValue* v = VmStackArg(i);
  return v->type == kTypeString && v->str ? StrText(v->str) : "";
}

int CmdNopZero(int, int) {
  VmPushInt(0);
  return 0;
}

// Names and labels beyond the fields' count are dropped, longer texts cut to the field.
template <size_t N>
void CopyTexts(std::string (&fields)[N], int argc) {
  // Clearing first means that a call with fewer texts than the last one leaves no old names
  // behind.
  for (auto& f : fields) f.clear();
  for (int i = 0; i < argc && static_cast<size_t>(i) < N; ++i) fields[i] = DlgBoundText(ArgText(argc, i), kVoiceNameMax);
}

int CmdVoiceSetupNames(int argc, int) {
  CopyTexts(g_state.voice_names, argc);
  VmPushInt(0);
  return 0;
}

int CmdVoiceSetupLabels(int argc, int) {
  CopyTexts(g_state.labels, argc);
  VmPushInt(0);
  return 0;
}

int CmdVoiceSetupLevel(int argc, int) {
  // An owner number outside the table is pulled to its nearest end: 35 reads owner 29. With
  // talk_female off each owner reports 0, whatever its own level.
  int owner = Clamp(VmArgInt(argc, 0), 0, kVoiceOwners - 1);
  VmPushInt(UserSettings().talk_female ? UserSettings().voice_levels[owner] : 0);
  return 0;
}

void FontStore(int argc) {
  g_state.font_name = DlgBoundText(ArgText(argc, 0), kFaceNameMax);
  g_state.font_proportional = VmArgInt(argc, 1);
}

// The script gets the face name whichever button closed the dialog; after Cancel it is the one
// passed in, cut to the field.
int CmdFontSelectDialog(int argc, int) {
  FontStore(argc);
  SelFontBuildSample(g_state.font_name);
  SelFontDialog();
  VmPushString(g_state.font_name.c_str());
  return 0;
}

int CmdFontSet(int argc, int) {
  FontStore(argc);
  VmPushInt(0);
  return 0;
}

int CmdFontGet(int, int) {
  VmPushString(g_state.font_name.c_str());
  return 0;
}

int CmdFontSetAllowed(int argc, int) {
  // Takes effect the next time a font list is built, both there and in SelFontEnumProc; a new call
  // replaces the old face and an empty one admits none.
  g_state.allowed_face = DlgBoundText(ArgText(argc, 0), kFaceNameMax);
  VmPushInt(0);
  return 0;
}

int CmdConfigAllDialog(int, int) {
  SelFontBuildSample(g_state.font_name);
  ConfigAllDialog();
  // The script gets 0 in either case and cannot tell OK from Cancel.
  VmPushInt(0);
  return 0;
}

struct CommandRow {
  uint32_t key;
  VmCommandFn fn;
};

const CommandRow kCommands[] = {
    {0x50846AD3u, CmdNopZero},          {0xD08A57F8u, CmdNopZero},        {0xB3FFDFFAu, CmdVoiceSetupNames},
    {0x15D07DF8u, CmdVoiceSetupLabels}, {0x1F9F3D5Au, CmdVoiceSetupLevel}, {0x95FF28F2u, CmdFontSelectDialog},
    {0x1EC3C6BBu, CmdFontSet},          {0xC5270429u, CmdFontGet},        {0xCD111B0Eu, CmdFontSetAllowed},
    {0x4EA2D1FCu, CmdConfigAllDialog},
};

}  // namespace

void SettingDialogCommandsRegister() {
  for (const auto& c : kCommands) VmCommandRegister(c.key, VmCommandKind::Call, c.fn);
}
