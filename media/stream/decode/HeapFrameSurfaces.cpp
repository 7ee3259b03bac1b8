/*
 * Hands out zero-filled pixel blocks from the heap, each wrapped in a bitmap that owns its words
 * and frees them with itself. Here lock and unlock do nothing, so the pixel pointer stays the same
 * from creation until release.
 */
#include "media/stream/decode/HeapFrameSurfaces.h"

#include "base/BufferLimits.h"

#include <memory>
#include <new>

namespace media::stream {

namespace {

class HeapFrameBitmap final : public FrameBitmap {
public:
    HeapFrameBitmap(int32_t width, int32_t height, std::unique_ptr<uint32_t[]> words)
        : m_width(width), m_height(height), m_words(std::move(words))
    {
    }
    bool lock() override { return true; }
    uint8_t* pixels() override { return reinterpret_cast<uint8_t*>(m_words.get()); }
    int32_t rowBytes() const override { return m_width * 4; }
    bool bottomUp() const override { return false; }
    void unlock() override { }
    int32_t width() const override { return m_width; }
    int32_t height() const override { return m_height; }
    // There is no reference count: one call ends the object, and pointers got from pixels die with
    // it.
    void release() override { delete this; }

private:
    int32_t m_width;
    int32_t m_height;
    std::unique_ptr<uint32_t[]> m_words;
};

}

FrameBitmap* HeapFrameSurfaces::createBitmapSurface(int32_t width, int32_t height, int32_t, uint32_t)
{
    // Widening before the multiplication keeps the product exact: 40000 by 40000 needs 6400000000
    // bytes, more than 32 bits hold.
    if (width <= 0 || height <= 0 || uint64_t(width) * uint64_t(height) * 4 > base::kMaxBufferBytes)
        return nullptr;
    std::unique_ptr<uint32_t[]> words(new (std::nothrow) uint32_t[size_t(width) * size_t(height)]());
    if (!words)
        return nullptr;
    return new HeapFrameBitmap(width, height, std::move(words));
}

}
