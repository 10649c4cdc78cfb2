/*
 * Holds one process-wide table of function pointers, filled with plain defaults at start, changed
 * through the returned reference and refilled on reset.
 */
#include "graphics/screen_hooks.h"

#include "platform/window.h"

namespace {

void SizeWindow(int w, int h, int) { PlatformWindowSetClientSize(w, h); }
void Nothing() {}
int Width(int w, int) { return w; }
int Height(int, int h) { return h; }

TScreenHooks Defaults() { return TScreenHooks{SizeWindow, Nothing, Width, Height}; }
TScreenHooks g_hooks = Defaults();

}  // namespace

TScreenHooks& ScreenHooks() { return g_hooks; }
void ScreenHooksReset() { g_hooks = Defaults(); }
