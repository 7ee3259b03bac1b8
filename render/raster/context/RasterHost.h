#pragma once
// What a raster context asks of the player that owns it. The display list
// implements it over its player; tests implement it directly. Kept apart
// from the player so the rasteriser does not depend on the player core.

#include <cstdint>

namespace platform { class BackgroundThreadManager; }

namespace render {

class BitmapCache;
class GradientRampCache;

class RasterHost {
public:
    virtual ~RasterHost() = default;
    // The movie version whose rules apply (0 while closing).
    virtual int32_t contentVersion() const = 0;
    // Content of version 8 and later: float matrices.
    virtual bool isVersion8Content() const = 0;
    // Marks the content aborted (an edge without a colour).
    virtual void abortContent() = 0;
    // Whether the display list renders through a GPU context.
    virtual bool hasGpuContext() const { return false; }

    // The player's bitmap cache: bitmap fills mark their bitmaps used there
    // and make half-size copies in it; without one no copy is made.
    virtual BitmapCache* bitmapCache() { return nullptr; }
    // The player's ramp cache; without one gradients paint nothing.
    virtual GradientRampCache* gradientRampCache() { return nullptr; }
    // The process's background workers; null paints on the calling thread.
    virtual platform::BackgroundThreadManager* backgroundThreads() { return nullptr; }
    virtual bool multicoreRenderingEnabled() const { return true; }

    // The paint's telemetry span (".rend.paintbits") and, on the main
    // thread, the sampler's "[render]" pseudo-frame and its sample checks.
    // Empty until the player has telemetry and a sampler to report to.
    virtual void beginPaintTelemetry() { }
    virtual void endPaintTelemetry() { }
    virtual void enterRenderFrame() { }
    virtual void leaveRenderFrame() { }
    virtual void sampleCheck() { }
};

} // namespace render
