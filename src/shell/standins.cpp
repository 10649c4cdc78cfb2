// Stand-ins for services of areas not built yet (see standins.h).
#include "shell/standins.h"

#include <cstdio>
#include <string>

#include "base/archive.h"
#include "base/env.h"
#include "graphics/capture.h"
#include "platform/cp932.h"
#include "platform/window.h"
#include "platform/winmsg.h"
#include "script/error.h"
#include "script/object.h"
#include "script/value.h"
#include "shell/shutdown.h"
#include "shell/user_settings.h"



void SpeedConfigDialog() {}
void VolumeConfigDialog() {}
void VoiceSetupDialog() {}
void SelFontDialog() {}
void ExtraSetupDialog() {}
int ShellDialogOpen(const char* template_name) {
  std::fprintf(stderr, "zolvak: the dialog %s is not available yet\n", template_name ? template_name : "");
  return -1;
}
