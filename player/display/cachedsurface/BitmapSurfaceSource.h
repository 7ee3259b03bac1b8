#pragma once
// Where a cached surface gets its pixel stores: the view's bitmap surfaces.
// The creation flag words are the caller's and are passed on unchanged.

#include "render/bitmaps/core/LockablePixelStore.h"

#include <cstdint>
#include <memory>

namespace coreplayer {

class BitmapSurfaceSource {
public:
    virtual ~BitmapSurfaceSource() = default;
    // Null when the store cannot be made.
    virtual std::unique_ptr<render::LockablePixelStore> createBitmapSurface(int32_t width, int32_t height, int32_t format,
                                                                    int32_t flags) = 0;
};

// A headless view: every store is a CPU store of the system heap.
class CpuSurfaceView final : public BitmapSurfaceSource {
public:
    explicit CpuSurfaceView(base::SpinLock& globalsLock) : m_globalsLock(globalsLock) { }
    std::unique_ptr<render::LockablePixelStore> createBitmapSurface(int32_t width, int32_t height, int32_t format,
                                                            int32_t flags) override;

private:
    base::SpinLock& m_globalsLock;
};

} // namespace coreplayer
