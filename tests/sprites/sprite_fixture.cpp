/*
 * Gives each sprite test a fresh graphics state, a front page and a captured list of error
 * reports. SetUp ends in UseSettings, which loads the settings text and builds the front page from
 * the client size it yields; a test may call it again for another size. The remaining helpers
 * build solid pages or BMP bytes, move the clock, and turn pixels and dirty cells into values that
 * are easy to compare.
 */
#include "sprite_fixture.h"

#include <cstdio>
#include <cstring>

#include "base/env.h"
#include "graphics/graphics_state.h"
#include "graphics/grp_error.h"
#include "graphics/picture_source.h"
#include "graphics/page_marks.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "support/test_support.h"

namespace {
std::vector<std::string> g_reports;
// Reports are kept as UTF-8, so that Reported can search them for the Japanese literals in the
// tests.
void Record(const char* text) { g_reports.push_back(Cp932ToUtf8(text)); }

void LoadSettings(const std::string& text) {
  EnvReset();
  FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  // A failed ASSERT returns from this helper only; UseSettings still carries on after it.
  ASSERT_NE(f, nullptr);
  EnvLoadStream(f);
  fclose(f);
}

void Put32(std::string& f, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) f[at + i] = char(v >> (8 * i));
}
}  // namespace

std::string SpriteTest::SolidBmp(int bits, int32_t w, int32_t h, uint32_t value) {
  const int bpp = bits / 8;
  // BMP rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits take 15 bytes, stored as 16.
  const size_t row = (size_t(w) * bpp + 3) & ~size_t(3);
  const size_t off = 54 + (bits == 8 ? 1024 : 0);
  std::string f(off + row * h, '\0');
  f[0] = 'B';
  f[1] = 'M';
  Put32(f, 2, uint32_t(f.size()));
  Put32(f, 10, uint32_t(off));
  Put32(f, 14, 40);
  Put32(f, 18, uint32_t(w));
  Put32(f, 22, uint32_t(h));
  f[26] = 1;
  f[28] = char(bits);
  if (bits == 8) {
    Put32(f, 46, 256);
    // A grey ramp, so an 8-bit pixel's index is also its grey level.
    for (int i = 0; i < 256; i++)
      for (int c = 0; c < 3; c++) f[54 + i * 4 + c] = char(i);
  }
  for (int32_t y = 0; y < h; y++)
    for (int32_t x = 0; x < w; x++) {
      char* p = &f[off + row * y + size_t(x) * bpp];
      if (bits == 8) {
        p[0] = char(value);
      } else {
        p[0] = char(value >> 16);
        p[1] = char(value >> 8);
        p[2] = char(value);
      }
    }
  return f;
}

void SpriteTest::SetUp() {
  TestResetPlatform();
  GraphicsStateReset();
  g_reports.clear();
  GrpSetReportSink(Record);
  GrpSetRunModeSource(nullptr);
  SpriteSetClock(nullptr);
  dir_ = TestMakeTempDir("sprites");
  PicSetBaseFolder(dir_);
  UseSettings("CLIENT_WIDTH 64\nCLIENT_HEIGHT 48\n");
}

void SpriteTest::UseSettings(const std::string& lines) {
  LoadSettings(lines + "[EOF]\n");
  // The reset comes before the new front page is made, and front and front_id change here, so take
  // copies of them only after this call.
  GraphicsStateReset();
  front = PageCreate24(EnvClientWidth(), EnvClientHeight(), 1);
  front_id = PageHandle(front);
  PresentSetFrontPage(front);
  DirtyGridCreateScreen(1);
}

void SpriteTest::TearDown() {
  GraphicsStateReset();
  PresentSetFrontPage(nullptr);
  PicSetSource(nullptr, nullptr);
  GrpSetReportSink(nullptr);
  EnvReset();
}

void SpriteTest::Advance(uint32_t ms) { PlatformClockAdvance(ms); }
uint32_t SpriteTest::Now() const { return PlatformTimeMs(); }

bool SpriteTest::Reported(const std::string& part) const {
  for (const auto& r : g_reports)
    if (r.find(part) != std::string::npos) return true;
  return false;
}
void SpriteTest::ClearReports() { g_reports.clear(); }
size_t SpriteTest::ReportCount() const { return g_reports.size(); }

int SpriteTest::Solid(int32_t w, int32_t h, uint32_t colour) {
  TPage* p = PageCreate24(w, h);
  const auto c = Bgr(colour);
  for (int32_t y = 0; y < h; y++)
    for (int32_t x = 0; x < w; x++) memcpy(PageRow(p, y) + x * 3, c.data(), 3);
  return PageHandle(p);
}

std::vector<uint8_t> SpriteTest::Px(const TPage* p, int32_t x, int32_t y) {
  const uint8_t* q = PageRow(p, y) + x * 3;
  return {q[0], q[1], q[2]};
}

std::vector<uint8_t> SpriteTest::Bgr(uint32_t c) {
  // Red is in the low byte: 0x00FF8000 gives the bytes FF, 80, 00, in the blue, green, red order
  // that Solid writes.
  return {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
}

// Rows are joined by '/': a 3 x 2 grid with only its first cell set gives "100/000".
std::string SpriteTest::Cells(const TDirtyGrid* g) {
  std::string s;
  if (!g) return "none";
  for (int32_t r = 0; r < g->rows; r++) {
    if (r) s += '/';
    for (int32_t c = 0; c < g->columns; c++) s += g->cells[r * g->columns + c] ? '1' : '0';
  }
  return s;
}

void SpriteTest::ClearCells(TDirtyGrid* g) {
  memset(g->cells, 0, size_t(g->columns) * g->rows);
  // marked holds the number of set cells, so it has to drop to 0 together with them.
  g->marked = 0;
  g->dirty = 0;
}
