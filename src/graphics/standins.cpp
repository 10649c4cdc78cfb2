// STAND-INS for the presentation area (see standins.h). Replaced when it is built.
#include "graphics/standins.h"

#include "graphics/page.h"

namespace {
TPage* g_front = nullptr;
}  // namespace

void PresentSetFrontPage(TPage* page) { g_front = page; }
TPage* PresentFrontPage() { return g_front; }
void PresentInvalidate(const TRect*) {}
