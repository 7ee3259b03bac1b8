#pragma once
// The base of the video planes a View orders and hands to its display
// context: where the plane shows (destination, device sub-samples), which
// part of the stage it stands for (viewport, stage pixels), its pan and
// zoom, and its place in the z-order. Hooks a plane kind does not offer
// answer false or do nothing.
//
// It also keeps what the frames shown in it need: their size, the borders
// cropped off them, their colour conversion, and the placement computed from
// these and the view (the part of the frame shown and where, in view pixels).

#include "render/raster/primitives/SRect.h"

#include <cstdint>

namespace render { class SBitmapCore; }

namespace coreplayer {

// Pixels cut from each edge of a plane's source frame.
struct VideoCropBorders {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    friend bool operator==(const VideoCropBorders&, const VideoCropBorders&) = default;
};

// What a plane asks of the view that shows it. Clip rectangles have their
// minimum corner at (0, 0), or are empty (an off-screen view).
class VideoPlaneViewClient {
public:
    virtual ~VideoPlaneViewClient() = default;
    // The content offset and the clip rectangle of the view.
    virtual void viewBounds(int32_t& offsetX, int32_t& offsetY, render::SRECT& clip) = 0;
    virtual bool isFullScreen() = 0;
    virtual void contentBounds(render::SRECT& clip) = 0;
    // The player's stage rectangle in pixels.
    virtual render::SRECT stageRect() = 0;
    virtual bool hasGpuContext() = 0;
};

class VideoPlane {
public:
    static constexpr int32_t kPixelFormat = 18;
    static constexpr float kMaxZoom = 8.0f;
    // Placement flags a subclass answers.
    static constexpr uint32_t kKeepViewBounds = 1u << 0;
    static constexpr uint32_t kClipToView = 1u << 1;
    static constexpr uint32_t kFlipVertically = 1u << 2;
    static constexpr uint32_t kKeepViewport = 1u << 4;
    static constexpr int32_t kUnknownColour = 255;
    // Added to a colour space in a frame-source type or pixel format: full range.
    static constexpr int32_t kFullRangeType = 16;

    virtual ~VideoPlane() = default;

    void setDestination(const render::SRECT& destination) { m_destination = destination; }
    void setViewport(const render::SRECT& viewport) { m_viewport = viewport; }
    // Pan x, pan y, zoom x, zoom y.
    void setPanZoom(const double values[4])
    {
        for (int i = 0; i < 4; ++i)
            m_panZoom[i] = values[i];
    }
    // The same, narrowed to the floats the placement uses.
    void setZoomAndPan(double zoomX, double zoomY, double panX, double panY);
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
    // The plane a display context is offered in this one's place: itself,
    // or the plane it hands its pictures to.
    virtual const VideoPlane* contextPlane() const { return this; }
    VideoPlane* contextPlane() { return const_cast<VideoPlane*>(static_cast<const VideoPlane*>(this)->contextPlane()); }

    // ---- The source frame ----
    int32_t sourceWidth() const { return m_sourceWidth; }
    int32_t sourceHeight() const { return m_sourceHeight; }
    void setCropBorders(const VideoCropBorders& borders) { m_crop = borders; }
    void setCropBorders(int32_t left, int32_t top, int32_t right, int32_t bottom) { m_crop = { left, top, right, bottom }; }
    const VideoCropBorders& cropBorders() const { return m_crop; }

    // ---- Colour ----
    // The 9-float matrix (zeros for null), the black level, and the colour
    // code from the type: 0-3 and 16-19 give the colour space, anything else
    // kUnknownColour.
    void setFrameSource(const float* matrix, float blackLevel, int32_t type);
    // The colour space 'type' with black level 0 (rangeFlag) or 16, and the
    // display matrix of that type and range.
    bool setColorSpace(int32_t type, bool rangeFlag);
    // The colour code (-1 before any) and whether the black level is 0.
    void getColorInfo(int32_t& code, bool& rangeFlag) const;
    const float* colourMatrix() const { return m_matrix; }
    float blackLevel() const { return m_blackLevel; }
    // Requests 0-7 give formats 0, 16, 1, 17, 2, 18, 3, 19 (request / 2 the
    // colour space, odd requests full range); others fail.
    static bool pixelFormatFor(int32_t request, int32_t& format);

    // ---- Placement ----
    void setViewClient(VideoPlaneViewClient* client) { m_client = client; }
    VideoPlaneViewClient* viewClient() const { return m_client; }
    // For owners that place frames themselves.
    void setSourceWindow(const render::SRECT& window) { m_sourceWindow = window; }
    // Owners bump the generation when a new frame is shown; -1 holds the
    // plane unplaced.
    void setFrameGeneration(int32_t generation) { m_frameGeneration = generation; }
    int32_t frameGeneration() const { return m_frameGeneration; }
    // Where (view pixels) and which part of the frame is drawn: 0 when
    // nothing is, for an empty source window or a destination outside the
    // view's clip. 'fitMode' 1 maps the viewport's far corner through the
    // full-screen fit too; any other keeps the stage's size.
    bool computePlacement(render::SRECT& destination, render::SRECT& sourceWindow, int32_t fitMode);
    // Computes the placement and, when it changed (or 'force', or the
    // geometry was marked dirty), stores it and calls geometryChanged().
    void updateGeometry(bool force, int32_t fitMode = 1);
    void markGeometryDirty() { m_geometryDirty = true; }
    // The stage fitted into a full-screen view, centred on the short side;
    // false unless full screen with a stage.
    bool fitStageInView(const render::SRECT& view, render::SRECT& out);
    bool placed() const { return m_placed; }
    const render::SRECT& placedDestination() const { return m_placedDestination; }
    const render::SRECT& sourceWindow() const { return m_sourceWindow; }
    const render::SRECT& clipRect() const { return m_clip; }

protected:
    virtual uint32_t placementFlags() const { return 0; }
    // The stored placement changed; the default counts it.
    virtual void geometryChanged() { ++m_geometryUpdates; }
    // setFrameSource or setColorSpace set a new colour code or range.
    virtual void colourChanged() { }
    // A new source size; the geometry is to be recomputed.
    void adoptSourceSize(int32_t width, int32_t height)
    {
        m_sourceWidth = width;
        m_sourceHeight = height;
        markGeometryDirty();
    }

private:
    render::SRECT m_destination;
    render::SRECT m_viewport;
    double m_panZoom[4] = { 0, 0, 1, 1 };
    int32_t m_zOrder = 0;
    int32_t m_geometryUpdates = 0;
    bool m_geometryDirty = false;

    int32_t m_sourceWidth = 0;
    int32_t m_sourceHeight = 0;
    VideoCropBorders m_crop;
    bool m_placed = false;
    render::SRECT m_sourceWindow { 0, 0, 0, 0 };
    render::SRECT m_placedDestination { 0, 0, 0, 0 };
    render::SRECT m_clip { 0, 0, 0, 0 };
    float m_matrix[9] = {};
    int32_t m_colourCode = -1;
    float m_blackLevel = 0;
    int32_t m_frameGeneration = 0;
    int32_t m_lastPlacedGeneration = -1;
    VideoPlaneViewClient* m_client = nullptr;
};

} // namespace coreplayer
