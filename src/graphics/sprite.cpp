// The sprite list, creation and release, stacking and groups, paste, and the sprite commands.
#include "graphics/sprite.h"

#include <string>
#include <vector>

#include "base/handles.h"
#include "graphics/dirty_grid.h"
#include "graphics/grp_error.h"
#include "graphics/picture_cache.h"
#include "graphics/pixel_ops.h"
#include "graphics/page_marks.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "script/thread.h"

namespace {

// Null selects the platform's millisecond clock; SpriteNow makes the choice at each call.
SpriteClockFn g_clock = nullptr;

// Handle 0 stands for "no page" and is answered here without a lookup. Callers have to expect
// null.
TPage* Pg(uint32_t id) { return id ? PageFromHandle(int32_t(id)) : nullptr; }

// The text goes in as an argument of "%s", so a percent sign inside it is not read as a format.
void Report(const char* utf8) { GrpReportError("%s", Cp932Lit(utf8)); }

// Fills the gap with the last element, so nothing is shifted but the order of the vector is not
// kept. Only the first match goes; a sprite that is not in the vector changes nothing.
void EraseOne(std::vector<TSprite*>* v, const TSprite* s) {
  for (size_t i = 0; i < v->size(); i++) {
    if ((*v)[i] == s) {
      (*v)[i] = v->back();
      v->pop_back();
      return;
    }
  }
}

// Drops a page's entry once no sprite reads it any more.
void ShowsTrim(uint32_t page_id) {
  auto it = g_sprites.shows.find(page_id);
  if (it == g_sprites.shows.end()) return;
  const TPageShows& sh = it->second;
  // All three kinds of reader must be gone. SpritePageInUse takes the mere presence of an entry as
  // "in use", so an empty one left behind would block the page.
  if (sh.by_source.empty() && sh.by_transform.empty() && sh.blends == 0) g_sprites.shows.erase(it);
}

// Sprites are indexed by source page and, within it, by destination page. The pointer leads into
// the by_source vector, so it holds only until a group is added to or erased from that page.
// Without create, a missing group gives null.
TSpriteShowGroup* SourceGroup(const TSprite* s, bool create) {
  if (!s->source) return nullptr;
  auto it = g_sprites.shows.find(s->source);
  if (it == g_sprites.shows.end()) {
    if (!create) return nullptr;
    it = g_sprites.shows.emplace(s->source, TPageShows{}).first;
  }
  for (TSpriteShowGroup& g : it->second.by_source)
    if (g.dest == s->dest) return &g;
  if (!create) return nullptr;
  it->second.by_source.push_back(TSpriteShowGroup{s->dest, 0, {}});
  return &it->second.by_source.back();
}

// Enters the sprite under its source and counts it for its destination. IndexRemove finds the
// entries again through the same two fields, so source and dest must not change while the sprite
// is indexed.
void IndexAdd(TSprite* s) {
  if (TSpriteShowGroup* g = SourceGroup(s, true)) {
    g->sprites.push_back(s);
    if (s->transformable) g->transformable++;
  }
  if (s->dest) g_sprites.targets[s->dest]++;
}

// Undoes IndexAdd and also drops the sprite from the entries of its transform buffer and blend
// page.
void IndexRemove(TSprite* s) {
  if (TSpriteShowGroup* g = SourceGroup(s, false)) {
    EraseOne(&g->sprites, s);
    if (s->transformable) g->transformable--;
    // An empty group is erased, found by its address in the vector. From then on g no longer
    // points at this group and must not be used.
    if (g->sprites.empty()) {
      auto& groups = g_sprites.shows[s->source].by_source;
      for (size_t i = 0; i < groups.size(); i++) {
        if (&groups[i] == g) {
          groups.erase(groups.begin() + std::ptrdiff_t(i));
          break;
        }
      }
    }
    ShowsTrim(s->source);
  }
  if (s->dest) {
    auto it = g_sprites.targets.find(s->dest);
    // The entry goes when its count reaches zero, because SpritePageIsTarget tests only whether
    // one exists.
    if (it != g_sprites.targets.end() && --it->second <= 0) g_sprites.targets.erase(it);
  }
  // These two calls leave transform and blend_page at 0. A caller that wants to free those pages
  // must read their handles before calling IndexRemove.
  SpriteSetTransform(s, 0);
  SpriteSetBlendPage(s, 0);
}

// The head is the top of the stack and the tail the bottom. In an empty list the sprite becomes
// both. It must not be linked already.
void LinkAtHead(TSprite* s) {
  s->prev = nullptr;
  s->next = g_sprites.head;
  if (g_sprites.head)
    g_sprites.head->prev = s;
  else
    g_sprites.tail = s;
  g_sprites.head = s;
}

// Takes the sprite out of the stacking order only; the page index and the sprite count stay as
// they are, which lets PriorityCommand use it for restacking.
void Unlink(TSprite* s) {
  if (s->prev)
    s->prev->next = s->next;
  else
    g_sprites.head = s->next;
  if (s->next)
    s->next->prev = s->prev;
  else
    g_sprites.tail = s->prev;
  s->prev = s->next = nullptr;
}

void InsertBefore(TSprite* s, TSprite* ref) {  // s above ref
  s->next = ref;
  // ref->prev has to be read before the last line overwrites it; otherwise s would lose its
  // neighbour above.
  s->prev = ref->prev;
  if (ref->prev)
    ref->prev->next = s;
  else
    g_sprites.head = s;
  ref->prev = s;
}

void InsertAfter(TSprite* s, TSprite* ref) {  // s below ref
  s->prev = ref;
  s->next = ref->next;
  if (ref->next)
    ref->next->prev = s;
  else
    g_sprites.tail = s;
  ref->next = s;
}

// An empty list goes through LinkAtHead, which sets both ends; InsertAfter needs a listed sprite
// to stand on.
void LinkAtTail(TSprite* s) {
  if (g_sprites.tail)
    InsertAfter(s, g_sprites.tail);
  else
    LinkAtHead(s);
}

// 1 when a page other than owner uses alpha as its alpha page.
bool AlphaUsedByOther(const TPage* alpha, const TPage* owner) {
  for (const TPage* q : alpha->alpha_users)
    if (q != owner) return true;
  return false;
}

// Frees a page the sprite code made (with the alpha page made for it).
void FreeOwnPage(uint32_t id) {
  TPage* p = Pg(id);
  if (!p) return;
  // Only an alpha page that p owns is considered, and it is detached before it is freed so that p
  // does not keep a pointer to it. If another page uses it too, it is not freed here.
  TPage* a = p->owns_alpha ? p->alpha.get() : nullptr;
  if (a && !AlphaUsedByOther(a, p)) {
    PageSetAlpha(p, nullptr);
    PageFree(a, 0);
  }
  PageFree(p, 0);
}

// Whether a sprite other than `except` (which is still listed) shows or draws onto the page.
bool PageSharedBySprites(const TPage* page, const TSprite* except) {
  // Counts the sprites showing the page plus those drawing onto it, then takes off what `except`
  // added. With two sprites showing the page, one of them `except`, 2 - 1 = 1 is left and the page
  // is shared. A sprite that both shows and targets the page is taken off twice, as it was counted
  // twice.
  int64_t n = 0;
  if (const TPageShows* sh = SpriteShowsOf(page->handle))
    for (const TSpriteShowGroup& g : sh->by_source) n += int64_t(g.sprites.size());
  auto it = g_sprites.targets.find(page->handle);
  if (it != g_sprites.targets.end()) n += it->second;
  if (except && except->source == page->handle) n--;
  if (except && except->dest == page->handle) n--;
  return n > 0;
}

// The free-source release: the source page and its alpha page, unless something else still
// shows, draws onto or reads them.
void FreeSourcePage(TSprite* s) {
  TPage* p = Pg(s->source);
  // The sprite is still indexed at this point, so it is passed as the exception; without that its
  // own entry would keep the page alive every time.
  if (!p || p->pins > 0 || PageSharedBySprites(p, s) || p == PresentFrontPage() ||
      PageIsAlphaOfOther(p))
    return;
  TPage* a = p->alpha;
  // The alpha page is judged separately: it can stay for another sprite or page while the source
  // page itself is freed.
  if (a && a->pins == 0 && !PageSharedBySprites(a, s) && !AlphaUsedByOther(a, p)) {
    PageSetAlpha(p, nullptr);
    p->owns_alpha = 0;
    PageFree(a, 0);
  }
  PageFree(p, 0);
}

// A null message makes the lookup silent. Report can return, so callers still have to test for
// null.
TSprite* Find(int32_t id, const char* not_found_utf8) {
  TSprite* s = SpriteFromHandle(id);
  if (!s && not_found_utf8) Report(not_found_utf8);
  return s;
}

// Counts the page or file argument as 1 and stops at the first missing value. x, y, w and h give
// 5, the target page makes 6; x and y without w give 3, even if a later value is present.
int ArgCount(std::optional<int> a, std::optional<int> b, std::optional<int> c, std::optional<int> d,
             std::optional<int> e) {
  std::optional<int> v[5] = {a, b, c, d, e};
  int n = 1;
  for (auto& x : v) {
    if (!x) break;
    n++;
  }
  return n;
}

// Marks the part of the source page that the sprite shows, in source coordinates.
void MarkSource(TSprite* s) { PageMarkDirty(Pg(s->source), TRect{s->sx, s->sy, s->w, s->h}); }

// Creates a sprite on an existing page and gives its handle, or 0 when the source or target page
// is missing. The page stays the property of whoever made it, since free_source is not set here.
int CreateFromPage(int32_t page_id, std::optional<int> x, std::optional<int> y,
                   std::optional<int> w, std::optional<int> h, std::optional<int> to) {
  TPage* page = PageFromHandle(page_id);
  if (!page) {
    Report("sprite_create : ページが存在しません");
    return 0;
  }
  const int argc = ArgCount(x, y, w, h, to);
  TRect r{0, 0, page->width, page->height};
  // When the report returns, creation goes on: with a count of 2 to 4 the values are ignored and
  // the whole page is used.
  if (argc != 1 && argc != 5 && argc != 6)
    Report(
        "sprite_create : パラメータは１個か５個か６個(_no, _x, _y, _xl, _y, _topage)の"
        "どれかにして下さい");
  if (argc >= 5) r = TRect{*x, *y, *w, *h};
  // Without an explicit target the sprite draws onto the page that is in front at the time of
  // creation.
  TPage* dest = PresentFrontPage();
  if (argc >= 6) {
    dest = PageFromHandle(*to);
    if (!dest) {
      Report("sprite_create : 転送先ページが存在しません");
      return 0;
    }
  }
  if (r.w <= 0 || r.h <= 0) {
    Report("sprite_create : 大きさが０以下のスプライトは作成できません");
    // After the report each side is raised to at least 1 on its own, so -3 by 20 becomes 1 by 20.
    if (r.w < 1) r.w = 1;
    if (r.h < 1) r.h = 1;
  }
  TSprite* s = SpriteNew(page, r.x, r.y, r.w, r.h, dest);
  return s ? int32_t(s->handle) : 0;
}

// A missing picture is looked up again after every report (the error box's Retry; Cancel
// ends the program).
TPage* LoadPictureForSprite(const char* name) {
  for (;;) {
    std::string file;
    if (ImageLookup(name, &file) == 0)
      if (TPage* p = ImageLoadCopy(file.c_str())) return p;
    // Release mode: a stand-in page, also for a file that cannot be decoded.
    if (GrpRunMode() == 1)
      return ImageNameIsAlpha(ImageBaseName(name).c_str()) ? PageCreate8(1, 1) : PageCreate24(1, 1);
    GrpReportError(Cp932Lit("sprite_create_file : ファイル[%s]が存在しません"), name);
  }
}

// Loads a page for this sprite alone. Until SpriteNew succeeds the page belongs to this function,
// so each failing exit after the load has to free it.
int CreateFromFile(const char* name, std::optional<int> x, std::optional<int> y,
                   std::optional<int> w, std::optional<int> h, std::optional<int> to, bool modify) {
  name = name ? name : "";
  TPage* page = LoadPictureForSprite(name);
  if (!page) return 0;
  const int argc = ArgCount(x, y, w, h, to);
  if (argc != 1 && argc != 5 && argc != 6)
    Report(
        "sprite_create_file : パラメータは１個か５個か６個(_file, _x, _y, _xl, _yl, _topage)"
        "のどれかにして下さい");
  TRect r{0, 0, page->width, page->height};
  if (argc >= 5) r = TRect{*x, *y, *w, *h};
  TPage* dest = PresentFrontPage();
  if (argc >= 6) {
    dest = PageFromHandle(*to);
    if (!dest) {
      Report("sprite_create : 転送先ページが存在しません");
      PageFree(page, 0);
      return 0;
    }
  }
  // The alpha picture is looked up under the base name with an underscore added, so base name
  // "face" leads to "face_".
  const std::string alpha_name = ImageBaseName(name) + "_";
  std::string alpha_file;
  // A picture that is itself an alpha picture gets no further one, and a name that is not found is
  // no error: the sprite then has no alpha page from a file.
  if (!ImageNameIsAlpha(name) && ImageLookup(alpha_name.c_str(), &alpha_file) == 0) {
    TPage* alpha = ImageLoadCopy(alpha_file.c_str());
    const char* fault = nullptr;
    // A file that was found but could not be loaded is reported like one of the wrong depth. The
    // null test must come first, as the size test reads the page.
    if (!alpha || !alpha->eight_bit)
      fault = "not8";
    else if (alpha->width != page->width || alpha->height != page->height)
      fault = "size";
    // Both pages are freed here, because the alpha page is not yet attached and FreeOwnPage would
    // not reach it.
    if (fault) {
      if (fault[0] == 'n')
        GrpReportError(Cp932Lit("sprite_create_file : ファイル[%s]は8ビットでは有りません"),
                       alpha_name.c_str());
      else
        Report("sprite_create_file : ページの大きさをそろえる必要が有ります。");
      if (alpha) PageFree(alpha, 0);
      PageFree(page, 0);
      return 0;
    }
    PageSetAlpha(page, alpha);
    // Marks the alpha page as part of this page, so that FreeOwnPage releases the two together.
    page->owns_alpha = 1;
  }
  TSprite* s = SpriteNew(page, r.x, r.y, r.w, r.h, dest);
  if (!s) {
    FreeOwnPage(uint32_t(PageHandle(page)));
    return 0;
  }
  // Lets sprite_release give the page back, since the caller gets only the sprite's handle.
  s->free_source = 1;
  if (modify) {
    SpriteMakeTransformable(s);
    // A transformable sprite from a file gets an alpha page of the same size if no picture
    // supplied one. If that page cannot be made, the sprite is still returned without it.
    if (!page->alpha) {
      if (TPage* a = PageCreate8(page->width, page->height)) {
        PageSetAlpha(page, a);
        page->owns_alpha = 1;
      }
    }
  }
  return int32_t(s->handle);
}

// Low and High go past all neighbours of the reference's group; the Single kinds go directly next
// to the reference.
enum class Priority { Low, High, LowSingle, HighSingle };

// Restacks a sprite: to the very top or bottom without a reference, else relative to it. Both
// handles are checked before the list is touched, so a failed command leaves the order unchanged.
int PriorityCommand(int32_t id, std::optional<int> ref_id, Priority kind, const char* name) {
  TSprite* s = SpriteFromHandle(id);
  if (!s) {
    GrpReportError(Cp932Lit("%s : 第１パラメータのスプライトが存在しません"), name);
    return 0;
  }
  TSprite* ref = nullptr;
  if (ref_id) {
    ref = SpriteFromHandle(*ref_id);
    if (!ref) {
      GrpReportError(Cp932Lit("%s : 第２パラメータのスプライトが存在しません"), name);
      return 0;
    }
    // Must return before Unlink: inserting a sprite next to itself would make its next or prev
    // point back at it, and walks over the list would not end.
    if (ref == s) {
      SpriteMarkArea(s);
      return 0;
    }
  }
  // Taken out first, so the group walks below cannot meet the sprite itself.
  Unlink(s);
  if (!ref) {
    if (kind == Priority::Low || kind == Priority::LowSingle)
      LinkAtTail(s);
    else
      LinkAtHead(s);
  } else {
    TSprite* at = ref;
    switch (kind) {
      case Priority::Low:
        while (at->next && at->next->group == ref->group) at = at->next;
        // With A, B, C from the top, B and C sharing a group and B as the reference, the walk
        // stops at C and s goes below it. Only an unbroken run counts; a member beyond a sprite of
        // another group is not reached.
        InsertAfter(s, at);
        break;
      case Priority::High:
        while (at->prev && at->prev->group == ref->group) at = at->prev;
        // The same walk upwards, ending above the topmost sprite of the run.
        InsertBefore(s, at);
        break;
      case Priority::LowSingle:
        InsertAfter(s, ref);
        break;
      case Priority::HighSingle:
        InsertBefore(s, ref);
        break;
    }
    // The sprite joins the reference's group, with the Single kinds too. Without a reference it
    // keeps the group it had.
    s->group = ref->group;
  }
  SpriteMarkArea(s);
  return 0;
}

// Wait commands: wait while the state read is 1.
int WaitOn(int32_t id, const char* msg, int32_t (*state)(const TSprite*)) {
  // A missing sprite is reported and then counts as finished, so the script does not hang on it.
  TSprite* s = Find(id, msg);
  TFrame* f = VmCurrentFrame();
  TThread* t = VmCurrentThread();
  // Thread 0 does not wait while the sprite lock is set, even if the state is still 1.
  const bool released = t && t->id == 0 && g_sprites.lock != 0;
  if (s && state(s) == 1 && !released) {
    // Returns 1 with the frame due again one tick later, so the state is polled. When the wait is
    // over, wait_until is cleared and 0 returned.
    if (f) f->wait_until = SpriteNow() + 1;
    return 1;
  }
  if (f) f->wait_until = 0;
  return 0;
}

int32_t MoveState(const TSprite* s) { return s->move.state; }
int32_t FrameState(const TSprite* s) { return s->frames.state; }
int32_t AlphaState(const TSprite* s) { return s->alpha.state; }

// Whether the entries of argc arguments (pairs, a trailing single value taking one entry)
// fit from start below limit. Checked before anything is written, so a table that does not
// fit leaves the running one as it was.
bool PairsFit(int32_t start, int32_t limit, int32_t argc) {
  // argc 126 from start 0 takes 63 entries and fits a limit of 63; argc 127 takes 64 and does not.
  // The 64-bit sum keeps a large start or argc from overflowing.
  return int64_t{start} + (int64_t{argc} + 1) / 2 <= limit;
}

// Fills pairs (value, duration) from start (PairsFit said they fit); a trailing single value
// becomes a final entry. Returns the new count.
int32_t FillPairs(int32_t (*table)[2], int32_t start, const int32_t* args, int32_t argc) {
  int32_t n = start;
  for (int32_t i = 0; i < argc; i += 2) {
    table[n][0] = args[i];
    // The values 5, 100, 7 become (5, 100) and (7, -1), which is two entries. The -1 marks an
    // entry that was given no duration.
    table[n][1] = i + 1 < argc ? args[i + 1] : -1;
    n++;
  }
  return n;
}

// The start of the current cycle: S x (now div S), S the sum of the pairs' durations.
uint32_t SyncStart(const int32_t* args, int32_t argc, uint32_t now) {
  int64_t sum = 0;
  for (int32_t i = 1; i < argc; i += 2) sum += args[i];
  // The sum is made positive and at least 1, which keeps the division valid. With a list without
  // durations, the cycle starts at now.
  if (sum < 0) sum = -sum;
  if (sum == 0) sum = 1;
  // Durations 300 and 400 give S = 700; at time 1000 the cycle began at 700 x 1 = 700. Tables with
  // the same sum therefore run in step whenever they were defined.
  return uint32_t(sum * (int64_t(now) / sum));
}

// Replaces the frame table and starts it from the beginning. An empty list stops the animation and
// clears it.
int AnimateDefine(int32_t id, const int32_t* args, int32_t argc, bool sync, const char* msg,
                  const char* too_many) {
  TSprite* s = Find(id, msg);
  if (!s) return 0;
  TSpriteFrameAnim& a = s->frames;
  if (argc <= 0) {
    a.state = 0;
    a.count = 0;
    a.index = 0;
    return 0;
  }
  // At most 63 pairs are stored (the last entry stays free).
  if (!PairsFit(0, kSpriteFrameEntries - 1, argc)) {
    Report(too_many);
    return 0;
  }
  const int32_t n = FillPairs(a.table, 0, args, argc);
  a.count = n;
  a.state = 1;
  // -1 stands before entry 0: the animation is running but has not entered an entry yet.
  a.index = -1;
  a.cur_duration = 0;
  a.entry_start = sync ? SyncStart(args, argc, SpriteNow()) : SpriteNow();
  // A table with a single entry has its source area marked dirty at once.
  if (n == 1) MarkSource(s);
  return 0;
}

// Replaces the transparency table. Unlike AnimateDefine, an empty list changes nothing, so a
// running fade goes on.
int AlphaDefine(int32_t id, const int32_t* args, int32_t argc, bool sync, const char* msg) {
  TSprite* s = Find(id, msg);
  if (!s) return 0;
  TSpriteAlphaAnim& a = s->alpha;
  if (argc <= 0) return 0;
  // The closing copy after the last entry needs one free entry.
  if (!PairsFit(0, kSpriteAlphaEntries - 1, argc)) {
    Report("sprite_alfa_define : アニメデータが多すぎです！");
    return 0;
  }
  const int32_t n = FillPairs(a.table, 0, args, argc);
  // The closing entry repeats the last value with -1 as its duration. A single pair (255, 100) is
  // stored as (255, 100), (255, -1), while count stays 1.
  a.table[n][0] = a.table[n - 1][0];
  a.table[n][1] = -1;
  a.count = n;
  // Keeps the transparency held now as the starting value, so the new table begins from what is
  // set rather than from its own first value.
  a.from = s->transparency;
  a.state = 1;
  a.index = -1;
  a.cur_duration = 0;
  a.entry_start = sync ? SyncStart(args, argc, SpriteNow()) : SpriteNow();
  return 0;
}

// Serves both axes: the member pointer picks xscale or yscale.
int ScaleDefine(int32_t id, const double* args, int32_t argc, TSpriteScale TSprite::*axis,
                const char* msg, const char* too_many) {
  TSprite* s = Find(id, msg);
  if (!s) return 0;
  // Done before the argument count is tested, so even an empty list turns the sprite into a
  // transformable one.
  SpriteMakeTransformable(s);
  if (argc <= 0) return 0;
  TSpriteScale& a = s->*axis;
  if (!PairsFit(0, kSpriteScaleEntries - 1, argc)) {
    Report(too_many);
    return 0;
  }
  int32_t n = 0;
  for (int32_t i = 0; i < argc; i += 2) {
    a.table[n].value = float(args[i]);
    // Durations arrive as doubles. Going through 64 bits and then unsigned keeps the low 32 bits,
    // so 2147483648 ends up as a word with only the top bit set, where a direct conversion to
    // int32_t would be out of range.
    a.table[n].word = i + 1 < argc ? int32_t(uint32_t(int64_t(args[i + 1]))) : -1;
    n++;
  }
  // Same closing entry as in AlphaDefine; it is the reason one table entry is kept free.
  a.table[n] = TSpriteScaleEntry{a.table[n - 1].value, -1};
  a.count = n;
  // Starts from the scale reached so far, also when an earlier run is cut short.
  a.from = a.scale;
  a.state = 1;
  a.index = -1;
  a.cur_duration = 0;
  a.easing = 0;
  a.start = SpriteNow();
  return 0;
}

// Sets one axis to a scale, either at once or over the given time, by writing a two-entry table:
// the target with its time, then the same target with -1.
int ScaleSet(int32_t id, double scale, std::optional<int> time, TSpriteScale TSprite::*axis,
             const char* msg) {
  TSprite* s = Find(id, msg);
  if (!s) return 0;
  SpriteMakeTransformable(s);
  TSpriteScale& a = s->*axis;
  const float v = float(scale);
  a.table[0] = TSpriteScaleEntry{v, time.value_or(0)};
  a.table[1] = TSpriteScaleEntry{v, -1};
  a.count = 2;
  if (time.value_or(0) != 0) {
    a.from = a.scale;
    a.state = 1;
    a.index = -1;
    a.cur_duration = 0;
    a.easing = 0;
    a.start = SpriteNow();
  } else {
    a.state = 0;
    // A stamp of 0 marks the transformed picture as out of date. It is touched only on a real
    // change, so setting the same scale again costs no redraw.
    if (a.scale != v) {
      a.scale = v;
      s->transform_stamp = 0;
    }
  }
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- clock

void SpriteSetClock(SpriteClockFn clock) { g_clock = clock; }
uint32_t SpriteNow() { return g_clock ? g_clock() : PlatformTimeMs(); }

// ---------------------------------------------------------------- list and records

TSprite* SpriteNew(TPage* source, int32_t sx, int32_t sy, int32_t w, int32_t h, TPage* dest) {
  // A sprite cannot exist without a source page, while a null dest is accepted and simply gets no
  // dirty grid.
  if (!source) return nullptr;
  auto* s = new TSprite{};
  s->source = uint32_t(PageHandle(source));
  s->sx = s->init_sx = sx;
  s->sy = s->init_sy = sy;
  s->w = w;
  s->h = h;
  s->dest = uint32_t(PageHandle(dest));
  // The sprite has no position until a move gives it one.
  s->x = s->y = kSpriteNotPlaced;
  s->rotation.angle = 0.0f;
  s->xscale.scale = s->yscale.scale = 1.0f;
  const uint32_t now = SpriteNow();
  s->frames.entry_start = now;
  s->alpha.entry_start = now;
  s->handle = HandleAlloc(HandleKind::Sprite, s);
  // Its own handle serves as group number, so a new sprite is alone in its group until a priority
  // command joins it to another.
  s->group = s->handle;
  LinkAtHead(s);
  // Needs source and dest, which were filled in above.
  IndexAdd(s);
  g_sprites.count++;
  // A target that has no dirty grid yet gets one; an existing grid counts the sprite instead.
  if (dest) {
    if (TDirtyGrid* g = DirtyGridFind(dest))
      g->sprite_count++;
    else
      DirtyGridCreate(dest, 1, false);
  }
  return s;
}

// A sprite marked keep is left fully untouched, so the pointer stays valid in that case; otherwise
// it is deleted. The source page is not freed here, that is for sprite_release.
void SpriteFree(TSprite* s) {
  if (!s || s->keep) return;
  Unlink(s);
  g_sprites.count--;
  if (TDirtyGrid* g = DirtyGridFind(Pg(s->dest))) g->sprite_count--;
  // Read now, because IndexRemove sets both handles to 0.
  const uint32_t transform = s->transform, blend = s->fade.blend_page;
  IndexRemove(s);
  // Freed only after the index has let go of them, so that no entry refers to a freed page.
  FreeOwnPage(transform);
  FreeOwnPage(blend);
  HandleFree(s->handle);
  delete s;
}

void ReleaseSpriteAll() {
  // SpriteFree refuses kept sprites, so with a keep flag left set the loop below would never empty
  // the list.
  for (TSprite* s = g_sprites.head; s; s = s->next) s->keep = 0;
  while (g_sprites.head) SpriteFree(g_sprites.head);
  while (g_sprites.grid_head) DirtyGridFree(g_sprites.grid_head);
}

// Shields the present sprites and grids from SpriteResetAll; ReleaseSpriteAll and SpriteStateReset
// remove them all the same.
void SpriteMarkKeepAll() {
  for (TSprite* s = g_sprites.head; s; s = s->next) s->keep = 1;
  for (TDirtyGrid* g = g_sprites.grid_head; g; g = g->next) g->keep = 1;
}

// Stops and hides nothing permanently: every sprite is put back to a still, unplaced state, then
// those not marked keep are freed. Kept sprites survive with their source and size.
void SpriteResetAll() {
  TSprite* s = g_sprites.head;
  while (s) {
    // Fetched before SpriteFree, which may delete s.
    TSprite* next = s->next;
    s->move.state = 0;
    s->frames.state = 0;
    s->alpha.state = 0;
    s->rotation.mode = 0;
    s->xscale.state = 0;
    s->yscale.state = 0;
    s->hide = 0;
    // The buffer is made again when needed; a kept sprite's buffer may be locked, so it is
    // freed here rather than left to the page reset.
    if (TPage* buf = Pg(s->transform)) {
      TPage* a = buf->owns_alpha ? buf->alpha.get() : nullptr;
      // The alpha page is freed along with the buffer only if no other page uses it.
      if (a && !AlphaUsedByOther(a, buf)) PageFree(a, 1);
      PageFree(buf, 1);
    }
    // Clears the handle of the buffer just freed, so that SpriteFree does not try to free it again
    // and the index drops its entry.
    SpriteSetTransform(s, 0);
    s->transform_stamp = 0;
    s->x = s->y = kSpriteNotPlaced;
    if (s->transformable) {
      // For a transformable sprite x and y are the centre, while tx and ty are the top left
      // corner, hence half the size is taken off.
      s->tx = kSpriteNotPlaced - s->tw / 2;
      s->ty = kSpriteNotPlaced - s->th / 2;
    }
    SpriteFree(s);
    s = next;
  }
  TDirtyGrid* g = g_sprites.grid_head;
  while (g) {
    TDirtyGrid* next = g->next;
    // Comes after the sprite loop, since SpriteFree lowers these counts. A grid that still serves
    // a kept sprite stays.
    if (g->sprite_count <= 0 && !g->keep) DirtyGridFree(g);
    g = next;
  }
  // The loop above may have freed the front page's grid, so it is made again here if missing.
  if (PresentFrontPage() && !DirtyGridFind(PresentFrontPage())) DirtyGridCreateScreen(1);
  PageFreeUnlocked();
  g_sprites.lock = 0;
}

int SpriteCount() { return g_sprites.count; }

TSprite* SpriteFromHandle(int32_t value) {
  // 0 is the "no sprite" value that the create commands return on failure. Any other value must
  // belong to a handle of the sprite kind.
  if (value == 0) return nullptr;
  return static_cast<TSprite*>(HandleGet(uint32_t(value), HandleKind::Sprite));
}

TSprite* SpriteListHead() { return g_sprites.head; }
TSprite* SpriteListTail() { return g_sprites.tail; }

void SpriteMarkArea(TSprite* s) {
  if (!s) return;
  // A transformable sprite is drawn from its buffer, so the whole buffer is marked; a plain one is
  // drawn straight from its source.
  if (s->transformable)
    PageMarkDirty(Pg(s->transform), TRect{0, 0, s->tw, s->th});
  else
    MarkSource(s);
}

// Tears everything down, kept or not. It does not go through SpriteFree, because the grid counts
// need no upkeep when all grids are freed as well.
void SpriteStateReset() {
  for (TSprite* s = g_sprites.head; s; s = s->next) s->keep = 0;
  while (g_sprites.head) {
    TSprite* s = g_sprites.head;
    Unlink(s);
    const uint32_t transform = s->transform, blend = s->fade.blend_page;
    IndexRemove(s);
    FreeOwnPage(transform);
    FreeOwnPage(blend);
    HandleFree(s->handle);
    delete s;
  }
  while (g_sprites.grid_head) DirtyGridFree(g_sprites.grid_head);
  // Only now, with sprites and grids gone, may the state be replaced; earlier it would lose the
  // list heads that lead to them.
  g_sprites = TSpriteState{};
  DirtyMarkLogClear();
}

// ---------------------------------------------------------------- services of the page code

int SpritePageInUse(const TPage* page) {
  if (!page) return 0;
  // Counts as used when a sprite shows the page or uses it as transform buffer or blend page;
  // drawing onto it is asked with SpritePageIsTarget.
  return SpriteShowsOf(page->handle) ? 1 : 0;
}

int SpritePageIsTarget(const TPage* page) {
  if (!page) return 0;
  return g_sprites.targets.count(page->handle) ? 1 : 0;
}

const TPageShows* SpriteShowsOf(uint32_t page_id) {
  // The result is null when no sprite reads the page. The entry is erased when its last reader
  // leaves, so the pointer should not be held across sprite changes.
  if (g_sprites.shows.empty()) return nullptr;
  auto it = g_sprites.shows.find(page_id);
  return it == g_sprites.shows.end() ? nullptr : &it->second;
}

// The one place that changes transform, so that the field and by_transform stay in step. It frees
// no page; the old buffer is the caller's concern.
void SpriteSetTransform(TSprite* s, uint32_t page_id) {
  if (s->transform == page_id) return;
  if (s->transform) {
    auto it = g_sprites.shows.find(s->transform);
    if (it != g_sprites.shows.end()) EraseOne(&it->second.by_transform, s);
    // Runs after the sprite has been taken out, as the entry can only then turn out to be empty.
    ShowsTrim(s->transform);
  }
  s->transform = page_id;
  if (page_id) g_sprites.shows[page_id].by_transform.push_back(s);
}

// Works like SpriteSetTransform, but the index keeps only a number of users for blend pages, not
// the sprites.
void SpriteSetBlendPage(TSprite* s, uint32_t page_id) {
  if (s->fade.blend_page == page_id) return;
  if (s->fade.blend_page) {
    auto it = g_sprites.shows.find(s->fade.blend_page);
    if (it != g_sprites.shows.end()) it->second.blends--;
    ShowsTrim(s->fade.blend_page);
  }
  s->fade.blend_page = page_id;
  if (page_id) g_sprites.shows[page_id].blends++;
}

void SpriteMakeTransformable(TSprite* s) {
  if (s->transformable) return;
  s->transformable = 1;
  // The group counts its transformable sprites, and IndexRemove lowers that count by the same
  // flag. Setting the flag without this step would put the count off; the early return keeps it
  // from rising twice.
  if (TSpriteShowGroup* g = SourceGroup(s, false)) g->transformable++;
}

int SpriteIsInvalid(int32_t value) { return SpriteFromHandle(value) ? 0 : 1; }

TPage* SpriteSourcePage(int32_t id) {
  TSprite* s = SpriteFromHandle(id);
  return s ? Pg(s->source) : nullptr;
}

// ---------------------------------------------------------------- commands

int sprite_create(int32_t page, std::optional<int> x, std::optional<int> y, std::optional<int> w,
                  std::optional<int> h, std::optional<int> to) {
  return CreateFromPage(page, x, y, w, h, to);
}

int sprite_create_modify(int32_t page, std::optional<int> x, std::optional<int> y,
                         std::optional<int> w, std::optional<int> h, std::optional<int> to) {
  int id = CreateFromPage(page, x, y, w, h, to);
  // A failed creation gives 0, which finds no sprite, and 0 is passed on.
  if (TSprite* s = SpriteFromHandle(id)) SpriteMakeTransformable(s);
  return id;
}

int sprite_create_file(const char* file, std::optional<int> x, std::optional<int> y,
                       std::optional<int> w, std::optional<int> h, std::optional<int> to) {
  return CreateFromFile(file, x, y, w, h, to, false);
}

int sprite_create_file_modify(const char* file, std::optional<int> x, std::optional<int> y,
                              std::optional<int> w, std::optional<int> h, std::optional<int> to) {
  return CreateFromFile(file, x, y, w, h, to, true);
}

int sprite_clip(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h) {
  TSprite* s = Find(id, "sprite_clip: スプライトが存在しません");
  if (!s) return 0;
  if (w <= 0 || h <= 0) Report("sprite_create : 大きさが０以下のスプライトは作成できません");
  s->sx = x;
  s->sy = y;
  s->w = w;
  s->h = h;
  SpriteMarkArea(s);
  return 0;
}

// Draws the sprite once onto any page, without changing its own target. A given position is used
// only when both x and y are present; otherwise it is the sprite's own.
int sprite_paste(int32_t id, int32_t page_id, std::optional<int> x, std::optional<int> y) {
  TSprite* s = Find(id, "sprite_paste : スプライトが存在しません");
  if (!s) return 0;
  TPage* target = PageFromHandle(page_id);
  if (!target) {
    Report("sprite_paste : 出力先ページが存在しません");
    return 0;
  }
  // Brings the position up to date before it is read below.
  SpriteUpdateMove(s);
  // A stamp of 0 means the transformed picture does not match the settings yet, so it is made
  // before tw, th and the buffer are used.
  if (s->transformable && s->transform_stamp == 0) SpriteUpdate(s);
  int64_t px, py;
  if (x && y) {
    px = *x;
    py = *y;
    if (s->transformable) {
      // The given point is the centre of a transformable sprite: x = 100 with tw = 40 puts the
      // left edge at 80. A plain sprite takes it as its top left corner.
      px -= s->tw / 2;
      py -= s->th / 2;
    }
  } else if (s->transformable) {
    px = s->tx;
    py = s->ty;
  } else {
    px = s->x;
    py = s->y;
  }
  // Hidden or fully transparent sprites draw nothing. The test follows the updates, so those take
  // effect even then.
  if (s->hide != 0 || s->transparency == 255) return 0;
  TPage* src;
  TRect sr;
  if (s->transformable) {
    src = Pg(s->transform);
    if (!src) return 0;
    sr = TRect{0, 0, s->tw, s->th};
  } else {
    src = Pg(s->source);
    if (!src) return 0;
    sr = TRect{s->sx, s->sy, s->w, s->h};
  }
  int64_t ox = sr.x, oy = sr.y;
  if (PageClipRect(src, &sr)) return 0;
  // Moves the target by as much as clipping moved the source corner: if sr.x goes from -5 to 0, px
  // grows by 5 and the visible part stays in its place.
  px += sr.x - ox;
  py += sr.y - oy;
  // The sums are made in 64 bits; a position that does not fit the 32-bit rectangle is dropped
  // instead of wrapping round onto the page.
  if (px < INT32_MIN || px > INT32_MAX || py < INT32_MIN || py > INT32_MAX) return 0;
  TRect dr{int32_t(px), int32_t(py), sr.w, sr.h};
  if (PageClipCopy(src, &sr, target, &dr)) return 0;
  SpriteBlit(src, sr, target, dr, s->transparency);
  // Only the clipped target rectangle is marked, which is the part that was written.
  PageMarkDirty(target, dr);
  return 0;
}

int sprite_release(int32_t id) {
  TSprite* s = Find(id, "sprite_release : スプライトが存在しません");
  if (!s) return 0;
  // Has to come first, while the pages to be marked still exist.
  SpriteMarkArea(s);
  // Runs while the sprite is still indexed, which FreeSourcePage relies on for its count. A kept
  // sprite holds on to its page, because SpriteFree will not delete it.
  if (s->free_source && !s->keep) FreeSourcePage(s);
  SpriteFree(s);
  return 0;
}

int sprite_page_auto_release(int32_t id) {
  TSprite* s = Find(id, "sprite_page_auto_release : スプライトが存在しません");
  if (s) s->free_source = 1;
  return 0;
}

int sprite_push(std::optional<int> id) {
  if (!id) {
    // Hiding nests: two pushes give -2 and need two pops. Without an id all sprites are pushed.
    // The unsigned step avoids signed overflow.
    for (TSprite* s = g_sprites.head; s; s = s->next) s->hide = int32_t(uint32_t(s->hide) - 1);
    return 0;
  }
  TSprite* s = Find(*id, "sprite_push: スプライトが存在しません");
  if (s) s->hide = int32_t(uint32_t(s->hide) - 1);
  return 0;
}

namespace {
void PopOne(TSprite* s) {
  // Climbs from negative values one step at a time, while a positive value is cleared in one go.
  // The sprite is marked for drawing only once it is visible again, so -2 to -1 marks nothing.
  if (s->hide < 0)
    s->hide++;
  else
    s->hide = 0;
  if (s->hide == 0) MarkSource(s);
}
}  // namespace

int sprite_pop(std::optional<int> id) {
  if (!id) {
    for (TSprite* s = g_sprites.head; s; s = s->next) PopOne(s);
    return 0;
  }
  TSprite* s = Find(*id, "sprite_pop: スプライトが存在しません");
  if (s) PopOne(s);
  return 0;
}

int sprite_priority_low(int32_t id, std::optional<int> ref) {
  return PriorityCommand(id, ref, Priority::Low, "sprite_priority_low");
}
int sprite_priority_high(int32_t id, std::optional<int> ref) {
  return PriorityCommand(id, ref, Priority::High, "sprite_priority_high");
}
int sprite_priority_low_single(int32_t id, std::optional<int> ref) {
  return PriorityCommand(id, ref, Priority::LowSingle, "sprite_priority_low_single");
}
int sprite_priority_high_single(int32_t id, std::optional<int> ref) {
  return PriorityCommand(id, ref, Priority::HighSingle, "sprite_priority_high_single");
}

// Records a move; the position itself is not changed here, even with no time given. The time word
// carries both the duration and the easing bits.
int sprite_move(int32_t id, int32_t x, int32_t y, std::optional<int> time) {
  TSprite* s = Find(id, "sprite_move : スプライトが存在しません");
  if (!s) return 0;
  SpriteMarkArea(s);
  TSpriteMove& m = s->move;
  int32_t from_x = s->x, from_y = s->y;
  // A move without duration that has not been applied yet counts as done. With x still 100 and
  // such a move to 300 pending, the next move starts from 300, not 100.
  if (m.state == 1 && m.duration == 0) {
    from_x = int32_t(uint32_t(m.start_x) + uint32_t(m.dist_x));
    from_y = int32_t(uint32_t(m.start_y) + uint32_t(m.dist_y));
  }
  m.start_x = from_x;
  m.start_y = from_y;
  // Unsigned arithmetic lets a distance beyond the 32-bit range wrap, and adding it to the start
  // wraps back to exactly x.
  m.dist_x = int32_t(uint32_t(x) - uint32_t(from_x));
  m.dist_y = int32_t(uint32_t(y) - uint32_t(from_y));
  const uint32_t word = uint32_t(time.value_or(0));
  m.duration = int32_t(word & kEaseDurationMask);
  m.easing = word & kEaseMask;
  m.state = 1;
  m.start = SpriteNow();
  return 0;
}

int sprite_move_wait(int32_t id) {
  return WaitOn(id, "sprite_move_wait : スプライトが存在しません", MoveState);
}
int sprite_animate_wait(int32_t id) {
  return WaitOn(id, "sprite_animate_wait : スプライトが存在しません", FrameState);
}
int sprite_alfa_wait(int32_t id) {
  return WaitOn(id, "sprite_alfa_wait : スプライトが存在しません", AlphaState);
}

int is_sprite_move(int32_t id) {
  TSprite* s = Find(id, "is_sprite_move : スプライトが存在しません");
  return s && s->move.state == 1 ? 1 : 0;
}

int sprite_get_pos_x(int32_t id) {
  TSprite* s = Find(id, "sprite_get_pos_x : スプライトが存在しません");
  if (!s) return 0;
  // With a timed move this is the current position. Without duration it is the end of the move, so
  // a script reads the new place right after sprite_move, before the move is applied.
  if (s->move.duration != 0) return s->x;
  return int32_t(uint32_t(s->move.start_x) + uint32_t(s->move.dist_x));
}

int sprite_get_pos_y(int32_t id) {
  TSprite* s = Find(id, "sprite_get_pos_y : スプライトが存在しません");
  if (!s) return 0;
  if (s->move.duration != 0) return s->y;
  return int32_t(uint32_t(s->move.start_y) + uint32_t(s->move.dist_y));
}

int sprite_len_x(int32_t id) {
  TSprite* s = Find(id, "sprite_len_x : スプライトが存在しません");
  return s ? s->w : 0;
}

int sprite_len_y(int32_t id) {
  TSprite* s = Find(id, "sprite_len_x : スプライトが存在しません");
  return s ? s->h : 0;
}

int ps_sprite_get_page(int32_t id) {
  TSprite* s = Find(id, "ps_sprite_get_page: スプライトが存在しません");
  return s ? int32_t(s->source) : 0;
}

int is_sprite(int32_t value) { return SpriteFromHandle(value) ? 1 : 0; }

int sprite_animate_define(int32_t id, const int32_t* args, int32_t argc) {
  return AnimateDefine(id, args, argc, false, "sprite_animate_define : スプライトが存在しません",
                       "sprite_animate_define : アニメデータが多すぎです！");
}

int sprite_animate_define_sync(int32_t id, const int32_t* args, int32_t argc) {
  return AnimateDefine(id, args, argc, true, "sprite_animate_define : スプライトが存在しません",
                       "sprite_animate_define : アニメデータが多すぎです！");
}

// Appends to the frame table. A running animation keeps its entry and timing; only an empty table
// is started.
int sprite_animate_add(int32_t id, const int32_t* args, int32_t argc) {
  TSprite* s = Find(id, "sprite_animate_add : スプライトが存在しません");
  if (!s || argc <= 0) return 0;
  TSpriteFrameAnim& a = s->frames;
  // Noted before FillPairs changes the count.
  const bool was_empty = a.count == 0;
  const int32_t start = a.count < 0 ? 0 : a.count;
  // Entries 63 and later stay free.
  if (!PairsFit(start, kSpriteFrameEntries - 1, argc)) {
    Report("sprite_animate_add : アニメデータが多すぎです！");
    return 0;
  }
  a.count = FillPairs(a.table, start, args, argc);
  const int32_t n = a.count;
  if (was_empty) {
    a.state = 1;
    a.index = -1;
    a.cur_duration = 0;
    a.entry_start = SpriteNow();
    if (n == 1) MarkSource(s);
  }
  return 0;
}

int sprite_alfa_define(int32_t id, const int32_t* args, int32_t argc) {
  return AlphaDefine(id, args, argc, false, "sprite_alfa_define : スプライトが存在しません");
}

int sprite_alfa_define_sync(int32_t id, const int32_t* args, int32_t argc) {
  return AlphaDefine(id, args, argc, true, "sprite_alfa_define : スプライトが存在しません");
}

// Sets the transparency at once when the time is 0 or absent, else fades to it from the present
// value through a two-entry table.
int sprite_alfa_set(int32_t id, int32_t value, std::optional<int> time) {
  TSprite* s = Find(id, "sprite_alfa_set : スプライトが存在しません");
  if (!s) return 0;
  TSpriteAlphaAnim& a = s->alpha;
  a.table[0][0] = value;
  a.table[0][1] = time.value_or(0);
  a.table[1][0] = value;
  a.table[1][1] = -1;
  a.count = 2;
  if (time.value_or(0) != 0) {
    a.from = s->transparency;
    a.state = 1;
    a.index = -1;
    a.cur_duration = 0;
    a.entry_start = SpriteNow();
  } else {
    s->transparency = value;
    // Stops a running fade, which would otherwise go on changing the value just set.
    a.state = 0;
    SpriteMarkArea(s);
  }
  return 0;
}

// Puts the value into the table with no duration. Neither the state nor the current transparency
// is changed here, so this call alone does not start a stopped animation.
int sprite_tl_set(int32_t id, int32_t value) {
  TSprite* s = Find(id, "sprite_tl_set : スプライトが存在しません");
  if (!s) return 0;
  TSpriteAlphaAnim& a = s->alpha;
  a.table[0][0] = a.table[1][0] = value;
  a.table[0][1] = a.table[1][1] = -1;
  a.count = 1;
  a.index = -1;
  a.cur_duration = 0;
  return 0;
}

int ps_sprite_set_smooth_animation(int32_t id) {
  TSprite* s = Find(id, "ps_sprite_set_smooth_animation: スプライトが存在しません");
  // A second call changes nothing, so the blend page is made at most once per sprite.
  if (!s || s->fade.on) return 0;
  s->fade.on = 1;
  s->fade.new_entry = 1;
  // The blend page has the size of the sprite's part, not of the source page, with each side at
  // least 1.
  const int32_t w = s->w < 1 ? 1 : s->w, h = s->h < 1 ? 1 : s->h;
  TPage* blend = PageCreate24Raw(w, h);
  if (blend) {
    TPage* src = Pg(s->source);
    if (src && src->alpha) {
      if (TPage* a = PageCreate8Raw(w, h)) {
        // When the source has an alpha page, the blend page gets one too, filled with 255 before
        // it is attached.
        PageFillRect(a, TRect{0, 0, w, h}, 255);
        PageSetAlpha(blend, a);
        blend->owns_alpha = 1;
      }
    }
    // Goes through the setter so that the page is indexed; SpriteFree later releases it together
    // with its alpha page. If the page could not be made, fade.on stays set without one.
    SpriteSetBlendPage(s, uint32_t(PageHandle(blend)));
  }
  return 0;
}

// Turns from the present angle to the given one. Mode 1 is a single turn, 2 a repeated one, 0
// none.
int sprite_rotate(int32_t id, double angle, std::optional<int> time, std::optional<int> repeat) {
  TSprite* s = Find(id, "sprite_rotate : スプライトが存在しません");
  if (!s) return 0;
  SpriteMakeTransformable(s);
  TSpriteRotation& r = s->rotation;
  const float to = float(angle);
  r.from = r.angle;
  r.to = to;
  r.mode = repeat.value_or(0) != 0 ? 2 : 1;
  r.start = SpriteNow();
  r.duration = time.value_or(0);
  // Without a time the angle is taken over at once and repeat has no effect. The buffer is marked
  // out of date only if the angle differs, and the comparison must come before r.angle is
  // overwritten.
  if (r.duration == 0) {
    r.mode = 0;
    if (r.angle != to) s->transform_stamp = 0;
    r.angle = r.from = to;
  }
  return 0;
}

int sprite_xmodify_define(int32_t id, const double* args, int32_t argc) {
  return ScaleDefine(id, args, argc, &TSprite::xscale,
                     "sprite_xmodify_define : スプライトが存在しません",
                     "sprite_xmodify_define : アニメデータが多すぎです！");
}
int sprite_ymodify_define(int32_t id, const double* args, int32_t argc) {
  return ScaleDefine(id, args, argc, &TSprite::yscale,
                     "sprite_ymodify_define : スプライトが存在しません",
                     "sprite_ymodify_define : アニメデータが多すぎです！");
}
int sprite_xmodify_set(int32_t id, double scale, std::optional<int> time) {
  return ScaleSet(id, scale, time, &TSprite::xscale,
                  "sprite_xmodify_set : スプライトが存在しません");
}
int sprite_ymodify_set(int32_t id, double scale, std::optional<int> time) {
  return ScaleSet(id, scale, time, &TSprite::yscale,
                  "sprite_ymodify_set : スプライトが存在しません");
}
