// Marks carried through the per-page sprite index reach exactly the cells that a walk over
// every sprite reaches (the rule written out below as the reference), for random scenes with
// shared source pages, shared alpha pages, transformable sprites, chains of pages and cycles.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "graphics/graphics_state.h"
#include "graphics/page_marks.h"
#include "sprite_fixture.h"

namespace {

struct RefState {
  std::map<uint32_t, std::vector<uint8_t>> cells;  // grid page id -> cells
  std::vector<const TPage*> chain;
};

int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) q--;
  return q;
}

int32_t Sat(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v); }

// The marking rule over the whole sprite list, head to tail.
void RefMark(RefState* st, TPage* page, TRect r) {
  if (!page || r.w <= 0 || r.h <= 0) return;
  for (const TPage* p : st->chain)
    if (p == page) return;
  if (st->chain.size() >= size_t(kDirtyMaxChainDepth)) return;
  if (const TDirtyGrid* g = DirtyGridFind(page)) {
    auto& c = st->cells[page->handle];
    c.resize(size_t(g->columns) * g->rows);
    int64_t c0 = std::max<int64_t>(0, FloorDiv(r.x, g->cell_w));
    int64_t r0 = std::max<int64_t>(0, FloorDiv(r.y, g->cell_h));
    int64_t c1 = std::min<int64_t>(g->columns - 1, FloorDiv(int64_t(r.x) + r.w - 1, g->cell_w));
    int64_t r1 = std::min<int64_t>(g->rows - 1, FloorDiv(int64_t(r.y) + r.h - 1, g->cell_h));
    for (int64_t y = r0; y <= r1; y++)
      for (int64_t x = c0; x <= c1; x++) c[size_t(y * g->columns + x)] = 1;
  }
  st->chain.push_back(page);
  for (TSprite* s = g_sprites.head; s; s = s->next) {
    if (s->dest == page->handle) continue;
    TPage* d = PageFromHandle(int32_t(s->dest));
    if (!d) continue;
    TPage* src = PageFromHandle(int32_t(s->source));
    bool from_source = s->source == page->handle || (src && src->alpha == page);
    if (!s->transformable) {
      if (from_source)
        RefMark(st, d, TRect{Sat(int64_t(r.x) + s->x - s->sx), Sat(int64_t(r.y) + s->y - s->sy), r.w, r.h});
    } else if (s->transform == page->handle) {
      RefMark(st, d, TRect{Sat(int64_t(s->tx) + r.x), Sat(int64_t(s->ty) + r.y), r.w, r.h});
    } else if (from_source) {
      RefMark(st, d, TRect{0, 0, 9999, 9999});
    }
  }
  st->chain.pop_back();
}

}  // namespace

TEST_F(SpriteTest, MarksThroughTheIndexMatchAWalkOverEverySprite) {
  for (uint32_t seed = 1; seed <= 40; seed++) {
    SCOPED_TRACE(seed);
    UseSettings("CLIENT_WIDTH 64\nCLIENT_HEIGHT 48\n");
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
    // Pages: the front page, a few off-screen pages that sprites draw onto (they get grids),
    // pictures, alpha pages (some shared by two pictures) and transform buffers.
    std::vector<TPage*> screens = {front};
    for (int i = 0; i < 3; i++) screens.push_back(PageCreate24(48 + pick(40), 32 + pick(40)));
    std::vector<TPage*> pictures;
    for (int i = 0; i < 6; i++) pictures.push_back(PageCreate24(8 + pick(24), 8 + pick(24)));
    std::vector<TPage*> alphas;
    for (int i = 0; i < 3; i++) alphas.push_back(PageCreate8(32, 32));
    for (TPage* p : pictures)
      if (pick(2)) PageSetAlpha(p, alphas[size_t(pick(3))]);
    std::vector<TPage*> sources = pictures;
    sources.insert(sources.end(), screens.begin() + 1, screens.end());  // chains, cycles
    std::vector<int> sprites;
    const int count = 5 + pick(40);
    for (int i = 0; i < count; i++) {
      TPage* src = sources[size_t(pick(int(sources.size())))];
      TPage* dst = screens[size_t(pick(int(screens.size())))];
      int id = sprite_create(PageHandle(src), 0, 0, src->width, src->height, PageHandle(dst));
      TSprite* s = SpriteFromHandle(id);
      ASSERT_NE(s, nullptr);
      s->x = pick(80) - 10;
      s->y = pick(60) - 10;
      s->sx = pick(8);
      s->sy = pick(8);
      if (pick(4) == 0) {
        SpriteMakeTransformable(s);
        s->tx = pick(64) - 8;
        s->ty = pick(48) - 8;
        if (pick(2)) SpriteSetTransform(s, uint32_t(PageHandle(PageCreate24(16, 16))));
      }
      sprites.push_back(id);
    }
    // Some sprites go again, so the index loses entries as well as gaining them.
    for (int i = 0; i < count / 4; i++) {
      int k = pick(int(sprites.size()));
      SpriteFree(SpriteFromHandle(sprites[size_t(k)]));
      sprites.erase(sprites.begin() + k);
    }
    std::vector<TPage*> targets = sources;
    targets.insert(targets.end(), alphas.begin(), alphas.end());
    for (int id : sprites)
      if (TPage* t = PageFromHandle(int32_t(SpriteFromHandle(id)->transform))) targets.push_back(t);
    RefState ref;
    for (int m = 0; m < 30; m++) {
      TPage* p = targets[size_t(pick(int(targets.size())))];
      TRect r{pick(40) - 8, pick(40) - 8, 1 + pick(20), 1 + pick(20)};
      RefMark(&ref, p, r);
      PageMarkDirty(p, r);
      for (TDirtyGrid* g = g_sprites.grid_head; g; g = g->next) {
        std::vector<uint8_t> want = ref.cells[g->page];
        want.resize(size_t(g->columns) * g->rows);
        std::vector<uint8_t> got(g->cells, g->cells + size_t(g->columns) * g->rows);
        ASSERT_EQ(got, want) << "after mark " << m << " on grid of page " << g->page;
        int32_t set = 0;
        for (uint8_t c : got) set += c;
        ASSERT_EQ(g->marked, set);
      }
    }
    GraphicsStateReset();
  }
}

TEST_F(SpriteTest, AlphaUsersFollowEveryChangeOfAnAlphaPage) {
  TPage* a = PageCreate8(4, 4);
  TPage* b = PageCreate8(4, 4);
  TPage* p = PageCreate24(4, 4);
  TPage* q = PageCreate24(4, 4);
  PageSetAlpha(p, a);
  PageSetAlpha(q, a);
  EXPECT_EQ(a->alpha_users.size(), 2u);
  PageSetAlpha(q, b);  // moves from a to b
  EXPECT_EQ(a->alpha_users, std::vector<TPage*>{p});
  EXPECT_EQ(b->alpha_users, std::vector<TPage*>{q});
  PageFree(b, 1);  // q loses its alpha page
  EXPECT_EQ(q->alpha.get(), nullptr);
  PageFree(p, 1);  // a is nobody's alpha page any more
  EXPECT_TRUE(a->alpha_users.empty());
  EXPECT_EQ(PageIsAlphaOfOther(a), 0);
}
