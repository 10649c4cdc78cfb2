/*
 * Loads packed pictures of 3 bytes or 1 byte per pixel into newly created pages. A load checks the
 * header, reads the packed bytes, unpacks them as dense rows straight into the page and then
 * spreads the rows to the page's stride. Damage found before unpacking gives no page, while damage
 * met during it keeps what was decoded. The last header and its file name are cached in g_gfx, so
 * size queries and loads share them, and the base name found by a load stays there for the caller.
 * The key for scrambled pictures has to be set before they are loaded.
 */
#include "graphics/rct.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/hash.h"
#include "graphics/graphics_state.h"
#include "graphics/grp_error.h"
#include "graphics/page.h"
#include "graphics/picture_source.h"
#include "graphics/rct_format.h"
#include "platform/cp932.h"

namespace {

// Built byte by byte, so it needs no alignment and gives the same result on any host.
uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool MagicIs(const uint8_t* p, const char* magic) { return memcmp(p, magic, kRctMagicSize) == 0; }

// Covers both pixel sizes, because they keep width and height at the same header offsets and the
// size queries serve either.
bool AnyMagic(const uint8_t* p) {
  return MagicIs(p, kRctMagicTC00) || MagicIs(p, kRctMagicTC01) || MagicIs(p, kRctMagicTS00) ||
         MagicIs(p, kRctMagicTS01) || MagicIs(p, kRc8Magic);
}

// Packed codes are read through this cursor; every read is checked against the data's end.
struct Cursor {
  const uint8_t* p;
  const uint8_t* end;
  // A failed read moves nothing and leaves the output untouched.
  bool Byte(uint32_t* v) {
    if (p >= end) return false;
    *v = *p++;
    return true;
  }
  bool U16(uint32_t* v) {
    if (end - p < 2) return false;
    *v = uint32_t(p[0]) | uint32_t(p[1]) << 8;
    p += 2;
    return true;
  }
};

// Shared decoder: unit is the bytes per pixel (3 or 1).
template <int kUnit>
TPackResult DecodeTo(const uint8_t* packed, size_t packed_size, uint8_t* out,
                     size_t total_pixels, int32_t width, size_t& pos) {
  const size_t total = total_pixels * kUnit;
  // Kept current after every step, so on failure it tells how much of the output is valid.
  pos = 0;
  if (total == 0) return TPackResult::Ok;
  Cursor c{packed, packed + packed_size};
  if (packed_size < size_t(kUnit)) return TPackResult::DataEnded;
  // The first pixel is stored as it is, which gives the first copy something to refer to.
  memcpy(out, c.p, kUnit);
  c.p += kUnit;
  pos = kUnit;
  while (pos < total) {
    uint32_t code;
    if (!c.Byte(&code)) return TPackResult::DataEnded;
    if (code < kPackCopyFlag) {
      // A literal run: code 0 means one pixel. The long form takes its count from the next two
      // bytes instead.
      uint32_t count = code + 1;
      if (code == kPackLongLiteral) {
        uint32_t n;
        if (!c.U16(&n)) return TPackResult::DataEnded;
        count = n + kRctLongLiteralBase;
      }
      size_t bytes = size_t(count) * kUnit;
      // Compares against the room left, which cannot overflow. Both checks come before the copy,
      // so a bad run writes nothing.
      if (bytes > total - pos) return TPackResult::PastEnd;
      if (size_t(c.end - c.p) < bytes) return TPackResult::DataEnded;
      memcpy(out + pos, c.p, bytes);
      c.p += bytes;
      pos += bytes;
      continue;
    }
    uint32_t count;
    int64_t offset;
    if constexpr (kUnit == 3) {
      // The low two bits give 1 to 3 pixels, or announce a 16-bit count when both are set; bits 2
      // to 6 pick the offset. Low bits 01, for example, copy 2 pixels, which is 6 bytes.
      count = (code & 3) + 1;
      if ((code & 3) == 3) {
        uint32_t n;
        if (!c.U16(&n)) return TPackResult::DataEnded;
        count = n + kRctLongCopyBase;
      }
      const TPackOffset o = kRctOffsets[(code >> 2) & 31];
      // Turns a pixel step into a byte distance: one pixel left is -3, and one row up at width 640
      // is -1920. Rows are dense here, so the page's stride plays no part.
      offset = 3 * (int64_t(o.dx) + int64_t(o.dy) * width);
    } else {
      // The count takes three bits here, with 7 announcing the 16-bit form, which leaves four bits
      // for the offset.
      count = (code & 7) + kRc8ShortCopyBase;
      if ((code & 7) == 7) {
        uint32_t n;
        if (!c.U16(&n)) return TPackResult::DataEnded;
        count = n + kRc8LongCopyBase;
      }
      const TPackOffset o = kRc8Offsets[(code >> 3) & 15];
      offset = int64_t(o.dx) + int64_t(o.dy) * width;
    }
    size_t bytes = size_t(count) * kUnit;
    // The source must lie in what is already decoded: before the output position and not
    // before the picture's start.
    if (offset >= 0 || -offset > int64_t(pos)) return TPackResult::BeforeStart;
    if (bytes > total - pos) return TPackResult::PastEnd;
    uint8_t* dst = out + pos;
    const uint8_t* src = dst + offset;
    // memcpy requires areas that do not overlap. When the distance is shorter than the run, the
    // byte loop rereads what it has just written: distance 3 and length 9 repeat the previous
    // pixel three times.
    if (-offset >= int64_t(bytes)) {
      memcpy(dst, src, bytes);
    } else {
      for (size_t i = 0; i < bytes; i++) dst[i] = src[i];  // overlapping: repeats a pattern
    }
    pos += bytes;
  }
  // Reached once the output is exactly full; packed bytes left over are ignored.
  return TPackResult::Ok;
}

// Decodes and tells how many bytes of out were written (all of them on success).
template <int kUnit>
TPackResult Decode(const uint8_t* packed, size_t packed_size, uint8_t* out, size_t total_pixels,
                   int32_t width, size_t* written) {
  size_t pos = 0;
  TPackResult r = DecodeTo<kUnit>(packed, packed_size, out, total_pixels, width, pos);
  if (written) *written = pos;
  return r;
}

// Moves dense rows to the page's stride, last row first so that none is overwritten early.
void PlaceRows(TPage* page, size_t dense_row) {
  if (size_t(page->stride) == dense_row) return;
  // The stride must not be below the dense row length, so rows only move up in memory. A row can
  // overlap its own old place, hence memmove: with 15 dense bytes and stride 16, row 1 moves from
  // 15 to 16. Row 0 is already in place.
  for (int32_t r = page->height - 1; r >= 1; r--)
    memmove(page->pixels + size_t(r) * page->stride, page->pixels + size_t(r) * dense_row,
            dense_row);
}

void ReportDamaged(const char* file) {
  GrpReportError(Cp932Lit("画像ファイル[%s]が壊れています"), file);
}

// Checks the size fields of a header against the limits and the bytes really there: the
// most a packed byte can produce is bounded, so a tiny file cannot claim a giant picture.
bool SizesPlausible(int32_t width, int32_t height, int64_t packed, int64_t available,
                    int unit, int64_t max_per_code) {
  // The packed data must hold at least the first, unpacked pixel. A size field read as negative
  // fails here too.
  if (width <= 0 || height <= 0 || packed < unit) return false;
  int64_t pixels = int64_t(width) * height;
  if (pixels > PicPixelLimit()) return false;
  // A cut-off file is judged by the bytes it has, not by those it claims.
  if (packed > available) packed = available;
  // A long copy (three bytes) gives the most output per packed byte.
  int64_t units = (pixels - 1) * unit;
  // Rounded up, so that the limit never refuses a picture that could be real. If one code could
  // yield 300 bytes, this gives 100 per packed byte, and 1000 bytes after the first pixel need at
  // least 10 packed bytes.
  int64_t per_byte = (max_per_code + 2) / 3;
  return packed - unit >= (units + per_byte - 1) / per_byte;
}

// Reads the packed data; never more than the file really holds after the header.
std::vector<uint8_t> ReadPacked(FILE* f, int64_t packed_size, int64_t available) {
  // A negative available means the file size is unknown; the header's claim then stands.
  if (available >= 0 && packed_size > available) packed_size = available;
  if (packed_size < 0) packed_size = 0;
  std::vector<uint8_t> data(static_cast<size_t>(packed_size));
  size_t got = fread(data.data(), 1, data.size(), f);
  // A short read shrinks the buffer, which DecodeIntoPage notices by comparing it with the claimed
  // size.
  data.resize(got);
  return data;
}

// Decodes into the page; on damage reports, clears what was not decoded and keeps the rest.
template <int kUnit>
void DecodeIntoPage(TPage* page, const std::vector<uint8_t>& data, int64_t packed_size,
                    const char* file) {
  size_t pixels = size_t(page->width) * page->height;
  size_t written = 0;
  TPackResult r =
      Decode<kUnit>(data.data(), data.size(), page->pixels, pixels, page->width, &written);
  if (r != TPackResult::Ok) {
    // Has to come before PlaceRows, since written counts bytes in the dense layout.
    memset(page->pixels + written, 0, pixels * kUnit - written);
    ReportDamaged(file);
  } else if (int64_t(data.size()) < packed_size) {
    // The picture came out whole although the file is shorter than its header says; it is reported
    // and kept.
    ReportDamaged(file);
  }
  PlaceRows(page, size_t(page->width) * kUnit);
}

}  // namespace

TPackResult RctDecode(const uint8_t* packed, size_t packed_size, uint8_t* out,
                      size_t total_pixels, int32_t width) {
  return Decode<3>(packed, packed_size, out, total_pixels, width, nullptr);
}

TPackResult Rc8Decode(const uint8_t* packed, size_t packed_size, uint8_t* out,
                      size_t total_pixels, int32_t width) {
  return Decode<1>(packed, packed_size, out, total_pixels, width, nullptr);
}

void RctReadHeader(const char* file) {
  // An empty name means nothing is cached, so it never counts as a hit.
  if (!g_gfx.rct_name.empty() && g_gfx.rct_name == file) return;
  g_gfx.rct_name = file;
  memset(g_gfx.rct_header, 0, sizeof g_gfx.rct_header);
  FILE* f = PicOpen(file);
  if (f) {
    size_t got = fread(g_gfx.rct_header, 1, sizeof g_gfx.rct_header, f);
    (void)got;
    fclose(f);
  }
  // A failure clears both header and name: the size queries then return 0, and the next call tries
  // the file again.
  if (!f || !AnyMagic(g_gfx.rct_header)) {
    memset(g_gfx.rct_header, 0, sizeof g_gfx.rct_header);
    g_gfx.rct_name.clear();
  }
}

int32_t RctWidth(const char* file) {
  RctReadHeader(file);
  return int32_t(Le32(g_gfx.rct_header + kRctWidthOffset));
}

int32_t RctHeight(const char* file) {
  RctReadHeader(file);
  return int32_t(Le32(g_gfx.rct_header + kRctHeightOffset));
}

// Clearing first leaves zeros behind a header shorter than the cache. A later size query for the
// same name needs no file access.
void RctCacheHeader(const char* file, const uint8_t* header, size_t size) {
  memset(g_gfx.rct_header, 0, sizeof g_gfx.rct_header);
  memcpy(g_gfx.rct_header, header, size < sizeof g_gfx.rct_header ? size : sizeof g_gfx.rct_header);
  g_gfx.rct_name = file;
}

void RctSetBaseName(const char* name) { g_gfx.rct_base_name = name ? name : ""; }
// The pointer holds only until the base name is next changed, which every load does.
const char* RctBaseName() { return g_gfx.rct_base_name.c_str(); }

void RctSetDescrambleKey(const char* key) {
  // A null or empty key is ignored and leaves the key table as it was.
  if (key && *key) KeyTableBuild(key);
}

int pic_set_descramble_key(std::optional<const char*> key) {
  RctSetDescrambleKey(key.value_or(nullptr));
  return 0;
}

TPage* RctLoad(const char* file) {
  // Cleared at the start, so that a failed load does not leave the previous picture's base name
  // behind.
  RctSetBaseName("");
  FILE* f = PicOpen(file);
  if (!f) {
    GrpReportError(Cp932Lit("ファイル[%s]が開けません"), file);
    return nullptr;
  }
  long file_size = PicFileSize(f);
  uint8_t header[kRctHeaderSize];
  bool ok = fread(header, 1, sizeof header, f) == sizeof header;
  // Two independent properties share four magics: TC01 and TS01 carry a base name, TS00 and TS01
  // are scrambled.
  bool diff = ok && (MagicIs(header, kRctMagicTC01) || MagicIs(header, kRctMagicTS01));
  bool scrambled = ok && (MagicIs(header, kRctMagicTS00) || MagicIs(header, kRctMagicTS01));
  ok = ok && (diff || MagicIs(header, kRctMagicTC00) || MagicIs(header, kRctMagicTS00));
  int32_t width = int32_t(Le32(header + kRctWidthOffset));
  int32_t height = int32_t(Le32(header + kRctHeightOffset));
  int64_t packed_size = int32_t(Le32(header + kRctPackedSizeOffset));
  int64_t data_start = kRctHeaderSize;
  std::string base;
  // Cached before the remaining checks, so the size queries also answer for a file that is refused
  // further down.
  if (ok) RctCacheHeader(file, header, sizeof header);
  if (ok && diff) {
    uint8_t len_bytes[2];
    ok = fread(len_bytes, 1, 2, f) == 2;
    uint32_t len = uint32_t(len_bytes[0]) | uint32_t(len_bytes[1]) << 8;
    // The length counts the closing zero, so 1 stands for an empty name.
    ok = ok && len >= 1 && len <= uint32_t(kRctMaxNameLength);
    if (ok) {
      char name[kRctMaxNameLength];
      // The last byte must be zero, or building the string from the buffer would run past its end.
      ok = fread(name, 1, len, f) == len && name[len - 1] == '\0';
      if (ok) base = name;
      // Packed data starts after the length field and the name: a name of 5 letters takes 2 + 6
      // bytes.
      data_start += 2 + len;
    }
  }
  if (ok) {
    int64_t available = file_size < 0 ? packed_size : file_size - data_start;
    ok = SizesPlausible(width, height, packed_size, available, 3, 3 * int64_t(kRctMaxCopyPixels));
  }
  if (!ok) {
    fclose(f);
    ReportDamaged(file);
    return nullptr;
  }
  RctSetBaseName(base.c_str());
  std::vector<uint8_t> data = ReadPacked(f, packed_size, file_size < 0 ? -1 : file_size - data_start);
  fclose(f);

  if (scrambled) {
    // Works in place on the bytes really read. The two trailer bytes at the end show whether the
    // key fitted, so data that was cut short fails this test as well.
    KeyTableXor(data.data(), uint32_t(data.size()));
    size_t n = data.size();
    if (n < 2 || data[n - 2] != kRctScrambleTrailer0 || data[n - 1] != kRctScrambleTrailer1)
      return PageCreate24(width, height);  // wrong or missing key: a black picture
  }
  TPage* page = PageCreate24Raw(width, height);
  if (!page) return nullptr;
  DecodeIntoPage<3>(page, data, packed_size, file);
  return page;
}

TPage* Rc8Load(const char* file) {
  RctSetBaseName("");
  FILE* f = PicOpen(file);
  if (!f) {
    GrpReportError(Cp932Lit("ファイル[%s]が開けません"), file);
    return nullptr;
  }
  long file_size = PicFileSize(f);
  uint8_t header[kRc8HeaderSize];
  bool ok = fread(header, 1, sizeof header, f) == sizeof header && MagicIs(header, kRc8Magic);
  int32_t width = int32_t(Le32(header + kRctWidthOffset));
  int32_t height = int32_t(Le32(header + kRctHeightOffset));
  int64_t packed_size = int32_t(Le32(header + kRctPackedSizeOffset));
  if (ok) {
    RctCacheHeader(file, header, sizeof header);
    int64_t available = file_size < 0 ? packed_size : file_size - kRc8HeaderSize;
    ok = SizesPlausible(width, height, packed_size, available, 1, kRc8MaxCopyBytes);
  }
  if (!ok) {
    fclose(f);
    ReportDamaged(file);
    return nullptr;
  }
  std::vector<uint8_t> data =
      ReadPacked(f, packed_size, file_size < 0 ? -1 : file_size - kRc8HeaderSize);
  fclose(f);
  TPage* page = PageCreate8Raw(width, height);
  if (!page) return nullptr;
  // Widens the header's 3-byte entries to the page's 4 bytes in the same channel order: entry 2
  // moves from palette byte 6 to byte 8.
  for (int i = 0; i < 256; i++) {
    page->palette[i * 4 + 0] = header[kRc8PaletteOffset + i * 3 + 0];
    page->palette[i * 4 + 1] = header[kRc8PaletteOffset + i * 3 + 1];
    page->palette[i * 4 + 2] = header[kRc8PaletteOffset + i * 3 + 2];
    page->palette[i * 4 + 3] = 0;
  }
  DecodeIntoPage<1>(page, data, packed_size, file);
  return page;
}
