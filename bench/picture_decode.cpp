// Picture decoding of a 1280 x 720 picture in megapixels per second: the engine's RCT, PNG and
// JPEG loaders beside libpng and libjpeg-turbo decoding the same data directly.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/graphics_state.h"
#include "graphics/grp_error.h"
#include "graphics/page.h"
#include "graphics/picture_source.h"
#include "graphics/rct.h"
#include "graphics/readers.h"
#include "rctpack.h"

namespace {

constexpr int kW = 1280, kH = 720;

// A picture like a game background: smooth gradients with some texture.
std::vector<uint8_t> Picture() {
  // Tightly packed BGR rows of 1280 * 3 = 3840 bytes without padding; the encoders below step
  // through them with the same kW * 3.
  std::vector<uint8_t> bgr(size_t(kW) * kH * 3);
  uint32_t s = 7;
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) {
      // A generator with a fixed start value, wrapping at 32 bits, so each call builds the same
      // picture and all decoders get the same image. One of its bits is the texture, added to the
      // blue byte only.
      s = s * 1103515245u + 12345u;
      uint8_t* p = &bgr[(size_t(y) * kW + x) * 3];
      p[0] = uint8_t(x / 5 + ((s >> 28) & 1));
      p[1] = uint8_t(y / 3);
      p[2] = uint8_t((x + y) / 8);
    }
  return bgr;
}

// The encoded picture that the engine's loaders and the libraries read. OpenMem opens a stream
// directly over this buffer, so it must not be reassigned while such a stream is open.
std::string g_file;
// The name is ignored, so "bg.rct" and the like in the loops below are not paths on disk.
FILE* OpenMem(const char*) { return fmemopen(g_file.data(), g_file.size(), "rb"); }
int ExistsMem(const char*) { return 1; }
void Quiet(const char*) {}

void PngWrite(png_structp png, png_bytep d, png_size_t n) {
  // The io pointer is the output string that EncodePng passed to png_set_write_fn.
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(d), n);
}
void PngFlush(png_structp) {}

std::string EncodePng(const std::vector<uint8_t>& bgr) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, PngWrite, PngFlush);
  png_set_IHDR(png, info, kW, kH, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Tells libpng that the rows arrive as BGR; it swaps them to the RGB order declared in the
  // header. It must come before the first row is written.
  png_set_bgr(png);
  for (int y = 0; y < kH; y++) png_write_row(png, const_cast<uint8_t*>(&bgr[size_t(y) * kW * 3]));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::string EncodeJpeg(const std::vector<uint8_t>& bgr) {
  jpeg_compress_struct c;
  jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  // libjpeg allocates the output buffer and may replace it as it grows, so mem and size are valid
  // only after jpeg_finish_compress. The caller owns the buffer, hence the copy and the free
  // below.
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = kW;
  c.image_height = kH;
  c.input_components = 3;
  c.in_color_space = JCS_EXT_BGR;
  // The defaults depend on in_color_space, so that is set first; the quality comes after, since
  // the defaults would overwrite it.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_start_compress(&c, TRUE);
  // jpeg_write_scanlines advances next_scanline, which serves as both loop counter and row index.
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = const_cast<uint8_t*>(&bgr[size_t(c.next_scanline) * kW * 3]);
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::string out(reinterpret_cast<char*>(mem), size);
  free(mem);
  return out;
}

// Installs the in-memory source and the silent report sink on the first call only, then replaces
// the picture on each call. Called before the timed loop, so encoding is never measured.
void Setup(const std::string& file) {
  static bool once = false;
  if (!once) {
    GrpSetReportSink(Quiet);
    PicSetSource(OpenMem, ExistsMem);
    once = true;
  }
  g_file = file;
}

void Rate(benchmark::State& state) {
  // One iteration decodes 1280 * 720 / 1e6 = 0.9216 Mpx; the counter multiplies that by the
  // iterations and divides by the time.
  state.counters["Mpx"] =
      benchmark::Counter(double(kW) * kH / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Rct_Engine(benchmark::State& state) {
  std::vector<uint8_t> bgr = Picture();
  std::vector<uint8_t> f = RctWriteFile(bgr.data(), kW, kH);
  Setup(std::string(f.begin(), f.end()));
  for (auto _ : state) {
    TPage* p = RctLoad("bg.rct");
    benchmark::DoNotOptimize(p->pixels);
    // The page is freed inside the loop, so its release is timed with the decoding and pages do
    // not pile up over the iterations.
    PageFree(p, 1);
  }
  Rate(state);
}

void BM_Png_Engine(benchmark::State& state) {
  Setup(EncodePng(Picture()));
  for (auto _ : state) {
    g_gfx.png_valid = false;  // decode each time, not from the one-entry cache
    TPage* p = PngLoad("bg.png");
    benchmark::DoNotOptimize(p->pixels);
    PageFree(p, 1);
  }
  Rate(state);
}

void BM_Png_Libpng(benchmark::State& state) {
  Setup(EncodePng(Picture()));
  // One output buffer serves all iterations, so its allocation is not timed.
  std::vector<uint8_t> out(size_t(kW) * kH * 3);
  for (auto _ : state) {
    FILE* f = OpenMem(nullptr);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_read_info(png, info);
    // Set before the first row is read, so that libpng delivers BGR.
    png_set_bgr(png);
    for (int y = 0; y < kH; y++) png_read_row(png, &out[size_t(y) * kW * 3], nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(f);
    benchmark::DoNotOptimize(out.data());
  }
  Rate(state);
}

void BM_Jpeg_Engine(benchmark::State& state) {
  Setup(EncodeJpeg(Picture()));
  for (auto _ : state) {
    TPage* p = JpegLoad("bg.jpg");
    benchmark::DoNotOptimize(p->pixels);
    PageFree(p, 1);
  }
  Rate(state);
}

void BM_Jpeg_Libjpeg(benchmark::State& state) {
  Setup(EncodeJpeg(Picture()));
  std::vector<uint8_t> out(size_t(kW) * kH * 3);
  for (auto _ : state) {
    jpeg_decompress_struct d;
    jpeg_error_mgr e;
    d.err = jpeg_std_error(&e);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(g_file.data()), g_file.size());
    jpeg_read_header(&d, TRUE);
    // jpeg_read_header fills in a default output colour space, so this override has to follow it
    // and precede jpeg_start_decompress.
    d.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&d);
    // jpeg_read_scanlines advances output_scanline, so each pass decodes into the next row of out.
    while (d.output_scanline < d.output_height) {
      JSAMPROW r = &out[size_t(d.output_scanline) * kW * 3];
      jpeg_read_scanlines(&d, &r, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    benchmark::DoNotOptimize(out.data());
  }
  Rate(state);
}

}  // namespace

BENCHMARK(BM_Rct_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Png_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Png_Libpng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jpeg_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jpeg_Libjpeg)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
