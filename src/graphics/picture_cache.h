// Picture lookup and the picture cache. Scripts name pictures by base name; ImageLookup finds
// the file among the data sources in the order PNG, BMP, JPEG, RCT, RC8, and the loaders
// decode it with the reader its extension selects, keeping decoded pictures in a
// least-recently-used cache under a byte budget. Difference pictures (RCT files that store
// changes against a base picture) are applied here. Called by the page, sprite and picture
// commands and by the debug dialog.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

struct TPage;
struct TImageCacheEntry;

// Cost of a picture fixed on top of its pixel bytes (records that hold it).
constexpr uint32_t kImageCacheEntryOverhead = 628;

void ImageCacheSetBudget(uint32_t bytes);
uint32_t ImageCacheBudget();
uint32_t ImageCacheTotal();

// Base name of a picture name: folder and extension dropped (CP932-aware).
std::string ImageBaseName(const char* name);
// 1 when the base name ends in "_" (the name names an alpha picture).
int ImageNameIsAlpha(const char* name);
// The file name without the "_" before its extension ("cg01_.png" -> "cg01.png"): the file
// whose alpha channel a PNG or BMP alpha name stands for. The name itself when its base name
// does not end in "_".
std::string ImageStripAlphaName(const char* file);

// 0 and the file name (base name and extension) when found; -1 and the base name when not.
int ImageLookup(const char* name, std::string* out_file);
// 1 when the file gives a 24-bit page, 0 for an 8-bit page.
int ImageIs24Bit(const char* file);
// A new unlocked page owned by the caller, or null when the file cannot be decoded.
TPage* ImageLoadCopy(const char* file);
// A page to read from: the cached page (pinned) or a fresh unlocked page. Give it back with
// ImageRelease, never with PageFree: a cached page evicted while pinned is freed on release.
TPage* ImageLoadCached(const char* file);
void ImageRelease(TPage* page);
// Applies the base picture recorded by the RCT reader for the file just decoded.
void ImageApplyDiffBase(TPage* page, const char* file);

// List operations (each insert trims the cache to its budget).
void ImageCacheAddPage(TPage* locked_page, const char* file);  // takes the page
void ImageCacheAddCopy(const TPage* page, const char* file);
void ImageCacheTouch(TImageCacheEntry* entry);
void ImageCacheTrim();
TImageCacheEntry* ImageCacheFind(const std::string& base);
int ImageCacheHitRate();
int ImageCacheCount();

// Script commands.
int pic_exist(const char* name);
int pic_len_x(const char* name);
int pic_len_y(const char* name);
int pic_unpack(int page, const char* name, std::optional<int> x = std::nullopt,
               std::optional<int> y = std::nullopt);
