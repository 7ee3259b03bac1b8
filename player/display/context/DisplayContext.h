#pragma once
// The rendering back end of one view: the screen store the display list
// draws into, presenting finished frames, making pixel stores. Kinds: 0
// software, 1 direct, 2 GPU. The base gives the defaults every kind
// inherits; the virtual operations are declared in their slot order (the
// unnamed slots, which answer 0 or do nothing, are left out until a caller
// needs one).

#include "player/video/plane/VideoPlane.h"
#include "player/video/stagevideo/StageVideoPlanes.h"
#include "render/raster/primitives/SRect.h"

#include <cstdint>
#include <memory>
#include <string>

namespace render { class GpuDisplayRenderer; class IGPUCompositing; class LockablePixelStore; class VideoFrameSink; }

namespace coreplayer {

class DisplayGPULock;
class DisplayPainter;
class View;

enum class DisplayContextKind : int32_t { Software = 0, Direct = 1, Gpu = 2 };

// What computeViewport needs of the view and the platform player.
struct ViewportRequest {
    bool fullScreen = false;
    // The stage size in device pixels (full screen only).
    int32_t stageWidth = 0;
    int32_t stageHeight = 0;
    // The full-screen source rectangle, when the player has one.
    const render::SRECT* sourceRect = nullptr;
};

struct Viewport {
    render::SRECT content;
    render::SRECT viewport;
    render::SRECT bars[2];
    int32_t width = 0;
    int32_t height = 0;
    // 0 to 2.
    int32_t barCount = 0;
};

// As a VideoPlaneTarget it offers no planes and takes none: Linux has no
// hardware video planes.
class DisplayContext : public VideoPlaneTarget {
public:
    static constexpr int32_t kSurfaceCpuAllowed = 0x100;
    static constexpr int32_t kSurfaceGpuOnly = 0x1000;

    explicit DisplayContext(View* view);
    // Deletes the lock after leaving the levels still held.
    ~DisplayContext() override;
    DisplayContext(const DisplayContext&) = delete;
    DisplayContext& operator=(const DisplayContext&) = delete;

    virtual render::LockablePixelStore* getScreenSurface() = 0;
    virtual DisplayContextKind kind() const = 0;
    // True while force resize is set or the screen store's size differs.
    virtual bool screenNeedsResize(int32_t width, int32_t height);
    virtual bool resizeScreen(int32_t width, int32_t height) = 0;
    // A frame whose background colour is 0 is cleared through the store first.
    virtual bool clearsEmptyBackground() { return true; }
    // A 3D plane draws beneath the frame (and the stage colour around
    // itself): the frame's background stays clear so the plane shows.
    virtual bool planeBelowFrame() const { return false; }
    virtual void flush() { }
    // Shows the screen.
    virtual void present() = 0;
    // False: nothing may be drawn this time.
    virtual bool begin(int32_t antialiasFactor) { return true; }
    virtual void end() { }
    // When false the view invalidates the whole display list before each redraw.
    virtual bool keepsFrame() { return true; }
    virtual void setKeepsFrame(bool keeps) { }
    virtual render::LockablePixelStore* createSurface(int32_t width, int32_t height, int32_t format, int32_t flags) = 0;
    // A GPU-only video frame (flag 0x1000); the caller owns it.
    virtual render::VideoFrameSink* createGpuSurface(int32_t width, int32_t height, int32_t flags) { return nullptr; }
    virtual render::GpuDisplayRenderer* getGpuRenderer() { return nullptr; }
    virtual bool hasGpuRenderer() { return false; }
    // What the display list paints a frame through: its own painter, or
    // one of the context's that hands it what the context draws otherwise.
    virtual DisplayPainter* framePainter(DisplayPainter& listPainter) { return &listPainter; }
    // The display list draws every dirty rectangle of a frame in one pass
    // (a GPU renderer's frame) rather than one after the other.
    virtual bool drawsDirtyRectsTogether() { return hasGpuRenderer(); }
    virtual render::GpuDisplayRenderer* gpuRendererIfCreated() { return nullptr; }
    // A video plane that takes GPU frames (the GL contexts'), or null.
    virtual std::unique_ptr<VideoPlane> createVideoPlane() { return nullptr; }
    // A software video plane of the context's own, or null.
    virtual std::unique_ptr<VideoPlane> createSoftwareVideoPlane() { return nullptr; }
    virtual bool hasCompositedLayers() { return false; }
    virtual void updateCompositedLayers() { }
    virtual void presentCompositedLayers() { }
    virtual bool isHardwareAccelerated() { return false; }
    virtual int32_t setLayerEnabled(int32_t index, int32_t value) { return 0; }
    virtual int32_t getVideoPlane(int32_t index) { return 0; }
    // Video colour-space code by index 0..8; false for any other index.
    virtual bool colorSpaceCode(int32_t index, int32_t& code);
    // Appends a description; false in the base, which leaves 'out' unchanged.
    virtual bool describe(std::string& out) { return false; }
    virtual bool readyToPresent() { return true; }
    // What the last present showed, in store order: the screen store,
    // unless the context draws its screen elsewhere and reads it back.
    virtual render::LockablePixelStore* presentedFrame() { return getScreenSurface(); }
    virtual void afterPresent() { }

    // Content, viewport and letterbox bars of the screen (not overridden).
    Viewport computeViewport(const ViewportRequest& request);
    // Kind + 16 for a full-range kind 0..3, the kind without; 5 otherwise.
    static int32_t colorSpaceKindCode(int32_t kind, bool fullRange);

    void setSecondaryCompositing(render::IGPUCompositing* source, int32_t value, const render::SRECT* rect);
    void setScreenFlags(bool forceResize, bool forceRecreate);

    View* view() const { return m_view; }
    DisplayGPULock& lock() const { return *m_lock; }
    bool forceResize() const { return m_forceResize; }
    bool forceRecreate() const { return m_forceRecreate; }
    render::IGPUCompositing* secondaryCompositing() const { return m_secondary.source; }
    const render::SRECT& secondaryRect() const { return m_secondary.rect; }
    int32_t secondaryValue() const { return m_secondary.value; }
    bool secondaryHasRect() const { return m_secondary.hasRect; }

private:
    struct Compositing {
        render::IGPUCompositing* source = nullptr;
        render::SRECT rect;
        int32_t value = 0;
        bool hasRect = false;
    };

    Compositing m_primary;
    Compositing m_secondary;
    View* m_view;
    bool m_forceResize = false;
    bool m_forceRecreate = false;
    std::unique_ptr<DisplayGPULock> m_lock;
    double m_lastValue = -1.0;
};

} // namespace coreplayer
