// Pixel operations: fills, tone changes, copies, exchanges, blends and alpha (transparency)
// copies between pages, the per-row kernels they are built from, and the grp_ commands
// (plain functions with typed arguments; the dispatcher wraps them). Every formula is exact
// integer arithmetic on bytes. Transparency t (0 opaque ... 255 clear) weighs the source with
// 256 - t and the destination with t + 1. Page kernels take rectangles already clipped by the
// caller (PageClipCopy); the sprite compositor, text renderer, scaler and picture commands
// call them directly.
#pragma once
#include <cstdint>
#include <optional>

#include "graphics/page.h"

// ---- row kernels
void GrpRowAlpha24(uint8_t* dst, const uint8_t* src, int32_t count, const uint8_t* trans, int t);
void GrpRowAlphaPal(uint8_t* dst, const uint8_t* index, const uint8_t* palette, int32_t count,
                    const uint8_t* trans, int t);
void GrpRowAlpha8(uint8_t* dst, const uint8_t* src, int32_t count, const uint8_t* trans, int t);
void GrpRowAlphaFill(uint8_t* dst, const uint8_t* coverage, int32_t count, uint32_t colour);
void GrpRowLerp8(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t count, int w);
void GrpRowLerp24(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t count, int w);
void GrpRowLerpPal(uint8_t* out, const uint8_t* a, const uint8_t* index, const uint8_t* palette,
                   int32_t count, int w);

// ---- page kernels
void PageFillRect(TPage* page, TRect rect, uint32_t colour);                // clips, marks dirty
void PageBlendFillRect(TPage* page, TRect rect, uint32_t colour, int b);    // b 1..256
void GrpCopy(const TPage* src, TRect sr, TPage* dst, TRect dr);
void GrpCopy24(const TPage* src, TRect sr, TPage* dst, TRect dr);
void GrpSwap(TPage* a, TRect ar, TPage* b, TRect br);
void GrpSwap24(TPage* a, TRect ar, TPage* b, TRect br);
void GrpBlendCopy(const TPage* src, TRect sr, TPage* dst, TRect dr, int t);
// The source's alpha page gives per-pixel transparency; 8 -> 8 blends the index bytes.
void GrpAlphaCopy(const TPage* src, TRect sr, TPage* dst, TRect dr, int t);
void GrpMulCopy(const TPage* src, TRect sr, TPage* dst, TRect dr);
void GrpRevMulCopy(const TPage* src, TRect sr, TPage* dst, TRect dr);
void GrpAddCopy(const TPage* src, TRect sr, TPage* dst, TRect dr, int t);
void GrpMulBlendCopy(const TPage* src, TRect sr, TPage* dst, TRect dr, int t);
void GrpAlphaFill(const TPage* coverage, TRect cr, TPage* dst, TRect dr, uint32_t colour);
void GrpAlphaTableRemap(const TPage* alpha, TPage* page8, const uint8_t table[256]);
TPage* GrpAlphaTabledPage(const TPage* alpha, const uint8_t table[256]);
// Builds an alpha table from the elements of a script int array (each clamped to 0 ... 255).
void GrpAlphaTableFromArray(const int32_t* elements, uint8_t table[256]);

// ---- script commands (int arrays as elements + length of the last dimension)
int grp_boxfill(int page, int x, int y, int w, int h, int colour);
int grp_extboxfill(int page, int x, int y, int w, int h, int colour, int t);
int grp_mulboxfill(int page, int x, int y, int w, int h, int colour);
int grp_overlayboxfill(int page, int x, int y, int w, int h, int colour);
int grp_reverse(int page, int x, int y, int w, int h);
int grp_sepia(int page, int x, int y, int w, int h, int dark, int light,
              std::optional<int> strength = std::nullopt);
int grp_copy(int src, int x, int y, int w, int h, int dst, std::optional<int> dx = std::nullopt,
             std::optional<int> dy = std::nullopt);
int grp_swap(int src, int x, int y, int w, int h, int dst, std::optional<int> dx = std::nullopt,
             std::optional<int> dy = std::nullopt);
int grp_extcopy(int src, int x, int y, int w, int h, int dst, std::optional<int> dx = std::nullopt,
                std::optional<int> dy = std::nullopt, std::optional<int> t = std::nullopt);
int grp_mulcopy(int src, int x, int y, int w, int h, int dst, std::optional<int> dx = std::nullopt,
                std::optional<int> dy = std::nullopt);
int grp_revmulcopy(int src, int x, int y, int w, int h, int dst,
                   std::optional<int> dx = std::nullopt, std::optional<int> dy = std::nullopt);
int grp_rgb(int r, int g, int b);
int grp_rgba(int r, int g, int b, int a);
int grp_alfa_tabled_copy(int src, int x, int y, int w, int h, int dst, int dx, int dy,
                         int alpha_page, const int32_t* elements, int32_t count);
int make_alfa_table(int alpha_page, int dst, const int32_t* elements, int32_t count);
