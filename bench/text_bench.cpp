// Glyphs per second through the text renderer (taken from the glyph cache, and rendered at
// four times the size and reduced), message lines per second through the whole message
// output, beside FreeType rendering the same glyphs at the same fourfold size alone.
#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

#include "graphics/page.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/font.h"
#include "platform/platform.h"
#include "script/thread.h"
#include "script/value.h"
#include "script/vm_state.h"
#include "text/console.h"
#include "text/font_cache.h"
#include "text/message.h"
#include "text/text_commands.h"
#include "text/text_draw.h"
#include "text/text_hooks.h"

namespace {

// Twenty common characters, as a game line has them.
const char* kLineUtf8 = "今日は良い天気ですね。明日も晴れるといいな";

struct TSetup {
  TSetup() {
    PlatformInit(PlatformBackend::Headless);
    PlatformClockUseVirtual(true);
    VmStateResetAll();
    ThreadSwitch(ThreadCreate(0));
    // Takes the place of a script event call: it drops the n values from the script stack and runs
    // nothing, so that arguments do not pile up there over many iterations.
    TextHooks().event_call = [](uint32_t, int n) {
      for (int i = 0; i < n; i++) VmPop();
    };
    page = PageCreate24(640, 480);
    line = Utf8ToCp932(kLineUtf8);
  }
  TPage* page;
  std::string line;
};
// Built on the first call and then shared, so the page, the current thread and the console
// settings carry over from one benchmark to the next.
TSetup& Setup() {
  static TSetup s;
  return s;
}

// Counts characters, not bytes, stepping by each one's CP932 length: the sample line's 42 bytes
// give 21 glyphs.
int Glyphs(const std::string& s) {
  int n = 0;
  for (size_t i = 0; i < s.size(); i += Cp932CharLen(s, i)) n++;
  return n;
}

void BM_GlyphsCacheHit(benchmark::State& state) {
  TSetup& s = Setup();
  const std::string face = Utf8ToCp932("ＭＳ ゴシック");
  // The cache is opened before the record asks whether it is usable, and one untimed draw follows,
  // so the timed draws find their glyphs already there.
  fontcache_open(face.c_str(), 20, 10);
  TFontRecord r = FontRecordDefault();
  r.cache_usable = FontCacheUsable(r.face, r.size, r.width, 4);
  TRect out;
  TextDraw(&r, s.page, s.line.c_str(), &out);  // fills the cache
  for (auto _ : state) benchmark::DoNotOptimize(TextDraw(&r, s.page, s.line.c_str(), &out));
  state.SetItemsProcessed(state.iterations() * Glyphs(s.line));
}
BENCHMARK(BM_GlyphsCacheHit);

void BM_GlyphsRenderedAt4x(benchmark::State& state) {
  TSetup& s = Setup();
  TFontRecord r = FontRecordDefault();
  // Turns the cache off for this record, so each draw renders its glyphs anew.
  r.cache_usable = 0;
  TRect out;
  for (auto _ : state) benchmark::DoNotOptimize(TextDraw(&r, s.page, s.line.c_str(), &out));
  state.SetItemsProcessed(state.iterations() * Glyphs(s.line));
}
BENCHMARK(BM_GlyphsRenderedAt4x);

void BM_MessageLine(benchmark::State& state) {
  TSetup& s = Setup();
  console_set(PageHandle(s.page), 0, 0, 640, 480);
  Console().window_open = 1;
  Console().rec.cache_usable = 0;
  for (auto _ : state) {
    // Back to the top left for each line; otherwise the position would run on from the line before
    // and iterations would differ in work.
    Console().rec.x = 0;
    Console().rec.y = 0;
    MessageTextAppend(s.line.c_str(), int(s.line.size()));
    // One appended line may take several calls; output is repeated until it returns 0, so no text
    // is left over for the next iteration.
    while (MessageOutput() != 0) {
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MessageLine);

// The reference: FreeType alone rendering the same glyphs monochrome at the fourfold size.
void BM_FreeTypeAlone4x(benchmark::State& state) {
  TSetup& s = Setup();
  FT_Library lib;
  FT_Init_FreeType(&lib);
  FT_Face face;
  std::string file = PlatformFontMatch(Utf8ToCp932("ＭＳ ゴシック").c_str());
  if (FT_New_Face(lib, file.c_str(), 0, &face) != 0) {
    state.SkipWithError("no font");
    return;
  }
  // 80 is four times the 20 that BM_GlyphsCacheHit opens its cache with.
  FT_Set_Pixel_Sizes(face, 80, 80);
  std::vector<FT_ULong> cps;
  // FreeType looks characters up by Unicode code point, so each is converted to UTF-8 and decoded
  // before timing starts. The bytes E4 BB 8A give 0x4000 + 0xEC0 + 0x0A = 0x4ECA. Only one-byte
  // and three-byte forms are handled, which is enough for this line.
  for (size_t i = 0; i < s.line.size(); i += Cp932CharLen(s.line, i)) {
    std::string u = Cp932ToUtf8(s.line.substr(i, Cp932CharLen(s.line, i)));
    FT_ULong c = 0;
    const auto* b = reinterpret_cast<const uint8_t*>(u.data());
    if (u.size() == 3) c = ((b[0] & 0x0F) << 12) | ((b[1] & 0x3F) << 6) | (b[2] & 0x3F);
    else c = b[0];
    cps.push_back(c);
  }
  for (auto _ : state) {
    for (FT_ULong c : cps) {
      // Each load replaces the bitmap in the face's single glyph slot, so nothing is kept between
      // glyphs; the character lookup and outline loading are timed too.
      FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO);
      benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
    }
  }
  state.SetItemsProcessed(state.iterations() * int64_t(cps.size()));
  // The face goes first, because closing the library also destroys the faces still open in it.
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
}
BENCHMARK(BM_FreeTypeAlone4x);

}  // namespace

BENCHMARK_MAIN();
