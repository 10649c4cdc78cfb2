// The engine's allocation pair: every block has 32 bytes of slack, and a failure shows the
// out-of-memory box and returns null (callers must check).
#pragma once
#include <cstddef>

void* MemAlloc(size_t size);
// Resizes; on failure the box is shown, null returned and the old block left untouched.
void* MemRealloc(void* block, size_t size);
void MemFree(void* block);
// Tests: makes allocations of at least min_size fail (0 turns it off).
void MemSetFailAbove(size_t min_size);
