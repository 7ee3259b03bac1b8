/*
 * Reads the drawable's pixels through a scratch buffer in GL's layout, then flips the rows and
 * exchanges red and blue on the way into the caller's memory or the kept store.
 */
#include "render/gpu/display/DrawableReadBack.h"

#include "platform/eagl/GlFunctions.h"
#include "render/gpu/context/GLDisplayContext.h"
#include "render/gpu/textures/GlPixelRows.h"

namespace render {

LockablePixelStore* DrawableReadBack::read(GLDisplayContext& context)
{
    const int32_t w = context.drawableWidth();
    const int32_t h = context.drawableHeight();
    if (w <= 0 || h <= 0 || !context.makeCurrent())
        return nullptr;
    // The store is reused while the size holds, so the next read overwrites the frame returned
    // here, and a change of size frees it.
    if (!m_store || m_store->width() != w || m_store->height() != h)
        m_store = std::make_unique<CpuPixelStore>(m_globalsLock, w, h, kStoreArgb);
    if (!m_store->hasPixels() || !m_store->lock(nullptr, 0))
        return nullptr;
    context.bindFramebuffer(0);
    const bool read = readBoundPixels(context, { 0, w, 0, h }, m_store->getPixels(), m_store->getRowBytes());
    m_store->unlock(false);
    return read ? m_store.get() : nullptr;
}

bool DrawableReadBack::readBoundPixels(GLDisplayContext& context, const SRECT& pixels, uint8_t* out, int32_t stride)
{
    const int32_t w = pixels.xmax - pixels.xmin, h = pixels.ymax - pixels.ymin;
    if (w <= 0 || h <= 0)
        return true;
    const size_t bytes = size_t(w) * 4 * size_t(h);
    if (m_rows.size() < bytes)
        m_rows.resize(bytes);
    const eagl::GlFunctions& g = eagl::gl();
    // Errors of earlier calls are not the read's.
    context.checkGlError();
    g.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // GL counts rows from the bottom: in a drawable 480 high, rows 10 to 30 start at y 450. Each
    // row is a multiple of four bytes, so the pack alignment adds no padding.
    g.glReadPixels(pixels.xmin, context.drawableHeight() - pixels.ymax, w, h, GL_RGBA, GL_UNSIGNED_BYTE, m_rows.data());
    if (context.checkGlError())
        return false;
    flipRowsExchangingRedBlue(m_rows.data(), ptrdiff_t(w) * 4, out, stride, w, h);
    return true;
}

} // namespace render
