#pragma once
// The base of the video planes a View orders and hands to its display
// context: where the plane shows (destination, device sub-samples), which
// part of the stage it stands for (viewport, stage pixels), its pan and
// zoom, and its place in the z-order. Hooks a plane kind does not offer
// answer false or do nothing.

#include "render/raster/primitives/SRect.h"

#include <cstdint>

namespace render { class SBitmapCore; }

namespace coreplayer {


class VideoPlane {
public:
    static constexpr int32_t kPixelFormat = 18;

    virtual ~VideoPlane() = default;

    void setDestination(const render::SRECT& destination) { m_destination = destination; }
    void setViewport(const render::SRECT& viewport) { m_viewport = viewport; }
    void setPanZoom(const double values[4])
    {
        for (int i = 0; i < 4; ++i)
            m_panZoom[i] = values[i];
    }
    void setZOrder(int32_t z) { m_zOrder = z; }

    const render::SRECT& destination() const { return m_destination; }
    const render::SRECT& viewport() const { return m_viewport; }
    double panZoom(int i) const { return m_panZoom[i]; }
    int32_t zOrder() const { return m_zOrder; }
    int32_t geometryUpdates() const { return m_geometryUpdates; }

    virtual int32_t width() const { return 0; }
    virtual int32_t height() const { return 0; }
    virtual int32_t pixelFormat() const { return kPixelFormat; }
    // The bitmap a display list composites for this plane (null: nothing
    // to show) and whether it changed since it was last asked for.
    virtual render::SBitmapCore* currentBitmap() { return nullptr; }
    virtual bool dirty() const { return false; }

    // Applies the stored geometry; 'force' applies it even unchanged.
    virtual void updateGeometry(bool force)
    {
        if (force || m_geometryDirty)
            ++m_geometryUpdates;
        m_geometryDirty = false;
    }
    void markGeometryDirty() { m_geometryDirty = true; }

private:
    render::SRECT m_destination;
    render::SRECT m_viewport;
    double m_panZoom[4] = { 0, 0, 1, 1 };
    int32_t m_zOrder = 0;
    int32_t m_geometryUpdates = 0;
    bool m_geometryDirty = false;
};

} // namespace coreplayer
