// Program entry: parses the command line, picks the backend and runs the program.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/window.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "platform/window.h"
#include "platform/winmsg.h"

namespace {

void Usage() {
  std::puts(
      "usage: zolvak [options] [game-folder]\n"
      "  --headless     run without a window (also chosen when no display is available)\n"
      "  --frames N     stop after N frames, on a virtual clock\n"
      "  --help         show this text");
}

}  // namespace

int main(int argc, char** argv) {
  bool headless = false;
  long frames = -1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--headless") == 0) {
      headless = true;
    } else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
      frames = std::strtol(argv[++i], nullptr, 10);
    } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      Usage();
      return 0;
    } else {
      std::fprintf(stderr, "zolvak: unknown option %s\n", argv[i]);
      Usage();
      return 2;
    }
  }
  // Without a display server there is nothing to open a window on (an explicit SDL video
  // driver, such as the dummy one, still counts as a display).
  if (!PlatformHasEnv("DISPLAY") && !PlatformHasEnv("WAYLAND_DISPLAY") && !PlatformHasEnv("SDL_VIDEODRIVER"))
    headless = true;
  if (!headless && !PlatformInit(PlatformBackend::Sdl)) {
    std::fprintf(stderr, "zolvak: no display, running headless\n");
    headless = true;
  }
  if (headless) {
    PlatformInit(PlatformBackend::Headless);
    if (frames < 0) frames = 10;
  }
  if (frames >= 0) PlatformClockUseVirtual(true);
  if (!PlatformWindowCreate("ZOLVAK", 640, 480)) {
    std::fprintf(stderr, "zolvak: cannot create the window\n");
    return -1;
  }
  MainWndSet(1);
  int code = 0;
  bool quit = false;
  for (long frame = 0; !quit && (frames < 0 || frame < frames); ++frame) {
    PlatformMsg m;
    while (PlatformPeekMessage(&m)) {
      if (m.id == WM_QUIT) {
        code = static_cast<int>(m.wparam);
        quit = true;
        break;
      }
      MainClassWndProc(MainWndGet(), m.id, m.wparam, m.lparam);
    }
    PlatformSurfacePresent();
    PlatformSleep(16);
  }
  PlatformShutdown();
  return code;
}
