// SDL2 backend (placeholder until the real one lands): reports that no display is available.
#include "platform/backend.h"

PlatformBackendImpl* PlatformMakeSdlBackend() { return nullptr; }
