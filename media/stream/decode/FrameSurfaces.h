#pragma once
// The surfaces a decoder component draws into and the display services
// that make them, as the decode layer sees them: the display (its view's
// surface factory, a video texture's plane) implements them above this
// layer; tests use in-memory ones.

#include <cstdint>
#include <mutex>

namespace media::stream {

// A 32-bit pixel store (0xAARRGGBB words) a screen-video picture is
// composed into, or a context surface. Locked while written.
class FrameBitmap {
public:
    virtual ~FrameBitmap() = default;
    [[nodiscard]] virtual bool lock() = 0;
    virtual uint8_t* pixels() = 0;      // while locked
    virtual int32_t rowBytes() const = 0;
    virtual bool bottomUp() const = 0;  // row 0 of the picture is the store's last row
    virtual void unlock() = 0;
    virtual int32_t width() const = 0;
    virtual int32_t height() const = 0;
    // A surface of a lost graphics context is never handed out.
    virtual bool lost() const { return false; }
    // The render target the surface draws through, or null.
    virtual class VideoRenderTarget* renderTarget() { return nullptr; }
    // Gives the surface back to whoever made it.
    virtual void release() = 0;
};

// A surface that takes YUV planes directly (the graphics context's shared
// target, or a video texture plane's).
class VideoRenderTarget {
public:
    virtual ~VideoRenderTarget() = default;
    // 1 when the target is ready to take the planes of 'codec'.
    virtual int begin(const void* codec) = 0;
    // Rows firstRow .. firstRow + rows - 1 of the picture; alphaStride 0: no alpha plane.
    virtual void uploadPlanes(const uint8_t* const planes[4], int32_t firstRow, int32_t rows, int32_t yStride, int32_t chromaStride,
                              int32_t alphaStride) = 0;
    virtual void end() = 0;
    virtual void resize(int32_t width, int32_t height) = 0;
    // 'target', handed out by this object, is free again.
    virtual void releaseEntry(VideoRenderTarget* target) = 0;
    virtual void dropContents() = 0;
    virtual void release() = 0;
};

// The view of the display a stream shows on: its graphics context's
// surfaces and the answers about formats.
class FrameSurfaceFactory {
public:
    static constexpr int32_t kContextKindGpu = 2;

    virtual ~FrameSurfaceFactory() = default;
    virtual std::recursive_mutex& lock() = 0;
    // The kind of the graphics context; 0 without one.
    virtual int32_t contextKind() const = 0;
    virtual FrameBitmap* createBitmapSurface(int32_t width, int32_t height, int32_t kind, uint32_t flags) = 0;
    // The context's render target, or a new view surface when it gives none.
    virtual VideoRenderTarget* sharedRenderTarget() = 0;
    virtual int32_t supportsFormat(int32_t kind, bool hardware) = 0;
    // A surface of the graphics context (null without one), or of the view.
    virtual FrameBitmap* createContextSurface(int32_t format) = 0;
    virtual FrameBitmap* createViewSurface(int32_t format) = 0;
    virtual VideoRenderTarget* sharedTexture() = 0;
};

// The plane of a video texture display, which supplies targets in texture mode.
class FrameTexturePlane {
public:
    virtual ~FrameTexturePlane() = default;
    virtual VideoRenderTarget* currentTarget() = 0;
    virtual VideoRenderTarget* makeTarget(int32_t width, int32_t height) = 0;
    virtual bool ready() const = 0;
    virtual uintptr_t handle() const = 0;
    // True when the plane answers for 'codec'; its error code in 'outCode'.
    virtual bool checkSupport(int32_t codec, int32_t* outCode) = 0;
    virtual void dropTarget() = 0;
};

}
