// pngpeek FILE [x,y ...]: prints "W H" and then "x,y RRGGBB" for each point (outside: "none").
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

// Decodes the whole picture to 8-bit RGB with libpng's simplified reader, then looks up each point
// in that buffer in argument order.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: pngpeek FILE [x,y ...]\n");
    return 2;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, argv[1])) {
    std::fprintf(stderr, "pngpeek: cannot read %s\n", argv[1]);
    return 1;
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> px(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, px.data(), 0, nullptr)) {
    std::fprintf(stderr, "pngpeek: cannot decode %s\n", argv[1]);
    return 1;
  }
  std::printf("%u %u\n", image.width, image.height);
  for (int i = 2; i < argc; ++i) {
    long x = -1, y = -1;
    // Malformed points count as outside, and one bad point does not stop the rest.
    if (std::sscanf(argv[i], "%ld,%ld", &x, &y) != 2 || x < 0 || y < 0 || x >= long(image.width) ||
        y >= long(image.height)) {
      std::printf("%s none\n", argv[i]);
      continue;
    }
    // Rows are packed at three bytes a pixel: at width 640, point 2,1 starts at byte 1926.
    const unsigned char* p = &px[(size_t(y) * image.width + size_t(x)) * 3];
    std::printf("%ld,%ld %02X%02X%02X\n", x, y, p[0], p[1], p[2]);
  }
  return 0;
}
