// democlip OUT.mpg [frames] [width height]: writes a demo clip (see democlip.h).
// democlip --frame-at PICTURE X Y W H: prints which clip frame a movie window there shows.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "democlip.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: democlip OUT.mpg [frames] [width height]\n");
    return 2;
  }
  if (std::string(argv[1]) == "--frame-at") {
    int frame = -1;
    if (argc != 7 || !DemoClipFrameInPicture(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                                             std::atoi(argv[6]), &frame)) {
      std::fprintf(stderr, "democlip: cannot read the picture\n");
      return 1;
    }
    std::printf("%d\n", frame);
    return 0;
  }
  TDemoClipSpec spec;
  if (argc >= 3) spec.frames = std::atoi(argv[2]);
  if (argc >= 5) {
    spec.width = std::atoi(argv[3]);
    spec.height = std::atoi(argv[4]);
  }
  std::string error;
  if (!DemoClipWrite(argv[1], spec, &error)) {
    std::fprintf(stderr, "democlip: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  return 0;
}
