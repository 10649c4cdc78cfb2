// The player's settings and their commands.
#include "shell/user_settings.h"

#include <cstdio>
#include <cstring>

#include "base/env.h"
#include "base/registry.h"
#include "script/error.h"
#include "script/vm_clock.h"
#include "shell/input_joystick.h"
#include "shell/menu_model.h"
#include "shell/screen_modes.h"
#include "sound/sound.h"
#include "text/console.h"

namespace {

// The copy in memory of the settings loaded by the two load functions. Some settings, such as the
// font and failsafe ones, are not kept here and are read from the registry at each call.
TUserSettings g_settings;
int g_quickload_env = -1;  // settings-file defaults, read once
int g_quicksave_env = -1;
std::string g_start_object;
// Fixed buffer: a name of up to 259 bytes and its closing zero.
char g_drop_file[260];

constexpr size_t kStartObjectMax = 260;

}  // namespace

// Both registry places come from the environment module, so its names must be set before the first
// setting is read or written.
int UserRegReadInt(const char* value, int def) { return RegReadAppInt(EnvRegGlobal(), EnvRegLocal(), value, def); }

void UserRegWriteInt(const char* value, int number) { RegWriteAppInt(EnvRegGlobal(), EnvRegLocal(), value, number); }

std::string UserRegReadStr(const char* value, const char* def, size_t max_len) {
  std::string buf(max_len, '\0');
  RegReadAppStr(EnvRegGlobal(), EnvRegLocal(), value, def, buf.data(), buf.size());
  // The buffer starts as max_len zeros; this cuts the unused tail, so that size() is the length of
  // the text and not of the buffer.
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

void UserRegWriteStr(const char* value, const char* text) { RegWriteAppStr(EnvRegGlobal(), EnvRegLocal(), value, text); }

TUserSettings& UserSettings() { return g_settings; }

// A registry value wins over the default, which for most settings comes from the settings file.
// Numbers are stored as read, without a range check, unlike the two clamped ones in
// LoadStartupUserSettings.
void LoadUserSettings() {
  TUserSettings& s = g_settings;
  s.effect_speed = UserRegReadInt("EffectSpeed", EnvEffectSpeed());
  s.moji_speed = UserRegReadInt("MojiSpeed", EnvMojiSpeed());
  s.auto_speed = UserRegReadInt("AutoSpeed", EnvAutoSpeed());
  s.music_volume = UserRegReadInt("MusicVolume", EnvMusicVol());
  s.voice_volume = UserRegReadInt("VoiceVolume", EnvVoiceVol());
  s.sound_volume = UserRegReadInt("SoundVolume", EnvSoundVol());
  s.talk_male = UserRegReadInt("TalkMale", EnvIsTalkMale());
  s.talk_female = UserRegReadInt("TalkFemale", EnvIsTalkFemale());
  s.play_music = UserRegReadInt("PlayMusic", EnvIsPlayMusic());
  s.play_sound = UserRegReadInt("PlaySound", EnvIsPlaySound());
  s.voice_continue = UserRegReadInt("VoiceContinue", EnvIsVoiceContinue());
  s.voice_panning = UserRegReadInt("VoicePanning", EnvIsVoicePanning());
  // The ducking pair and the voice levels below have fixed defaults instead of settings-file ones.
  s.voice_musicdown = UserRegReadInt("VoiceMusicdown", 0);
  s.voice_musicdown_vol = UserRegReadInt("VoiceMusicdownVol", 500);
  // Reads VoiceSetupLvl0 to VoiceSetupLvl29. The bound must not exceed the size of voice_levels,
  // and the longest name fits the 32 bytes easily.
  for (int i = 0; i < 30; ++i) {
    char name[32];
    std::snprintf(name, sizeof(name), "VoiceSetupLvl%d", i);
    s.voice_levels[i] = UserRegReadInt(name, 1000);
  }
  // The present mode is the default, so a missing registry value leaves fast mode as it is.
  FastModeSet(UserRegReadInt("FastModeFlg_AR", FastModeGet()));
}

namespace {
int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }
}  // namespace

// Kept apart from LoadUserSettings, with no fields in common, so either can run without undoing
// the other.
void LoadStartupUserSettings() {
  TUserSettings& s = g_settings;
  // Out-of-range registry values are pulled to the nearest end: 9 becomes 4 and -1 becomes 0. The
  // game speed below is held to 0 ... 3 in the same way.
  s.nanido = Clamp(UserRegReadInt("NANIDO", 1), 0, 4);
  s.game_speed = Clamp(UserRegReadInt("GameSpeed", 1), 0, 3);
  s.reprot_no_voice = UserRegReadInt("ReprotNoVoice", 0);
  s.reprot_no_pic = UserRegReadInt("ReprotNoPic", 0);
  s.log_no_voice = UserRegReadInt("LogNoVoice", 1);
  s.log_no_pic = UserRegReadInt("LogNoPic", 1);
  s.auto_open_error_line = UserRegReadInt("AutoOpenErrorLine", 1);
  s.fast_voice_play = UserRegReadInt("FastVoicePlay", 0);
  s.full_sc_freq = UserRegReadInt("FullScFreq", 0);
  s.full_sc_bits = UserRegReadInt("FullScBits", 0);
  // With JOYUSE zero in the settings file the registry is not consulted, so a value stored earlier
  // cannot switch the joystick on.
  s.joy_use = EnvKeyInt("JOYUSE") ? UserRegReadInt("JoyUse", 0) : 0;
}

int GetFullScFreq() { return g_settings.full_sc_freq; }
// Changes the copy in memory only; unlike SetJoyUse, this setter and SetFullScBits write nothing
// to the registry.
void SetFullScFreq(int hz) { g_settings.full_sc_freq = hz; }
int GetFullScBits() { return g_settings.full_sc_bits; }
void SetFullScBits(int bits) { g_settings.full_sc_bits = bits; }
int GetNanido() { return g_settings.nanido; }
int GetGameSpeed() { return g_settings.game_speed; }
int GetLogNoVoice() { return g_settings.log_no_voice; }
int GetLogNoPic() { return g_settings.log_no_pic; }
int GetReprotNoVoice() { return g_settings.reprot_no_voice; }
int GetReprotNoPic() { return g_settings.reprot_no_pic; }
int GetAutoOpenErrorLine() { return g_settings.auto_open_error_line; }
// Reads as 0 in run mode 1, though the stored value stays untouched.
int GetFastVoicePlay() { return RunModeGet() == 1 ? 0 : g_settings.fast_voice_play; }

// Keeps four places in step: memory, registry, menu check mark and device. Assigning joy_use
// directly would leave the other three behind. Value 0 selects device -1 and 1 selects device 0.
void SetJoyUse(int value) {
  g_settings.joy_use = value;
  UserRegWriteInt("JoyUse", value);
  MenuCheckItem(40039, value != 0);
  if (value == 0) JoystickSetDevice(-1);
  if (value == 1) JoystickSetDevice(0);
  if (value == 2) JoystickSetDevice(2);
}

// Mode -1 means "take the stored one". With nothing stored, FITTOSCREEN 2 gives 1 and any other
// value gives 0. The result is written back at once, so from then on the registry decides and the
// settings file no longer counts.
void SetFullScreenFit(int mode) {
  if (mode == -1) mode = UserRegReadInt("FullScreenFit", EnvKeyInt("FITTOSCREEN") == 2 ? 1 : 0);
  UserRegWriteInt("FullScreenFit", mode);
  SetFitMode(mode);
}

// Switching music off gives 0 here but keeps the chosen volume, which is back as soon as
// play_music is set.
int MusicVolumeEffective() { return g_settings.play_music ? g_settings.music_volume : 0; }
int GetVoiceVolume() { return g_settings.voice_volume; }
int GetSoundVolume() { return g_settings.sound_volume; }
// A voice volume of 0 counts as disabled for both voice switches, whatever they hold; SoundEnabled
// treats the sound volume the same way.
int MaleVoiceEnabled() { return g_settings.voice_volume != 0 ? g_settings.talk_male : 0; }
int FemaleVoiceEnabled() { return g_settings.voice_volume != 0 ? g_settings.talk_female : 0; }
int SoundEnabled() { return g_settings.sound_volume != 0 ? g_settings.play_sound : 0; }
int MusicAllowed() { return 1; }
int GetSaveScreenpos() { return UserRegReadInt("SaveScreenpos", 1); }

int GetQuickloadFailsafe() {
  // -1 means not looked up yet. The settings-file default is fetched on the first call and again
  // after UserSettingsReset. The registry is read at every call, so a value written by the setter
  // command counts at once.
  if (g_quickload_env == -1) g_quickload_env = EnvKeyInt("QUICKLOAD_FAILSAFE");
  return UserRegReadInt("QuickloadFailsafe", g_quickload_env);
}

int GetQuicksaveFailsafe() {
  // Same scheme as the quick-load getter, with its own cached default.
  if (g_quicksave_env == -1) g_quicksave_env = EnvKeyInt("QUICKSAVE_FAILSAFE");
  return UserRegReadInt("QuicksaveFailsafe", g_quicksave_env);
}

// These four go to the registry at each call, so a changed value is seen without a reload. Callers
// in a tight loop should keep the result.
int GetFontShadow() { return UserRegReadInt("FontShadow", 1); }
int GetFuchidori() { return UserRegReadInt("Fuchidori", 1); }
int GetFontBold() { return UserRegReadInt("FontBold", 0); }
int GetFontAnti() { return UserRegReadInt("FontAnti", 1); }

int SetStartObject(const char* name) {
  // The name buffer of the run loop is bounded; a longer name is cut there.
  std::string n = name ? name : "";
  // At most 259 bytes are kept, which leaves room for a closing zero in a 260-byte buffer.
  if (n.size() >= kStartObjectMax) n.resize(kStartObjectMax - 1);
  g_start_object = n;
  // Counts the full name and its closing zero, not the cut copy: a 300-byte name stores 259 bytes
  // and answers 301. A null name clears the start object and answers 1.
  return static_cast<int>(std::strlen(name ? name : "")) + 1;
}
// The pointer is good only until the next SetStartObject, ClearStartObject or UserSettingsReset;
// copy the text to keep it longer.
const char* GetStartObject() { return g_start_object.c_str(); }
void ClearStartObject() { g_start_object.clear(); }

// A longer name is cut to 259 bytes, and null stores an empty name.
void DropSetFile(const char* name) { std::snprintf(g_drop_file, sizeof(g_drop_file), "%s", name ? name : ""); }
void DropClearFile() { g_drop_file[0] = 0; }
// Points into the shared buffer, so a later drop changes the text under the caller.
const char* DropGetFile() { return g_drop_file; }

// Puts the copies in memory back to their initial values and leaves the registry alone. The load
// functions must run again before the getters show stored values.
void UserSettingsReset() {
  g_settings = TUserSettings{};
  g_quickload_env = g_quicksave_env = -1;
  g_start_object.clear();
  g_drop_file[0] = 0;
}

// ---- Script commands ----------------------------------------------------------------------

#include "script/command_groups.h"
#include "script/dispatch.h"
#include "script/operators.h"
#include "script/value.h"
#include "script/vm_hooks.h"

namespace {

// Turns a plain getter into a command function: arguments are ignored, one integer is pushed and 0
// is returned. The getter is a template argument, so each one gets its own function with the
// signature the command table needs.
template <int32_t (*Get)()>
int CmdGet(int, int) {
  VmPushInt(Get());
  return 0;
}

// A setter command (typed: a missing argument is reported and nothing is stored): stores the
// value in memory, writes the registry value and tells the sound side, then answers 0.
template <int32_t TUserSettings::*Field, const char* Name, void (*Notify)(int)>
int32_t SetSetting(int32_t v) {
  // Memory is set first and the notice goes out last, so a sound routine that reads the volume
  // back through a getter already finds the new value. The number is stored without a range check.
  g_settings.*Field = v;
  UserRegWriteInt(Name, v);
  Notify(v);
  return 0;
}

// For settings that no other module has to be told about.
void NoNotify(int) {}

// For settings without a copy in memory. Their getters read the registry each time, so nothing
// else needs updating.
template <const char* Name>
int32_t SetRegOnly(int32_t v) {
  UserRegWriteInt(Name, v);
  return 0;
}

// Named arrays because a string literal cannot be a template argument. Each text must equal the
// name its reader uses, or a changed setting would be gone at the next start.
constexpr char kEffectSpeed[] = "EffectSpeed";
constexpr char kMojiSpeed[] = "MojiSpeed";
constexpr char kAutoSpeed[] = "AutoSpeed";
constexpr char kSoundVolume[] = "SoundVolume";
constexpr char kVoiceVolume[] = "VoiceVolume";
constexpr char kMusicVolume[] = "MusicVolume";
constexpr char kQuickload[] = "QuickloadFailsafe";
constexpr char kQuicksave[] = "QuicksaveFailsafe";

int32_t EffectSpeedGet() { return g_settings.effect_speed; }
int32_t MojiSpeedGet() {
  // -1 means no override, so an override of 0 still wins. Scripts see the speed in force, which
  // can differ from the stored one.
  int o = TextSpeedOverride();
  return o != -1 ? o : g_settings.moji_speed;
}
int32_t AutoSpeedGet() { return g_settings.auto_speed; }
int32_t TalkMaleGet() { return g_settings.talk_male; }
int32_t TalkFemaleGet() { return g_settings.talk_female; }
int32_t VoiceContinueGet() { return g_settings.voice_continue; }
int32_t VoicePanningGet() { return g_settings.voice_panning; }
int32_t VoiceMusicdownGet() { return g_settings.voice_musicdown; }
int32_t VoiceMusicdownVolGet() { return g_settings.voice_musicdown_vol; }
int32_t QuickloadGet() { return GetQuickloadFailsafe(); }
int32_t QuicksaveGet() { return GetQuicksaveFailsafe(); }
int32_t FontAntiGet() { return GetFontAnti(); }
int32_t FontShadowGet() { return GetFontShadow(); }
int32_t FuchidoriGet() { return GetFuchidori(); }
int32_t FontBoldGet() { return GetFontBold(); }

struct CommandRow {
  uint32_t key;
  VmCommandFn fn;
};

// Getters only. The setters take an argument and go through the typed registration below, which
// checks that it is there.
const CommandRow kCommands[] = {
    {0x111BD910u, CmdGet<EffectSpeedGet>},
    {0xE5C70196u, CmdGet<MojiSpeedGet>},
    {0xEE154520u, CmdGet<AutoSpeedGet>},
    {0x02026AC6u, CmdGet<TalkMaleGet>},
    {0x97BD691Du, CmdGet<TalkFemaleGet>},
    {0xE5DCEF92u, CmdGet<VoiceContinueGet>},
    {0x13C305DAu, CmdGet<VoicePanningGet>},
    {0xC692BE76u, CmdGet<VoiceMusicdownGet>},
    {0xBFA74901u, CmdGet<VoiceMusicdownVolGet>},
    {0x68BA0964u, CmdGet<QuickloadGet>},
    {0xDDD25909u, CmdGet<QuicksaveGet>},
    {0x3513EE87u, CmdGet<FontAntiGet>},
    {0x735C88F1u, CmdGet<FontShadowGet>},
    {0x22C23FA2u, CmdGet<FuchidoriGet>},
    {0xF4F00701u, CmdGet<FontBoldGet>},
};

}  // namespace

void UserSettingsCommandsRegister() {
  for (const auto& c : kCommands) VmCommandRegister(c.key, VmCommandKind::Call, c.fn);
  // The three speeds are only stored, while each volume setter below also names the routine that
  // rescales its own kind of sound.
  VmCommandRegisterTyped<SetSetting<&TUserSettings::effect_speed, kEffectSpeed, NoNotify>>(0x0C93FCB4u);
  VmCommandRegisterTyped<SetSetting<&TUserSettings::moji_speed, kMojiSpeed, NoNotify>>(0x6501CC30u);
  VmCommandRegisterTyped<SetSetting<&TUserSettings::auto_speed, kAutoSpeed, NoNotify>>(0x6ED38886u);
  VmCommandRegisterTyped<SetSetting<&TUserSettings::sound_volume, kSoundVolume, SoundRescaleSlots>>(0x072E738Cu);
  VmCommandRegisterTyped<SetSetting<&TUserSettings::voice_volume, kVoiceVolume, SoundRescaleVoice>>(0x6EAEC2A0u);
  VmCommandRegisterTyped<SetSetting<&TUserSettings::music_volume, kMusicVolume, SoundRescaleMusic>>(0x0C7A0E97u);
  // The failsafe switches use the registry-only setter; the cached settings-file default is just a
  // fallback and stays as it is.
  VmCommandRegisterTyped<SetRegOnly<kQuickload>>(0x6FCB7185u);
  VmCommandRegisterTyped<SetRegOnly<kQuicksave>>(0xDAA321E8u);
}
