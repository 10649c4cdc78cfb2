// rctpack: packs a PNG, BMP or JPEG picture into an RCT (24-bit) or RC8 (8-bit) file.
//   rctpack [--rc8] [--key TEXT] [--base FILE] input output
// --key scrambles with the picture key built from TEXT; --base makes a difference picture
// whose pure red (255, 0, 0) pixels show FILE. --rc8 needs an 8-bit BMP or a grey picture.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/hash.h"
#include "graphics/graphics_state.h"
#include "graphics/grp_error.h"
#include "graphics/page.h"
#include "graphics/picture_source.h"
#include "graphics/readers.h"
#include "platform/fs.h"
#include "rctpack.h"

namespace {

int Usage() {
  fprintf(stderr, "usage: rctpack [--rc8] [--key TEXT] [--base FILE] input output\n");
  return 2;
}

void QuietReport(const char* text) { fprintf(stderr, "rctpack: %s\n", text); }

}  // namespace

int main(int argc, char** argv) {
  bool rc8 = false;
  TRctWriteOptions opt;
  std::vector<std::string> files;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    // An option that needs a value matches only when an argument follows it, so "--key" as the
    // last argument falls through to the dash test and ends in the usage text.
    if (a == "--rc8") rc8 = true;
    else if (a == "--key" && i + 1 < argc) {
      // The key table is shared state that RctWriteFile reads later, so it has to be built before
      // any packing starts.
      KeyTableBuild(argv[++i]);
      opt.scramble = true;
    } else if (a == "--base" && i + 1 < argc) opt.base_name = argv[++i];
    else if (!a.empty() && a[0] == '-') return Usage();
    else files.push_back(a);
  }
  if (files.size() != 2) return Usage();
  GrpSetReportSink(QuietReport);
  std::string in = FsAbsolute(files[0]);
  // The loaders below get the bare file name, so the folder of the input must be set before they
  // run.
  PicSetBaseFolder(FsDirName(in));
  std::string name = FsBaseName(in);
  // Takes the last four characters, dot included, so "A.PNG" ends up as ".png". A shorter name
  // gives an empty extension, which picks no loader and is reported as unreadable.
  std::string ext = name.size() >= 4 ? name.substr(name.size() - 4) : "";
  // tolower is undefined for negative values, which a plain char can hold for non-ASCII names,
  // hence the cast.
  for (char& c : ext) c = char(tolower(static_cast<unsigned char>(c)));
  TPage* page = ext == ".png" ? PngLoad(name.c_str())
                : ext == ".bmp" ? BmpLoad(name.c_str())
                : ext == ".jpg" ? JpegLoad(name.c_str())
                                : nullptr;
  if (!page) {
    fprintf(stderr, "rctpack: cannot read %s\n", files[0].c_str());
    return 1;
  }
  const int32_t w = page->width, h = page->height;
  std::vector<uint8_t> out;
  if (rc8) {
    std::vector<uint8_t> index(size_t(w) * h);
    uint8_t palette[768];
    for (int i = 0; i < 256; i++) {
      // Page palettes have four bytes per entry and the file has three. A 24-bit page gets a grey
      // ramp instead, where entry i is (i, i, i), so a grey level can serve as its own index.
      const uint8_t* p = page->eight_bit ? page->palette + i * 4 : nullptr;
      palette[i * 3 + 0] = p ? p[0] : uint8_t(i);
      palette[i * 3 + 1] = p ? p[1] : uint8_t(i);
      palette[i * 3 + 2] = p ? p[2] : uint8_t(i);
    }
    for (int32_t y = 0; y < h; y++) {
      const uint8_t* row = PageRow(page, y);
      for (int32_t x = 0; x < w; x++) {
        if (page->eight_bit) {
          index[size_t(y) * w + x] = row[x];
        } else {
          const uint8_t* p = row + x * 3;
          // Equal channels are what makes one byte enough: (90, 90, 90) becomes index 90, which
          // the ramp turns back into the same grey.
          if (p[0] != p[1] || p[1] != p[2]) {
            fprintf(stderr, "rctpack: --rc8 needs an 8-bit or grey picture\n");
            return 1;
          }
          index[size_t(y) * w + x] = p[0];
        }
      }
    }
    out = Rc8WriteFile(index.data(), w, h, palette);
  } else {
    if (page->eight_bit) {
      fprintf(stderr, "rctpack: an 8-bit picture needs --rc8\n");
      return 1;
    }
    // The packer expects rows without gaps: at width 10, row 2 starts at byte 60.
    std::vector<uint8_t> bgr(size_t(w) * h * 3);
    for (int32_t y = 0; y < h; y++) memcpy(&bgr[size_t(y) * w * 3], PageRow(page, y), size_t(w) * 3);
    out = RctWriteFile(bgr.data(), w, h, opt);
  }
  FILE* f = fopen(files[1].c_str(), "wb");
  // fclose writes out what is still buffered, so its result counts as part of the write.
  if (!f || fwrite(out.data(), 1, out.size(), f) != out.size() || fclose(f) != 0) {
    fprintf(stderr, "rctpack: cannot write %s\n", files[1].c_str());
    return 1;
  }
  GraphicsStateReset();
  return 0;
}
