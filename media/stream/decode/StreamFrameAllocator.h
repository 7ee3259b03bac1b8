#pragma once
// The stream's frame allocator: bitmaps and surfaces from the display's
// view, planar frames recycled through a pool, and render targets (the
// graphics context's shared one, or a video texture plane's).
//
// Every operation but clearFrame takes the stream's allocator lock (a
// recursive mutex the stream owns) and, where it touches the view, the
// view's lock after it.

#include "media/stream/decode/FrameAllocator.h"
#include "media/stream/decode/MediaFormat.h"

#include <mutex>
#include <vector>

namespace media::stream {

class FrameSurfaceFactory;

class StreamFrameAllocator final : public FrameAllocator {
public:
    static constexpr int32_t kHardwareSurfaceFormat = 7;
    static constexpr int32_t kTextureFormatKind = 7;

    StreamFrameAllocator(std::recursive_mutex& lock, void* stream, FrameSurfaceFactory* factory, bool hardware);
    ~StreamFrameAllocator() override;

    FrameBitmap* createBitmap(int32_t width, int32_t height, int32_t kind, uint32_t flags) override;
    PlanarVideoFrame* createPlanarFrame(int32_t width, int32_t height, int32_t kind) override;
    VideoRenderTarget* getRenderTarget(int32_t width, int32_t height) override;
    uintptr_t platformHandle() override;
    FrameBitmap* createSurface(int32_t format) override;
    int32_t checkFormat(int32_t kind, int32_t codec) override;
    void releaseBitmap(FrameBitmap* bitmap) override;
    void recyclePlanarFrame(PlanarVideoFrame* frame) override;
    void releaseRenderTarget(VideoRenderTarget* target) override;
    void releaseFrame(DecodedFrame* frame) override;
    void setTextureMode(int32_t mode) override;
    int32_t textureMode() const override;
    FrameTexturePlane* platformPlane() override;
    VideoRenderTarget* sharedTexture() override;
    void clearFrame(DecodedFrame* frame) override;

    // Clears the pool, drops and releases the shared target and a texture
    // plane's target, clears 'used'.
    void reset();
    // A display with another view attaches.
    void setFactory(FrameSurfaceFactory* factory);
    // The plane of the first display when that display is a video texture, else null.
    void setTexturePlane(FrameTexturePlane* plane);

    bool used() const { return m_used; }
    bool hardware() const { return m_hardware; }
    size_t pooledFrames() const { return m_pool.size(); }
    void* stream() const { return m_stream; }

private:
    std::recursive_mutex& m_lock;
    bool m_hardware;
    bool m_used = false;
    void* m_stream;
    std::vector<DecodedFrame> m_pool;
    FrameSurfaceFactory* m_factory;
    int32_t m_textureMode = 0;
    VideoRenderTarget* m_sharedTarget = nullptr;
    FrameTexturePlane* m_texturePlane = nullptr;
};

}
