// Program entry: parses the command line, picks the backend, makes the game folder current and
// runs the program.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "graphics/present.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/input.h"
#include "platform/menubar.h"
#include "platform/msgbox.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "platform/window.h"
#include "shell/screen_modes.h"
#include "shell/shutdown.h"
#include "shell/startup.h"

namespace {

long g_frames_left = -1;
std::string g_screenshot;
std::string g_window_shot;
bool g_open_menu = false;
bool g_full_screen = false;

void Usage() {
  std::puts(
      "usage: zolvak [options] [game-folder] [/DEBUG:handle]\n"
      "Runs the game in game-folder (default: the current folder).\n"
      "  --headless         run without a window (chosen by itself when there is no display)\n"
      "  --frames N         run N frames on a virtual clock, then end in order (otherwise the\n"
      "                     machine clock runs, also headless)\n"
      "  --screenshot FILE  with --frames: write the last frame to FILE as PNG (at frame N, or\n"
      "                     the last one shown when the game ends first)\n"
      "  --window-shot FILE with --frames: write what the window shows (menu bar included)\n"
      "  --open-menu        open the menu bar's first menu once started, as Alt does\n"
      "  --full-screen      switch to full screen once started, as F4 does\n"
      "  --input FILE       play the timed input events of FILE (one a line: ms kind values;\n"
      "                     kinds key_down key_up key repeat move down up click wheel\n"
      "                     focus_lost focus_gained joy joy_off); the player's input is ignored\n"
      "  --help             show this text\n"
      "Environment: ZOLVAK_BOX_ANSWERS=1,2,... answers message boxes in order without showing\n"
      "them (1 OK, 2 Cancel, 4 Retry, 6 Yes, 7 No); for tests and unattended runs.");
}

// When start-up is complete (the last run's screen mode is restored by then).
void OnStarted() {
  if (g_full_screen) FullScreenSet(1);
  if (g_open_menu) PlatformMenuOpenByKey();
}

// Writes the pictures the command line asked for, once a run. At frame N the window is brought
// up to date first; at an end the script reached by itself the frame shown last is written (the
// screen page is gone by then, and a repaint would show nothing of the game).
int WriteShots(bool repaint) {
  static bool written = false;
  if (written) return 0;
  written = true;
  int code = 0;
  if (!g_screenshot.empty() &&
      !(repaint ? PresentScreenshot(g_screenshot.c_str()) : PlatformSurfaceSavePng(g_screenshot))) {
    std::fprintf(stderr, "zolvak: cannot write %s\n", g_screenshot.c_str());
    code = 1;
  }
  if (!g_window_shot.empty() && !PlatformWindowSavePng(g_window_shot)) {
    std::fprintf(stderr, "zolvak: cannot write %s\n", g_window_shot.c_str());
    code = 1;
  }
  return code;
}

// Every end of the process (the script's end command, a confirmed close, a fatal box, frame N)
// comes here before exit(): the shots of an orderly end, then the platform layer closes the
// sound output, the window with its menu and dialog layers, and SDL, while everything they use
// is still alive. Static destructors are left nothing to do.
void OnProcessExit(int code) {
  const bool shots_failed = code == 0 && WriteShots(false) != 0;
  PlatformShutdown();
  if (shots_failed) {
    std::fflush(nullptr);
    std::exit(1);
  }
}

void OnFrame() {
  if (g_frames_left < 0) return;
  if (--g_frames_left > 0) return;
  int code = WriteShots(true);
  ShellOrderlyEnd();
  PlatformExit(code);
}

void QueueBoxAnswers() {
  std::string answers = PlatformGetEnv("ZOLVAK_BOX_ANSWERS");
  for (const char* p = answers.c_str(); *p;) {
    char* end;
    long v = std::strtol(p, &end, 10);
    if (end == p) break;
    PlatformBoxQueueAnswer(static_cast<int>(v));
    p = *end == ',' ? end + 1 : end;
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool headless = false;
  std::string folder;
  std::string input_script;
  TStartupArgs args;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--headless") {
      headless = true;
    } else if (a == "--frames" && i + 1 < argc) {
      g_frames_left = std::strtol(argv[++i], nullptr, 10);
      if (g_frames_left < 1) g_frames_left = 1;
    } else if (a == "--screenshot" && i + 1 < argc) {
      g_screenshot = FsAbsolute(argv[++i]);
    } else if (a == "--window-shot" && i + 1 < argc) {
      g_window_shot = FsAbsolute(argv[++i]);
    } else if (a == "--open-menu") {
      g_open_menu = true;
    } else if (a == "--full-screen") {
      g_full_screen = true;
    } else if (a == "--input" && i + 1 < argc) {
      input_script = FsAbsolute(argv[++i]);
    } else if (a == "--help" || a == "-h") {
      Usage();
      return 0;
    } else if (a.rfind("/DEBUG:", 0) == 0) {
      args.command_line += (args.command_line.empty() ? "" : " ") + a;
    } else if (!a.empty() && a[0] != '-' && folder.empty()) {
      folder = a;
    } else {
      std::fprintf(stderr, "zolvak: unknown option %s\n", a.c_str());
      Usage();
      return 2;
    }
  }
  if ((!g_screenshot.empty() || !g_window_shot.empty()) && g_frames_left < 0) {
    std::fprintf(stderr, "zolvak: --screenshot and --window-shot need --frames N\n");
    return 2;
  }
  if (!folder.empty() && !FsSetCurrentDir(folder)) {
    std::fprintf(stderr, "zolvak: cannot open the game folder %s\n", folder.c_str());
    return 2;
  }
  // Without a display server there is nothing to open a window on (an explicit SDL video
  // driver, such as the dummy one, still counts as a display).
  if (!PlatformHasEnv("DISPLAY") && !PlatformHasEnv("WAYLAND_DISPLAY") && !PlatformHasEnv("SDL_VIDEODRIVER"))
    headless = true;
  if (!headless && !PlatformInit(PlatformBackend::Sdl)) {
    std::fprintf(stderr, "zolvak: no display, running headless\n");
    headless = true;
  }
  if (headless) PlatformInit(PlatformBackend::Headless);
  // A fixed-frame run steps the virtual clock; any other run keeps the machine's time, so that
  // a headless game waits (and sleeps) as long as a player's window would.
  PlatformClockUseVirtual(g_frames_left > 0);
  QueueBoxAnswers();
  if (!input_script.empty()) {
    std::string error;
    if (!PlatformInputScriptLoad(input_script, &error)) {
      std::fprintf(stderr, "zolvak: input script %s\n", error.c_str());
      PlatformShutdown();
      return 2;
    }
  }
  args.on_frame = OnFrame;
  args.on_started = OnStarted;
  PlatformSetExitHandler(OnProcessExit);
  int code = WinMain(args);
  if (code == 0 && WriteShots(false) != 0) code = 1;
  PlatformShutdown();
  return code;
}
