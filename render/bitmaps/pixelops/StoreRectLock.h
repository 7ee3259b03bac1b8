#pragma once
// A lock of a store for one rectangle, released when destroyed, with the
// address of the rectangle's pixels (32-bit words).

#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/pixelops/PixelAddress.h"

#include <cstdint>

namespace render {

class StoreRectLock {
public:
    StoreRectLock(LockablePixelStore& store, const SRECT& rect)
        : m_store(store)
    {
        PixelRect r { rect.xmin, rect.xmax, rect.ymin, rect.ymax };
        m_locked = store.lock(&r, 0);
        if (m_locked)
            m_first = pixelAddress(store, rect, &m_stride);
    }
    ~StoreRectLock()
    {
        if (m_locked)
            m_store.unlock(false);
    }
    StoreRectLock(const StoreRectLock&) = delete;
    StoreRectLock& operator=(const StoreRectLock&) = delete;

    // The word at (x, y) relative to the rectangle's top-left.
    uint32_t* pixel(uint32_t x, uint32_t y) const
    {
        return reinterpret_cast<uint32_t*>(m_first + int64_t(y) * m_stride + int64_t(x) * 4);
    }
    uint32_t* row(uint32_t y) const { return pixel(0, y); }
    bool ok() const { return m_first != nullptr; }

private:
    LockablePixelStore& m_store;
    bool m_locked = false;
    uint8_t* m_first = nullptr;
    int32_t m_stride = 0;
};

} // namespace render
