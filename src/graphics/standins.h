// Services of the sprite, dirty-grid and presentation code that pages and pixel operations
// call. The sprite and dirty-grid ones are implemented in sprite.cpp and dirty_grid.cpp; until
// the presentation lands, standins.cpp gives the smallest working forms of its services behind
// the final names: the front page is a remembered pointer and invalidation does nothing.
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
// Invalidates the window area of a front-page rectangle (null: the whole front page).
void PresentInvalidate(const TRect* rect);
