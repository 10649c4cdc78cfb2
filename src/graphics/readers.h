// Readers of the standard picture files: BMP (8, 24 and 32 bits, uncompressed), PNG (through
// libpng) and JPEG (through libjpeg-turbo). Each has an existence test, size queries and a
// load returning a new unlocked page. BMP and PNG keep the last file decoded in a one-entry
// cache of locked pages shared by the lookup, the size queries and the load, and answer a base
// name ending in "_" with the alpha channel of the file without it (transparency 255 - A in an
// 8-bit grey page). JPEG keeps the last file's header. Called by the picture cache.
#pragma once
#include <cstdint>
#include <string>

struct TPage;

// Results inside the PNG reader (0 is the normal end).
enum TPngResult : int {
  kPngOk = 0,
  kPngOpenFailed = 1,
  kPngReadStructFailed = 2,
  kPngInfoStructFailed = 3,
  kPngColourTypeUnsupported = 4,
  kPngBitDepthUnsupported = 5,
  kPngInterlaceUnsupported = 6,
  kPngLibraryError = 7,
};

int BmpExists(const char* file);
int32_t BmpWidth(const char* file);
int32_t BmpHeight(const char* file);
TPage* BmpLoad(const char* file);
void BmpRead(const char* file);

int PngExists(const char* file);
int32_t PngWidth(const char* file);
int32_t PngHeight(const char* file);
TPage* PngLoad(const char* file);
TPngResult PngRead(const char* file);  // kPngOk also when the cache already held the name

int JpegExists(const char* file);
int32_t JpegWidth(const char* file);
int32_t JpegHeight(const char* file);
TPage* JpegLoad(const char* file);
void JpegReadHeader(const char* file);

// The picture formats, by the file's extension.
enum class TPictureFormat : uint8_t { Png, Bmp, Jpeg, Rct, Rc8 };

// A picture file as the picture cache decided it once: the name to load, its base name and
// extension (the cache's key and record), the format, and for an alpha name ("cg01_.png") of a
// PNG or BMP file the file whose alpha channel it names.
struct TPictureFile {
  std::string name;
  std::string base;
  std::string extension;
  TPictureFormat format = TPictureFormat::Rc8;
  bool alpha = false;  // a PNG or BMP alpha name
  std::string plain;   // with alpha: the name without the "_"
};

// Decodes the file with its format's reader: a new unlocked page, or null after the reader's
// report (an RCT file's base picture is left to the caller).
TPage* ReaderLoad(const TPictureFile& file);
