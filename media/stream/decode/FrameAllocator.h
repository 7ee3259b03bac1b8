#pragma once
// What a media component asks of the stream that owns it for the surfaces
// it decodes into, and how it gives them back. The stream's implementation
// is StreamFrameAllocator.

#include <cstdint>

namespace media::stream {

class FrameBitmap;
class FrameTexturePlane;
class PlanarVideoFrame;
class VideoRenderTarget;
struct DecodedFrame;

class FrameAllocator {
public:
    static constexpr uint32_t kNoSecondTry = 0x1000;

    virtual ~FrameAllocator() = default;
    virtual FrameBitmap* createBitmap(int32_t width, int32_t height, int32_t kind, uint32_t flags) = 0;
    virtual PlanarVideoFrame* createPlanarFrame(int32_t width, int32_t height, int32_t kind) = 0;
    virtual VideoRenderTarget* getRenderTarget(int32_t width, int32_t height) = 0;
    virtual uintptr_t platformHandle() = 0;
    virtual FrameBitmap* createSurface(int32_t format) = 0;
    virtual int32_t checkFormat(int32_t kind, int32_t codec) = 0;
    virtual void releaseBitmap(FrameBitmap* bitmap) = 0;
    virtual void recyclePlanarFrame(PlanarVideoFrame* frame) = 0;
    virtual void releaseRenderTarget(VideoRenderTarget* target) = 0;
    // Gives back every surface 'frame' references and clears it.
    virtual void releaseFrame(DecodedFrame* frame) = 0;
    virtual void setTextureMode(int32_t mode) = 0;
    virtual int32_t textureMode() const = 0;
    virtual FrameTexturePlane* platformPlane() = 0;
    virtual VideoRenderTarget* sharedTexture() = 0;
    // Releases the record's planar frame and bitmap and clears it, without the lock.
    virtual void clearFrame(DecodedFrame* frame) = 0;
};

}
