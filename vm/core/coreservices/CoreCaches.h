#pragma once
// The core's lookup caches: the bindings and metadata tables of types and the
// call signatures of methods, which their owners hold only weakly, are also
// held by bounded caches (random eviction) so that most of those in use are
// not made again after every collection. The caches live in root memory of
// the core's collector; they are made with the core and cleared before it goes.

#include <cstdint>

namespace KKgc {
class GC;
}

namespace qorex {

class BoundedCache;
class OxmCore;

class CoreCaches {
public:
    explicit CoreCaches(OxmCore& core);
    // The service of 'core' for code that needs nothing else of the core and so
    // does not include OxmCore.h: one call, where core->caches() is inline.
    static CoreCaches& of(const OxmCore* core);
    ~CoreCaches();
    CoreCaches(const CoreCaches&) = delete;
    CoreCaches& operator=(const CoreCaches&) = delete;

    // Capacities of the bindings, metadata and signature caches (32, 1 and 32 at first).
    struct CacheSizes {
        uint16_t bindings;
        uint16_t metadata;
        uint16_t signatures;
    };
    // With the traits verbose flag on, the bindings and metadata sizes go to the console first.
    void setCacheSize(const CacheSizes& sizes);
    void clearCaches();
    BoundedCache* bindingsCache() const { return m_roots->bindings; }
    BoundedCache* metadataCache() const { return m_roots->metadata; }
    BoundedCache* signatureCache() const { return m_roots->signatures; }

private:
    struct Roots {
        BoundedCache* bindings;
        BoundedCache* metadata;
        BoundedCache* signatures;
    };
    OxmCore& m_core;
    KKgc::GC* m_gc;
    Roots* m_roots;   // root memory
};

} // namespace qorex
