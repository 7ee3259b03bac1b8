#include "text/engine/fonts/core/FontEngineContext.h"

#include <cstdlib>

namespace fontengine {

namespace {
void* heapAllocate(FontEngineContext*, size_t bytes) { return std::malloc(bytes ? bytes : 1); }
void* heapReallocate(FontEngineContext*, void* block, size_t bytes) { return std::realloc(block, bytes ? bytes : 1); }
void heapFree(FontEngineContext*, void* block) { std::free(block); }
int32_t noOption(FontEngineContext*, const char*) { return 0; }
} // namespace

FontEngineContext* systemHeapContext()
{
    static FontEngineContext context{heapAllocate, heapReallocate, heapFree, noOption, nullptr};
    return &context;
}

} // namespace fontengine
