#pragma once
// Access to the guarded words of bitmap cores for the death tests, a heap
// with a chosen guard cookie, and a builder that makes a bitmap's bits.

#include "gc/config/GCHeapConfig.h"
#include "gc/heap/GCHeap.h"
#include "render/bitmaps/core/BitmapCacheItem.h"
#include "render/bitmaps/core/SBitmapCore.h"

#include <functional>

// Render's classes befriend these two.
namespace render {

struct GuardedFieldAccess {
    static int32_t& value(GuardedInt& g) { return g.m_value; }
    static uint32_t& twin(GuardedInt& g) { return g.m_twin; }
    template<typename T>
    static T*& value(GuardedPtr<T>& g) { return g.m_value; }
    template<typename T>
    static uintptr_t& twin(GuardedPtr<T>& g) { return g.m_twin; }
};

struct SBitmapCoreTestAccess {
    static GuardedInt& width(SBitmapCore& b) { return b.m_width; }
    static GuardedInt& rowBytes(SBitmapCore& b) { return b.m_rowBytes; }
    static GuardedPtr<uint8_t>& bits(SBitmapCore& b) { return b.m_bits; }
    static GuardedPtr<uint8_t>& lockedBits(SBitmapCore& b) { return b.m_lockedBits; }
};

} // namespace render

namespace coreplayer {

namespace test {

// The process heap, created with 'cookie' as its guard cookie.
class HeapWithCookie {
public:
    explicit HeapWithCookie(uint32_t cookie)
    {
        KKgc::GCHeapConfig config;
        config.listGuardCookie = cookie;
        KKgc::GCHeap::init(config);
    }
    ~HeapWithCookie() { KKgc::GCHeap::destroy(); }
};

// Builds bits by running a function; counts the builds.
class FunctionBuilder final : public render::BitsBuilder {
public:
    explicit FunctionBuilder(std::function<void(render::SBitmapCore&)> build) : m_build(std::move(build)) { }
    void buildBits(render::SBitmapCore& bitmap) override
    {
        ++builds;
        m_build(bitmap);
    }
    int builds = 0;

private:
    std::function<void(render::SBitmapCore&)> m_build;
};

} // namespace test
} // namespace coreplayer
