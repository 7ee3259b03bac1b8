/*
 * Runs the lock states of pixel stores, and implements a store over zeroed heap memory and a view
 * into another store. Callers lock, take getPixels and getRowBytes, then unlock; clearRect and
 * attachToBitmapCore follow that path themselves. Count, mode, phase and dirty rectangle are read
 * and written under the spin lock, while size, format, pointer and row bytes are guarded values
 * outside it. A view locks its parent on construction and unlocks it on destruction, so the parent
 * must outlive it.
 */
#include "render/bitmaps/core/LockablePixelStore.h"

#include "base/FaultInjection.h"
#include "base/vmpi/VMPIAlloc.h"
#include "render/bitmaps/core/BitmapCacheItem.h"
#include "render/bitmaps/core/SBitmapCore.h"

#include <atomic>
#include <cstring>
#include <sched.h>

namespace render {

namespace {
std::atomic<int32_t> s_storeSerial { 0 };
}

LockablePixelStore::LockablePixelStore(base::SpinLock& globalsLock, int32_t width, int32_t height, int32_t format,
                                       int32_t flags)
    : m_serial(s_storeSerial.fetch_add(1, std::memory_order_relaxed))
    , m_height(height)
    , m_width(width)
    , m_format(format)
    , m_globalsLock(globalsLock)
    , m_flags(flags)
{
}

LockablePixelStore::~LockablePixelStore()
{
    delete m_cacheItem;
}

int32_t LockablePixelStore::byteSize() const
{
    // Multiplied in 64 bits, so a product beyond INT32_MAX is seen and reported as 0 rather than
    // wrapped.
    int64_t size = int64_t(m_height.get()) * m_rowBytes.get();
    return size > 0 && size <= INT32_MAX ? int32_t(size) : 0;
}

void LockablePixelStore::setPixels(uint8_t* pixels, int32_t rowBytes)
{
    m_pixels.set(pixels);
    m_rowBytes.set(rowBytes);
}

void LockablePixelStore::setSize(int32_t width, int32_t height)
{
    m_width.set(width);
    m_height.set(height);
}

void LockablePixelStore::setCacheItem(BitmapCacheItem* item)
{
    // Setting the same item again must not delete it.
    if (item == m_cacheItem)
        return;
    delete m_cacheItem;
    m_cacheItem = item;
}

PixelRect LockablePixelStore::clipped(const PixelRect* rect) const
{
    PixelRect whole { 0, m_width.get(), 0, m_height.get() };
    if (!rect)
        return whole;
    // A rectangle wholly outside comes out inverted: 120..140 in a store 100 wide becomes
    // 120..100. Callers therefore test isEmpty before using it.
    return { std::max(rect->x0, 0), std::min(rect->x1, whole.x1), std::max(rect->y0, 0), std::min(rect->y1, whole.y1) };
}

// Claims the Mapping phase under the spin lock, maps with it released, then takes it again to
// publish Locked or go back to Unlocked. Each true result needs one unlock.
bool LockablePixelStore::lock(const PixelRect* rect, int32_t mode)
{
    PixelRect area = clipped(rect);
    for (;;) {
        {
            base::SpinLockHolder hold(m_globalsLock);
            m_lockMode = mode;
            if (m_phase == Phase::Locked) {
                // The union equals the dirty rectangle only if the new area lies inside it, that
                // is, inside what was mapped.
                if (mapsFirstRectOnly() && !area.isEmpty() && !(PixelRect::unite(m_dirtyRect, area) == m_dirtyRect))
                    return false;
                ++m_lockCount;
                m_dirtyRect = PixelRect::unite(m_dirtyRect, area);
                return true;
            }
            if (m_phase == Phase::Unlocked) {
                m_dirtyRect = area;
                if (area.isEmpty())
                    return false;
                // From here this thread alone maps; others see Mapping and yield until the phase
                // changes.
                m_phase = Phase::Mapping;
                break;
            }
        }
        // Another thread is mapping or unmapping this store.
        sched_yield();
    }
    bool mapped = mapPixels();
    base::SpinLockHolder hold(m_globalsLock);
    if (!mapped) {
        m_phase = Phase::Unlocked;
        return false;
    }
    m_phase = Phase::Locked;
    m_lockCount = 1;
    return true;
}

void LockablePixelStore::unlock(bool flag)
{
    {
        base::SpinLockHolder hold(m_globalsLock);
        // An unlock without a lock is ignored.
        if (m_phase != Phase::Locked || m_lockCount <= 0)
            return;
        if (m_lockCount > 1) {
            --m_lockCount;
            return;
        }
        // The count stays 1 during unmapPixels, so getPixels still answers there, while the phase
        // keeps new lockers waiting.
        m_phase = Phase::Unmapping;
    }
    unmapPixels(flag);
    base::SpinLockHolder hold(m_globalsLock);
    m_lockCount = 0;
    m_phase = Phase::Unlocked;
}

uint8_t* LockablePixelStore::getPixels() const
{
    base::SpinLockHolder hold(m_globalsLock);
    // The count is still 0 while mapPixels runs, so the pointer is given out only once mapping has
    // succeeded.
    return m_lockCount > 0 ? m_pixels.get() : nullptr;
}

int32_t LockablePixelStore::lockCount() const
{
    base::SpinLockHolder hold(m_globalsLock);
    return m_lockCount;
}

int32_t LockablePixelStore::lockMode() const
{
    base::SpinLockHolder hold(m_globalsLock);
    return m_lockMode;
}

PixelRect LockablePixelStore::dirtyRect() const
{
    base::SpinLockHolder hold(m_globalsLock);
    return m_dirtyRect;
}

bool LockablePixelStore::attachToBitmapCore(SBitmapCore& bitmap)
{
    if (!lock(nullptr, 0))
        return false;
    uint32_t cookie = guardCookie();
    uint8_t* pixels = m_pixels.get(cookie);
    int32_t rowBytes = m_rowBytes.get(cookie);
    bitmap.m_format.set(m_format.get(cookie) == kStoreRgb555 ? kBitmap16 : kBitmap32, cookie);
    // The bitmap core expects row 0 first, so a bottom-up store is handed over from its last
    // memory row with a negative stride. With 10 rows of 400 bytes, the pointer moves 3600 bytes
    // and the stride becomes -400.
    if (isBottomUp()) {
        pixels += int64_t(rowBytes) * (m_height.get(cookie) - 1);
        rowBytes = -rowBytes;
    }
    bitmap.m_lockedBits.set(pixels, cookie);
    bitmap.m_rowBytes.set(rowBytes, cookie);
    unlock(false);
    return true;
}

void LockablePixelStore::clearRect(const PixelRect* rect)
{
    if (!lock(rect, 0))
        return;
    int32_t bits = bitDepthOfPixelFormat(m_format.get());
    uint8_t* pixels = m_pixels.get();
    if (pixels && bits >= 8) {
        PixelRect area = dirtyRect();
        // In a nested lock the dirty rectangle is a union and may exceed the request, so it is cut
        // back to 'rect'.
        if (rect)
            area = { std::max(area.x0, rect->x0), std::min(area.x1, rect->x1), std::max(area.y0, rect->y0),
                     std::min(area.y1, rect->y1) };
        int32_t rowBytes = m_rowBytes.get();
        int32_t h = m_height.get();
        int64_t from = int64_t(area.x0) * bits / 8;
        int64_t to = int64_t(area.x1) * bits / 8;
        if (!area.isEmpty()) {
            // Image rows 2..4 of a 10-row bottom-up store are memory rows 5..7, so first = 10 - 5
            // = 5.
            int32_t first = isBottomUp() ? h - area.y1 : area.y0;
            for (int32_t y = first; y < first + (area.y1 - area.y0); ++y)
                memset(pixels + int64_t(y) * rowBytes + from, 0, size_t(to - from));
        }
    }
    unlock(false);
}

CpuPixelStore::CpuPixelStore(base::SpinLock& globalsLock, int32_t width, int32_t height, int32_t format)
    : LockablePixelStore(globalsLock, width, height, format, kCpuStoreFlag)
{
    // A failure is not reported here; the store then has no pixels and isValid answers false.
    allocatePixels();
}

CpuPixelStore::CpuPixelStore(base::SpinLock& globalsLock, int32_t width, int32_t height, int32_t format, int32_t flags,
                             Deferred)
    : LockablePixelStore(globalsLock, width, height, format, flags)
{
}

CpuPixelStore::~CpuPixelStore()
{
    VMPI_free(m_memory);
}

bool CpuPixelStore::allocatePixels()
{
    // The old memory goes first, so every failure below leaves a null pointer and zero row bytes.
    freePixels();
    int32_t w = width();
    int32_t h = height();
    // Rounded up to a multiple of four: 3 pixels of 16 bits take 6 bytes and get a row of 8.
    int64_t rowBytes = (int64_t(w) * bitDepthOfPixelFormat(format()) / 8 + 3) & ~int64_t(3);
    int64_t size = rowBytes * h;
    if (w <= 0 || h <= 0 || size < 1 || size > SBitmapCore::kMaxBitsBytes)
        return false;
    if (base::FaultInjection::shouldFailPixelStore())
        return false;
    m_memory = static_cast<uint8_t*>(VMPI_alloc(size_t(size), base::kAllocZero));
    if (!m_memory)
        return false;
    setPixels(m_memory, int32_t(rowBytes));
    return true;
}

void CpuPixelStore::freePixels()
{
    VMPI_free(m_memory);
    m_memory = nullptr;
    setPixels(nullptr, 0);
}

PixelStoreView::PixelStoreView(LockablePixelStore& parent, const PixelRect* rect)
    : PixelStoreView(parent, rect ? PixelRect { std::max(rect->x0, 0), std::min(rect->x1, parent.width()),
                                                std::max(rect->y0, 0), std::min(rect->y1, parent.height()) }
                                  : PixelRect { 0, parent.width(), 0, parent.height() })
{
}

PixelStoreView::PixelStoreView(LockablePixelStore& parent, const PixelRect& area)
    : LockablePixelStore(parent.globalsLock(), std::max(area.x1 - area.x0, 0), std::max(area.y1 - area.y0, 0),
                         parent.format(), kCpuStoreFlag)
    , m_parent(parent)
    , m_viewRect(area)
    , m_holdsParentLock(parent.lock(nullptr, 0))
{
}

PixelStoreView::~PixelStoreView()
{
    // Only a lock that was obtained is given back; otherwise another holder's count would be taken
    // down.
    if (m_holdsParentLock)
        m_parent.unlock(false);
}

bool PixelStoreView::mapPixels()
{
    int32_t rowBytes = m_parent.getRowBytes();
    // Answers only while the parent is locked, which the constructor's lock normally ensures.
    uint8_t* base = m_parent.getPixels();
    if (!base)
        return false;
    // The flip happens here, so the view itself counts as top-down whatever its parent is.
    if (m_parent.isBottomUp()) {
        base += int64_t(rowBytes) * (m_parent.height() - 1);
        rowBytes = -rowBytes;
    }
    int32_t bits = bitDepthOfPixelFormat(format());
    // Works for either stride sign: with 10 bottom-up rows of 400 bytes and y0 = 2, the start is
    // 3600 - 800 = 2800, memory row 7.
    setPixels(base + int64_t(rowBytes) * m_viewRect.y0 + int64_t(m_viewRect.x0) * bits / 8, rowBytes);
    return true;
}

} // namespace render
