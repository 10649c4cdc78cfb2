// Rotation, scaling and the bilinear scaler. GrpModifyCopy copies a source rectangle into a
// destination rectangle turned by an angle and scaled by two factors about the rectangles'
// centres: a plain centred copy when nothing changes, the bilinear scaler HQGrpModifyCopy for
// positive scales, a nearest-neighbour transform in 16.16 fixed point for rotations and
// mirrors. HQGrpModifyCopy (18.14 fixed point) is also the presentation's scaler; large jobs
// are cut into row bands for the persistent worker pool. Callers are sprite transforms, the
// presentation and the grp_modify_copy command; all run on the main thread, one job at a time.
// The operations work on pixel views, so that any surface laid out like a page can be used.
#pragma once
#include <cstdint>

#include "graphics/page.h"  // TRect

// A surface laid out like a page: rows top-down, stride bytes apart; 24-bit pixels are
// B, G, R; 8-bit pixels index a 256-entry palette of (B, G, R, 0).
struct TPixelView {
  uint8_t* bits = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;
  int32_t bpp = 24;                  // 8 or 24
  const uint8_t* palette = nullptr;  // 8-bit views; null reads as the grey palette
  TPixelView* alpha = nullptr;       // optional 8-bit transparency (0 opaque … 255 clear)
};

// Scales closer to zero than this (either axis, inclusive) draw nothing.
constexpr double kScalerMinScale = 0.002;
// Degrees to radians as the engine has always converted them (3.1415926535 / 180).
constexpr double kScalerRadiansPerDegree = 0.017453292519444445;
// The bilinear scaler cuts jobs whose clipped source has at least this many rows.
constexpr int32_t kScalerSplitMinRows = 100;

// Copies src_rect of src into dst_rect of dst turned by angle degrees (clockwise on screen)
// and scaled by x_scale, y_scale (negative: mirrored). Alpha pages go along. The rectangles
// passed in are not changed.
void GrpModifyCopy(const TPixelView& src, const TRect& src_rect, TPixelView& dst,
                   const TRect& dst_rect, double angle, double x_scale, double y_scale);
// Bilinear scaling, 24 -> 24 and 8 -> 8 only; positive finite scales. Returns after every
// destination row is written. Other depth pairs draw nothing and write a diagnostic line.
void HQGrpModifyCopy(const TPixelView& src, const TRect& src_rect, TPixelView& dst,
                     const TRect& dst_rect, double x_scale, double y_scale);
// Interpolates count pixels of one 24-bit source row horizontally into out: sample j lies at
// start + j * step (18.14 fixed point, from the row's first pixel); needs the right neighbour.
void HQScaleRow24(uint8_t* out, const uint8_t* row, int64_t start, int64_t step, int32_t count);
// The same for 8-bit rows.
void HQScaleRow8(uint8_t* out, const uint8_t* row, int64_t start, int64_t step, int32_t count);

// Bands the bilinear scaler uses for a job with src_rows clipped source rows on a machine with
// processors processors: 8, 4 or 2 from 100 rows on, else 1.
int ScalerBandCountFor(int32_t src_rows, int processors);

// Script command: the last three arguments are floats. Always 0.
int grp_modify_copy(int32_t source, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                    int32_t destination, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
                    double angle, double x_scale, double y_scale);

// Links to the page code, connected by whoever owns pages and error reports.
struct TScalerPageLink {
  // Fills view for a script page value (alpha: storage for its alpha page view, which view
  // then points at); false when the value is not a page.
  bool (*lookup)(int32_t page, TPixelView* view, TPixelView* alpha) = nullptr;
  // Marks a changed rectangle of a page for the next frame.
  void (*mark_dirty)(int32_t page, const TRect& rect) = nullptr;
};
using ScalerTextSink = void (*)(const char* text);
// Null members: no page is known and nothing is marked.
void ScalerSetPageLink(const TScalerPageLink& link);
// Command error reports (CP932 text); null restores the default (stderr).
void ScalerSetReportSink(ScalerTextSink sink);
// The debugger output line of unsupported depths; null restores the default (stderr).
void ScalerSetDebugOutput(ScalerTextSink sink);

// Test and benchmark controls: force the band count of split jobs (1, 2, 4 or 8; 0 follows the
// processor count), and read how many bands the last bilinear job used (0: nothing drawn).
void ScalerForceBands(int bands);
int ScalerLastJobBands();
// Forgets forced bands and the last-job record; seams and worker threads stay.
void ScalerReset();
