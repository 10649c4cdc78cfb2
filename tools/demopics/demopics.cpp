// demopics OUTPUT-FOLDER: writes the demo's pictures.
//   bg.png                640 x 480 colour gradient with a horizon
//   title.png             320 x 96 banner with an alpha channel (soft edges)
//   chara_a.png           128 x 224 figure with an alpha channel
//   chara_b_src.png       128 x 224 second figure (the build packs it as chara_b.rct)
//   chara_b_alpha_src.png its transparency as grey (0 opaque ... 255 clear; packed as the
//                         8-bit picture chara_b_.rc8, which the engine takes as its alpha page)
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Rgb {
  uint8_t r, g, b;
};

struct Rgba {
  Rgb c;
  uint8_t a;  // PNG alpha: 255 opaque
};

enum class Kind { Rgb, Grey, Rgba };

bool WritePng(const std::string& path, int w, int h, Kind kind, const std::function<Rgba(int, int)>& pixel) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  const int channels = kind == Kind::Grey ? 1 : kind == Kind::Rgb ? 3 : 4;
  const int type = kind == Kind::Grey ? PNG_COLOR_TYPE_GRAY : kind == Kind::Rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA;
  png_set_IHDR(png, info, w, h, 8, type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(static_cast<size_t>(w) * channels);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      Rgba p = pixel(x, y);
      uint8_t* o = &row[static_cast<size_t>(x) * channels];
      if (kind == Kind::Grey) {
        o[0] = p.c.r;
        continue;
      }
      o[0] = p.c.r;
      o[1] = p.c.g;
      o[2] = p.c.b;
      if (kind == Kind::Rgba) o[3] = p.a;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

uint8_t Clamp(double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Transparency of a figure: a head (circle) over a body (rounded trapezoid); soft edges.
uint8_t FigureAlpha(int x, int y) {
  double cx = 64, head_y = 44, r = 34;
  double d_head = std::hypot(x - cx, y - head_y) - r;
  double half = 30 + (y - 80) * 0.18;
  double d_body = (y < 80 || y > 222) ? 99 : std::fabs(x - cx) - half;
  double d = std::min(d_head, d_body);
  return Clamp(d * 128 + 128);  // inside: 0 (opaque), outside: 255 (clear)
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: demopics OUTPUT-FOLDER\n");
    return 2;
  }
  std::string out = argv[1];
  bool ok = true;
  ok &= WritePng(out + "/bg.png", 640, 480, Kind::Rgb, [](int x, int y) {
    if (y < 300) return Rgba{{Clamp(40 + y * 0.3), Clamp(90 + y * 0.4), Clamp(200 - y * 0.1)}, 255};
    return Rgba{{Clamp(60 + (x % 64) * 0.5), Clamp(120 - (y - 300) * 0.2), 50}, 255};
  });
  ok &= WritePng(out + "/title.png", 320, 96, Kind::Rgba, [](int x, int y) {
    bool stripe = ((x / 16) + (y / 16)) % 2 == 0;
    int edge = std::min(std::min(x, 319 - x), std::min(y, 95 - y));
    return Rgba{stripe ? Rgb{250, 220, 90} : Rgb{230, 120, 40}, Clamp(edge * 32)};
  });
  ok &= WritePng(out + "/chara_a.png", 128, 224, Kind::Rgba, [](int x, int y) {
    Rgb c = y < 80 ? Rgb{240, 200, 170} : Rgb{Clamp(60 + x), 60, Clamp(160 + y / 4)};
    return Rgba{c, static_cast<uint8_t>(255 - FigureAlpha(x, y))};
  });
  ok &= WritePng(out + "/chara_b_src.png", 128, 224, Kind::Rgb, [](int x, int y) {
    return Rgba{y < 80 ? Rgb{230, 190, 160} : Rgb{50, Clamp(120 + x / 2), Clamp(80 + y / 3)}, 255};
  });
  ok &= WritePng(out + "/chara_b_alpha_src.png", 128, 224, Kind::Grey,
                 [](int x, int y) { return Rgba{{FigureAlpha(x, y), 0, 0}, 255}; });
  if (!ok) {
    std::fprintf(stderr, "demopics: cannot write the pictures to %s\n", out.c_str());
    return 1;
  }
  return 0;
}
