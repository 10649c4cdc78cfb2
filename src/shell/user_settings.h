// The player's settings: registry values under the program's key with defaults from the
// settings file, the part kept in memory (speeds, volumes, voice switches, the start-up group),
// the getters and setters the other areas call, the restart object and the dropped file, and
// the script commands that read and write them. The dialogs that edit them come later.
#pragma once
#include <cstdint>
#include <string>

// Registry access on the program's key.
int UserRegReadInt(const char* value, int def);
void UserRegWriteInt(const char* value, int number);
std::string UserRegReadStr(const char* value, const char* def, size_t max_len = 260);
void UserRegWriteStr(const char* value, const char* text);

// The settings kept in memory.
struct TUserSettings {
  int32_t effect_speed, moji_speed, auto_speed;
  int32_t music_volume, voice_volume, sound_volume;
  int32_t talk_male, talk_female, play_music, play_sound;
  int32_t voice_continue, voice_panning, voice_musicdown, voice_musicdown_vol;
  int32_t voice_levels[30];
  // Loaded by start-up.
  int32_t nanido, game_speed, full_sc_freq, full_sc_bits;
  int32_t reprot_no_voice, reprot_no_pic, log_no_voice, log_no_pic, auto_open_error_line;
  int32_t fast_voice_play, joy_use;
};
TUserSettings& UserSettings();

// Reads the speeds, volumes, voice switches and levels, then the fast-mode flag.
void LoadUserSettings();
// Reads the start-up group (difficulty, speed, development flags, full-screen values).
void LoadStartupUserSettings();

int GetFullScFreq();
void SetFullScFreq(int hz);
int GetFullScBits();
void SetFullScBits(int bits);
int GetNanido();
int GetGameSpeed();
int GetLogNoVoice();
int GetLogNoPic();
int GetReprotNoVoice();
int GetReprotNoPic();
int GetAutoOpenErrorLine();
int GetFastVoicePlay();  // 0 in release mode
void SetJoyUse(int value);
void SetFullScreenFit(int mode);  // -1 reads the stored mode
int MusicVolumeEffective();
int GetVoiceVolume();
int GetSoundVolume();
int MaleVoiceEnabled();
int FemaleVoiceEnabled();
int SoundEnabled();
int MusicAllowed();
int GetSaveScreenpos();
int GetQuickloadFailsafe();
int GetQuicksaveFailsafe();
int GetFontShadow();
int GetFuchidori();
int GetFontBold();
int GetFontAnti();

// The object a restart runs (empty: "start"). Answers the name's length + 1.
int SetStartObject(const char* name);
const char* GetStartObject();
void ClearStartObject();
void DropSetFile(const char* name);
void DropClearFile();
const char* DropGetFile();

// Registers the setting commands with the dispatcher.
void UserSettingsCommandsRegister();
// Back to the state before any load (tests).
void UserSettingsReset();
