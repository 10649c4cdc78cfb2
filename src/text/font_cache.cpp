// The glyph cache, its file, the pre-build and the added fonts.
#include "text/font_cache.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "base/env.h"
#include "platform/cp932.h"
#include "platform/font.h"
#include "platform/fs.h"
#include "platform/path.h"
#include "script/bytecode.h"
#include "script/error.h"
#include "script/save_root.h"
#include "text/glyph_filter.h"

namespace {

// The face as the cache's 260-byte field holds it: cut on a character boundary.
std::string FieldFace(const char* face) {
  // A null face becomes the empty string. At most 259 bytes remain, which leaves room for the
  // terminating NUL.
  std::string_view s = face ? face : "";
  return std::string(s.substr(0, Cp932CutLength(s, kFcdFaceBytes - 1)));
}

// The face must not point into the cache's own field, which is cleared before the argument is
// read. Clearing all 260 bytes supplies the terminator and keeps remains of a longer name out of
// the file, since FontCacheImage copies the whole field.
void SetFace(TFontCache* cache, const char* face) {
  memset(cache->face, 0, sizeof cache->face);
  const std::string f = FieldFace(face);
  memcpy(cache->face, f.data(), f.size());
}

struct TFontCacheGlobals {
  TFontCache open;
  std::vector<std::string> added_fonts;
};
TFontCacheGlobals& G() {
  static auto* g = new TFontCacheGlobals;
  return *g;
}

// A face as one file-name component: single-byte separators, colons and control bytes become
// '_', and so do the dots of a name that would contain "..".
std::string SafeFace(const char* face) {
  std::string s = face ? face : "";
  // Steps by whole characters because the second byte of a CP932 pair can equal a backslash;
  // replacing that byte would damage the character.
  for (size_t i = 0; i < s.size(); i += Cp932CharLen(s, i)) {
    uint8_t c = uint8_t(s[i]);
    if (Cp932CharLen(s, i) == 1 && (c == '\\' || c == '/' || c == ':' || c < 0x20)) s[i] = '_';
  }
  // Every dot goes, not just the double ones: "v1.0..x" becomes "v1_0__x".
  if (Cp932FindStr(s, "..") != std::string::npos) s = Cp932ReplaceChar(s, '.', '_');
  return s;
}

// The file name below the save folder, as the game writes it.
std::string RelativeName(const char* face, int32_t width4, int32_t size4) {
  // The smart setting chooses the prefix, so the two kinds of glyph images stay in separate files.
  // Width 12 and size 24 arrive as 48 and 96 and end the name with "_048x096.fcd".
  char name[kFcdFaceBytes + 64];
  snprintf(name, sizeof name, EnvFontCacheSmart() ? kFcdSmartNameFormat : kFcdNameFormat, SafeFace(face).c_str(),
           width4, size4);
  return name;
}

bool WriteCacheFile(const TFontCache& cache) {
  // The folder may not exist yet on a first run, and the write needs it.
  FsMakeDirs(SaveDataHostPath("savedata"));
  return FsWriteFileAtomic(FontCacheHostPath(cache.face, cache.width4, cache.size4), FontCacheImage(cache));
}

}  // namespace

void FontCacheInitEmpty(TFontCache* cache, const char* face, int32_t size4, int32_t width4) {
  SetFace(cache, face);
  cache->size4 = size4;
  cache->width4 = width4;
  memset(cache->widths, 0, sizeof cache->widths);
  memset(cache->offsets, 0, sizeof cache->offsets);
  cache->glyphs.assign(kFcdGrowStep, 0);
  // The first glyph lands at offset 4, since readers take offset 0 as an absent glyph.
  cache->used = kFcdFirstOffset;
  cache->added = false;
}

// Every check comes before the first write to the cache, so a refused file leaves it unchanged.
// The face is not compared or set here; FontCacheOpen sets it afterwards.
bool FontCacheParse(const uint8_t* data, size_t size, int32_t size4, int32_t width4, TFontCache* cache) {
  if (!data || size < kFcdHeaderBytes) return false;
  int32_t file_width4 = int32_t(CodeU32(data + kFcdWidth4Offset));
  int32_t file_size4 = int32_t(CodeU32(data + kFcdSize4Offset));
  uint32_t used = CodeU32(data + kFcdUsedOffset);
  if (file_width4 != width4 || file_size4 != size4 || size4 < 0) return false;
  // The subtraction cannot wrap, because the size was checked against the header first. The used
  // count is held against the real file length; the stored capacity is not consulted.
  if (used < kFcdFirstOffset || used > kFcdMaxUsed || used > size - kFcdHeaderBytes) return false;
  const uint64_t rows = uint64_t(size4 / 4);
  const uint8_t* widths = data + kFcdWidthTableOffset;
  const uint8_t* offsets = data + kFcdOffsetTableOffset;
  // Each stored glyph must end inside the used area, or FontCacheGet would read past the buffer.
  // With size4 96 there are 24 rows, so a glyph 12 wide takes 288 bytes and at offset 4 needs a
  // used count of at least 292. The sum is made in 64 bits so that a huge offset cannot wrap.
  for (uint32_t k = 0; k < kFcdKeyCount; k++) {
    uint32_t off = CodeU32(offsets + 4 * k);
    if (widths[k] == 0 || off == 0) continue;
    if (off < kFcdFirstOffset || uint64_t(off) + uint64_t(widths[k]) * rows > used) return false;
  }
  memcpy(cache->widths, widths, kFcdKeyCount);
  for (uint32_t k = 0; k < kFcdKeyCount; k++) cache->offsets[k] = CodeU32(offsets + 4 * k);
  cache->size4 = size4;
  cache->width4 = width4;
  cache->used = used;
  cache->glyphs.assign(data + kFcdHeaderBytes, data + kFcdHeaderBytes + used);
  // Leaves a spare step behind the loaded glyphs, so that adding one does not at once force the
  // buffer to grow.
  cache->glyphs.resize(size_t(used) + kFcdGrowStep, 0);
  cache->added = false;
  return true;
}

// Writes the used bytes without the buffer's spare room, so the capacity field is usually larger
// than the glyph area that follows the header.
std::string FontCacheImage(const TFontCache& cache) {
  std::string image(kFcdHeaderBytes + cache.used, '\0');
  auto* p = reinterpret_cast<uint8_t*>(image.data());
  memcpy(p, cache.face, kFcdFaceBytes);
  CodePutU32(p + kFcdWidth4Offset, uint32_t(cache.width4));
  CodePutU32(p + kFcdSize4Offset, uint32_t(cache.size4));
  memcpy(p + kFcdWidthTableOffset, cache.widths, kFcdKeyCount);
  for (uint32_t k = 0; k < kFcdKeyCount; k++) CodePutU32(p + kFcdOffsetTableOffset + 4 * k, cache.offsets[k]);
  CodePutU32(p + kFcdCapacityOffset, uint32_t(cache.glyphs.size()));
  CodePutU32(p + kFcdUsedOffset, cache.used);
  CodePutU32(p + kFcdSpareOffset, 0);
  // Guards the copy if the used count exceeds the buffer; the rest of the image then stays zero.
  size_t n = cache.used <= cache.glyphs.size() ? cache.used : cache.glyphs.size();
  if (n) memcpy(p + kFcdHeaderBytes, cache.glyphs.data(), n);
  return image;
}

// Appends the glyph at the end of the used area. Putting a key again points it at the new image,
// and the old bytes stay in the area without a reference. The source must hold a full set of rows,
// stride bytes apart.
bool FontCachePutTo(TFontCache* cache, uint32_t key, int32_t width, const uint8_t* src, int32_t stride) {
  if (key >= kFcdKeyCount || width <= 0 || width > kFcdMaxGlyphWidth || !src) return false;
  const int64_t rows = FontCacheRows(*cache);
  const int64_t bytes = int64_t(width) * rows;
  // The buffer grows by whole steps until the glyph fits (a large font may need more than one).
  int64_t capacity = int64_t(cache->glyphs.size());
  while (int64_t(width) * cache->size4 + cache->used + 16 >= capacity) capacity += kFcdGrowStep;
  // Tested before anything is changed, so a glyph that would pass the limit leaves the cache as it
  // was.
  if (int64_t(cache->used) + bytes > int64_t(kFcdMaxUsed)) return false;
  if (capacity != int64_t(cache->glyphs.size())) cache->glyphs.resize(size_t(capacity), 0);
  cache->widths[key] = uint8_t(width);
  cache->offsets[key] = cache->used;
  // Taken after the resize, which may have moved the buffer.
  uint8_t* dst = cache->glyphs.data() + cache->used;
  for (int64_t r = 0; r < rows; r++) memcpy(dst + r * width, src + r * stride, size_t(width));
  cache->used += uint32_t(bytes);
  // Marks the cache as changed; without it FontCacheFlush would not write the file.
  cache->added = true;
  return true;
}

std::string FontCacheFileName(const char* face, int32_t width4, int32_t size4) {
  return SaveDataPath(RelativeName(face, width4, size4));
}

std::string FontCacheHostPath(const char* face, int32_t width4, int32_t size4) {
  // The save root is a host folder: only the part below it is resolved as a game path.
  return SaveDataHostPath(RelativeName(face, width4, size4));
}

const TFontCache& FontCacheOpenState() { return G().open; }

void FontCacheOpen(const char* face, int32_t size4, int32_t width4) {
  // The single open cache is reused, so glyphs added to the previous one must be written before it
  // is overwritten.
  FontCacheFlush();
  TFontCache& c = G().open;
  // The file is looked up under the face the cache keeps, the name the flush writes it under.
  const std::string field = FieldFace(face);
  // From here the name points into the local copy, which has to live until the function ends.
  face = field.c_str();
  std::string data;
  std::string path = FontCacheHostPath(face, width4, size4);
  if (!FsReadFile(path, &data, size_t(kFcdHeaderBytes) + kFcdMaxUsed) ||
      !FontCacheParse(reinterpret_cast<const uint8_t*>(data.data()), data.size(), size4, width4, &c)) {
    // A missing, unreadable or mismatched file is not an error: the cache starts empty and fills
    // as glyphs are put.
    FontCacheInitEmpty(&c, face, size4, width4);
  }
  // The cache answers for the face asked for (its file is found by that name).
  SetFace(&c, face);
}

// Writes the file just when a cache is open, has gained glyphs and the environment allows saving,
// then closes it. The width and offset tables keep their old contents; the empty face is what
// marks the cache closed, so readers must test it first.
void FontCacheFlush() {
  TFontCache& c = G().open;
  if (c.face[0] && c.added && EnvLoadSaveDisable() == 0) WriteCacheFile(c);
  c.glyphs.clear();
  c.glyphs.shrink_to_fit();
  c.face[0] = 0;
  c.added = false;
}

// k is the scale between the caller's font and the cache's stored sizes: with k 4, size 24 and
// width 12 match a cache of 96 and 48. The products are 64-bit so that large script values cannot
// overflow into a false match.
int FontCacheUsable(const char* face, int32_t size, int32_t width, int32_t k) {
  const TFontCache& c = G().open;
  if (!c.face[0] || !face || strcmp(c.face, face) != 0) return 0;
  return int64_t(c.size4) == int64_t(k) * size && int64_t(c.width4) == int64_t(k) * width ? 1 : 0;
}

// 0 stands for no open cache, a key out of range or a glyph not stored. FontCacheGet relies on
// these tests before it uses the offset.
int32_t FontCacheWidth(uint32_t key) {
  const TFontCache& c = G().open;
  if (!c.face[0] || key >= kFcdKeyCount || c.offsets[key] == 0) return 0;
  return c.widths[key];
}

void FontCachePut(uint32_t key, int32_t width, const uint8_t* src, int32_t stride) {
  TFontCache& c = G().open;
  if (c.face[0]) FontCachePutTo(&c, key, width, src, stride);
}

// The caller's buffer must take the returned number of rows, stride bytes apart, each as wide as
// FontCacheWidth reports. A return of 0 means nothing was copied.
int32_t FontCacheGet(uint32_t key, uint8_t* dst, int32_t stride) {
  const TFontCache& c = G().open;
  int32_t w = FontCacheWidth(key);
  if (w == 0 || !dst) return 0;
  const int32_t rows = FontCacheRows(c);
  const uint8_t* src = c.glyphs.data() + c.offsets[key];
  for (int32_t r = 0; r < rows; r++) memcpy(dst + int64_t(r) * stride, src + int64_t(r) * w, size_t(w));
  return rows;
}

// ---- pre-build

const std::vector<std::string>& FontCachePrebuildList() {
  static const std::vector<std::string> list = [] {
    static const char kUtf8[] =
#include "text/prebuild_chars.inc"
        ;
    std::vector<std::string> out;
    std::string cp = Utf8ToCp932(kUtf8);
    for (size_t i = 0; i < cp.size(); i += Cp932CharLen(cp, i)) {
      // Keeps two-byte characters; single bytes such as line breaks in the list are passed over.
      if (Cp932CharLen(cp, i) == 2) out.push_back(cp.substr(i, 2));
    }
    return out;
  }();
  return list;
}

namespace {

// Builds a whole cache file from environment settings and leaves the open cache alone. It does
// nothing when a setting is missing or out of range, or when the file already exists, whatever
// that file contains.
void Prebuild(const char* name_key, const char* height_key, const char* width_key, const char* prop_key) {
  char face[kFcdFaceBytes];
  EnvGetStr(name_key, face, sizeof face, "");
  int height = EnvGetInt(height_key, 0);
  int width = EnvGetInt(width_key, 0);
  EnvGetInt(prop_key, 0);  // read, and has no effect
  if (!face[0] || height == 0 || width == 0) return;
  // The upper limit keeps the fourfold sizes and the image buffer below small.
  if (height < 0 || width < 0 || height > 1024 || width > 1024) return;
  if (FsIsFile(FontCacheHostPath(face, width * 4, height * 4))) return;

  // On the heap because the two key tables alone take 327,680 bytes, a lot for a stack.
  auto cache = std::make_unique<TFontCache>();
  FontCacheInitEmpty(cache.get(), face, height * 4, width * 4);
  const int32_t lf_height = 4 * height;
  // The font is made at four times the size. Height 24 and width 12 give 96 and 48; an odd height
  // of 25 gives 100 and 50.
  const int32_t lf_width = 4 * width + (height % 2 ? 2 : 0);
  PlatformFont* font = PlatformFontCreate(face, lf_height, lf_width);
  if (!font) return;
  const bool mincho = Cp932FindStr(face, Cp932Lit("明朝")) != std::string::npos;
  const bool smart = EnvFontCacheSmart() != 0;
  // Sized once for the widest glyph that can be stored, then reused for each character.
  std::vector<uint8_t> out(size_t(height) * kFcdMaxGlyphWidth);
  for (const std::string& ch : FontCachePrebuildList()) {
    uint32_t key = TextGlyphKey(ch.data(), ch.size());
    // The advance is in fourfold pixels and is rounded up, so 45 gives a glyph 12 wide.
    int32_t g = (PlatformFontAdvance(font, key) + 3) / 4;
    if (g <= 0 || g > kFcdMaxGlyphWidth) continue;
    // The glyph centred on an image 4 x the font width wide, and wide enough for it; a heavy
    // face is the glyph four times, one pixel apart.
    int32_t w = 4 * lf_width;
    // For a font width of 12 the image is 192 wide; a glyph of 60 needs 4 * 60 + 8 = 248 and
    // widens it.
    if (w < 4 * g + 8) w = 4 * g + 8;
    const int32_t cx = w / 2;
    const PlatformGlyphSpot spots[4] = {{cx + 1, 1}, {cx - 1, 1}, {cx + 1, -1}, {cx - 1, -1}};
    PlatformGlyphBits bits;
    const bool drawn = PlatformFontGlyphBits(font, key, &bits);
    // The cut starts at cx - 2 * g so that the glyph's 4 * g columns lie evenly about the centre:
    // with w 192 and g 12 it covers 72 to 120. A glyph that could not be drawn passes null and is
    // still stored with its width.
    TextReduce4xBits(drawn ? &bits : nullptr, spots, mincho && !smart ? 4 : 1, w, lf_height, cx - 2 * g, height, g,
                     out.data(), g);
    FontCachePutTo(cache.get(), key, g, out.data(), g);
  }
  PlatformFontFree(font);
  WriteCacheFile(*cache);
}

}  // namespace

void FontCachePrebuild() { Prebuild("FC_NAME", "FC_HEIGHT", "FC_WIDTH", "FC_PROPORTIONAL"); }
void FontCachePrebuild2() { Prebuild("FC_NAME2", "FC_HEIGHT2", "FC_WIDTH2", "FC_PROPORTIONAL2"); }

// ---- fonts of the game

const std::vector<std::string>& FontAddedList() { return G().added_fonts; }

int load_font(const char* name) {
  std::string game = name ? name : "";
  // The name is tried as given, then below the font folder. An empty name skips both lookups and
  // ends in the error report.
  std::string host = game.empty() ? std::string() : PathResolve(FsCurrentDir(), game);
  if (host.empty() || !FsIsFile(host)) host = game.empty() ? std::string() : PathResolve(FsCurrentDir(), "font\\" + game);
  if (host.empty() || !FsIsFile(host)) {
    VmReportError(Cp932Lit("load_font: ファイル[%s]が存在しません"), game.c_str());
    return 0;
  }
  PlatformFontAddFile(host);
  // The resolved path is what gets listed, and RemoveFont uses the list to tell whether there is
  // anything to remove.
  G().added_fonts.push_back(host);
  return 0;
}

void RemoveFont() {
  if (!G().added_fonts.empty()) PlatformFontClearAdded();
  G().added_fonts.clear();
}

// The open cache is flushed even when no face is given, so an empty name serves to close it. The
// fourfold sizes are computed unsigned because signed overflow would be undefined.
int fontcache_open(const char* face, int size, int width) {
  FontCacheFlush();
  if (face && face[0]) FontCacheOpen(face, int32_t(uint32_t(size) * 4u), int32_t(uint32_t(width) * 4u));
  return 0;
}

// Unlike FontCacheFlush this drops added glyphs without writing them.
void FontCacheStateReset() {
  TFontCache& c = G().open;
  c.glyphs.clear();
  c.face[0] = 0;
  c.added = false;
  RemoveFont();
}
