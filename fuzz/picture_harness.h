// Shared body of the picture fuzz targets and of their seed-replay test: the input becomes the
// one data file the picture source knows (an in-memory stream), and each reader runs its size
// queries and loads over it. Reports go nowhere; every call must return without a crash.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "graphics/graphics_state.h"
#include "graphics/grp_error.h"
#include "graphics/page.h"
#include "graphics/picture_source.h"
#include "graphics/rct.h"
#include "graphics/readers.h"
#include "platform/msgbox.h"
#include "platform/platform.h"

namespace fuzz_picture {

inline const uint8_t* g_data = nullptr;
inline size_t g_size = 0;

inline FILE* Open(const char*) {
  if (g_size == 0) return nullptr;
  return fmemopen(const_cast<uint8_t*>(g_data), g_size, "rb");
}
inline int Exists(const char*) { return g_size ? 1 : 0; }
inline void Quiet(const char*) {}

// Reads the first and last pixel byte of every row: a page whose size disagrees with its
// pixel memory shows up under the address sanitizer.
inline uint32_t Touch(const TPage* p) {
  uint32_t sum = 0;
  if (!p) return 0;
  for (int32_t y = 0; y < p->height; y++)
    sum += PageRow(p, y)[0] + PageRow(p, y)[(p->eight_bit ? 1 : 3) * p->width - 1];
  return sum;
}

inline void Begin(const uint8_t* data, size_t size) {
  static bool started = false;
  if (!started) {
    PlatformInit(PlatformBackend::Headless);
    started = true;
  }
  g_data = data;
  g_size = size;
  PicSetSource(Open, Exists);
  GrpSetReportSink(Quiet);
  PicSetPixelLimit(int64_t(1) << 18);
}

inline void End() {
  GraphicsStateReset();
  PlatformBoxClearRecords();
}

inline void Load(TPage* p) {
  volatile uint32_t sink = Touch(p);
  (void)sink;
  PageFree(p, 1);
}

inline int Rct(const uint8_t* data, size_t size) {
  Begin(data, size);
  RctWidth("f.rct");
  RctHeight("f.rct");
  Load(RctLoad("f.rct"));
  End();
  return 0;
}

inline int Rc8(const uint8_t* data, size_t size) {
  Begin(data, size);
  RctWidth("f.rc8");
  Load(Rc8Load("f.rc8"));
  End();
  return 0;
}

inline int Bmp(const uint8_t* data, size_t size) {
  Begin(data, size);
  BmpExists("f_.bmp");
  BmpWidth("f.bmp");
  BmpHeight("f_.bmp");
  Load(BmpLoad("f.bmp"));
  Load(BmpLoad("f_.bmp"));
  End();
  return 0;
}

inline int Png(const uint8_t* data, size_t size) {
  Begin(data, size);
  PngExists("f_.png");
  PngWidth("f.png");
  Load(PngLoad("f.png"));
  Load(PngLoad("f_.png"));
  End();
  return 0;
}

inline int Jpeg(const uint8_t* data, size_t size) {
  Begin(data, size);
  JpegWidth("f.jpg");
  JpegHeight("f.jpg");
  Load(JpegLoad("f.jpg"));
  End();
  return 0;
}

}  // namespace fuzz_picture
