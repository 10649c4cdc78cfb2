// Pages seen as pixel views, and the link that lets the scaler (rotation, scaling and the
// bilinear scaler) find script pages, mark what it drew and report through the graphics
// error report. Start-up calls PageConnectScaler once; tests may call it again.
#pragma once
#include "graphics/page.h"
#include "graphics/scaler.h"

// A view of the page's pixels (and, when alpha is given and the page has an alpha page, of
// that page through *alpha).
TPixelView PageView(TPage* page, TPixelView* alpha = nullptr);
void PageConnectScaler();
