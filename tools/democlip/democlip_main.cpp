// democlip OUT.mpg [frames] [width height]: writes a demo clip (see democlip.h).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "democlip.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: democlip OUT.mpg [frames] [width height]\n");
    return 2;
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
