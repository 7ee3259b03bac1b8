/*
 * Stands in for the display side of the decoder, keeping pixels in ordinary memory and recording
 * calls in public fields. The factory makes the bitmaps and copies its refusal and loss flags into
 * them at creation, so a test sets those flags before the surface is asked for. Its one render
 * target serves both as the shared target and as the shared texture. Callers own the bitmaps and
 * end them with release(), while the factory keeps the target.
 */
#pragma once
// In-memory display surfaces for the decode tests: a 32-bit pixel store,
// a render target that converts the planes it is given, and a view that
// makes them and counts what it was asked.

#include "media/stream/decode/FrameSurfaces.h"

#include <cstdint>
#include <vector>

namespace media::stream::test {

class MemoryBitmap final : public FrameBitmap {
public:
    MemoryBitmap(int32_t width, int32_t height, bool bottomUp, int* liveCount);
    ~MemoryBitmap() override;
    bool lock() override;
    uint8_t* pixels() override { return reinterpret_cast<uint8_t*>(words.data()); }
    int32_t rowBytes() const override { return m_width * 4; }
    bool bottomUp() const override { return m_bottomUp; }
    void unlock() override { --locks; }
    int32_t width() const override { return m_width; }
    int32_t height() const override { return m_height; }
    bool lost() const override { return markedLost; }
    // Deletes the object, so a bitmap must come from new and must not be touched afterwards.
    void release() override { delete this; }

    // The pixel of picture row 'y' (0 at the top).
    uint32_t at(int x, int y) const { return words[size_t(m_bottomUp ? m_height - 1 - y : y) * size_t(m_width) + size_t(x)]; }

    std::vector<uint32_t> words;
    // Locks still held: a refused lock adds nothing, and balanced use ends at 0.
    int locks = 0;
    bool refuseLock = false;
    bool markedLost = false;

private:
    int32_t m_width, m_height;
    // When set, picture row 0 is stored last: with a height of 4 it sits in stored row 3.
    bool m_bottomUp;
    // Not owned, may be null, and must outlive the bitmap because the destructor writes through
    // it.
    int* m_liveCount;
};

class MemoryRenderTarget final : public VideoRenderTarget {
public:
    int begin(const void*) override { return ++begins, 1; }
    void uploadPlanes(const uint8_t* const planes[4], int32_t firstRow, int32_t rows, int32_t yStride, int32_t, int32_t) override;
    void end() override { ++ends; }
    void resize(int32_t w, int32_t h) override
    {
        width = w;
        height = h;
    }
    void releaseEntry(VideoRenderTarget* target) override { freed.push_back(target); }
    void dropContents() override { ++drops; }
    // Only counts, since the target is a member of the factory and must not delete itself.
    void release() override { ++releases; }

    int begins = 0, ends = 0, drops = 0, releases = 0;
    int32_t width = 0, height = 0;
    int32_t uploadedRows = 0;
    uint8_t firstLuma = 0;
    std::vector<VideoRenderTarget*> freed;
};

class MemorySurfaceFactory final : public FrameSurfaceFactory {
public:
    std::recursive_mutex& lock() override { return m_lock; }
    int32_t contextKind() const override { return kind; }
    FrameBitmap* createBitmapSurface(int32_t width, int32_t height, int32_t, uint32_t) override;
    VideoRenderTarget* sharedRenderTarget() override { return &target; }
    int32_t supportsFormat(int32_t, bool hardware) override { return hardware ? 2 : 1; }
    FrameBitmap* createContextSurface(int32_t format) override;
    FrameBitmap* createViewSurface(int32_t format) override;
    VideoRenderTarget* sharedTexture() override { return &target; }

    int32_t kind = 0;
    int bitmapRequests = 0;
    int liveBitmaps = 0;
    bool refuseBitmaps = false;
    bool lockRefused = false;   // the bitmaps made refuse to lock
    bool bottomUp = false;
    std::vector<int32_t> surfaceFormats;
    bool contextSurfacesLost = false;
    MemoryRenderTarget target;

private:
    std::recursive_mutex m_lock;
};

}
