// Platform layer entry: choosing and starting the backend that stands in for the operating
// system's window, input, boxes, clipboard and probes. main() calls PlatformInit once; the
// engine never talks to the operating system except through the headers of this folder.
#pragma once

enum class PlatformBackend { Headless, Sdl };

// Starts the backend. Sdl fails (false) when no display can be opened; the caller may then
// fall back to Headless. Calling it again switches backend (tests use Headless only).
bool PlatformInit(PlatformBackend backend);
PlatformBackend PlatformBackendGet();
bool PlatformIsHeadless();
// Closes the window and releases the backend.
void PlatformShutdown();
