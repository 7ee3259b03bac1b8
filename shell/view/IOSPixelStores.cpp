/*
 * Allocates aligned CPU pixel memory for stage bitmaps and passes changed rows to an upload
 * callback. initialise() must succeed before a store has pixels; the destructor frees them.
 */
#include "shell/view/IOSPixelStores.h"

#include "base/BufferLimits.h"

#include <cstdlib>

namespace shell {

IOSBitmapStore::IOSBitmapStore(base::SpinLock& globalsLock, int32_t width, int32_t height, int32_t format,
                               int32_t flags)
    : render::LockablePixelStore(globalsLock, width, height, format, flags)
{
}

IOSBitmapStore::~IOSBitmapStore() { std::free(m_raw); }

bool IOSBitmapStore::initialise()
{
    if (m_raw)
        return true;
    const int64_t bits = render::bitDepthOfPixelFormat(format());
    if (bits == 0 || width() <= 0 || height() <= 0)
        return false;
    const int64_t rowBytes = int64_t(width()) * bits / 8;
    const int64_t size = rowBytes * int64_t(height());
    if (size > int64_t(base::kMaxBufferBytes))
        return false;
    m_raw = std::calloc(size_t(size) + 15, 1);
    if (!m_raw)
        return false;
    // Rounds up to the next multiple of 16 within the 15 spare bytes: 0x1008 becomes 0x1010. m_raw
    // keeps the original address, which free() needs.
    const uintptr_t aligned = (reinterpret_cast<uintptr_t>(m_raw) + 15) & ~uintptr_t(15);
    setPixels(reinterpret_cast<uint8_t*>(aligned), int32_t(rowBytes));
    return true;
}

void IOSTextureStore::unmapPixels(bool flag)
{
    if (flag || !(flags() & kUploadOnUnlockFlag) || !m_upload || !hasPixels())
        return;
    const render::PixelRect rows = dirtyRect();
    if (rows.isEmpty())
        return;
    // The lock is still counted while unmapping, so the pixels are there.
    const uint8_t* const pixels = getPixels();
    if (!pixels)
        return;
    // The offset is computed in 64 bits; with 400 row bytes and y0 of 10 it is 4000.
    m_upload(*this, pixels + int64_t(getRowBytes()) * rows.y0, rows.y0, rows.y1);
}

} // namespace shell
