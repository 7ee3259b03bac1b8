#pragma once
// What the pixel-operation and filter tests share: stores made with one
// spin lock, pixel access outside the operations under test, pools of real
// threads behind the band seam, a filter host and PAM pictures.

#include "base/SpinLock.h"
#include "platform/threads/BackgroundThreadManager.h"
#include "render/bitmaps/bands/BandWorkers.h"
#include "render/bitmaps/bands/ManagerBandWorkers.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/filters/FilterHost.h"
#include "tests/render/bitmaps/ThreadBandWorkers.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace coreplayer::test {

class Stores {
public:
    std::unique_ptr<render::CpuPixelStore> make(int32_t width, int32_t height, int32_t format)
    {
        return std::make_unique<render::CpuPixelStore>(m_lock, width, height, format);
    }
    base::SpinLock& lock() { return m_lock; }

private:
    base::SpinLock m_lock;
};

// Reads and writes pixels through a lock of the whole store.
inline uint32_t get32(render::LockablePixelStore& s, int32_t x, int32_t y)
{
    s.lock(nullptr, 0);
    uint32_t v;
    memcpy(&v, s.getPixels() + int64_t(y) * s.getRowBytes() + 4 * x, 4);
    s.unlock(false);
    return v;
}

inline void set32(render::LockablePixelStore& s, int32_t x, int32_t y, uint32_t v)
{
    s.lock(nullptr, 0);
    memcpy(s.getPixels() + int64_t(y) * s.getRowBytes() + 4 * x, &v, 4);
    s.unlock(false);
}

inline uint16_t get16(render::LockablePixelStore& s, int32_t x, int32_t y)
{
    s.lock(nullptr, 0);
    uint16_t v;
    memcpy(&v, s.getPixels() + int64_t(y) * s.getRowBytes() + 2 * x, 2);
    s.unlock(false);
    return v;
}

inline void set16(render::LockablePixelStore& s, int32_t x, int32_t y, uint16_t v)
{
    s.lock(nullptr, 0);
    memcpy(s.getPixels() + int64_t(y) * s.getRowBytes() + 2 * x, &v, 2);
    s.unlock(false);
}

// The store's rows without padding.
inline std::vector<uint8_t> snapshot(render::LockablePixelStore& s)
{
    s.lock(nullptr, 0);
    int32_t bytes = s.width() * (s.format() == 0 ? 2 : 4);
    std::vector<uint8_t> out(size_t(bytes) * s.height());
    for (int32_t y = 0; y < s.height(); ++y)
        memcpy(out.data() + size_t(y) * bytes, s.getPixels() + int64_t(y) * s.getRowBytes(), size_t(bytes));
    s.unlock(false);
    return out;
}

// The pixels of a 32-bit store, row by row.
inline std::vector<uint32_t> pixels32(render::LockablePixelStore& s)
{
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < s.height(); ++y)
        for (int32_t x = 0; x < s.width(); ++x)
            out.push_back(get32(s, x, y));
    return out;
}

// Fills a 32-bit store with premultiplied pixels that vary in every channel.
inline void fillPattern(render::LockablePixelStore& s, uint32_t seed)
{
    s.lock(nullptr, 0);
    uint32_t state = seed * 2654435761u + 1;
    for (int32_t y = 0; y < s.height(); ++y)
        for (int32_t x = 0; x < s.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            uint32_t a = state >> 24;
            uint32_t r = ((state >> 16) & 0xff) * a / 255, g = ((state >> 8) & 0xff) * a / 255, b = (state & 0xff) * a / 255;
            uint32_t v = a << 24 | r << 16 | g << 8 | b;
            if (s.format() == render::kStoreArgbOpaque)
                v |= 0xff000000u;
            if (s.format() == render::kStoreRgb555) {
                uint16_t p = uint16_t(state & 0x7fff);
                memcpy(s.getPixels() + int64_t(y) * s.getRowBytes() + 2 * x, &p, 2);
            } else {
                memcpy(s.getPixels() + int64_t(y) * s.getRowBytes() + 4 * x, &v, 4);
            }
        }
    s.unlock(false);
}

// The process's kind of worker pool made for one test: 'processors' 2, 4
// and 8 give band operations 1, 3 and 7 workers (one stays in reserve).
struct ManagerPool {
    explicit ManagerPool(int32_t processors) : manager(lock, processors), workers(manager) { }
    base::SpinLock lock;
    platform::BackgroundThreadManager manager;
    render::ManagerBandWorkers workers;
};

class TestFilterHost final : public render::FilterHost {
public:
    explicit TestFilterHost(base::SpinLock& lock, render::BandWorkers* workers = nullptr) : m_lock(lock), m_workers(workers) { }
    int32_t contentVersion() const override { return version; }
    bool isBitmapSizeAllowed(int32_t width, int32_t height) const override
    {
        return width >= 0 && height >= 0 && width < 8192 && height < 8192 && int64_t(width) * height < 16777216;
    }
    std::unique_ptr<render::LockablePixelStore> createBitmapSurface(int32_t width, int32_t height, int32_t format,
                                                            int32_t flags) override
    {
        ++surfaces;
        if (refuseSurfaces || !(flags & kTemporarySurface))
            return nullptr;
        auto store = std::make_unique<render::CpuPixelStore>(m_lock, width, height, format);
        return store->isValid() ? std::move(store) : nullptr;
    }
    render::BandWorkers* bandWorkers() override { return m_workers; }

    int32_t version = 32;
    bool refuseSurfaces = false;
    int32_t surfaces = 0;

private:
    base::SpinLock& m_lock;
    render::BandWorkers* m_workers;
};

// Writes the 32-bit store as a PAM picture (RGB_ALPHA, straight alpha) to
// the test's picture folder and answers the path.
std::string writePam(render::LockablePixelStore& store, const std::string& name);
// Straight RGBA bytes as a PAM file at 'path'.
void writePamFile(const std::string& path, const std::vector<uint8_t>& rgba, int32_t width, int32_t height);
// The RGBA bytes of a PAM file (straight alpha), its size.
bool readPam(const std::string& path, std::vector<uint8_t>& rgba, int32_t& width, int32_t& height);
// Straight RGBA bytes of premultiplied 0xAARRGGBB words and back (the
// colours rounded to nearest).
std::vector<uint8_t> toStraightRgba(const std::vector<uint32_t>& pixels);
std::vector<uint32_t> fromStraightRgba(const std::vector<uint8_t>& rgba);
// Runs a shell command; true when it exits with status 0.
bool runCommand(const std::string& command);
// A path for a temporary file of this process.
std::string tempFile(const std::string& name);

} // namespace coreplayer::test
