/*
 * Builds the fake surfaces on the heap and passes them the factory's live counter, which the
 * constructor raises and the destructor lowers, so a surface that was not released shows up as a
 * count above zero.
 */
#include "tests/media/stream/decode/MemorySurfaces.h"

namespace media::stream::test {

MemoryBitmap::MemoryBitmap(int32_t width, int32_t height, bool bottomUp, int* liveCount)
    : words(size_t(width) * size_t(height), 0x12345678)
    , m_width(width)
    , m_height(height)
    , m_bottomUp(bottomUp)
    , m_liveCount(liveCount)
{
    if (m_liveCount)
        ++*m_liveCount;
}

MemoryBitmap::~MemoryBitmap()
{
    if (m_liveCount)
        --*m_liveCount;
}

bool MemoryBitmap::lock()
{
    if (refuseLock)
        return false;
    ++locks;
    return true;
}

void MemoryRenderTarget::uploadPlanes(const uint8_t* const planes[4], int32_t firstRow, int32_t rows, int32_t, int32_t, int32_t)
{
    // The difference is stored, so 'rows' counts as an end row here: 16 and 48 give 32.
    uploadedRows = rows - firstRow;
    firstLuma = planes[0][0];
}

FrameBitmap* MemorySurfaceFactory::createBitmapSurface(int32_t width, int32_t height, int32_t, uint32_t)
{
    ++bitmapRequests;
    if (refuseBitmaps)
        return nullptr;
    auto* bitmap = new MemoryBitmap(width, height, bottomUp, &liveBitmaps);
    bitmap->refuseLock = lockRefused;
    return bitmap;
}

FrameBitmap* MemorySurfaceFactory::createContextSurface(int32_t format)
{
    surfaceFormats.push_back(format);
    auto* surface = new MemoryBitmap(1, 1, false, &liveBitmaps);
    surface->markedLost = contextSurfacesLost;
    return surface;
}

FrameBitmap* MemorySurfaceFactory::createViewSurface(int32_t format)
{
    // Negated so that a view surface can be told from a context surface in the shared list: format
    // 3 is recorded as -3.
    surfaceFormats.push_back(-format);
    return new MemoryBitmap(1, 1, false, &liveBitmaps);
}

}
