#pragma once
// Surfaces in memory for a stream whose displays make none of their own:
// the 32-bit pixel stores a screen-video picture is composed into (top
// row first), each freed when the frame that holds it is given back. It
// makes no context or view surfaces and no render targets, so planar
// pictures go on as before.

#include "media/stream/decode/FrameSurfaces.h"

#include <cstdint>
#include <mutex>

namespace media::stream {

class HeapFrameSurfaces final : public FrameSurfaceFactory {
public:
    std::recursive_mutex& lock() override { return m_lock; }
    int32_t contextKind() const override { return 0; }
    // Null past base::kMaxBufferBytes or for a size of 0.
    FrameBitmap* createBitmapSurface(int32_t width, int32_t height, int32_t kind, uint32_t flags) override;
    VideoRenderTarget* sharedRenderTarget() override { return nullptr; }
    int32_t supportsFormat(int32_t, bool) override { return 0; }
    FrameBitmap* createContextSurface(int32_t) override { return nullptr; }
    FrameBitmap* createViewSurface(int32_t) override { return nullptr; }
    VideoRenderTarget* sharedTexture() override { return nullptr; }

private:
    std::recursive_mutex m_lock;
};

}
