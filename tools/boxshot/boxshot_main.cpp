// boxshot [--input FILE]: opens a 640 x 480 window, shows the Yes/No question the text-file
// commands ask before overwriting a file, and prints the id of the button that answered it
// (6 Yes, 7 No). With ZOLVAK_DIALOG_SHOTS set the box is saved there as box-YESNO.png and
// answered No; with --input the events of FILE answer it.
#include <cstdio>
#include <string>

#include "platform/cp932.h"
#include "platform/input.h"
#include "platform/msgbox.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "platform/winmsg.h"

int main(int argc, char** argv) {
  std::string input;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--input" && i + 1 < argc) {
      input = argv[++i];
    } else {
      std::fprintf(stderr, "usage: boxshot [--input FILE]\n");
      return 2;
    }
  }
  if (!PlatformInit(PlatformBackend::Sdl) || !PlatformWindowCreate("boxes", 640, 480)) {
    std::fprintf(stderr, "boxshot: no window\n");
    return 2;
  }
  PlatformSurfaceFill(0, 0, 640, 480, 0x204060);
  PlatformSurfaceFill(0, 320, 640, 160, 0x18305A);
  PlatformSurfacePresent();
  std::string error;
  if (!input.empty() && !PlatformInputScriptLoad(input, &error)) {
    std::fprintf(stderr, "boxshot: input script %s\n", error.c_str());
    PlatformShutdown();
    return 2;
  }
  int answer = PlatformMessageBox(Cp932Lit("demo_report.txt は既に存在します。\n上書きしますか？"),
                                  Cp932Lit("テキストの保存"), MB_YESNO | MB_ICONQUESTION);
  std::printf("%d\n", answer);
  PlatformShutdown();
  return 0;
}
