// STAND-INS for the sprite and dirty-grid areas (see standins.h). Replaced
// when those areas are built.
#include "graphics/standins.h"

#include "graphics/page.h"

namespace {
TDirtyMarkLog g_dirty;
}  // namespace

void PageMarkDirty(TPage* page, const TRect& rect) {
  if (!page) return;
  g_dirty.count++;
  g_dirty.last_page = page;
  g_dirty.x = rect.x;
  g_dirty.y = rect.y;
  g_dirty.w = rect.w;
  g_dirty.h = rect.h;
}

int SpritePageInUse(const TPage*) { return 0; }
int SpritePageIsTarget(const TPage*) { return 0; }
int SpriteIsInvalid(int32_t) { return 1; }
TPage* SpriteSourcePage(int32_t) { return nullptr; }

const TDirtyMarkLog& StandinDirtyLog() { return g_dirty; }
void StandinDirtyLogClear() { g_dirty = TDirtyMarkLog{}; }
