// Services of the sprite, dirty-grid and presentation code that pages and pixel operations
// call. Until those areas land, standins.cpp gives the smallest working forms behind the
// final names: no sprite exists, dirty marks are counted for tests, the front page is a
// remembered pointer. The real areas replace standins.cpp and keep these declarations.
#pragma once
#include <cstdint>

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
// The page shown in the window (null: none).
void PresentSetFrontPage(TPage* page);
TPage* PresentFrontPage();

// Test view of the stand-in dirty marks.
struct TDirtyMarkLog {
  int count = 0;
  const TPage* last_page = nullptr;
  int32_t x = 0, y = 0, w = 0, h = 0;
};
const TDirtyMarkLog& StandinDirtyLog();
void StandinDirtyLogClear();
