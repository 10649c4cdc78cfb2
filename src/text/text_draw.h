// Text drawing: a line of CP932 text and a font record become pixels on a page. Each glyph
// comes from the glyph cache (font_cache.h) or is rendered by the platform font at four times
// the size and reduced (glyph_filter.h), into a coverage line; the line is then painted with
// one of the outline and shadow styles. Callers: the message output (message.h) and the
// fontout commands. Main thread only: the font, the glyph raster and the line are shared.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

#include "graphics/page.h"
#include "text/font_record.h"

// Pen positions, margins and moves are 32-bit and wrap, wherever a script puts them.
inline int32_t PenAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t PenSub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }

struct TThread;

// The oversampling factor k: 1 in mode 0, in mode 2 1 while waits are skipped, else 4.
int32_t TextOversampleFactor();
// Makes the text font match the record at factor k; the record's cache-usable flag.
int32_t FontSelect(const TFontRecord* r, int32_t k);
// Measures text: total width (the sum of the character widths) and height (the size).
void TextMeasure(const TFontRecord* r, const char* text, int32_t* width, int32_t* height);
// Width of one character for the line breaker: the cached width, else the advance reduced
// to the factor ((cx + 3) / 4 at k = 4, cx at k = 1).
int32_t TextCharWidth(const TFontRecord* r, const char* ch, size_t len, int32_t k, int32_t usable);
// Draws text at the record's pen position on page; the drawn width. out: the text rectangle.
int32_t TextDraw(const TFontRecord* r, TPage* page, const char* text, TRect* out);
// The width the next TextDraw uses for its rectangle (set by the line breaker; 0 none).
void TextJustifySet(int32_t width);
// Frees the coverage line (run reset) and the font (tests, shutdown).
void TextWorkPageFree();
void TextFontRelease();
// The coverage line of the last TextDraw (tests): 0 ink ... 255 paper.
const TPage* TextWorkPage();
// Bytes held by the glyph raster, which grows and is kept between characters (tests).
size_t TextGlyphRasterBytes();

// Frees a thread's fontout stack (thread reset).
void FontoutStackFree(TThread* t);

// Script commands.
int text_oversample(int mode);
int fontout_push();
int fontout_pop();
int fontout_locate(int page, int x, int y);
int fontout_color(int colour, std::optional<int> edge);
int fontout_font(const char* face, std::optional<int> size, std::optional<int> width, std::optional<int> pitch,
                 std::optional<int> justify);
int fontout(const char* text, std::optional<int> w, std::optional<int> h, std::optional<int> align);

// Back to the first state (tests).
void TextDrawStateReset();
