// Backend selection and the state shared by both backends.
#include "platform/platform.h"

#include <memory>

#include "platform/audio.h"
#include "platform/backend.h"
#include "platform/clock.h"

namespace {
// A plain pointer, released only by PlatformShutdown: the backend closes SDL and the ImGui
// layers, which must not happen from a static destructor after their own state is gone.
PlatformBackendImpl* g_backend = nullptr;
PlatformBackend g_kind = PlatformBackend::Headless;

void ReleaseBackend() {
  if (!g_backend) return;
  g_backend->Stop();
  delete g_backend;
  g_backend = nullptr;
}
}  // namespace

bool PlatformInit(PlatformBackend backend) {
  ReleaseBackend();
  std::unique_ptr<PlatformBackendImpl> impl(backend == PlatformBackend::Sdl ? PlatformMakeSdlBackend()
                                                                            : PlatformMakeHeadlessBackend());
  if (!impl || !impl->Start()) return false;
  g_backend = impl.release();
  g_kind = backend;
  if (backend == PlatformBackend::Headless) PlatformClockUseVirtual(true);
  return true;
}

PlatformBackend PlatformBackendGet() { return g_kind; }
bool PlatformIsHeadless() { return g_kind == PlatformBackend::Headless; }

void PlatformShutdown() {
  // The sound output first (its callback runs on SDL's thread), then the window with its menu
  // and dialog layers, then the backend (SDL itself).
  PlatformAudioClose();
  PlatformWindowDestroy();
  ReleaseBackend();
}

PlatformBackendImpl* PlatformBackendImplGet() {
  if (!g_backend) {
    // Code that runs before main picked a backend (or tests that forgot) gets headless.
    g_backend = PlatformMakeHeadlessBackend();
    g_backend->Start();
    g_kind = PlatformBackend::Headless;
    PlatformClockUseVirtual(true);
  }
  return g_backend;
}
