#pragma once
// What a hardware 3D context asks of the plane it presents through:
// binding the screen, getting ready to draw, presenting and reading the
// back buffer into a bitmap store (where its viewport lies and what the GL
// implementation offers are the render targets' host, GLRenderTargetHost).
// The GL back end of the 3D context calls it; the GL display contexts
// implement it.

#include <cstdint>

namespace render {

class LockablePixelStore;
class RenderContext3D;

// Reads the 3D context's back buffer into memory, GL's bottom row first.
class BackBufferReader {
public:
    virtual bool readPixels(uint8_t* pixels, int32_t width, int32_t height, int32_t rowBytes, bool opaque) = 0;

protected:
    ~BackBufferReader() = default;
};

class Stage3DPresentation {
public:
    virtual ~Stage3DPresentation() = default;

    // Before the context draws a frame; 'allDirty' tells the display
    // context that its GL state is no longer what it cached. False when the
    // plane cannot be drawn into; 'stateTouched' is set when the plane drew
    // something itself (the context's GL state caches are then stale).
    virtual bool prepareDraw(bool allDirty, bool& stateTouched) = 0;
    virtual bool attachContext(RenderContext3D* context) = 0;
    virtual void detach() = 0;
    // Whether a back buffer with or without depth and stencil may be used.
    virtual bool configureBackBuffer(int32_t value, bool depthAndStencil) = 0;
    virtual bool bindScreen() = 0;
    // False for stores other than 32-bit ARGB (opaque or not).
    virtual bool readBack(BackBufferReader& reader, LockablePixelStore& store) = 0;
    virtual bool present() = 0;
};

} // namespace render
