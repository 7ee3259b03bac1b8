/*
 * Builds the shell's frame in a private copy of the screen, or hands the screen itself back when a
 * copy is not needed or cannot be made. The copy's store is kept locked and reused from frame to
 * frame until the screen's size or format changes or release() is called.
 */
#include "shell/app/PresentedFrame.h"

#include "text/classic/native/OverlayTextHost.h"

#include <algorithm>
#include <cstring>

namespace shell {

bool PresentedFrame::paintsOver(const textinput::OverlayTextHost* host)
{
    return host && (host->panPixels() != 0 || host->hasEditorsToPaint());
}

void PresentedFrame::release()
{
    // The store stays locked between frames, so the lock has to be given back before the store is
    // destroyed.
    if (m_store && m_store->lockCount() > 0)
        m_store->unlock(false);
    m_store.reset();
    m_composed = false;
}

const render::LockablePixelStore& PresentedFrame::compose(const render::LockablePixelStore& screen, const uint8_t* pixels,
                                                              textinput::OverlayTextHost* host)
{
    // Cleared first, so that each early return below leaves composed() null.
    m_composed = false;
    // Nothing panned and nothing to paint: the screen is the frame, and
    // the copy would cost a whole screen a frame.
    if (!pixels || render::bitDepthOfPixelFormat(screen.format()) != 32 || !paintsOver(host))
        return screen;
    const int32_t shift = host->panPixels();
    const int32_t width = screen.width(), height = screen.height();
    if (!m_store || m_store->width() != width || m_store->height() != height || m_store->format() != screen.format()) {
        release();
        m_store = std::make_unique<render::CpuPixelStore>(screen.globalsLock(), width, height, screen.format());
        if (!m_store->isValid() || !m_store->lock(nullptr, 0)) {
            m_store.reset();
            return screen;
        }
    }
    const size_t rowBytes = size_t(width) * 4;
    uint8_t* out = m_store->getPixels();
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = out + int64_t(y) * m_store->getRowBytes();
        // With a shift of -100, row 0 takes screen row 100 and the last 100 rows have no source
        // and turn black. Each row is written in full, so no editor painted in an earlier frame
        // survives in the reused store.
        const int32_t from = y - shift;
        if (from >= 0 && from < height) {
            std::memcpy(row, pixels + int64_t(from) * screen.getRowBytes(), rowBytes);
        } else {
            uint32_t* words = reinterpret_cast<uint32_t*>(row);
            std::fill(words, words + width, 0xff000000u);
        }
    }
    host->paintEditors(*m_store);
    m_composed = true;
    return *m_store;
}

} // namespace shell
