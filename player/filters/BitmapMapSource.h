#pragma once
// A BitmapData's bitmap as the map of a displacement filter. The source
// holds one reference of the bitmap; sources over one bitmap share its
// identity, so the effects that hold them compare equal.

#include "render/bitmaps/filters/DisplacementMapSource.h"

namespace coreplayer {

class BitmapDataImpl;

class BitmapMapSource final : public render::DisplacementMapSource {
public:
    // One reference, for the caller.
    static BitmapMapSource* create(BitmapDataImpl* bitmap);

    void addRef() override { ++m_refCount; }
    void release() override;
    render::LockablePixelStore* resolvePendingImage() override;
    int32_t width() const override;
    int32_t height() const override;
    render::LockablePixelStore* makeScaledStore(int32_t width, int32_t height) override;
    const void* identity() const override { return m_bitmap; }

    BitmapDataImpl* bitmap() const { return m_bitmap; }

private:
    explicit BitmapMapSource(BitmapDataImpl* bitmap);
    ~BitmapMapSource();

    BitmapDataImpl* m_bitmap;
    int32_t m_refCount = 1;
};

} // namespace coreplayer
