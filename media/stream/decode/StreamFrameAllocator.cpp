/*
 * Hands out the bitmaps, planar frames and render targets that decoders write into, and takes them
 * back. Planar frames circulate: recyclePlanarFrame puts them in m_pool and createPlanarFrame
 * draws from there first, while bitmaps are released directly. Texture mode 1 sends render target
 * requests to the texture plane; in other modes the factory's shared target serves them when
 * hardware is set. A successful bitmap, surface or target request sets m_used, which reset clears
 * together with the pool and the targets.
 */
#include "media/stream/decode/StreamFrameAllocator.h"

#include "media/stream/decode/FrameSurfaces.h"
#include "media/stream/decode/PlanarVideoFrame.h"

namespace media::stream {

using Guard = std::lock_guard<std::recursive_mutex>;

// The lock is held by reference and the destructor takes it once more through reset, so the mutex
// must outlive this object.
StreamFrameAllocator::StreamFrameAllocator(std::recursive_mutex& lock, void* stream, FrameSurfaceFactory* factory, bool hardware)
    : m_lock(lock)
    , m_hardware(hardware)
    , m_stream(stream)
    , m_factory(factory)
{
}

StreamFrameAllocator::~StreamFrameAllocator() { reset(); }

void StreamFrameAllocator::reset()
{
    Guard guard(m_lock);
    // clearFrame deletes the planar frame. releaseFrame would not do here, because it pushes
    // planar frames back into the pool being walked.
    for (DecodedFrame& record : m_pool)
        clearFrame(&record);
    m_pool.clear();
    if (m_sharedTarget) {
        m_sharedTarget->dropContents();
        m_sharedTarget->release();
        m_sharedTarget = nullptr;
    }
    // platformPlane answers null outside texture mode 1, so a plane's target is dropped only while
    // that mode is set.
    if (FrameTexturePlane* plane = platformPlane(); plane && plane->currentTarget())
        plane->dropTarget();
    m_used = false;
}

void StreamFrameAllocator::setFactory(FrameSurfaceFactory* factory)
{
    Guard guard(m_lock);
    m_factory = factory;
}

void StreamFrameAllocator::setTexturePlane(FrameTexturePlane* plane)
{
    Guard guard(m_lock);
    m_texturePlane = plane;
}

// With a GPU context the factory is asked once, and a second time if that gave nothing and
// kNoSecondTry is clear. With another context the second call is the only one, so setting
// kNoSecondTry there yields null without asking the factory at all.
FrameBitmap* StreamFrameAllocator::createBitmap(int32_t width, int32_t height, int32_t kind, uint32_t flags)
{
    Guard guard(m_lock);
    if (!m_factory)
        return nullptr;
    std::lock_guard<std::recursive_mutex> viewGuard(m_factory->lock());
    FrameBitmap* made = nullptr;
    if (m_factory->contextKind() == FrameSurfaceFactory::kContextKindGpu)
        made = m_factory->createBitmapSurface(width, height, kind, flags);
    if (!made && !(flags & kNoSecondTry))
        made = m_factory->createBitmapSurface(width, height, kind, flags);
    if (made)
        m_used = true;
    return made;
}

// The size and kind are ignored, so a pooled frame comes back as it was handed in. The pool is
// last in, first out: after recycling A and then B, the next calls give B, then A, then a new
// frame.
PlanarVideoFrame* StreamFrameAllocator::createPlanarFrame(int32_t, int32_t, int32_t)
{
    Guard guard(m_lock);
    while (!m_pool.empty()) {
        DecodedFrame record = m_pool.back();
        m_pool.pop_back();
        if (record.planar)
            return record.planar;
        // A record without a planar frame can come from recycling null; it is discarded and the
        // search goes on.
        clearFrame(&record);
    }
    return new PlanarVideoFrame;
}

// Mode 1 has no fallback: without a plane the result is null, even when hardware and a factory are
// present.
VideoRenderTarget* StreamFrameAllocator::getRenderTarget(int32_t width, int32_t height)
{
    Guard guard(m_lock);
    VideoRenderTarget* target = nullptr;
    if (m_textureMode == 1) {
        if (FrameTexturePlane* plane = platformPlane()) {
            target = plane->currentTarget();
            if (!target)
                target = plane->makeTarget(width, height);
        }
    } else if (m_hardware && m_factory) {
        if (!m_sharedTarget) {
            std::lock_guard<std::recursive_mutex> viewGuard(m_factory->lock());
            m_sharedTarget = m_factory->sharedRenderTarget();
        }
        target = m_sharedTarget;
    }
    if (target) {
        // The target is reused between calls, so it must be resized each time: one last used at
        // 640x360 still has that size when 1280x720 is asked for.
        target->resize(width, height);
        m_used = true;
    }
    return target;
}

uintptr_t StreamFrameAllocator::platformHandle()
{
    Guard guard(m_lock);
    if (m_textureMode != 1)
        return 0;
    FrameTexturePlane* plane = platformPlane();
    const uintptr_t handle = (plane && plane->ready()) ? plane->handle() : 0;
    if (handle)
        m_used = true;
    return handle;
}

// With a context and hardware set, kHardwareSurfaceFormat is tried first and the caller's format
// only if that gives null. A surface that is made but lost is not retried: it is released and the
// caller gets null.
FrameBitmap* StreamFrameAllocator::createSurface(int32_t format)
{
    Guard guard(m_lock);
    if (!m_factory)
        return nullptr;
    std::lock_guard<std::recursive_mutex> viewGuard(m_factory->lock());
    FrameBitmap* surface = nullptr;
    if (m_factory->contextKind() != 0) {
        if (m_hardware)
            surface = m_factory->createContextSurface(kHardwareSurfaceFormat);
        if (!surface)
            surface = m_factory->createContextSurface(format);
    } else {
        surface = m_factory->createViewSurface(format);
    }
    if (surface && surface->lost()) {
        surface->release();
        return nullptr;
    }
    if (surface)
        m_used = true;
    return surface;
}

// In mode 1 the plane alone decides, and a nonzero code counts as use. Otherwise the factory is
// asked, for video output only.
int32_t StreamFrameAllocator::checkFormat(int32_t kind, int32_t codec)
{
    Guard guard(m_lock);
    if (m_textureMode == 1) {
        FrameTexturePlane* plane = platformPlane();
        int32_t code = 0;
        if (kind == kTextureFormatKind && plane && plane->checkSupport(codec, &code)) {
            if (code)
                m_used = true;
            return code;
        }
        return 0;
    }
    if (kind == kTextureFormatKind && codec == kOutputKindVideo && m_factory)
        return m_factory->supportsFormat(kind, m_hardware);
    return 0;
}

void StreamFrameAllocator::releaseBitmap(FrameBitmap* bitmap)
{
    Guard guard(m_lock);
    if (bitmap)
        bitmap->release();
}

// The caller gives the frame up here. Recycling it twice would hand it to two users and make reset
// delete it twice.
void StreamFrameAllocator::recyclePlanarFrame(PlanarVideoFrame* frame)
{
    Guard guard(m_lock);
    DecodedFrame record;
    record.planar = frame;
    m_pool.push_back(record);
}

void StreamFrameAllocator::releaseRenderTarget(VideoRenderTarget* target)
{
    Guard guard(m_lock);
    VideoRenderTarget* owner = nullptr;
    // The plane's current target takes the entry back if there is one, else the shared target
    // does.
    if (FrameTexturePlane* plane = platformPlane())
        owner = plane->currentTarget();
    if (!owner)
        owner = m_sharedTarget;
    if (owner && target)
        owner->releaseEntry(target);
}

// Calls methods that lock again, which works because the mutex is recursive. The final clear
// removes the pointers, so a second call on the same frame releases nothing.
void StreamFrameAllocator::releaseFrame(DecodedFrame* frame)
{
    Guard guard(m_lock);
    if (frame->planar)
        recyclePlanarFrame(frame->planar);
    if (frame->bitmap)
        releaseBitmap(frame->bitmap);
    if (frame->renderTarget)
        releaseRenderTarget(frame->renderTarget);
    frame->clear();
}

void StreamFrameAllocator::setTextureMode(int32_t mode)
{
    Guard guard(m_lock);
    m_textureMode = mode;
}

int32_t StreamFrameAllocator::textureMode() const { return m_textureMode; }

FrameTexturePlane* StreamFrameAllocator::platformPlane()
{
    Guard guard(m_lock);
    return m_textureMode == 1 ? m_texturePlane : nullptr;
}

VideoRenderTarget* StreamFrameAllocator::sharedTexture()
{
    Guard guard(m_lock);
    if (!m_hardware || !m_factory)
        return nullptr;
    std::lock_guard<std::recursive_mutex> viewGuard(m_factory->lock());
    if (VideoRenderTarget* texture = m_factory->sharedTexture()) {
        // The old target is released only when the factory gives a different one. If it gives
        // null, the earlier target stays and is returned.
        if (m_sharedTarget && m_sharedTarget != texture)
            m_sharedTarget->release();
        m_sharedTarget = texture;
        m_used = true;
    }
    return m_sharedTarget;
}

void StreamFrameAllocator::clearFrame(DecodedFrame* frame)
{
    delete frame->planar;
    if (frame->bitmap)
        frame->bitmap->release();
    frame->clear();
}

}
