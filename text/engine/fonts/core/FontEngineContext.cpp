/*
 * Wraps malloc, realloc and free as allocator callbacks and hands out one shared record of them.
 */
#include "text/engine/fonts/core/FontEngineContext.h"

#include <cstdlib>

namespace fontengine {

namespace {
// With at least one byte requested, a null result means failure, not an empty block.
void* heapAllocate(FontEngineContext*, size_t bytes) { return std::malloc(bytes ? bytes : 1); }
void* heapReallocate(FontEngineContext*, void* block, size_t bytes) { return std::realloc(block, bytes ? bytes : 1); }
void heapFree(FontEngineContext*, void* block) { std::free(block); }
int32_t noOption(FontEngineContext*, const char*) { return 0; }
int32_t everyOptionOn(FontEngineContext*, int32_t, int32_t) { return 1; }
} // namespace

FontEngineContext* systemHeapContext()
{
    static FontEngineContext context{heapAllocate, heapReallocate, heapFree, noOption, nullptr, everyOptionOn};
    return &context;
}

} // namespace fontengine
