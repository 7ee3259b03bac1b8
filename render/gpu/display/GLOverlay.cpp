/*
 * Two pixel buffers trade places under one mutex, so that one can be filled while the other is
 * drawn. A writer sets the size, takes the back buffer, fills it and calls swap(), which flips the
 * index and records the rectangles. GL work is put off through two flags: a stale texture is made
 * again and dirty pixels are uploaded at the next drawOverlay(), so the writer's calls need no GL
 * context.
 */
#include "render/gpu/display/GLOverlay.h"

#include "platform/eagl/GlFunctions.h"

#include <new>

namespace render {

using eagl::gl;

namespace {

constexpr int32_t kSwappedProgram = 1;
constexpr int32_t kBlendPremultiplied = 1;

} // namespace

// Deletes any names still held, so the GL context must be current if there are any.
GLOverlay::~GLOverlay() { forgetTextures(true); }

void GLOverlay::setSize(int32_t width, int32_t height)
{
    std::lock_guard<std::mutex> hold(m_mutex);
    m_wantedWidth = width > 0 ? width : 0;
    m_wantedHeight = height > 0 ? height : 0;
}

// The lock covers only the lookup, and the caller writes through the returned pointer after it is
// released. The pointer lasts until clear() or a later call that has to enlarge this buffer.
uint8_t* GLOverlay::backBuffer(const PixelRect& rectangle, int32_t& rowBytes)
{
    std::lock_guard<std::mutex> hold(m_mutex);
    Buffer& back = m_buffers[1 - m_front];
    const size_t wanted = size_t(m_wantedWidth) * 4 * size_t(m_wantedHeight);
    // Memory grows but does not shrink: 320 by 240 takes 307200 bytes, and a later 160 by 120
    // reuses them. A failed allocation records 0, so the next call tries again.
    if (back.allocated < wanted) {
        back.pixels.reset(new (std::nothrow) uint8_t[wanted]());
        back.allocated = back.pixels ? wanted : 0;
    }
    rowBytes = 0;
    if (!back.pixels || wanted == 0)
        return nullptr;
    if (back.width != m_wantedWidth || back.height != m_wantedHeight) {
        back.width = m_wantedWidth;
        back.height = m_wantedHeight;
        back.textureStale = true;
    }
    back.rowBytes = back.width * 4;
    rowBytes = back.rowBytes;
    // The empty size was turned away above, so width - 1 is at least 0 and the clamped corner lies
    // inside the buffer: x0 = 400 in a width of 320 becomes 319.
    const int32_t x = rectangle.x0 < 0 ? 0 : (rectangle.x0 >= back.width ? back.width - 1 : rectangle.x0);
    const int32_t y = rectangle.y0 < 0 ? 0 : (rectangle.y0 >= back.height ? back.height - 1 : rectangle.y0);
    return back.pixels.get() + size_t(y) * size_t(back.rowBytes) + size_t(x) * 4;
}

// Null arrays or a count of 0 still flip the buffers but leave no rectangles, which hides the
// overlay.
void GLOverlay::swap(const PixelRect* sources, const PixelRect* destinations, int32_t count)
{
    std::lock_guard<std::mutex> hold(m_mutex);
    m_front = 1 - m_front;
    m_buffers[m_front].dataDirty = true;
    m_sources.clear();
    m_destinations.clear();
    for (int32_t i = 0; i < count && sources && destinations; ++i) {
        m_sources.push_back(sources[i]);
        m_destinations.push_back(destinations[i]);
    }
}

void GLOverlay::clear()
{
    std::lock_guard<std::mutex> hold(m_mutex);
    // Texture names are kept and only marked stale, so no GL call happens here; drawOverlay()
    // deletes them when it next replaces them. The wanted size also survives.
    for (Buffer& buffer : m_buffers) {
        buffer.pixels.reset();
        buffer.allocated = 0;
        buffer.width = buffer.height = buffer.rowBytes = 0;
        buffer.textureStale = true;
        buffer.dataDirty = true;
    }
    m_sources.clear();
    m_destinations.clear();
    m_front = 0;
}

void GLOverlay::forgetTextures(bool deleteThem)
{
    std::lock_guard<std::mutex> hold(m_mutex);
    for (Buffer& buffer : m_buffers) {
        if (buffer.texture && deleteThem)
            gl().glDeleteTextures(1, &buffer.texture);
        buffer.texture = 0;
        buffer.textureStale = true;
    }
}

void GLOverlay::drawOverlay(int32_t originX, int32_t originY, PlaneProgramSet& programs,
    const PlaneProgramSet::Projection& projection)
{
    std::lock_guard<std::mutex> hold(m_mutex);
    Buffer& front = m_buffers[m_front];
    if (m_sources.empty() || !front.pixels || front.width <= 0 || front.height <= 0)
        return;
    const eagl::GlFunctions& g = gl();
    g.glActiveTexture(GL_TEXTURE0);
    if (front.textureStale || !front.texture) {
        if (front.texture)
            g.glDeleteTextures(1, &front.texture);
        g.glGenTextures(1, &front.texture);
        g.glBindTexture(GL_TEXTURE_2D, front.texture);
        g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        front.textureStale = false;
        // A new texture has no storage yet, so the pixels must be uploaded even if they have not
        // changed since the last draw.
        front.dataDirty = true;
    } else {
        g.glBindTexture(GL_TEXTURE_2D, front.texture);
    }
    if (front.dataDirty) {
        g.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        g.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, front.width, front.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, front.pixels.get());
        front.dataDirty = false;
    }
    // Source rectangles are in buffer pixels and are scaled to texture coordinates: x0 = 80 in a
    // width of 320 gives 0.25.
    const float sx = 1.0f / float(front.width);
    const float sy = 1.0f / float(front.height);
    for (size_t i = 0; i < m_sources.size(); ++i) {
        const PixelRect& s = m_sources[i];
        const PixelRect& d = m_destinations[i];
        const float x0 = float(d.x0 + originX);
        const float x1 = float(d.x1 + originX);
        const float y0 = float(d.y0 + originY);
        const float y1 = float(d.y1 + originY);
        const PlaneProgramSet::Quad quad { { { x0, y0, float(s.x0) * sx, float(s.y0) * sy },
            { x1, y0, float(s.x1) * sx, float(s.y0) * sy }, { x0, y1, float(s.x0) * sx, float(s.y1) * sy },
            { x1, y1, float(s.x1) * sx, float(s.y1) * sy } } };
        // The upload labelled the BGRA bytes as GL_RGBA, so the program has to exchange red and
        // blue while drawing.
        programs.draw(projection, quad, nullptr, 0, kBlendPremultiplied, kSwappedProgram);
    }
    g.glBindTexture(GL_TEXTURE_2D, 0);
}

} // namespace render
