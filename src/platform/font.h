// Fonts in place of the system font renderer: FreeType faces found through our own fontconfig
// configuration. The text area creates a font by face name, cell height and width, measures
// one character's advance and draws one character in black into an 8-bit page, as the text
// renderer of the original did with its font calls (cell-height sizes, a full-width glyph
// advancing twice the width, monochrome raster, top/centre placement, integer advances). Font
// files that a game ships are added to this process's configuration only. Main thread only.
#pragma once
#include <cstdint>
#include <string>

struct PlatformFont;

// Adds a font file (host path) to the process's own configuration; false when fontconfig does
// not take it.
bool PlatformFontAddFile(const std::string& host_path);
// Forgets every added font file.
void PlatformFontClearAdded();

// A font for the CP932 face name (the common Windows face names map to the installed IPA
// fonts first, then fontconfig's best match), cell height in pixels and half-width advance
// (0: the face's natural width). Null when no font file can be opened or the sizes are out of
// range.
PlatformFont* PlatformFontCreate(const char* face, int32_t height, int32_t width);
void PlatformFontFree(PlatformFont* font);
// The file fontconfig would open for the face (tests, diagnostics).
std::string PlatformFontMatch(const char* face);

// Advance of one character in pixels: code is the character's byte, or lead byte + trail
// byte x 256 for a two-byte character (the glyph cache's key). A character the font lacks (or
// whose glyph cannot be loaded) is measured and drawn as the font's default glyph: the glyph
// of the default character its OS/2 table names, else glyph 0.
int32_t PlatformFontAdvance(PlatformFont* font, uint32_t code);
// Draws one character in ink 0 into an 8-bit buffer (w x h pixels, stride bytes a row): x is
// the horizontal centre of the advance, y the top of the cell. Pixels outside are left alone.
void PlatformFontDraw(PlatformFont* font, uint32_t code, uint8_t* pixels, int32_t stride, int32_t w,
                      int32_t h, int32_t x, int32_t y);

// Where one copy of a character goes (as x and y of PlatformFontDraw).
struct PlatformGlyphSpot {
  int32_t x, y;
};
// The part of a buffer a draw may have inked: columns x0 ... x1 - 1, rows y0 ... y1 - 1 (empty
// when x0 >= x1 or y0 >= y1).
struct PlatformInkBox {
  int32_t x0, y0, x1, y1;
};
// As PlatformFontDraw at each of n spots, with the glyph rendered once; the box receives the
// union of the areas the copies cover (empty when nothing was drawn).
void PlatformFontDrawSpots(PlatformFont* font, uint32_t code, uint8_t* pixels, int32_t stride, int32_t w,
                           int32_t h, const PlatformGlyphSpot* spots, int n, PlatformInkBox* box);

// One character's monochrome glyph as PlatformFontDraw inks it: height rows of width pixels,
// a set bit (first pixel in the top bit of a row's first byte) is ink; row r starts at
// rows + r * pitch, and each row holds |pitch| >= (width + 7) / 8 bytes. Its top-left pixel
// lies at (x + left, y + top) for a draw at x, y. Valid until the next call on a font.
struct PlatformGlyphBits {
  const uint8_t* rows;
  int64_t pitch;
  int32_t width, height;
  int32_t left, top;
};
// The glyph of code (as PlatformFontDraw would draw it); false when there is nothing to draw.
bool PlatformFontGlyphBits(PlatformFont* font, uint32_t code, PlatformGlyphBits* bits);
