#pragma once
// The host's allocator record. Everything the font engine allocates comes
// from here and goes back here; an allocation that fails returns null and
// the caller reports error kind 1. The record is passed first to every
// engine call that allocates, so the tools and fuzzers run the engine with
// no player around it.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

namespace fontengine {

struct FontEngineContext {
    void* (*allocate)(FontEngineContext* context, size_t bytes) = nullptr;
    void* (*reallocate)(FontEngineContext* context, void* block, size_t bytes) = nullptr;
    void (*free)(FontEngineContext* context, void* block) = nullptr;
    // A host option by name; 0 when the host has no such option.
    int32_t (*option)(FontEngineContext* context, const char* name) = nullptr;
    void* user = nullptr;
    // The layout engine's numbered options (0 to 3); the system's host
    // answers 1 to each, and so does a record without the callback.
    int32_t (*queryOption)(FontEngineContext* context, int32_t option, int32_t argument) = nullptr;
};

// The answer to a numbered option: the callback's, or 1 without one.
inline int32_t queryOption(FontEngineContext* context, int32_t option, int32_t argument)
{
    return context->queryOption ? context->queryOption(context, option, argument) : 1;
}

// A context over the C heap. Process-wide and immutable.
FontEngineContext* systemHeapContext();

// 'bytes' zero-filled bytes from the context, or null.
inline void* allocateZeroed(FontEngineContext* context, size_t bytes)
{
    void* block = context->allocate(context, bytes);
    if (block)
        std::memset(block, 0, bytes);
    return block;
}

// A T constructed in the context's memory, or null when allocation fails.
template<typename T, typename... Args>
T* createIn(FontEngineContext* context, Args&&... args)
{
    void* block = context->allocate(context, sizeof(T));
    return block ? new (block) T(std::forward<Args>(args)...) : nullptr;
}

// Destroys and frees what createIn made; null does nothing.
template<typename T>
void destroyIn(FontEngineContext* context, T* object)
{
    if (!object)
        return;
    object->~T();
    context->free(context, object);
}

} // namespace fontengine
