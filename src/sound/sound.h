// The scripts' view of sound: one music track, one voice, four effect slots and two banks of
// 20 channels (voice channels and sound channels), each holding its stream's id (stream.h)
// with the names, volumes, pan and loop flag that scripts set. The 91 sound commands resolve
// names to files (".wav" before ".ogg"), apply the player's volumes and switches and the
// skip states, start, change and stop streams, and answer status queries; the wait commands
// hold a script thread while a sound plays. The console's voice marker calls `voice`; the run
// reset, movies and shutdown call SoundReset; the settings call the rescales; save points
// write and read the sound block of the save header with SoundSave and SoundRestore. All of
// it runs on the main thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Services of other areas (the player's settings, the console), installed by the shell.
// The defaults act as a player with every sound on at full volume and no console.
struct TSoundHooks {
  int (*music_volume)();         // MusicVolume when PlayMusic is on, else 0
  int (*voice_volume)();         // VoiceVolume
  int (*sound_volume)();         // SoundVolume
  int (*sound_enabled)();        // PlaySound on and SoundVolume not 0
  int (*male_voice_enabled)();   // TalkMale on and VoiceVolume not 0
  int (*female_voice_enabled)(); // TalkFemale on and VoiceVolume not 0
  int (*fast_voice_play)();      // the voice speed-up (0 in release mode)
  int (*report_no_voice)();      // ReprotNoVoice: a missing file is a script error
  int (*log_no_voice)();         // LogNoVoice: a missing file goes to the debug log
  // Runs a console control code (voice_text hands "v<digit><name>" to it). The default
  // starts the voice as the code 'v' does, with the console's switches all off.
  void (*console_control)(const char* code);
};
TSoundHooks& SoundHooks();
void SoundHooksReset();

// The voice player (also the console's voice marker 'v'): name, loop flag, force (play
// whatever the gender switches say), male (which switch gates it), mute.
void voice(const char* name, int loop, int force, int male, int mute);
// The music player: an empty name stops the music.
void music(const char* name, const char* loop_name, int loop);

// The file-name part of name with ".wav", else ".ogg", when the data sources have it (out
// gets that name); 0 and "" when neither exists.
int SoundFindFile(std::string* out, const char* name);

// Stops every sound and clears the model's ids, names and pending values (not once after
// SoundKeepOnce). The first call starts the feeder.
void SoundReset();
void SoundKeepOnce();
// New user volumes for the sounds that play now (music, voice, the four slots).
void SoundRescaleMusic(int volume);
void SoundRescaleVoice(int volume);
void SoundRescaleSlots(int volume);
// After a sound dialog: the music starts again if it was silent, the slots stop when effects
// are off.
void SoundApplyEnables();

// The sound block of the save header: offsets from the header's start, 32-bit little-endian
// integers, zero-terminated CP932 names. Bytes of the block that the table does not name are
// left as they are.
constexpr size_t kSoundSaveOffset = 172;
constexpr size_t kSoundSaveBytes = 1688;  // offsets 172 ... 1859
constexpr size_t kSoundSaveEnd = kSoundSaveOffset + kSoundSaveBytes;
struct TSoundSaveState {
  std::string music_name, music_loop_name;  // at most 255 bytes each
  std::string slot_name[4], slot_loop_name[4];  // at most 127 bytes each
  int32_t music_volume = 0, music_loop = 0, voice_volume = 0;
  int32_t slot_volume[4] = {};
};
// Field by field; header must hold at least kSoundSaveEnd bytes (false, nothing written or
// read, otherwise). Names too long for their field are cut on a character boundary.
bool SoundSaveStateWrite(const TSoundSaveState& state, uint8_t* header, size_t size);
bool SoundSaveStateRead(const uint8_t* header, size_t size, TSoundSaveState* state);
// The model's state at a save point, and the sounds of a loaded save point played again.
TSoundSaveState SoundSaveStateNow();
void SoundSave(uint8_t* header, size_t size);
void SoundRestore(const uint8_t* header, size_t size);

// The volumes the movie player follows: the script's current music and voice volumes and
// the player's user volumes (per mille).
int SoundMusicCurrentVolume();
int SoundVoiceCurrentVolume();
int SoundUserMusicVolume();
int SoundUserVoiceVolume();

// Registers the 91 sound commands.
void SoundCommandsRegister();

// Tests: the model's records and a reset to the state of a fresh process.
struct TSoundSlot {
  int32_t id = 0;
  int32_t loop = 0;
  int32_t pending = 1000, current = 1000;
  int32_t pan = 0;
  std::string name, loop_name;
};
struct TSoundModel {
  struct {
    int32_t id = 0;
    std::string name, loop_name;
    int32_t pending = 1000, current = 1000;
    int32_t loop = 1;
    std::string remembered_name, remembered_loop_name;
    int32_t remembered_loop = 0;
  } music;
  struct {
    int32_t id = 0;
    int32_t pending = 1000, current = 1000;
    int32_t pan = 0;
    std::string last_name;
  } voice;
  TSoundSlot slot[4];
  struct {
    int32_t id[20] = {};
    int32_t pan[20] = {};
    std::string name[20];
    int32_t pending = 1000;
  } voice_ch;
  struct {
    int32_t id[20] = {};
    std::string name[20];
    int32_t pending = 1000;
    int32_t pan = 0;
  } sound_ch;
  bool keep_once = false;
};
constexpr int kSoundChannels = 20;
TSoundModel& SoundModel();
void SoundModelResetForTests();
