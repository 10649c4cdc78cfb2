// Sound model wiring. See sound_wiring.h.
#include "shell/sound_wiring.h"

#include <cstdint>

#include "script/vm_hooks.h"
#include "shell/user_settings.h"
#include "sound/sound.h"
#include "sound/stream.h"

namespace {

void (*g_pass_sleep)(uint32_t) = nullptr;

void SleepThenFeed(uint32_t ms) {
  if (g_pass_sleep) g_pass_sleep(ms);
  StreamFeederStep();
}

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
  VmHooks().sound_keep_once = SoundKeepOnce;
  if (VmHooks().sleep != SleepThenFeed) {
    g_pass_sleep = VmHooks().sleep;
    VmHooks().sleep = SleepThenFeed;
  }
}
