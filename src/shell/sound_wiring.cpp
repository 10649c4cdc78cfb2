// Sound model wiring. See sound_wiring.h.
#include "shell/sound_wiring.h"

#include <cstdint>
#include <cstring>

#include "script/vm_hooks.h"
#include "shell/user_settings.h"
#include "sound/sound.h"
#include "sound/stream.h"
#include "text/console.h"
#include "text/text_hooks.h"

namespace {

// The console's voice marker starts the voice player.
int ConsoleVoice(const char* name, int loop, int force, int male, int mute) {
  voice(name, loop, force, male, mute);
  return 1;
}

// voice_text hands its "v<digit><name>" code to the console, as a string that is not from text.
void SoundConsoleControl(const char* code) { ConsoleControl(code, std::strlen(code), 0); }

}  // namespace

void SoundWireHooks() {
  TSoundHooks& h = SoundHooks();
  h.music_volume = MusicVolumeEffective;
  h.voice_volume = GetVoiceVolume;
  h.sound_volume = GetSoundVolume;
  h.sound_enabled = SoundEnabled;
  h.male_voice_enabled = MaleVoiceEnabled;
  h.female_voice_enabled = FemaleVoiceEnabled;
  h.fast_voice_play = GetFastVoicePlay;
  h.report_no_voice = GetReprotNoVoice;
  h.log_no_voice = GetLogNoVoice;
  h.console_control = SoundConsoleControl;
  TextHooks().voice = ConsoleVoice;
  VmHooks().sound_keep_once = SoundKeepOnce;
}
