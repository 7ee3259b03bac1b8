#pragma once
// The map of a displacement filter: a counted reference to a bitmap's
// engine object (BitmapDataImpl), seen through what the filter needs.

#include <cstdint>

namespace render {

class LockablePixelStore;

class DisplacementMapSource {
public:
    virtual void addRef() = 0;
    virtual void release() = 0;
    // The bitmap's pixels after a pending image is resolved; null when it has none.
    virtual LockablePixelStore* resolvePendingImage() = 0;
    virtual int32_t width() const = 0;
    virtual int32_t height() const = 0;
    // The bitmap's second store: its pixels scaled to width x height, kept
    // by the bitmap (made again when the size changes); null when it
    // cannot be made.
    virtual LockablePixelStore* makeScaledStore(int32_t width, int32_t height) = 0;
    // What two sources over the same bitmap share; effects with equal
    // identities have equal maps.
    virtual const void* identity() const { return this; }

protected:
    ~DisplacementMapSource() = default;
};

} // namespace render
