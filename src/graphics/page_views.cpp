/*
 * Gives pages to the scaler as plain pixel views. PageConnectScaler hands it three callbacks,
 * which look up a page by id, mark what was drawn and report a text.
 */
#include "graphics/page_views.h"

#include "graphics/grp_error.h"
#include "graphics/page_marks.h"

namespace {

bool LookupPage(int32_t id, TPixelView* view, TPixelView* alpha) {
  TPage* page = PageFromHandle(id);
  if (!page) return false;
  *view = PageView(page, alpha);
  return true;
}

void MarkPage(int32_t id, const TRect& rect) {
  if (TPage* page = PageFromHandle(id)) PageMarkDirty(page, rect);
}

void ReportText(const char* text) { GrpReportError("%s", text); }

}  // namespace

TPixelView PageView(TPage* page, TPixelView* alpha) {
  TPixelView v;
  v.bits = page->pixels;
  v.width = page->width;
  v.height = page->height;
  v.stride = page->stride;
  v.bpp = page->eight_bit ? 8 : 24;
  v.palette = page->palette;
  // The inner call passes null, so alpha pages go one level deep; v.alpha points at the caller's
  // object.
  if (alpha && page->alpha) {
    *alpha = PageView(page->alpha, nullptr);
    v.alpha = alpha;
  }
  return v;
}

void PageConnectScaler() {
  TScalerPageLink link;
  link.lookup = LookupPage;
  link.mark_dirty = MarkPage;
  ScalerSetPageLink(link);
  ScalerSetReportSink(ReportText);
}
