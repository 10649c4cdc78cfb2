// Readers of the RCT and RC8 pictures, the one-entry header cache behind their size queries,
// the base-picture name of the last difference picture read, and the key for scrambled
// files. The picture cache calls the loaders; the size queries serve pic_len_x/pic_len_y.
// The pure decoders work on memory so that tools and fuzz targets can drive them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

struct TPage;

enum class TPackResult { Ok = 0, DataEnded, PastEnd, BeforeStart };

// Decodes packed RCT data into total_pixels x 3 dense bytes of B, G, R (width gives the
// back-reference rows). Stops at the first damaged code and says why; out holds what was
// decoded before it.
TPackResult RctDecode(const uint8_t* packed, size_t packed_size, uint8_t* out,
                      size_t total_pixels, int32_t width);
// The same for RC8 palette indices (one byte per pixel).
TPackResult Rc8Decode(const uint8_t* packed, size_t packed_size, uint8_t* out,
                      size_t total_pixels, int32_t width);

void RctReadHeader(const char* file);
int32_t RctWidth(const char* file);
int32_t RctHeight(const char* file);
// New unlocked pages, or null (reported) when the file is missing or its header is damaged.
// Damaged packed data are reported and decoded as far as they go (the rest stays black).
TPage* RctLoad(const char* file);
TPage* Rc8Load(const char* file);
void RctCacheHeader(const char* file, const uint8_t* header, size_t size);
void RctSetBaseName(const char* name);
const char* RctBaseName();
void RctSetDescrambleKey(const char* key);

// Script command.
int pic_set_descramble_key(std::optional<const char*> key);  // absent or "": table unchanged
