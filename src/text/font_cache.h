// Fonts and the glyph cache. Rendered glyphs of one face and size are kept in the open cache
// and stored in a file under the save folder (the .fcd layout in fcd_format.h), so that text
// looks the same on every machine and is not rendered twice. Scripts open a cache with
// fontcache_open; the text renderer (text_draw.h) reads and adds glyphs; start-up pre-builds
// the caches named in the settings file; the program end flushes the open cache and removes
// the fonts that load_font added. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "text/fcd_format.h"

// One cache image: the header fields and the glyph area.
struct TFontCache {
  char face[kFcdFaceBytes] = {};  // empty: no cache open
  int32_t width4 = 0;             // glyph width x 4
  int32_t size4 = 0;              // font size x 4
  uint8_t widths[kFcdKeyCount] = {};
  uint32_t offsets[kFcdKeyCount] = {};
  std::vector<uint8_t> glyphs;  // the glyph area; its size is the capacity
  uint32_t used = kFcdFirstOffset;
  bool added = false;  // a glyph was added since the cache was opened
};

// Glyph key of the character at text[i] (lead byte + trail byte x 256, or the byte).
inline uint32_t TextGlyphKey(const char* text, size_t len) {
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  return len >= 2 ? uint32_t(p[0]) | (uint32_t(p[1]) << 8) : p[0];
}

// An empty cache for the face and sizes (0x80000-byte buffer, used 4).
void FontCacheInitEmpty(TFontCache* cache, const char* face, int32_t size4, int32_t width4);
// Reads a file image; false (cache unchanged) when it is short or damaged: used beyond the
// data, a glyph outside the glyph area, or sizes other than the ones asked for.
bool FontCacheParse(const uint8_t* data, size_t size, int32_t size4, int32_t width4, TFontCache* cache);
// The file image: header, then used bytes of the glyph area.
std::string FontCacheImage(const TFontCache& cache);
// The glyph rows of a cache (size x 4 / 4).
inline int32_t FontCacheRows(const TFontCache& cache) { return cache.size4 / 4; }
// Stores a glyph of width 1 ... 255 (rows of the cache's size from src); false when refused.
bool FontCachePutTo(TFontCache* cache, uint32_t key, int32_t width, const uint8_t* src, int32_t stride);
// File name (through SaveDataPath) for face, width x 4 and size x 4; FONTCACHESMART picks the
// "fca_" form. Folder separators and ".." of the face are replaced, so the name stays one
// file in the save folder.
std::string FontCacheFileName(const char* face, int32_t width4, int32_t size4);
// Host path of that file (below the save root).
std::string FontCacheHostPath(const char* face, int32_t width4, int32_t size4);

// The open cache.
const TFontCache& FontCacheOpenState();
// Closes the open cache (written first when a glyph was added) and opens the one for (face,
// size x 4, width x 4): the file's contents, or an empty cache.
void FontCacheOpen(const char* face, int32_t size4, int32_t width4);
// Writes the open cache when it has new glyphs and saving is allowed, then closes it.
void FontCacheFlush();
// 1 when the open cache fits a font of that face, size and width at oversampling factor k.
int FontCacheUsable(const char* face, int32_t size, int32_t width, int32_t k);
// Width of the cached glyph of key, 0 when absent (offset or width 0).
int32_t FontCacheWidth(uint32_t key);
void FontCachePut(uint32_t key, int32_t width, const uint8_t* src, int32_t stride);
// Copies the glyph's rows into dst; the number of rows copied (0 when absent).
int32_t FontCacheGet(uint32_t key, uint8_t* dst, int32_t stride);

// Start-up pre-build from FC_NAME, FC_HEIGHT, FC_WIDTH (and the keys ending in 2).
void FontCachePrebuild();
void FontCachePrebuild2();
// The pre-build list as CP932 characters, in ascending code order.
const std::vector<std::string>& FontCachePrebuildList();

// Font files added by load_font; RemoveFont removes them all (program end).
const std::vector<std::string>& FontAddedList();
void RemoveFont();

// Script commands.
int fontcache_open(const char* face, int size, int width);
int load_font(const char* name);

// Back to no open cache and no added fonts (tests).
void FontCacheStateReset();
