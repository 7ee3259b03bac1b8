/*
 * Reads the GL drawable back into a CPU store, lets a callback draw over it and returns the result
 * as rows for GL. compose() runs the whole path; readFrame() leaves the frame locked on success,
 * and compose() unlocks it. One row buffer serves both directions and grows but does not shrink.
 */
#include "shell/view/GlWindowOverlay.h"

#include "platform/eagl/GlFunctions.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/gpu/textures/GlPixelRows.h"

#include <algorithm>

namespace shell {

GlWindowOverlay::GlWindowOverlay(base::SpinLock& globalsLock, Wanted wanted, Compose compose)
    : m_globalsLock(globalsLock)
    , m_wanted(std::move(wanted))
    , m_compose(std::move(compose))
{
}

GlWindowOverlay::~GlWindowOverlay() = default;

bool GlWindowOverlay::readFrame(int32_t width, int32_t height)
{
    // The store is kept between presents and remade only when the drawable's size changes.
    if (!m_frame || m_frame->width() != width || m_frame->height() != height)
        m_frame = std::make_unique<render::CpuPixelStore>(m_globalsLock, width, height, render::kStoreArgb);
    if (!m_frame->hasPixels())
        return false;
    const size_t bytes = size_t(width) * 4 * size_t(height);
    if (m_rows.size() < bytes)
        m_rows.resize(bytes);
    const eagl::GlFunctions& g = eagl::gl();
    // Errors of earlier calls are not the read's.
    for (int guard = 0; guard < 64 && g.glGetError() != GL_NO_ERROR; ++guard) {
    }
    g.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    g.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, m_rows.data());
    // The lock is tried only after a clean read, so a false return leaves no lock held.
    if (g.glGetError() != GL_NO_ERROR || !m_frame->lock(nullptr, 0))
        return false;
    render::flipRowsExchangingRedBlue(m_rows.data(), ptrdiff_t(width) * 4, m_frame->getPixels(), m_frame->getRowBytes(), width,
                                      height);
    return true;
}

eagl::WindowPicture GlWindowOverlay::compose(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0 || !m_wanted || !m_compose || !m_wanted() || !readFrame(width, height))
        return {};
    const render::LockablePixelStore* shown = m_compose(*m_frame, m_frame->getPixels());
    eagl::WindowPicture picture;
    if (shown && shown->getPixels() && render::bitDepthOfPixelFormat(shown->format()) == 32) {
        const int32_t w = shown->width(), h = shown->height();
        // The rows read earlier are already copied into m_frame, so the buffer can be reused. The
        // returned picture points into it and is valid only until the next call that writes it.
        m_rows.resize(std::max(m_rows.size(), size_t(w) * 4 * size_t(h)));
        render::flipRowsExchangingRedBlue(shown->getPixels(), shown->getRowBytes(), m_rows.data(), ptrdiff_t(w) * 4, w, h);
        picture = { m_rows.data(), w, h };
    }
    // Unlocked only after the copy, as the picture shown may be the frame itself.
    m_frame->unlock(false);
    return picture;
}

} // namespace shell
