/*
 * Finds pictures by base name, decodes them and keeps locked pages in a doubly linked list, most
 * recently used at the head, with a name index beside it. A load looks in the list first: a hit is
 * unlinked and put back at the head, while a miss is decoded and a copy of it added. Insertions go
 * through ImageCacheTouch, which sets the cost, links the entry and trims from the tail. Unlink
 * leaves cache_total alone, so code that keeps the cache running subtracts the cost itself. Pins
 * keep a lent page alive after its entry has gone.
 */
#include "graphics/picture_cache.h"

#include <cstring>
#include <string>

#include "base/window.h"
#include "graphics/graphics_state.h"
#include "graphics/grp_error.h"
#include "graphics/page.h"
#include "graphics/pixel_ops.h"
#include "graphics/picture_source.h"
#include "graphics/sprite.h"
#include "graphics/rct.h"
#include "graphics/readers.h"
#include "graphics/page_marks.h"
#include "platform/cp932.h"

TGraphicsState g_gfx;

namespace {

// Pure red, in the B, G, R byte order of 24-bit pages, marks the pixels of a difference picture
// that its base supplies.
constexpr uint32_t kRedKeyB = 0, kRedKeyG = 0, kRedKeyR = 255;

bool NoCaseEq(const std::string& a, const std::string& b) { return Cp932CompareNoCase(a, b) == 0; }

// Where the last component of a name starts (after its last folder separator).
size_t NameStart(const std::string& name) {
  size_t slash = Cp932FindLastChar(name, '\\');
  size_t fwd = Cp932FindLastChar(name, '/');
  // The later of the two separators wins: in "a/b\c.png" they stand at 1 and 3, so the name starts
  // at 4.
  size_t start = 0;
  if (slash != std::string::npos) start = slash + 1;
  if (fwd != std::string::npos && fwd + 1 > start) start = fwd + 1;
  return start;
}

std::string ExtensionOf(const std::string& file) {
  const size_t start = NameStart(file);
  // The search starts after the folder, so "v1.0/cg" has no extension; dot is therefore relative
  // to start.
  size_t dot = Cp932FindLastChar(std::string_view(file).substr(start), '.');
  return dot == std::string::npos ? std::string() : file.substr(start + dot);
}

bool ExtIs(const std::string& ext, const char* want) { return Cp932CompareNoCase(ext, want) == 0; }

uint32_t CostOf(const TPage* page) {
  // Summed in 64 bits so that a huge page is held at UINT32_MAX instead of wrapping to a small
  // cost. A 24-bit page with stride 1920 and height 480 costs 921600 + 628 = 922228.
  uint64_t cost = uint64_t(page->stride) * page->height + kImageCacheEntryOverhead +
                  (page->eight_bit ? kPagePaletteBytes : 0);
  return cost > UINT32_MAX ? UINT32_MAX : uint32_t(cost);
}

std::string CacheKey(const std::string& name) { return Cp932UpperSystem(name); }

// The index is updated before the list, because the search for another entry of the same name
// follows e->next, which is cleared at the end.
void Unlink(TImageCacheEntry* e) {
  auto it = g_gfx.cache_names.find(CacheKey(e->name));
  if (it != g_gfx.cache_names.end()) {
    if (--it->second.count <= 0) {
      g_gfx.cache_names.erase(it);
    } else if (it->second.first == e) {
      // Another entry of the same name is listed: the next one towards the tail.
      TImageCacheEntry* n = e->next;
      while (n && !NoCaseEq(n->name, e->name)) n = n->next;
      it->second.first = n;
    }
  }
  if (e->prev) e->prev->next = e->next;
  else g_gfx.cache_head = e->next;
  if (e->next) e->next->prev = e->prev;
  else g_gfx.cache_tail = e->prev;
  e->prev = e->next = nullptr;
}

void LinkHead(TImageCacheEntry* e) {
  auto& slot = g_gfx.cache_names[CacheKey(e->name)];
  // The newest entry of a name becomes first, so others of that name lie towards the tail, where
  // Unlink looks for a successor.
  slot.first = e;
  slot.count++;
  e->prev = nullptr;
  e->next = g_gfx.cache_head;
  if (g_gfx.cache_head) g_gfx.cache_head->prev = e;
  g_gfx.cache_head = e;
  if (!g_gfx.cache_tail) g_gfx.cache_tail = e;
}

// Cuts the text to cap - 1 bytes to leave room for the terminator; cap must not be 0.
void CopyName(char* dst, size_t cap, const std::string& s) {
  size_t n = s.size() < cap - 1 ? s.size() : cap - 1;
  memcpy(dst, s.data(), n);
  dst[n] = '\0';
}

// A cached page leaving the cache: freed now, or on its last release while a caller holds it.
void DropCachedPage(TPage* page) {
  if (page->pins > 0) page->evicted = 1;
  else PageFree(page, 1);
}

// The entry must already be out of the list and the index, or both would point at freed memory.
void FreeEntry(TImageCacheEntry* e) {
  DropCachedPage(e->page);
  delete e;
}

// The name, key, extension and format of a file, decided once for a load.
TPictureFile PictureFileOf(const char* file) {
  TPictureFile f;
  f.name = file ? file : "";
  f.base = ImageBaseName(f.name.c_str());
  f.extension = ExtensionOf(f.name);
  if (ExtIs(f.extension, ".png")) f.format = TPictureFormat::Png;
  else if (ExtIs(f.extension, ".bmp")) f.format = TPictureFormat::Bmp;
  else if (ExtIs(f.extension, ".jpg")) f.format = TPictureFormat::Jpeg;
  else if (ExtIs(f.extension, ".rct")) f.format = TPictureFormat::Rct;
  else f.format = TPictureFormat::Rc8;  // any other extension is read as RC8
  // The trailing "_" has a meaning for PNG and BMP alone: "cg01_.jpg" stays an ordinary picture.
  if ((f.format == TPictureFormat::Png || f.format == TPictureFormat::Bmp) && ImageNameIsAlpha(f.name.c_str())) {
    f.alpha = true;
    f.plain = ImageStripAlphaName(f.name.c_str());
  }
  return f;
}

// The formats whose depth ImageIs24Bit learns by decoding; for RCT and RC8 it goes by the format.
bool Decodes(const TPictureFile& f) {
  return f.format == TPictureFormat::Png || f.format == TPictureFormat::Bmp || f.format == TPictureFormat::Jpeg;
}

// Takes over the page and locks it. The entry is not linked and has no cost until ImageCacheTouch
// gets it.
TImageCacheEntry* NewEntry(TPage* locked_page, const TPictureFile& f) {
  auto* e = new TImageCacheEntry{};
  locked_page->locked = 1;
  e->page = locked_page;
  CopyName(e->name, sizeof e->name, f.base);
  CopyName(e->extension, sizeof e->extension, f.extension);
  return e;
}

// A locked copy of the page as a new entry at the head (nothing when the budget is 0 or the
// picture could never stay).
void AddCopy(const TPage* page, const TPictureFile& f) {
  if (g_gfx.cache_budget == 0) return;
  // Once linked, an oversized copy would push out all other entries from the tail before being
  // dropped itself.
  if (CostOf(page) > g_gfx.cache_budget) return;
  // A failed duplicate just leaves the picture uncached; the caller still has its page.
  if (TPage* copy = PageDuplicate(page, 1)) ImageCacheTouch(NewEntry(copy, f));
}

// A miss decoded by the file's reader; an RCT picture gets its base picture.
TPage* DecodeFile(const TPictureFile& f) {
  TPage* page = ReaderLoad(f);
  // Follows the read directly, since the base name is the one the reader recorded for the file
  // just decoded.
  if (page && f.format == TPictureFormat::Rct) ImageApplyDiffBase(page, f.name.c_str());
  return page;
}

// Load with the picture cache: copy = the caller gets its own page.
TPage* Load(const char* file, bool copy) {
  // Base pictures loaded by ImageApplyDiffBase come through here too, so they count in the hit
  // rate.
  g_gfx.cache_loads++;
  const TPictureFile f = PictureFileOf(file);
  // The extension plays no part in the search: "cg01.bmp" is answered by an entry made from
  // "cg01.png".
  TImageCacheEntry* e = ImageCacheFind(f.base);
  if (e) {
    g_gfx.cache_hits++;
    TPage* cached = e->page;
    // The copy or the pin comes before ImageCacheTouch, which frees the entry when the budget is
    // 0; a pinned page outlives that as evicted.
    TPage* result = copy ? PageDuplicate(cached, 0) : cached;
    if (!copy) cached->pins++;
    Unlink(e);
    // ImageCacheTouch adds the cost again, so without this the entry would be counted twice.
    g_gfx.cache_total -= e->cost;
    ImageCacheTouch(e);  // back at the head (or dropped when the budget is 0)
    return result;
  }
  TPage* page = DecodeFile(f);
  // The caller keeps the decoded page itself and the cache gets the duplicate, so a page from a
  // miss carries no pin.
  if (page) AddCopy(page, f);
  return page;
}

}  // namespace

// Sprites go first, then the cache records, then the pages. The records are deleted without their
// pages, which are left to PageFreeAll.
void GraphicsStateReset() {
  SpriteStateReset();
  while (g_gfx.cache_head) {
    TImageCacheEntry* e = g_gfx.cache_head;
    Unlink(e);
    delete e;
  }
  PageFreeAll();
  // The flag is carried over the wipe, which would otherwise forget that the registration has been
  // made.
  bool registered = g_gfx.page_exit_registered;
  g_gfx = TGraphicsState{};
  g_gfx.page_exit_registered = registered;
}

// A lower budget evicts at once. With 0 the whole list goes, because an entry costs at least the
// fixed overhead.
void ImageCacheSetBudget(uint32_t bytes) {
  g_gfx.cache_budget = bytes;
  ImageCacheTrim();
}
uint32_t ImageCacheBudget() { return g_gfx.cache_budget; }
uint32_t ImageCacheTotal() { return g_gfx.cache_total; }

std::string ImageBaseName(const char* name) {
  std::string s = name ? name : "";
  s = s.substr(NameStart(s));
  // The last dot counts: "bg/cg01.v2.png" gives "cg01.v2".
  size_t dot = Cp932FindLastChar(s, '.');
  if (dot != std::string::npos) s.resize(dot);
  return s;
}

int ImageNameIsAlpha(const char* name) {
  // The added dot lets a name without an extension match as well: "cg01_" becomes "cg01_.".
  std::string s = std::string(name ? name : "") + ".";
  return Cp932FindStr(s, "_.") != std::string::npos ? 1 : 0;
}

std::string ImageStripAlphaName(const char* file) {
  std::string s = file ? file : "";
  const size_t start = NameStart(s);
  size_t dot = Cp932FindLastChar(std::string_view(s).substr(start), '.');
  size_t end = dot == std::string::npos ? s.size() : start + dot;
  // An empty base name has no last character; without end > start, an empty string would be read
  // before its first byte.
  if (end > start && s[end - 1] == '_') s.erase(end - 1, 1);
  return s;
}

// Looking does not move the entry, so asking for a name or a size does not count as use.
TImageCacheEntry* ImageCacheFind(const std::string& base) {
  if (!g_gfx.cache_head) return nullptr;
  auto it = g_gfx.cache_names.find(CacheKey(base));
  return it == g_gfx.cache_names.end() ? nullptr : it->second.first;
}

// Asks the cache, then the memo of the last search, and then the sources, so repeated questions
// about one picture search once.
int ImageLookup(const char* name, std::string* out) {
  std::string base = ImageBaseName(name);
  if (TImageCacheEntry* e = ImageCacheFind(base)) {
    *out = std::string(e->name) + e->extension;
    return 0;
  }
  if (NoCaseEq(base, g_gfx.memo_base)) {
    *out = g_gfx.memo_file;
    return 0;
  }
  g_gfx.memo_base = base;
  struct Try {
    const char* ext;
    int (*exists)(const char*);
  };
  static const Try kOrder[] = {{".png", PngExists}, {".bmp", BmpExists}, {".jpg", JpegExists},
                               {".rct", PicExists}, {".rc8", PicExists}};
  for (const Try& t : kOrder) {
    std::string file = base + t.ext;
    if (t.exists(file.c_str())) {
      g_gfx.memo_file = file;
      *out = file;
      return 0;
    }
  }
  // A failure is not remembered, so a file that turns up later is found, as PicLen's retry loop
  // needs.
  g_gfx.memo_base.assign(1, '\xFF');  // a name no base name equals
  *out = base;
  return -1;
}

// PNG, BMP and JPEG files are decoded in full to learn their depth, unless a cached entry already
// tells it.
int ImageIs24Bit(const char* file) {
  const TPictureFile f = PictureFileOf(file);
  if (TImageCacheEntry* e = ImageCacheFind(f.base)) return e->page->eight_bit ? 0 : 1;
  if (Decodes(f)) {
    TPage* page = ReaderLoad(f);
    if (!page) return 0;  // undecodable: no 24-bit page (the loaders report the file)
    int is24 = page->eight_bit ? 0 : 1;
    // is24 was read first because ImageCacheTouch may free a page larger than the budget at once.
    // A page that stays turns the next load into a hit.
    if (g_gfx.cache_budget != 0) ImageCacheTouch(NewEntry(page, f));  // takes (and locks) the page
    else PageFree(page, 1);
    return is24;
  }
  return f.format == TPictureFormat::Rct ? 1 : 0;
}

TPage* ImageLoadCopy(const char* file) { return Load(file, true); }
TPage* ImageLoadCached(const char* file) { return Load(file, false); }

void ImageRelease(TPage* page) {
  if (!page) return;
  // A pin marks a page lent from the cache. A page from a miss has none and is freed below, as the
  // caller was its owner.
  if (page->pins > 0) {
    page->pins--;
    // With two holders of an evicted page, the first release leaves one pin and the second frees
    // the page.
    if (page->pins == 0 && page->evicted) PageFree(page, 1);
    return;
  }
  PageFree(page, 0);
}

void ImageApplyDiffBase(TPage* page, const char* file) {
  // Kept in a string of its own, since the nested load below may decode another RCT file and
  // record another base.
  std::string base = RctBaseName();
  if (base.empty()) return;
  // A base that is the picture itself, or one already being applied, would never end.
  bool cycle = NoCaseEq(ImageBaseName(base.c_str()), ImageBaseName(file));
  // diff_chain lists the files whose bases are being loaded. If a.rct builds on b.rct and b.rct on
  // a.rct, loading a puts it on the chain, and b then finds its base there.
  for (const std::string& s : g_gfx.diff_chain) cycle |= NoCaseEq(ImageBaseName(s.c_str()), ImageBaseName(base.c_str()));
  if (cycle) {
    ErrorBoxRetryCancel(Cp932Lit("差分元画像[%s]が循環参照しています"), base.c_str());
    return;
  }
  if (!PicExists(base.c_str())) {
    ErrorBoxRetryCancel(Cp932Lit("差分元画像[%s]が存在しません"), base.c_str());
    return;
  }
  g_gfx.diff_chain.push_back(file);
  TPage* b = ImageLoadCached(base.c_str());
  g_gfx.diff_chain.pop_back();
  if (!b) return;
  // Pages of other depths are left as decoded, because the key colour is compared in 24-bit
  // pixels.
  if (!b->eight_bit && !page->eight_bit) {
    // Only where the base has pixels: a smaller base leaves the key colour elsewhere.
    int32_t w = b->width < page->width ? b->width : page->width;
    int32_t h = b->height < page->height ? b->height : page->height;
    for (int32_t y = 0; y < h; y++) {
      uint8_t* d = PageRow(page, y);
      const uint8_t* s = PageRow(b, y);
      for (int32_t x = 0; x < w; x++) {
        uint8_t* p = d + x * 3;
        // The match is exact: bytes 0, 0, 255 take the base's pixel, while 0, 0, 254 stay.
        if (p[0] == kRedKeyB && p[1] == kRedKeyG && p[2] == kRedKeyR) {
          p[0] = s[x * 3 + 0];
          p[1] = s[x * 3 + 1];
          p[2] = s[x * 3 + 2];
        }
      }
    }
  }
  ImageRelease(b);
}

// The page belongs to the cache from here on and may be freed before the call returns, so the
// caller must not use it again.
void ImageCacheAddPage(TPage* page, const char* file) {
  if (g_gfx.cache_budget == 0) {
    PageFree(page, 1);
    return;
  }
  ImageCacheTouch(NewEntry(page, PictureFileOf(file)));
}

// A picture that could never stay is not copied at all.
void ImageCacheAddCopy(const TPage* page, const char* file) { AddCopy(page, PictureFileOf(file)); }

// Expects an entry that is not linked. The entry may be gone on return, either through a budget of
// 0 or through the trim.
void ImageCacheTouch(TImageCacheEntry* e) {
  if (g_gfx.cache_budget == 0) {
    FreeEntry(e);
    return;
  }
  // Stored in the entry so that the same amount is subtracted when it leaves.
  e->cost = CostOf(e->page);
  LinkHead(e);
  g_gfx.cache_total += e->cost;
  ImageCacheTrim();
}

void ImageCacheTrim() {
  // The oldest entries go first; one that exceeds the budget alone is reached last and goes too.
  while (g_gfx.cache_tail && g_gfx.cache_total > g_gfx.cache_budget) {
    TImageCacheEntry* e = g_gfx.cache_tail;
    Unlink(e);
    g_gfx.cache_total -= e->cost;
    FreeEntry(e);
  }
}

int ImageCacheHitRate() {
  // The product is 64 bits wide because hits times 100 passes 32 bits at about 43 million hits. 3
  // hits in 4 loads give 75.
  return g_gfx.cache_loads == 0 ? 0 : int(uint64_t(g_gfx.cache_hits) * 100 / g_gfx.cache_loads);
}

int ImageCacheCount() {
  int n = 0;
  for (TImageCacheEntry* e = g_gfx.cache_head; e; e = e->next) n++;
  return n;
}

// ---- script commands

int pic_exist(const char* name) {
  std::string file;
  return ImageLookup(name ? name : "", &file) == 0 ? 1 : 0;
}

namespace {

// Width or height of a found picture file, from the cache or the header readers.
int32_t PictureSize(const std::string& file, bool want_width) {
  if (TImageCacheEntry* e = ImageCacheFind(ImageBaseName(file.c_str())))
    return want_width ? e->page->width : e->page->height;
  std::string ext = ExtensionOf(file);
  const char* f = file.c_str();
  if (ExtIs(ext, ".png")) return want_width ? PngWidth(f) : PngHeight(f);
  if (ExtIs(ext, ".bmp")) return want_width ? BmpWidth(f) : BmpHeight(f);
  if (ExtIs(ext, ".jpg")) return want_width ? JpegWidth(f) : JpegHeight(f);
  return want_width ? RctWidth(f) : RctHeight(f);
}

int PicLen(const char* name, bool want_width) {
  std::string file;
  while (ImageLookup(name ? name : "", &file) != 0) {
    // In run mode 1 a missing file has length 1 and nothing is reported, which also ends the loop.
    if (GrpRunMode() == 1) return 1;
    // The report's Retry searches again; Cancel ends the program.
    GrpReportError(Cp932Lit("pic_len_x : ファイル[%s]が存在しません"), file.c_str());
  }
  return PictureSize(file, want_width);
}

}  // namespace

int pic_len_x(const char* name) { return PicLen(name, true); }
int pic_len_y(const char* name) { return PicLen(name, false); }

int pic_unpack(int page_id, const char* name, std::optional<int> x, std::optional<int> y) {
  TPage* dst = PageFromHandle(page_id);
  if (!dst) {
    GrpReportError("%s", Cp932Lit("pic_unpack : ページが存在しません"));
    return 0;
  }
  std::string file;
  if (ImageLookup(name ? name : "", &file) != 0) {
    GrpReportError(Cp932Lit("pic_unpack : ファイル[%s]が存在しません"), file.c_str());
    return 0;
  }
  // Checked before the load, as GrpCopy would silently do nothing with a 24-bit picture and an
  // 8-bit page.
  if (dst->eight_bit && ImageIs24Bit(file.c_str())) {
    GrpReportError(Cp932Lit("pic_unpack : ファイル[%s]を8bitページに転送しています"), file.c_str());
    return 0;
  }
  TRect s{0, 0, PictureSize(file, true), PictureSize(file, false)};
  TRect d{x.value_or(0), y.value_or(0), s.w, s.h};
  // Pinned or owned from here on, so loading the alpha picture may evict the entry without freeing
  // this page.
  TPage* pic = ImageLoadCached(file.c_str());
  if (!pic) return 0;
  s.w = pic->width;
  s.h = pic->height;
  TPage* alpha = nullptr;
  std::string alpha_file;
  // The alpha picture of "cg01.png" is looked up as "cg01_", in whatever format it is found.
  if (ImageLookup((ImageBaseName(file.c_str()) + "_").c_str(), &alpha_file) == 0) {
    alpha = ImageLoadCached(alpha_file.c_str());
    // Read at the picture's coordinates: only an 8-bit page of the picture's size serves.
    if (alpha && (!alpha->eight_bit || alpha->width != pic->width || alpha->height != pic->height)) {
      ImageRelease(alpha);
      alpha = nullptr;
    }
  }
  if (PageClipCopy(pic, &s, dst, &d) == 0) {
    if (alpha) {
      // The cached page is shared, so the alpha page is attached just for this copy and the page's
      // own one is put back.
      TPage* own = pic->alpha;
      PageSetAlpha(pic, alpha);
      GrpAlphaCopy(pic, s, dst, d, 0);
      PageSetAlpha(pic, own);
    } else {
      GrpCopy(pic, s, dst, d);
    }
    PageMarkDirty(dst, d);
  }
  // alpha may be null here, which ImageRelease accepts.
  ImageRelease(alpha);
  ImageRelease(pic);
  return 0;
}
