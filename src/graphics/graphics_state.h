// The global state of the pictures part of the graphics area in one place: the page list, the
// picture cache with its lookup memo, and the readers' one-entry caches. GraphicsStateReset
// frees every page and clears every cache (program end and tests).
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "graphics/page.h"

struct TImageCacheEntry {
  char name[260] = {};       // base name (key, compared without regard to case)
  char extension[256] = {};  // with its dot, such as ".png"
  uint32_t cost = 0;         // stride x height + 628 (+ 1,024 for 8-bit pages)
  TPage* page = nullptr;     // locked copy
  TImageCacheEntry* prev = nullptr;
  TImageCacheEntry* next = nullptr;
};

constexpr int kRctHeaderCacheBytes = 788;

struct TGraphicsState {
  // Page list (newest at the head).
  TPage* page_head = nullptr;
  TPage* page_tail = nullptr;
  int page_count = 0;
  bool page_exit_registered = false;

  // Picture cache: most recently used at the head.
  TImageCacheEntry* cache_head = nullptr;
  TImageCacheEntry* cache_tail = nullptr;
  // Upper-cased name -> the listed entry of that name nearest the head, and how many there are.
  struct TCacheName {
    TImageCacheEntry* first = nullptr;
    int32_t count = 0;
  };
  std::unordered_map<std::string, TCacheName> cache_names;
  uint32_t cache_total = 0;
  uint32_t cache_budget = 0;
  uint32_t cache_loads = 0;
  uint32_t cache_hits = 0;
  // Lookup memo: base name of the last successful search and the file it found.
  std::string memo_base = "\xFF";
  std::string memo_file;
  // Difference pictures being applied (outermost first), to refuse cycles.
  std::vector<std::string> diff_chain;

  // RCT/RC8 header cache.
  std::string rct_name;
  uint8_t rct_header[kRctHeaderCacheBytes] = {};
  std::string rct_base_name;

  // BMP one-entry cache.
  std::string bmp_name;
  bool bmp_valid = false;
  TPage* bmp_colour = nullptr;
  TPage* bmp_eight = nullptr;

  // PNG one-entry cache (name upper-cased).
  std::string png_name;
  bool png_valid = false;
  TPage* png_colour = nullptr;
  TPage* png_alpha = nullptr;
  // The colour page went to a load (decoded straight into the caller's page); its size stays.
  bool png_colour_lent = false;
  int32_t png_width = 0;
  int32_t png_height = 0;

  // JPEG header cache.
  std::string jpeg_name = "NonCached";
  int32_t jpeg_width = 0;
  int32_t jpeg_height = 0;
};

extern TGraphicsState g_gfx;

void GraphicsStateReset();
