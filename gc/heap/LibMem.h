#pragma once
// Allocation entry points handed to the embedded peer-to-peer protocol
// library. Each forwards to its FixedMalloc::compat counterpart.

#include <cstddef>

extern "C" {
void* libMemMalloc(size_t size);
void* libMemCalloc(size_t count, size_t size);
void* libMemRealloc(void* block, size_t size);
void libMemFree(void* block);
}
