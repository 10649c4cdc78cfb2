// Services of the sprite and dirty-grid code that pages and pixel operations call, collected in
// one header for them; they are implemented in sprite.cpp and dirty_grid.cpp. The front page
// and invalidation come from the presentation (present.h).
#pragma once
#include <cstdint>

#include "graphics/present.h"  // PresentSetFrontPage, PresentFrontPage, PresentInvalidate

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
