#pragma once
// What a GL display context last presented, read back from its drawable
// into a CPU store in store order (rows down; blue, green, red, alpha): the
// frame a PNG dump or a window presenter takes. Player thread only.

#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/raster/primitives/SRect.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace base { class SpinLock; }

namespace render {

class GLDisplayContext;

class DrawableReadBack {
public:
    explicit DrawableReadBack(base::SpinLock& globalsLock) : m_globalsLock(globalsLock) { }

    // The whole drawable of 'context' (made current, framebuffer 0 bound);
    // null when it cannot be read.
    LockablePixelStore* read(GLDisplayContext& context);
    // Reads 'pixels' (drawable pixels, rows down) of the bound framebuffer
    // into 'out' as store pixels ('stride' bytes a row); false at a GL error.
    bool readBoundPixels(GLDisplayContext& context, const SRECT& pixels, uint8_t* out, int32_t stride);

private:
    base::SpinLock& m_globalsLock;
    std::unique_ptr<CpuPixelStore> m_store;
    // readBoundPixels' GL rows; it only grows.
    std::vector<uint8_t> m_rows;
};

} // namespace render
