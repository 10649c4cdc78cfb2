// Services of areas that are not built yet, each behind its final name with the smallest
// working behaviour. When an area lands it declares the function in its own header, and the
// line here and its body in standins.cpp go (a second definition fails to link, loudly).
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/window.h"
#include "script/event_hooks.h"
#include "sound/sound.h"  // SoundReset and the rescales

struct TObject;

// Settings and information dialogs.
void SpeedConfigDialog();
void VolumeConfigDialog();
void VoiceSetupDialog();
void SelFontDialog();
void ExtraSetupDialog();
// Opens a dialog of the resources by template name (about, screen options, user support);
// -1 when it cannot be shown.
int ShellDialogOpen(const char* template_name);
