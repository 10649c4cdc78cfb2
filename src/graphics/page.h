// Pages: the engine's drawing surfaces. Script pages, the front page, the text renderer's
// glyph pages, the picture cache's copies and the readers' one-entry caches are all pages.
// This header owns the page record, the list of all pages, creation and freeing with the
// engine lock, the two clipping operations every pixel operation uses, and the page commands
// (plain functions with typed arguments; the command dispatcher wraps them). Pages live on
// the main thread; scripts hold them as ids from the shared handle table.
#pragma once
#include <cstdint>
#include <optional>

struct TRect {
  int32_t x = 0, y = 0, w = 0, h = 0;
};
