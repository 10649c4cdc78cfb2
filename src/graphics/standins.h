// Services of the sprite and dirty-grid code that pages and pixel operations call. Until
// those areas land, standins.cpp gives the smallest working forms behind the final names: no
// sprite exists, dirty marks are counted for tests. The real areas replace standins.cpp and
// keep these declarations. The front page comes from the presentation.
#pragma once
#include <cstdint>

#include "graphics/present.h"  // PresentSetFrontPage, PresentFrontPage

struct TPage;
struct TRect;

// Marks a changed rectangle of a page (no page: nothing).
void PageMarkDirty(TPage* page, const TRect& rect);
// 1 when the page is the source page of a sprite.
int SpritePageInUse(const TPage* page);
// 1 when the page is the page a sprite draws onto.
int SpritePageIsTarget(const TPage* page);
// 1 when value is not a live sprite.
int SpriteIsInvalid(int32_t value);
// The source page of a live sprite, or null.
TPage* SpriteSourcePage(int32_t sprite);

// Test view of the stand-in dirty marks.
struct TDirtyMarkLog {
  int count = 0;
  const TPage* last_page = nullptr;
  int32_t x = 0, y = 0, w = 0, h = 0;
};
const TDirtyMarkLog& StandinDirtyLog();
void StandinDirtyLogClear();
