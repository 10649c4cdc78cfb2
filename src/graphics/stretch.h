// Page-to-page operations beyond the per-pixel kernels: a nearest-neighbour stretch copy
// between rectangles of any sizes, a block mosaic whose block colours come from three random
// pixels, and the outline copy, in which an 8-bit mode page picks for every pixel one effect
// and colour from a table of 256 words (outlined and tinted text and pictures). All arithmetic
// is exact integer arithmetic; rectangles of zero or negative size never divide and nothing is
// written outside a page. The script commands grp_modcopy, make_mosaic and fuchidori_copy are
// plain functions here; the dispatcher wraps them (graphics_commands.cpp).
#pragma once
#include <cstdint>

#include "graphics/page.h"

// Number of words an outline table needs (one per mode-page value).
constexpr int32_t kOutlineTableSize = 256;

// Stretch copy of sr of src onto dr of dst (nearest neighbour, error-term stepping). Formats:
// 24 -> 24 and 8 -> 8 copy values, 8 -> 24 goes through the palette, 24 -> 8 does nothing.
// The rectangles passed in are not changed.
void GrpModCopy(const TPage* src, TRect sr, TPage* dst, TRect dr);

// Outline copy of sr of src onto dr of dst (equal sizes, both clipped by the caller). The mode
// of the pixel at source (x, y) is byte (x, y) of the 8-bit mode page; table holds 256 words
// 0xMMBBGGRR. With alpha pages on both pages the destination's alpha page is written too.
void GrpFuchidoriCopy(const TPage* src, TPage* dst, const TPage* mode, TRect sr, TRect dr,
                      const int32_t* table);
// The same rules without alpha pages.
void GrpFuchidoriCopyPlain(const TPage* src, TPage* dst, const TPage* mode, TRect sr, TRect dr,
                           const int32_t* table);

// Mosaic of the w x h rectangle at (sx, sy) of src onto (dx, dy) of dst in blocks of block
// pixels (24-bit pages; the caller has validated them). Marks the destination dirty.
void GrpMosaic(const TPage* src, int32_t sx, int32_t sy, int32_t w, int32_t h, TPage* dst,
               int32_t dx, int32_t dy, int32_t block);

// Script commands; each returns 0.
int grp_modcopy(int src, int sx, int sy, int sw, int sh, int dst, int dx, int dy, int dw, int dh);
int make_mosaic(int src, int sx, int sy, int w, int h, int dst, int dx, int dy, int block);
int fuchidori_copy(int src, int dst, int mode_page, int x, int y, const int32_t* table,
                   int32_t count);
