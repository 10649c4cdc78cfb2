#include "gfx_fixture.h"

#include <jpeglib.h>
#include <png.h>

#include <cstring>
#include <map>

#include "base/hash.h"
#include "graphics/graphics_state.h"
#include "graphics/grp_error.h"
#include "graphics/picture_source.h"
#include "graphics/dirty_grid.h"
#include "graphics/page_marks.h"
#include "platform/cp932.h"
#include "platform/fs.h"
#include "platform/path.h"
#include "support/test_support.h"

namespace {

std::vector<std::string> g_reports;
std::map<std::string, int> g_opens;
std::string g_dir;

void RecordReport(const char* text) { g_reports.push_back(Cp932ToUtf8(text)); }

FILE* CountingOpen(const char* name) {
  g_opens[name]++;
  std::string path = PathResolve(g_dir, name);
  return path.empty() || !FsIsFile(path) ? nullptr : FsOpen(path, "rb");
}

std::map<std::string, int> g_exists;

int Exists(const char* name) {
  g_exists[name]++;
  std::string path = PathResolve(g_dir, name);
  return !path.empty() && FsIsFile(path) ? 1 : 0;
}

void PngWriteToString(png_structp png, png_bytep data, png_size_t n) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), n);
}
void PngFlush(png_structp) {}

}  // namespace

int GfxOpenCount(const std::string& name) { return g_opens[name]; }
int GfxExistsCount(const std::string& name) { return g_exists[name]; }

TRgbImage TestPattern(int32_t w, int32_t h, uint32_t seed) {
  TRgbImage img;
  img.w = w;
  img.h = h;
  img.bgr.resize(size_t(w) * h * 3);
  uint32_t s = seed;
  for (int32_t y = 0; y < h; y++)
    for (int32_t x = 0; x < w; x++) {
      uint8_t* p = img.at(x, y);
      if ((x / 8 + y / 8) % 3 == 0) {  // flat patches
        p[0] = 10;
        p[1] = 200;
        p[2] = 30;
      } else if ((x / 8 + y / 8) % 3 == 1) {  // gradients
        p[0] = uint8_t(x * 3);
        p[1] = uint8_t(y * 5);
        p[2] = uint8_t(x + y);
      } else {  // noise
        s = s * 1103515245u + 12345u;
        p[0] = uint8_t(s >> 16);
        p[1] = uint8_t(s >> 8);
        p[2] = uint8_t(s >> 24);
      }
    }
  return img;
}

std::string EncodePng(const TPngSpec& sp) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, PngWriteToString, PngFlush);
  png_set_IHDR(png, info, png_uint_32(sp.w), png_uint_32(sp.h), sp.bit_depth, sp.colour_type,
               sp.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> pal;
  if (sp.colour_type == PNG_COLOR_TYPE_PALETTE) {
    for (size_t i = 0; i + 2 < sp.palette.size(); i += 3)
      pal.push_back(png_color{sp.palette[i], sp.palette[i + 1], sp.palette[i + 2]});
    png_set_PLTE(png, info, pal.data(), int(pal.size()));
  }
  png_color_16 key{};
  if (!sp.trns.empty())
    png_set_tRNS(png, info, sp.trns.data(), int(sp.trns.size()), nullptr);
  if (sp.trns_grey >= 0) {
    key.gray = png_uint_16(sp.trns_grey);
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
  if (sp.trns_r >= 0) {
    key.red = png_uint_16(sp.trns_r);
    key.green = png_uint_16(sp.trns_g);
    key.blue = png_uint_16(sp.trns_b);
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
  png_write_info(png, info);
  size_t row_bytes = sp.samples.size() / size_t(sp.h);
  std::vector<png_bytep> rows(size_t(sp.h));
  std::vector<uint8_t> data = sp.samples;
  for (int32_t y = 0; y < sp.h; y++) rows[size_t(y)] = data.data() + size_t(y) * row_bytes;
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

namespace {

// A JPEG in memory: the rows come from row(y); configure sets the compressor up after defaults.
template <class Configure, class Row>
std::string CompressJpeg(int32_t w, int32_t h, int components, J_COLOR_SPACE in, Configure configure, Row row) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = JDIMENSION(w);
  c.image_height = JDIMENSION(h);
  c.input_components = components;
  c.in_color_space = in;
  jpeg_set_defaults(&c);
  configure(c);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = const_cast<uint8_t*>(row(int32_t(c.next_scanline)));
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::string out(reinterpret_cast<char*>(mem), size);
  free(mem);
  return out;
}

}  // namespace

std::string EncodeJpeg(const TRgbImage& img, bool progressive, bool grey) {
  std::vector<uint8_t> row(size_t(img.w) * 3);
  return CompressJpeg(
      img.w, img.h, grey ? 1 : 3, grey ? JCS_GRAYSCALE : JCS_EXT_BGR,
      [&](jpeg_compress_struct& c) {
        jpeg_set_quality(&c, 90, TRUE);
        if (progressive) jpeg_simple_progression(&c);
      },
      [&](int32_t y) -> const uint8_t* {
        const uint8_t* src = &img.bgr[size_t(y) * img.w * 3];
        if (!grey) return src;
        for (int32_t x = 0; x < img.w; x++) row[size_t(x)] = src[x * 3 + 1];
        return row.data();
      });
}

std::string EncodeCmykJpeg(int32_t w, int32_t h, const std::vector<uint8_t>& inks, bool ycck, bool adobe) {
  return CompressJpeg(
      w, h, 4, JCS_CMYK,
      [&](jpeg_compress_struct& c) {
        jpeg_set_colorspace(&c, ycck ? JCS_YCCK : JCS_CMYK);
        c.write_Adobe_marker = adobe ? TRUE : FALSE;
        jpeg_set_quality(&c, 100, TRUE);
      },
      [&](int32_t y) { return &inks[size_t(y) * w * 4]; });
}

std::vector<uint8_t> DecodeJpegDirect(const std::string& data, int32_t* w, int32_t* h) {
  jpeg_decompress_struct d;
  jpeg_error_mgr err;
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(data.data()), data.size());
  jpeg_read_header(&d, TRUE);
  d.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&d);
  *w = int32_t(d.output_width);
  *h = int32_t(d.output_height);
  std::vector<uint8_t> out(size_t(*w) * *h * 3);
  while (d.output_scanline < d.output_height) {
    JSAMPROW r = &out[size_t(d.output_scanline) * *w * 3];
    jpeg_read_scanlines(&d, &r, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return out;
}

std::string EncodeBmp(int bits, int32_t w, int32_t h, const std::vector<uint8_t>& px,
                      bool top_down, const std::vector<uint8_t>& pal) {
  const int bpp = bits / 8;
  const size_t row = bits == 32 ? size_t(w) * 4 : (size_t(w) * bpp + 3) & ~size_t(3);
  const size_t pal_bytes = bits == 8 ? 1024 : 0;
  const size_t off = 14 + 40 + pal_bytes;
  std::string f(off + row * size_t(h), '\0');
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) f[at + i] = char(v >> (8 * i));
  };
  f[0] = 'B';
  f[1] = 'M';
  put32(2, uint32_t(f.size()));
  put32(10, uint32_t(off));
  put32(14, 40);
  put32(18, uint32_t(w));
  put32(22, uint32_t(top_down ? -h : h));
  f[26] = 1;
  f[28] = char(bits);
  if (bits == 8) {
    put32(46, 256);
    for (int i = 0; i < 256; i++)
      for (int c = 0; c < 3; c++) f[54 + i * 4 + c] = char(pal.empty() ? i : pal[size_t(i) * 3 + c]);
  }
  for (int32_t y = 0; y < h; y++) {
    int32_t fy = top_down ? y : h - 1 - y;
    memcpy(&f[off + row * size_t(fy)], &px[size_t(y) * w * bpp], size_t(w) * bpp);
  }
  return f;
}

void GfxTest::SetUp() {
  TestResetPlatform();
  GraphicsStateReset();
  KeyTablesReset();
  DirtyMarkLogClear();
  g_reports.clear();
  g_opens.clear();
  g_exists.clear();
  dir_ = TestMakeTempDir("gfx");
  g_dir = dir_;
  PicSetSource(CountingOpen, Exists);
  PicSetPixelLimit(0);
  GrpSetReportSink(RecordReport);
  GrpSetRunModeSource(nullptr);
}

void GfxTest::TearDown() {
  GraphicsStateReset();
  PicSetSource(nullptr, nullptr);
  GrpSetReportSink(nullptr);
}

void GfxTest::Write(const std::string& name, const std::string& bytes) {
  ASSERT_TRUE(TestWriteFile(FsJoin(dir_, name), bytes));
}
void GfxTest::Write(const std::string& name, const std::vector<uint8_t>& bytes) {
  Write(name, std::string(bytes.begin(), bytes.end()));
}
void GfxTest::Remove(const std::string& name) { FsRemove(FsJoin(dir_, name)); }
const std::vector<std::string>& GfxTest::Reports() { return g_reports; }
bool GfxTest::Reported(const std::string& part) {
  for (const std::string& r : g_reports)
    if (r.find(part) != std::string::npos) return true;
  return false;
}
void GfxTest::ClearReports() { g_reports.clear(); }

std::vector<uint8_t> GfxTest::Pixel(const TPage* p, int32_t x, int32_t y) {
  const uint8_t* q = PageRow(p, y) + x * 3;
  return {q[0], q[1], q[2]};
}

bool GfxTest::SameBgr(const TPage* p, const TRgbImage& img) {
  if (!p || p->eight_bit || p->width != img.w || p->height != img.h) return false;
  for (int32_t y = 0; y < img.h; y++)
    if (memcmp(PageRow(p, y), &img.bgr[size_t(y) * img.w * 3], size_t(img.w) * 3) != 0) return false;
  return true;
}
