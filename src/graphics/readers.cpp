/*
 * Decodes BMP, PNG and JPEG files into pages and answers existence, size and load requests for
 * them, passing RCT and RC8 loads on to their own readers. The last picture of each kind is
 * remembered in g_gfx: BMP and PNG keep decoded pages, JPEG just a name and a size, so a size
 * query followed by a load of the same BMP or PNG decodes once. An alpha name stands for the
 * transparency of its plain file, stored as 255 minus alpha, so 0 is opaque. libpng and libjpeg
 * report errors by longjmp, so whatever must survive or be released lives in a context owned by
 * the caller.
 */
#include "graphics/readers.h"

#include <jpeglib.h>
#include <png.h>
#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/bmp_format.h"
#include "graphics/graphics_state.h"
#include "graphics/grp_error.h"
#include "graphics/page.h"
#include "graphics/picture_cache.h"
#include "graphics/picture_source.h"
#include "graphics/rct.h"
#include "platform/cp932.h"
#include "platform/msgbox.h"
#include "platform/winmsg.h"

namespace {

bool SameNameNoCase(const std::string& a, const char* b) { return Cp932CompareNoCase(a, b) == 0; }

uint32_t Le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
// Assembled byte by byte, so the field may sit at an odd address. Signed fields are cast to
// int32_t by the caller.
uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void ReportDamaged(const char* file) {
  GrpReportError(Cp932Lit("画像ファイル[%s]が壊れています"), file);
}

// ---------------------------------------------------------------- BMP

enum class BmpStatus { Ok, Damaged, Unsupported };

// Works on the whole file in memory and checks each range before reading it. An 8-bit file fills
// *eight alone, a 24-bit file *colour alone, and a 32-bit file *colour plus, when some alpha is
// non-zero, *eight as transparency. On any status but Ok both outputs stay as they were.
BmpStatus BmpDecode(const std::vector<uint8_t>& d, TPage** colour, TPage** eight) {
  const size_t size = d.size();
  // The four extra bytes make the header size field readable, and the subtraction below cannot
  // wrap.
  if (size < kBmpFileHeaderSize + 4 || d[0] != 'B' || d[1] != 'M') return BmpStatus::Damaged;
  const uint8_t* h = d.data() + kBmpFileHeaderSize;
  const uint32_t hsize = Le32(h);
  if (hsize > size - kBmpFileHeaderSize) return BmpStatus::Damaged;
  int64_t width, height;
  uint32_t bits, compression = kBmpCompressionNone, colours_used = 0;
  size_t entry;
  // Core headers have unsigned 16-bit dimensions and three-byte palette entries; the later headers
  // have signed 32-bit dimensions and four-byte entries.
  if (hsize == kBmpCoreHeaderSize) {
    width = Le16(h + kBmpCoreWidth);
    height = Le16(h + kBmpCoreHeight);
    bits = Le16(h + kBmpCoreBitCount);
    entry = 3;
  } else if (hsize >= kBmpInfoMinSize) {
    width = int32_t(Le32(h + kBmpInfoWidth));
    height = int32_t(Le32(h + kBmpInfoHeight));
    bits = Le16(h + kBmpInfoBitCount);
    // Shorter headers end before these fields, which then keep their defaults: uncompressed, and a
    // palette of the full size for the bit depth.
    if (hsize >= kBmpInfoCompression + 4) compression = Le32(h + kBmpInfoCompression);
    if (hsize >= kBmpInfoColoursUsed + 4) colours_used = Le32(h + kBmpInfoColoursUsed);
    entry = 4;
  } else {
    return BmpStatus::Damaged;
  }
  size_t palette_at = kBmpFileHeaderSize + hsize;
  if (compression == kBmpCompressionBitfields && (bits == 24 || bits == 32)) {
    // Accepted only with the plain B, G, R(, A) byte layout; a 40-byte header is followed by
    // the three masks.
    size_t masks_at = kBmpFileHeaderSize + kBmpInfoMasks;
    if (masks_at + 12 > size) return BmpStatus::Damaged;
    if (Le32(&d[masks_at]) != kBmpMaskRed || Le32(&d[masks_at + 4]) != kBmpMaskGreen ||
        Le32(&d[masks_at + 8]) != kBmpMaskBlue)
      return BmpStatus::Unsupported;
    // Longer headers contain the masks themselves, so the palette moves only behind a 40-byte one.
    if (hsize == kBmpInfoSize) palette_at += 12;
    if (hsize >= kBmpInfoAlphaMask + 4) {
      uint32_t a = Le32(h + kBmpInfoAlphaMask);
      if (a != 0 && a != kBmpMaskAlpha) return BmpStatus::Unsupported;
    }
  } else if (compression != kBmpCompressionNone) {
    return BmpStatus::Unsupported;
  }
  if (bits != 8 && bits != 24 && bits != 32) return BmpStatus::Unsupported;
  // A negative height means the first stored row is the top one. Height is 64 bits wide here, so
  // negating the smallest 32-bit value does not overflow, and neither does the product below.
  const bool top_down = height < 0;
  if (top_down) height = -height;
  if (width <= 0 || height <= 0 || width * height > PicPixelLimit()) return BmpStatus::Damaged;

  size_t palette_entries = 0;
  // An info header's colour count wins when it is not 0, even for 24 and 32 bits, where a palette
  // may still stand before the pixels. Without a count, 8 bits give 256 entries and 24 or 32 bits
  // give none.
  if (entry == 3) palette_entries = bits == 24 ? 0 : size_t(1) << bits;
  else if (hsize >= 36 && colours_used != 0) palette_entries = colours_used;
  else if (bits <= 15) palette_entries = size_t(1) << bits;
  size_t palette_bytes = palette_entries * entry;
  // At most 256 entries are copied later, so a larger count needs just those 256 to lie inside the
  // file.
  if (bits == 8 && palette_at + (palette_entries > 256 ? 256 : palette_entries) * entry > size)
    return BmpStatus::Damaged;

  // Stored rows are padded to a multiple of four bytes: 5 pixels at 24 bits are 15 bytes, and (15
  // + 3) & ~3 gives 16.
  size_t row_bytes = size_t(((width * bits / 8) + 3) & ~int64_t(3));
  if (bits == 32) row_bytes = size_t(width) * 4;
  size_t pixels_at = Le32(&d[kBmpPixelOffsetField]);
  // An offset of 0 is taken to mean that the pixels follow the palette directly.
  if (pixels_at == 0) pixels_at = palette_at + palette_bytes;
  // The offset is tested first, because size - pixels_at would wrap for an offset behind the end.
  if (pixels_at > size || row_bytes * size_t(height) > size - pixels_at) return BmpStatus::Damaged;

  auto file_row = [&](int64_t y) {  // page row y as stored in the file
    // For a bottom-up picture of 3 rows, page row 0 is file row 2.
    int64_t r = top_down ? y : height - 1 - y;
    return d.data() + pixels_at + size_t(r) * row_bytes;
  };
  const int32_t w = int32_t(width), ht = int32_t(height);
  if (bits == 8) {
    TPage* p = PageCreate8Raw(w, ht, 1);
    if (!p) return BmpStatus::Damaged;
    // A file may have fewer than 256 entries; indices beyond them then show black instead of
    // whatever the raw page held.
    memset(p->palette, 0, kPagePaletteBytes);
    size_t n = palette_entries > 256 ? 256 : palette_entries;
    for (size_t i = 0; i < n; i++) {
      p->palette[i * 4 + 0] = d[palette_at + i * entry + 0];
      p->palette[i * 4 + 1] = d[palette_at + i * entry + 1];
      p->palette[i * 4 + 2] = d[palette_at + i * entry + 2];
    }
    // Copies w bytes, not row_bytes, so the file's padding stays out of the page.
    for (int32_t y = 0; y < ht; y++) memcpy(PageRow(p, y), file_row(y), size_t(w));
    *eight = p;
    return BmpStatus::Ok;
  }
  TPage* c = PageCreate24Raw(w, ht, 1);
  if (!c) return BmpStatus::Damaged;
  if (bits == 24) {
    for (int32_t y = 0; y < ht; y++) memcpy(PageRow(c, y), file_row(y), size_t(w) * 3);
    *colour = c;
    return BmpStatus::Ok;
  }
  TPage* a = PageCreate8Raw(w, ht, 1);
  if (!a) {
    // The colour page has not been handed out yet, so it has to be released here.
    PageFree(c, 1);
    return BmpStatus::Damaged;
  }
  bool any_alpha = false;
  for (int32_t y = 0; y < ht; y++) {
    const uint8_t* s = file_row(y);
    uint8_t* cr = PageRow(c, y);
    uint8_t* ar = PageRow(a, y);
    for (int32_t x = 0; x < w; x++) {
      cr[x * 3 + 0] = s[x * 4 + 0];
      cr[x * 3 + 1] = s[x * 4 + 1];
      cr[x * 3 + 2] = s[x * 4 + 2];
      // Pages hold transparency: alpha 255 becomes 0 and alpha 0 becomes 255.
      ar[x] = uint8_t(255 - s[x * 4 + 3]);
      any_alpha |= s[x * 4 + 3] != 0;
    }
  }
  if (!any_alpha) {
    PageFree(a, 1);  // every alpha 0: the picture counts as opaque
    a = nullptr;
  }
  *colour = c;
  *eight = a;
  return BmpStatus::Ok;
}

// Makes the one-entry cache hold this file. A failed read also counts as held, so asking again for
// the same name neither opens the file nor reports it again.
void BmpEnsure(const char* file) {
  if (!g_gfx.bmp_valid || !SameNameNoCase(g_gfx.bmp_name, file)) BmpRead(file);
}

// ---------------------------------------------------------------- PNG

struct PngContext {
  // Stays kPngOk until a check sets a specific code. The error branch of PngDecode turns a
  // remaining kPngOk into kPngLibraryError.
  TPngResult result = kPngOk;
  TPage* colour = nullptr;
  TPage* alpha = nullptr;
  // The pages of the previous picture, taken over when the new one has the same size (their
  // storage is reused instead of freed and allocated again); the rest is freed.
  TPage* spare_colour = nullptr;
  TPage* spare_alpha = nullptr;
  // One delivered row. It is kept here rather than in PngDecode because a longjmp out of that
  // function would skip the vector's destructor.
  std::vector<uint8_t> row;
  // In R, G, B order as the file has it; indices the file does not define stay black.
  uint8_t palette[256 * 3] = {};
  // Transparency per palette index; indices without an entry in the file stay 0, opaque.
  uint8_t palette_t[256] = {};
};

void PngWarning(png_structp, png_const_charp) {}

// libpng requires that an error handler does not return, so this jumps to the setjmp in PngDecode.
void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Converts one delivered row of count pixels into the pages, pixel j going to column
// x0 + j * step of row y.
void PngConvertRow(const PngContext& c, int colour_type, bool has_trns, const png_color_16& key,
                   const uint8_t* row, uint32_t count, uint32_t x0, uint32_t step, uint32_t y) {
  uint8_t* cr = PageRow(c.colour, int32_t(y));
  // A whole row can be copied when the pixels are adjacent and there is no transparency to derive.
  if (colour_type == PNG_COLOR_TYPE_RGB && !has_trns && step == 1) {
    memcpy(cr + x0 * 3, row, size_t(count) * 3);  // already B, G, R
    return;
  }
  // Without a transparency page, t is still worked out below but dropped.
  uint8_t* ar = c.alpha ? PageRow(c.alpha, int32_t(y)) : nullptr;
  for (uint32_t j = 0; j < count; j++) {
    uint32_t x = x0 + j * step;
    uint8_t* px = cr + x * 3;
    uint8_t t = 0;
    switch (colour_type) {
      case PNG_COLOR_TYPE_GRAY: {
        uint8_t v = row[j];
        px[0] = px[1] = px[2] = v;
        if (has_trns && v == key.gray) t = 255;
        break;
      }
      case PNG_COLOR_TYPE_GRAY_ALPHA: {
        uint8_t v = row[j * 2];
        px[0] = px[1] = px[2] = v;
        t = uint8_t(255 - row[j * 2 + 1]);
        break;
      }
      case PNG_COLOR_TYPE_RGB: {
        const uint8_t* s = row + j * 3;  // B, G, R after png_set_bgr
        px[0] = s[0];
        px[1] = s[1];
        px[2] = s[2];
        // The key is named by channel while the row is B, G, R, hence the crossed indices. A pixel
        // that matches in all three is fully transparent, any other fully opaque.
        if (has_trns && s[2] == key.red && s[1] == key.green && s[0] == key.blue) t = 255;
        break;
      }
      case PNG_COLOR_TYPE_RGB_ALPHA: {
        const uint8_t* s = row + j * 4;
        px[0] = s[0];
        px[1] = s[1];
        px[2] = s[2];
        t = uint8_t(255 - s[3]);
        break;
      }
      default: {  // palette
        uint8_t i = row[j];
        // png_set_bgr does not affect palette indices, so the swap from R, G, B happens here.
        px[0] = c.palette[i * 3 + 2];
        px[1] = c.palette[i * 3 + 1];
        px[2] = c.palette[i * 3 + 0];
        t = c.palette_t[i];
        break;
      }
    }
    if (ar) ar[x] = t;
  }
}

// A locked page of the size for the picture: the spare page when it fits, else a new one. Every
// pixel is written by the decoder unless the picture is interlaced, so only then is it cleared.
TPage* PngPage(TPage** spare, bool eight_bit, png_uint_32 width, png_uint_32 height, bool clear) {
  // Clearing *spare moves ownership to the result. A spare that does not fit stays in place, and
  // PngRead frees it after decoding.
  TPage* p = *spare;
  if (p && p->eight_bit == (eight_bit ? 1 : 0) && p->width == int32_t(width) &&
      p->height == int32_t(height)) {
    *spare = nullptr;
    if (clear) memset(p->pixels, 0, size_t(p->stride) * size_t(p->height));
    return p;
  }
  if (eight_bit) return clear ? PageCreate8(int32_t(width), int32_t(height), 1)
                              : PageCreate8Raw(int32_t(width), int32_t(height), 1);
  return clear ? PageCreate24(int32_t(width), int32_t(height), 1)
               : PageCreate24Raw(int32_t(width), int32_t(height), 1);
}

// The libpng part. Nothing with a destructor is created between setjmp and the end.
void PngDecode(FILE* f, PngContext* c) {
  // Results are left in the context, also on failure: pages created before an error remain in c
  // for PngRead to free.
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!png) {
    c->result = kPngReadStructFailed;
    return;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    c->result = kPngInfoStructFailed;
    return;
  }
  // Errors from the library and from the checks below both land here. A code set before the jump
  // is kept.
  if (setjmp(png_jmpbuf(png))) {
    if (c->result == kPngOk) c->result = kPngLibraryError;
    png_destroy_read_struct(&png, &info, nullptr);
    return;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  png_uint_32 width, height;
  int depth, colour_type, interlace;
  png_get_IHDR(png, info, &width, &height, &depth, &colour_type, &interlace, nullptr, nullptr);
  int bpp;
  switch (colour_type) {
    case PNG_COLOR_TYPE_GRAY: bpp = 1; break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: bpp = 2; break;
    case PNG_COLOR_TYPE_RGB: bpp = 3; break;
    case PNG_COLOR_TYPE_RGB_ALPHA: bpp = 4; break;
    case PNG_COLOR_TYPE_PALETTE: bpp = 1; break;
    default: c->result = kPngColourTypeUnsupported; png_longjmp(png, 1);
  }
  // The row conversion takes one byte per sample, so other depths cannot be passed on to it.
  if (depth != 8) {
    c->result = kPngBitDepthUnsupported;
    png_longjmp(png, 1);
  }
  if (interlace != PNG_INTERLACE_NONE && interlace != PNG_INTERLACE_ADAM7) {
    c->result = kPngInterlaceUnsupported;
    png_longjmp(png, 1);
  }
  // Tested before the row buffer and the pages are allocated from these dimensions.
  if (int64_t(width) * height > PicPixelLimit()) png_error(png, "picture too large");
  png_set_bgr(png);
  if (colour_type == PNG_COLOR_TYPE_PALETTE) {
    png_colorp pal;
    int n = 0;
    if (png_get_PLTE(png, info, &pal, &n)) {
      for (int i = 0; i < n && i < 256; i++) {
        c->palette[i * 3 + 0] = pal[i].red;
        c->palette[i * 3 + 1] = pal[i].green;
        c->palette[i * 3 + 2] = pal[i].blue;
      }
    }
  }
  png_bytep trans_alpha = nullptr;
  int num_trans = 0;
  png_color_16p trans_colour = nullptr;
  bool has_trns = png_get_tRNS(png, info, &trans_alpha, &num_trans, &trans_colour) != 0;
  png_color_16 key{};
  if (has_trns && trans_colour) key = *trans_colour;
  if (has_trns && colour_type == PNG_COLOR_TYPE_PALETTE && trans_alpha) {
    // The file may list fewer alphas than colours; the remaining colours are opaque.
    for (int i = 0; i < num_trans && i < 256; i++) c->palette_t[i] = uint8_t(255 - trans_alpha[i]);
  }
  // Sized for the full width, which also covers the narrower rows of the interlace passes.
  c->row.resize(size_t(width) * bpp);
  // A transparency page exists exactly when the file can express transparency, even if every pixel
  // turns out opaque. This differs from BMP, where an all-zero alpha channel is dropped.
  const bool wants_alpha = has_trns || colour_type == PNG_COLOR_TYPE_GRAY_ALPHA ||
                           colour_type == PNG_COLOR_TYPE_RGB_ALPHA;
  const bool interlaced = interlace != PNG_INTERLACE_NONE;
  c->colour = PngPage(&c->spare_colour, false, width, height, interlaced);
  if (wants_alpha) c->alpha = PngPage(&c->spare_alpha, true, width, height, interlaced);
  // Goes through the setjmp branch, so it ends as kPngLibraryError.
  if (!c->colour || (wants_alpha && !c->alpha)) png_error(png, "out of memory");
  if (!interlaced && colour_type == PNG_COLOR_TYPE_RGB && !has_trns) {
    // B, G, R rows as the page has them: straight into the page.
    for (png_uint_32 y = 0; y < height; y++) png_read_row(png, PageRow(c->colour, int32_t(y)), nullptr);
  } else if (!interlaced) {
    for (png_uint_32 y = 0; y < height; y++) {
      png_read_row(png, c->row.data(), nullptr);
      PngConvertRow(*c, colour_type, has_trns, key, c->row.data(), width, 0, 1, y);
    }
  } else {
    // Without interlace handling the library delivers each pass's reduced picture in turn
    // and skips passes that are empty.
    for (int pass = 0; pass < 7; pass++) {
      // The macros give each pass's grid. In pass 5 (counted from 0) of a picture 5 wide, cols is
      // 2, the start column 1 and the step 2, so the pixels go to columns 1 and 3. In pass 1 the
      // start column is 4, so a picture 4 wide has no columns there.
      png_uint_32 cols = PNG_PASS_COLS(width, pass);
      png_uint_32 rows = PNG_PASS_ROWS(height, pass);
      // Reading a row for an empty pass would consume a row that belongs to the next one.
      if (cols == 0 || rows == 0) continue;
      for (png_uint_32 i = 0; i < rows; i++) {
        png_read_row(png, c->row.data(), nullptr);
        png_uint_32 y = PNG_PASS_START_ROW(pass) + i * (1u << PNG_PASS_ROW_SHIFT(pass));
        PngConvertRow(*c, colour_type, has_trns, key, c->row.data(), cols,
                      PNG_PASS_START_COL(pass), 1u << PNG_PASS_COL_SHIFT(pass), y);
      }
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
}

// ---------------------------------------------------------------- JPEG

constexpr int kJpegMaxScans = 256;
// 2 to the power 30, which still fits where long has 32 bits.
constexpr long kJpegMaxMemory = 1024L * 1024 * 1024;

// pub has to stay the first member: the library hands back a pointer to it, and JpegErrorExit
// casts that to the whole struct to find jump.
struct JpegError {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

void JpegErrorExit(j_common_ptr cinfo) {
  // Never returns into the library: back to the reader that started the decoder.
  longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

void JpegOutputMessage(j_common_ptr) {}

// Called by the library while it decodes. A progressive file can hold very many scans, each
// costing a pass over the picture, so decoding is given up at scan 257.
void JpegProgress(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kJpegMaxScans) JpegErrorExit(cinfo);
}

// State of one run, created zeroed on the heap by the callers. JpegRun reaches it through a
// pointer, so the values written before a longjmp are still valid afterwards. With decode false
// just the size is read.
struct JpegJob {
  jpeg_decompress_struct cinfo;
  JpegError err;
  jpeg_progress_mgr progress;
  TPage* page = nullptr;
  bool decode = false;
  int32_t width = 0, height = 0;
  std::vector<uint8_t> cmyk_row;  // one scanline of a CMYK or YCCK file
};

// One row of four-channel CMYK from the library into B, G, R. Adobe's files store the inks
// inverted (255 = no ink); others store them as they are.
void CmykRowToBgr(const uint8_t* in, uint8_t* out, int32_t count, bool inverted) {
  for (int32_t x = 0; x < count; x++, in += 4, out += 3) {
    int c = in[0], m = in[1], y = in[2], k = in[3];
    // Brings both conventions to 255 = no ink, so that each channel below is a plain product with
    // black.
    if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    // Adding 127 before the division rounds to nearest. With inverted inks c = 255, m = 0, y = 0,
    // k = 255 the result is B = 0, G = 0, R = (65025 + 127) / 255 = 255, pure red.
    out[0] = uint8_t((y * k + 127) / 255);
    out[1] = uint8_t((m * k + 127) / 255);
    out[2] = uint8_t((c * k + 127) / 255);
  }
}

// Returns true on success; the libjpeg part, with nothing destructible after setjmp.
bool JpegRun(FILE* f, JpegJob* j) {
  j->cinfo.err = jpeg_std_error(&j->err.pub);
  j->err.pub.error_exit = JpegErrorExit;
  j->err.pub.output_message = JpegOutputMessage;
  // Set before the decoder is created, since creation can fail as well. The job starts zeroed, so
  // cinfo.mem is null until then, which jpeg_destroy_decompress accepts.
  if (setjmp(j->err.jump)) {
    jpeg_destroy_decompress(&j->cinfo);
    // A file that breaks off in the middle of decoding gives no page at all, not a partial
    // picture.
    if (j->page) PageFree(j->page, 1);
    j->page = nullptr;
    return false;
  }
  jpeg_create_decompress(&j->cinfo);
  // Has to follow jpeg_create_decompress, which clears the struct apart from the error manager and
  // client data.
  j->progress.progress_monitor = JpegProgress;
  j->cinfo.progress = &j->progress;
  j->cinfo.mem->max_memory_to_use = kJpegMaxMemory;
  jpeg_stdio_src(&j->cinfo, f);
  jpeg_read_header(&j->cinfo, TRUE);
  j->width = int32_t(j->cinfo.image_width);
  j->height = int32_t(j->cinfo.image_height);
  if (j->decode) {
    // Tested before jpeg_start_decompress allocates its working buffers.
    if (int64_t(j->width) * j->height > PicPixelLimit()) JpegErrorExit(j_common_ptr(&j->cinfo));
    // Four-channel files come out as CMYK (YCCK converted by the library) and are turned into
    // B, G, R here; everything else in the page byte order straight from the library.
    const bool cmyk = j->cinfo.jpeg_color_space == JCS_CMYK || j->cinfo.jpeg_color_space == JCS_YCCK;
    j->cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_start_decompress(&j->cinfo);
    // The page is made from the header's size and three bytes per pixel, and the library writes
    // rows straight into it. Any other output shape would not match those rows.
    if (j->cinfo.output_components != (cmyk ? 4 : 3) || int32_t(j->cinfo.output_width) != j->width ||
        int32_t(j->cinfo.output_height) != j->height)
      JpegErrorExit(j_common_ptr(&j->cinfo));
    j->page = PageCreate24Raw(j->width, j->height);
    if (!j->page) JpegErrorExit(j_common_ptr(&j->cinfo));
    if (cmyk) j->cmyk_row.resize(size_t(j->width) * 4);
    while (j->cinfo.output_scanline < j->cinfo.output_height) {
      // Taken before the read, because the library advances output_scanline with each row it
      // delivers.
      const int32_t y = int32_t(j->cinfo.output_scanline);
      if (cmyk) {
        JSAMPROW row = j->cmyk_row.data();
        if (jpeg_read_scanlines(&j->cinfo, &row, 1) == 1)
          CmykRowToBgr(j->cmyk_row.data(), PageRow(j->page, y), j->width, j->cinfo.saw_Adobe_marker);
      } else {
        JSAMPROW row = PageRow(j->page, y);
        jpeg_read_scanlines(&j->cinfo, &row, 1);
      }
    }
    jpeg_finish_decompress(&j->cinfo);
  }
  jpeg_destroy_decompress(&j->cinfo);
  return true;
}

}  // namespace

// ---- BMP interface

void BmpRead(const char* file) {
  // The name is recorded before anything can fail, so a missing or damaged file is remembered as
  // having no pages. A missing file is passed over without a message; a damaged or unsupported one
  // is reported.
  g_gfx.bmp_name = file;
  g_gfx.bmp_valid = true;
  // Pointers obtained from BmpPageOf end here, so they must not be kept across a read of another
  // file.
  PageFree(g_gfx.bmp_colour, 1);
  PageFree(g_gfx.bmp_eight, 1);
  g_gfx.bmp_colour = g_gfx.bmp_eight = nullptr;
  FILE* f = PicOpen(file);
  if (!f) return;
  long size = PicFileSize(f);
  std::vector<uint8_t> data;
  bool read_ok = size > 0 && size <= kBmpMaxFileSize;
  if (read_ok) {
    data.resize(size_t(size));
    read_ok = fread(data.data(), 1, data.size(), f) == data.size();
  }
  fclose(f);
  BmpStatus s = read_ok ? BmpDecode(data, &g_gfx.bmp_colour, &g_gfx.bmp_eight) : BmpStatus::Damaged;
  if (s == BmpStatus::Damaged) ReportDamaged(file);
  if (s == BmpStatus::Unsupported)
    GrpReportError(Cp932Lit("画像ファイル[%s]は対応していない形式のBMPです（圧縮または%s）"), file,
                   Cp932Lit("8/24/32ビット以外"));
}

int BmpExists(const char* file) {
  // A plain name needs just the file's presence. An alpha name needs the decoded picture, because
  // the header alone does not tell whether some alpha is non-zero.
  if (!ImageNameIsAlpha(file)) return PicExists(file);
  std::string base = ImageStripAlphaName(file);
  if (!PicExists(base.c_str())) return 0;
  BmpEnsure(base.c_str());
  // Both pages are required: the 8-bit page of an 8-bit file holds palette indices, not
  // transparency.
  return g_gfx.bmp_colour && g_gfx.bmp_eight ? 1 : 0;
}

namespace {

// The page of the one-entry cache a name stands for: for an alpha name the transparency of the
// plain file, else the colour page (or the 8-bit page of an 8-bit file).
const TPage* BmpPageOf(const char* file, bool alpha) {
  BmpEnsure(file);
  if (alpha) return g_gfx.bmp_colour ? g_gfx.bmp_eight : nullptr;
  return g_gfx.bmp_colour ? g_gfx.bmp_colour : g_gfx.bmp_eight;
}

// The result belongs to the cache; callers read it at once or duplicate it.
const TPage* BmpSizedPage(const char* file) {
  if (ImageNameIsAlpha(file)) return BmpPageOf(ImageStripAlphaName(file).c_str(), true);
  return BmpPageOf(file, false);
}

}  // namespace

int32_t BmpWidth(const char* file) {
  const TPage* p = BmpSizedPage(file);
  return p ? p->width : 0;
}

int32_t BmpHeight(const char* file) {
  const TPage* p = BmpSizedPage(file);
  return p ? p->height : 0;
}

TPage* BmpLoad(const char* file) {
  const TPage* p = BmpSizedPage(file);
  // The caller gets its own copy, so the cached page stays intact for later queries and loads.
  return p ? PageDuplicate(p, 0) : nullptr;
}

// ---- PNG interface

TPngResult PngRead(const char* file) {
  // A hit returns kPngOk even when the remembered read failed. Callers therefore look at the pages
  // in g_gfx and not at the result to learn whether there is a picture.
  if (g_gfx.png_valid && SameNameNoCase(g_gfx.png_name, file)) return kPngOk;
  g_gfx.png_name = Cp932UpperSystem(file);
  g_gfx.png_valid = true;
  g_gfx.png_colour_lent = false;
  PngContext c;
  // The old pages move into the context and the globals are cleared, so each page has one owner
  // while decoding and a failure leaves the cache without pages.
  c.spare_colour = g_gfx.png_colour;
  c.spare_alpha = g_gfx.png_alpha;
  g_gfx.png_colour = g_gfx.png_alpha = nullptr;
  FILE* f = PicOpen(file);
  if (!f) c.result = kPngOpenFailed;
  else {
    PngDecode(f, &c);
    fclose(f);
  }
  // A spare that was reused is null by now, so what is freed here is just the pages that did not
  // fit or were not needed.
  PageFree(c.spare_colour, 1);
  PageFree(c.spare_alpha, 1);
  if (c.result != kPngOk) {
    PageFree(c.colour, 1);
    PageFree(c.alpha, 1);
    const char* text = Cp932Lit("PNG エラー");
    PlatformMessageBox(text, text, MB_OK | MB_ICONHAND);
    return c.result;
  }
  g_gfx.png_colour = c.colour;
  g_gfx.png_alpha = c.alpha;
  return kPngOk;
}

int PngExists(const char* file) {
  if (!ImageNameIsAlpha(file)) return PicExists(file);
  std::string base = ImageStripAlphaName(file);
  if (!PicExists(base.c_str())) return 0;
  PngRead(base.c_str());
  // A colour page given away by a load still counts: the picture was read, and its transparency is
  // still in the cache.
  return (g_gfx.png_colour || g_gfx.png_colour_lent) && g_gfx.png_alpha ? 1 : 0;
}

namespace {

// Width or height of the page a name stands for in the one-entry cache (0 when none).
int32_t PngSize(const char* file, bool want_width) {
  const TPage* p;
  if (ImageNameIsAlpha(file)) {
    PngRead(ImageStripAlphaName(file).c_str());
    p = g_gfx.png_alpha;
  } else {
    PngRead(file);
    // The colour page now belongs to a caller who may have freed it, so the size comes from the
    // copy noted when it was handed over.
    if (g_gfx.png_colour_lent) return want_width ? g_gfx.png_width : g_gfx.png_height;
    p = g_gfx.png_colour;
  }
  return p ? (want_width ? p->width : p->height) : 0;
}

}  // namespace

int32_t PngWidth(const char* file) { return PngSize(file, true); }
int32_t PngHeight(const char* file) { return PngSize(file, false); }

namespace {

// A load of a PNG file (plain: the colour page) or of its alpha name (the transparency of the
// plain file, copied).
TPage* PngLoadPage(const char* plain, bool alpha) {
  if (alpha) {
    PngRead(plain);
    return g_gfx.png_alpha ? PageDuplicate(g_gfx.png_alpha, 0) : nullptr;
  }
  // The colour page decoded for the load is the caller's page; the one-entry cache keeps the
  // picture's size and transparency. A second load of the same file decodes it again.
  if (g_gfx.png_colour_lent && g_gfx.png_valid && SameNameNoCase(g_gfx.png_name, plain)) g_gfx.png_valid = false;
  // After a size query this is a cache hit, and the page decoded for the query is the one handed
  // out.
  PngRead(plain);
  TPage* page = g_gfx.png_colour;
  if (!page) return nullptr;
  // Ownership passes to the caller. Left in place, the page would be reused or freed by the next
  // read.
  g_gfx.png_colour = nullptr;
  g_gfx.png_colour_lent = true;
  g_gfx.png_width = page->width;
  g_gfx.png_height = page->height;
  // Cached pages are created locked; a loaded page is handed out unlocked.
  page->locked = 0;
  return page;
}

}  // namespace

TPage* PngLoad(const char* file) {
  if (ImageNameIsAlpha(file)) return PngLoadPage(ImageStripAlphaName(file).c_str(), true);
  return PngLoadPage(file, false);
}

// ---- JPEG interface

int JpegExists(const char* file) { return PicExists(file); }

void JpegReadHeader(const char* file) {
  // There is no separate valid flag: the name alone marks the entry, and a file that failed stays
  // known as 0 x 0 without being opened or reported again.
  if (SameNameNoCase(g_gfx.jpeg_name, file)) return;
  g_gfx.jpeg_name = file;
  g_gfx.jpeg_width = g_gfx.jpeg_height = 0;
  FILE* f = PicOpen(file);
  if (!f) return;
  auto* job = new JpegJob{};
  if (JpegRun(f, job)) {
    g_gfx.jpeg_width = job->width;
    g_gfx.jpeg_height = job->height;
  } else {
    ReportDamaged(file);
  }
  delete job;
  fclose(f);
}

int32_t JpegWidth(const char* file) {
  JpegReadHeader(file);
  return g_gfx.jpeg_width;
}

int32_t JpegHeight(const char* file) {
  JpegReadHeader(file);
  return g_gfx.jpeg_height;
}

// Decodes anew on each call, as no JPEG page is cached, but notes the size so that a following
// width or height query need not open the file.
TPage* JpegLoad(const char* file) {
  FILE* f = PicOpen(file);
  if (!f) {
    GrpReportError(Cp932Lit("ファイル[%s]が開けません"), file);
    return nullptr;
  }
  auto* job = new JpegJob{};
  job->decode = true;
  bool ok = JpegRun(f, job);
  fclose(f);
  g_gfx.jpeg_name = file;
  g_gfx.jpeg_width = ok ? job->width : 0;
  g_gfx.jpeg_height = ok ? job->height : 0;
  // Deleting the job does not free the page, so it is taken out first. After a failure JpegRun has
  // already freed it and left null here.
  TPage* page = job->page;
  delete job;
  if (!ok) ReportDamaged(file);
  return page;
}

// ---- one reader for a decided file

TPage* ReaderLoad(const TPictureFile& f) {
  // The file's kind and the alpha choice come from f, so names are not examined again here. For
  // alpha, PNG and BMP read the plain file; the other kinds do not look at the flag.
  switch (f.format) {
    case TPictureFormat::Png: return PngLoadPage((f.alpha ? f.plain : f.name).c_str(), f.alpha);
    case TPictureFormat::Bmp: {
      const TPage* p = BmpPageOf((f.alpha ? f.plain : f.name).c_str(), f.alpha);
      return p ? PageDuplicate(p, 0) : nullptr;
    }
    case TPictureFormat::Jpeg: return JpegLoad(f.name.c_str());
    case TPictureFormat::Rct: return RctLoad(f.name.c_str());
    case TPictureFormat::Rc8: return Rc8Load(f.name.c_str());
  }
  return nullptr;
}
