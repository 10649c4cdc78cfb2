// Stand-ins for services of areas not built yet (see standins.h).
#include "shell/standins.h"

#include "shell/user_settings.h"

namespace {
int g_fast_mode = 0;
}  // namespace

void FastModeSet(int flag) {
  g_fast_mode = flag;
  UserRegWriteInt("FastModeFlg_AR", flag);
}
int FastModeGet() { return g_fast_mode; }
void SetFitMode(int) {}
void JoystickSetDevice(int) {}
void MenuCheckItem(int, bool) {}
void SoundRescaleSlots(int) {}
void SoundRescaleVoice(int) {}
void SoundRescaleMusic(int) {}
int TextSpeedOverride() { return -1; }
