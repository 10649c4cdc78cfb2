// Backend selection and the state shared by both backends.
#include "platform/platform.h"

#include <memory>

#include "platform/backend.h"
#include "platform/clock.h"

namespace {
std::unique_ptr<PlatformBackendImpl> g_backend;
PlatformBackend g_kind = PlatformBackend::Headless;
}  // namespace

bool PlatformInit(PlatformBackend backend) {
  if (g_backend) {
    g_backend->Stop();
    g_backend.reset();
  }
  std::unique_ptr<PlatformBackendImpl> impl(backend == PlatformBackend::Sdl ? PlatformMakeSdlBackend()
                                                                            : PlatformMakeHeadlessBackend());
  if (!impl || !impl->Start()) return false;
  g_backend = std::move(impl);
  g_kind = backend;
  if (backend == PlatformBackend::Headless) PlatformClockUseVirtual(true);
  return true;
}

PlatformBackend PlatformBackendGet() { return g_kind; }
bool PlatformIsHeadless() { return g_kind == PlatformBackend::Headless; }

void PlatformShutdown() {
  PlatformWindowDestroy();
  if (g_backend) {
    g_backend->Stop();
    g_backend.reset();
  }
}

PlatformBackendImpl* PlatformBackendImplGet() {
  if (!g_backend) {
    // Code that runs before main picked a backend (or tests that forgot) gets headless.
    g_backend.reset(PlatformMakeHeadlessBackend());
    g_backend->Start();
    g_kind = PlatformBackend::Headless;
    PlatformClockUseVirtual(true);
  }
  return g_backend.get();
}
