// Cached probes of the platform: version flags, processor features and count, free memory,
// desktop size and aspect class, special folders. Each is computed once per process.
#pragma once
#include <cstdint>
#include <string>

int64_t FreePhysMemory();  // bytes available (64-bit; 1 MB when the system cannot tell)
int IsNtFamily();
int IsNt6OrLater();
int HasMmx();
int ProcessorCount();
// 0 (4:3 and narrower), 1 (up to 16:10) or 2 (wider); records the desktop size.
int MonitorAspectClass();
// The aspect class of a size: r = w * 100 / h; r <= 135 -> 0, r < 175 -> 1, else 2.
// A height of 0 gives class 0.
int AspectClassOf(int width, int height);
int MonitorWidth();
int MonitorHeight();
// 1 and the folder's path in out (at most 259 bytes, CP932), or 0.
int GetSpecialFolderPath(int owner_window, int csidl, char out[260]);
// Forgets the cached values (tests).
void ProbesReset();
