// What the sound model (sound.cpp) shares with its commands (sound_commands.cpp).
#pragma once

// user volume x script volume / 1000, limited to 0 ... 1000 (volumes from scripts are not
// checked by the commands).
int SoundScale(int user, int volume);
// A missing file: a script error with ReprotNoVoice, a log line with LogNoVoice.
void SoundReportMissing(const char* format_utf8, const char* name);
// Starts effect slot n (0 ... 3): stops the old sound first unless told not to.
void SoundSlotStart(int n, const char* name, const char* loop_name, int loop, bool stop_first);
