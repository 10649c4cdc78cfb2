// Fonts through FreeType and our own fontconfig configuration.
#include "platform/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_SIZES_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <map>
#include <unordered_map>
#include <string_view>
#include <vector>

#include "platform/cp932.h"
#include "platform/fs.h"

struct PlatformFont {
  FT_Face face = nullptr;
  FT_Size size = nullptr;
  int32_t ascent = 0;
  FT_UInt default_glyph = 0;  // stands in for characters the face lacks
  std::unordered_map<uint32_t, int32_t> advances;  // measured once per character
};

namespace {

// Largest cell height or width a font is made for (the renderer draws at four times the text
// size, so this leaves room for text far larger than any screen).
constexpr int32_t kFontMaxPixels = 8192;

struct TFontLib {
  FT_Library ft = nullptr;
  FcConfig* fc = nullptr;
  std::map<std::string, FT_Face> faces;  // by file and index
  std::vector<uint32_t> unicode;         // CP932 key -> code point (0xFFFFFFFF: not known yet)
};
TFontLib& LibState() {
  static TFontLib lib;
  return lib;
}

// Releases the faces, the library and fontconfig's own state at process exit.
void LibRelease() {
  TFontLib& lib = LibState();
  for (auto& [key, face] : lib.faces) FT_Done_Face(face);
  lib.faces.clear();
  if (lib.ft) FT_Done_FreeType(lib.ft);
  lib.ft = nullptr;
  if (lib.fc) FcConfigDestroy(lib.fc);
  lib.fc = nullptr;
  FcFini();
}

TFontLib& Lib() {
  TFontLib& lib = LibState();
  static bool registered = false;
  if (!registered) {
    registered = true;
    std::atexit(LibRelease);
  }
  if (!lib.ft && FT_Init_FreeType(&lib.ft) != 0) lib.ft = nullptr;
  if (!lib.fc) lib.fc = FcInitLoadConfigAndFonts();
  return lib;
}

// The Windows face names that games ask for, folded (full-width Latin to ASCII, spaces
// removed, lower case), and the installed IPA family that stands in for each.
struct TFaceAlias {
  const char* folded;
  const char* family;
};
constexpr TFaceAlias kFaceAliases[] = {
    {"msゴシック", "IPAGothic"},      {"mspゴシック", "IPAPGothic"},   {"ms明朝", "IPAMincho"},
    {"msp明朝", "IPAPMincho"},        {"msgothic", "IPAGothic"},        {"mspgothic", "IPAPGothic"},
    {"msmincho", "IPAMincho"},        {"mspmincho", "IPAPMincho"},      {"msｺﾞｼｯｸ", "IPAGothic"},
    {"mspｺﾞｼｯｸ", "IPAPGothic"},
};

void AppendUtf8(std::string* out, uint32_t c) {
  if (c < 0x80) {
    out->push_back(char(c));
  } else if (c < 0x800) {
    out->push_back(char(0xC0 | (c >> 6)));
    out->push_back(char(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(char(0xE0 | (c >> 12)));
    out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(char(0x80 | (c & 0x3F)));
  } else {
    out->push_back(char(0xF0 | (c >> 18)));
    out->push_back(char(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(char(0x80 | (c & 0x3F)));
  }
}

// Decodes UTF-8 code points (a broken sequence gives U+FFFD for its first byte).
std::vector<uint32_t> DecodeUtf8(std::string_view s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    uint8_t c = uint8_t(s[i]);
    int n = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (n < 0 || i + size_t(n) >= s.size()) {
      out.push_back(0xFFFD);
      i++;
      continue;
    }
    uint32_t cp = n == 0 ? c : c & (0x3F >> n);
    bool ok = true;
    for (int k = 1; k <= n; k++) {
      uint8_t t = uint8_t(s[i + k]);
      if ((t & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (t & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      i++;
      continue;
    }
    out.push_back(cp);
    i += size_t(n) + 1;
  }
  return out;
}

std::string FoldFace(const char* face) {
  std::string folded;
  for (uint32_t c : DecodeUtf8(Cp932ToUtf8(face ? face : ""))) {
    if (c >= 0xFF01 && c <= 0xFF5E) c -= 0xFEE0;
    if (c == 0x20 || c == 0x3000) continue;
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    AppendUtf8(&folded, c);
  }
  return folded;
}

// The family name handed to fontconfig.
std::string FamilyFor(const char* face) {
  std::string folded = FoldFace(face);
  for (const TFaceAlias& a : kFaceAliases)
    if (folded == a.folded) return a.family;
  return Cp932ToUtf8(face ? face : "");
}

bool MatchFile(const char* face, std::string* file, int* index) {
  TFontLib& lib = Lib();
  if (!lib.fc) return false;
  FcPattern* p = FcPatternCreate();
  if (!p) return false;
  std::string family = FamilyFor(face);
  if (!family.empty()) FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddString(p, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  FcPatternAddBool(p, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(lib.fc, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult r = FcResultNoMatch;
  FcPattern* m = FcFontMatch(lib.fc, p, &r);
  FcPatternDestroy(p);
  if (!m) return false;
  FcChar8* f = nullptr;
  bool ok = FcPatternGetString(m, FC_FILE, 0, &f) == FcResultMatch && f;
  if (ok) {
    *file = reinterpret_cast<const char*>(f);
    if (FcPatternGetInteger(m, FC_INDEX, 0, index) != FcResultMatch) *index = 0;
  }
  FcPatternDestroy(m);
  return ok;
}

FT_Face FaceFor(const std::string& file, int index) {
  TFontLib& lib = Lib();
  if (!lib.ft) return nullptr;
  std::string key = file + "#" + std::to_string(index);
  auto it = lib.faces.find(key);
  if (it != lib.faces.end()) return it->second;
  FT_Face face = nullptr;
  // Only regular files: a FIFO or device named like a font would block the read.
  if (!FsIsFile(file) || FT_New_Face(lib.ft, file.c_str(), index, &face) != 0) return nullptr;
  if (!FT_IS_SCALABLE(face)) {
    FT_Done_Face(face);
    return nullptr;
  }
  lib.faces[key] = face;
  return face;
}

uint32_t CodePoint(uint32_t key) {
  TFontLib& lib = Lib();
  if (lib.unicode.empty()) lib.unicode.assign(65536, 0xFFFFFFFFu);
  key &= 0xFFFF;
  uint32_t& cp = lib.unicode[key];
  if (cp == 0xFFFFFFFFu) {
    char bytes[2] = {char(key & 0xFF), char(key >> 8)};
    std::string_view s(bytes, key > 0xFF ? 2 : 1);
    std::vector<uint32_t> cps = DecodeUtf8(Cp932ToUtf8(s));
    cp = cps.size() == 1 && !(key > 0xFF && cps[0] == '?') ? cps[0] : 0xFFFD;
  }
  return cp;
}

// Loads the glyph of key at the font's size (hinted for a monochrome raster); false when the
// face refuses it.
bool LoadGlyph(PlatformFont* font, uint32_t key, bool render) {
  if (!font || FT_Activate_Size(font->size) != 0) return false;
  FT_UInt gi = FT_Get_Char_Index(font->face, CodePoint(key));
  if (gi == 0) gi = font->default_glyph;
  FT_Int32 flags = FT_LOAD_TARGET_MONO | (render ? FT_LOAD_RENDER : 0);
  if (FT_Load_Glyph(font->face, gi, flags) == 0) return true;
  return gi != font->default_glyph && FT_Load_Glyph(font->face, font->default_glyph, flags) == 0;
}

// For each byte of a monochrome row, the 8 output bytes to keep (0xFF) or ink (0x00), first
// pixel in the lowest byte.
struct TInkMasks {
  uint64_t keep[256];
  constexpr TInkMasks() : keep{} {
    for (int b = 0; b < 256; b++) {
      uint64_t m = 0;
      for (int i = 0; i < 8; i++)
        if (!(b & (0x80 >> i))) m |= uint64_t{0xFF} << (8 * i);
      keep[b] = m;
    }
  }
};
constexpr TInkMasks kInkMasks;

// Inks eight columns from c (the bits of b, first column in the top bit) into out.
inline void InkByte(uint8_t* out, int64_t c, uint32_t b) {
  uint64_t v;
  memcpy(&v, out + c, 8);
  v &= kInkMasks.keep[b];
  memcpy(out + c, &v, 8);
}

// Inks the columns c0 ... c1 - 1 of one monochrome row into out (out[c] is column c); the
// columns below `room` lie inside the buffer's row (c1 <= room).
void InkRow(const uint8_t* row, uint8_t* out, int64_t c0, int64_t c1, int64_t room) {
  int64_t c = c0;
  for (; c < c1 && (c & 7); c++)
    if (row[c >> 3] & (0x80 >> (c & 7))) out[c] = 0;
  for (; c + 8 <= c1; c += 8)
    if (const uint8_t b = row[c >> 3]) InkByte(out, c, b);
  if (c >= c1) return;
  // The last, partial byte: its columns from c1 on masked off, in one step when the eight
  // bytes lie inside the row.
  const uint32_t b = row[c >> 3] & ((0xFF00u >> (c1 - c)) & 0xFFu);
  if (c + 8 <= room) {
    if (b) InkByte(out, c, b);
    return;
  }
  for (; c < c1; c++)
    if (row[c >> 3] & (0x80 >> (c & 7))) out[c] = 0;
}

}  // namespace

bool PlatformFontAddFile(const std::string& host_path) {
  TFontLib& lib = Lib();
  // fontconfig reads the file at once: a FIFO or device named like a font would block it.
  if (!FsIsFile(host_path)) return false;
  return lib.fc && FcConfigAppFontAddFile(lib.fc, reinterpret_cast<const FcChar8*>(host_path.c_str())) == FcTrue;
}

void PlatformFontClearAdded() {
  TFontLib& lib = Lib();
  if (lib.fc) FcConfigAppFontClear(lib.fc);
}

std::string PlatformFontMatch(const char* face) {
  std::string file;
  int index = 0;
  return MatchFile(face, &file, &index) ? file : std::string();
}

PlatformFont* PlatformFontCreate(const char* face, int32_t height, int32_t width) {
  if (height <= 0 || height > kFontMaxPixels || width < 0 || width > kFontMaxPixels) return nullptr;
  std::string file;
  int index = 0;
  if (!MatchFile(face, &file, &index)) return nullptr;
  FT_Face ft = FaceFor(file, index);
  if (!ft) return nullptr;
  // The cell height is the sum of the face's Windows ascent and descent, as a font asked for
  // by a positive height has it.
  double upm = ft->units_per_EM > 0 ? ft->units_per_EM : 1000;
  double asc = ft->ascender, desc = -ft->descender;
  if (const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
      os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    asc = os2->usWinAscent;
    desc = os2->usWinDescent;
  }
  if (asc + desc <= 0) {
    asc = upm;
    desc = 0;
  }
  double ppem_y = height * upm / (asc + desc);
  // A full-width character is one em wide and advances twice the asked width.
  double ppem_x = width > 0 ? 2.0 * width : ppem_y;
  auto* font = new PlatformFont;
  font->face = ft;
  if (FT_New_Size(ft, &font->size) != 0) {
    delete font;
    return nullptr;
  }
  FT_Activate_Size(font->size);
  FT_Size_RequestRec req{FT_SIZE_REQUEST_TYPE_NOMINAL, FT_Long(std::lround(ppem_x * 64)),
                         FT_Long(std::lround(ppem_y * 64)), 0, 0};
  if (FT_Request_Size(ft, &req) != 0) {
    FT_Done_Size(font->size);
    delete font;
    return nullptr;
  }
  font->ascent = int32_t(std::lround(asc * ppem_y / upm));
  if (const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
      os2 && os2->version != 0xFFFF && os2->version >= 2 && os2->usDefaultChar != 0)
    font->default_glyph = FT_Get_Char_Index(ft, os2->usDefaultChar);
  return font;
}

void PlatformFontFree(PlatformFont* font) {
  if (!font) return;
  if (font->size) FT_Done_Size(font->size);
  delete font;
}

int32_t PlatformFontAdvance(PlatformFont* font, uint32_t code) {
  if (!font) return 0;
  auto it = font->advances.find(code);
  if (it != font->advances.end()) return it->second;
  int32_t adv = LoadGlyph(font, code, false) ? int32_t((font->face->glyph->advance.x + 32) >> 6) : 0;
  font->advances.emplace(code, adv);
  return adv;
}

void PlatformFontDraw(PlatformFont* font, uint32_t code, uint8_t* pixels, int32_t stride, int32_t w, int32_t h,
                      int32_t x, int32_t y) {
  const PlatformGlyphSpot spot{x, y};
  PlatformInkBox box;
  PlatformFontDrawSpots(font, code, pixels, stride, w, h, &spot, 1, &box);
}

bool PlatformFontGlyphBits(PlatformFont* font, uint32_t code, PlatformGlyphBits* bits) {
  if (!LoadGlyph(font, code, true)) return false;
  FT_GlyphSlot g = font->face->glyph;
  const FT_Bitmap& bm = g->bitmap;
  if (bm.pixel_mode != FT_PIXEL_MODE_MONO || !bm.buffer || bm.width == 0 || bm.rows == 0) return false;
  if (bm.width > unsigned(INT32_MAX) || bm.rows > unsigned(INT32_MAX)) return false;
  const int64_t pitch = bm.pitch;
  // A negative pitch lists the rows bottom up.
  bits->rows = pitch >= 0 ? bm.buffer : bm.buffer + (int64_t(bm.rows) - 1) * -pitch;
  bits->pitch = pitch;
  bits->width = int32_t(bm.width);
  bits->height = int32_t(bm.rows);
  const int32_t advance = int32_t((g->advance.x + 32) >> 6);
  bits->left = g->bitmap_left - advance / 2;
  bits->top = font->ascent - g->bitmap_top;
  return true;
}

void PlatformFontDrawSpots(PlatformFont* font, uint32_t code, uint8_t* pixels, int32_t stride, int32_t w,
                           int32_t h, const PlatformGlyphSpot* spots, int n, PlatformInkBox* box) {
  *box = PlatformInkBox{0, 0, 0, 0};
  PlatformGlyphBits bm;
  if (!pixels || w <= 0 || h <= 0 || n <= 0 || !PlatformFontGlyphBits(font, code, &bm)) return;
  int64_t bx0 = INT64_MAX, by0 = INT64_MAX, bx1 = INT64_MIN, by1 = INT64_MIN;
  for (int k = 0; k < n; k++) {
    const int64_t left = int64_t(spots[k].x) + bm.left;
    const int64_t top = int64_t(spots[k].y) + bm.top;
    // Columns and rows of the bitmap that land inside the buffer.
    const int64_t c0 = left < 0 ? -left : 0;
    const int64_t c1 = left + int64_t(bm.width) > w ? int64_t(w) - left : int64_t(bm.width);
    const int64_t r0 = top < 0 ? -top : 0;
    const int64_t r1 = top + int64_t(bm.height) > h ? int64_t(h) - top : int64_t(bm.height);
    if (c0 >= c1 || r0 >= r1) continue;
    for (int64_t r = r0; r < r1; r++)
      InkRow(bm.rows + r * bm.pitch, pixels + (top + r) * stride + left, c0, c1, int64_t(w) - left);
    bx0 = std::min(bx0, left + c0);
    bx1 = std::max(bx1, left + c1);
    by0 = std::min(by0, top + r0);
    by1 = std::max(by1, top + r1);
  }
  if (bx0 < bx1) *box = PlatformInkBox{int32_t(bx0), int32_t(by0), int32_t(bx1), int32_t(by1)};
}
