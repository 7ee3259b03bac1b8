#pragma once
// A displacement filter's map as a GL texture: the map bitmap's 32-bit
// pixels uploaded as they are stored (blue, green, red, alpha bytes),
// either as BGRA texels where the context offers them or as RGBA texels
// whose red and blue are exchanged.

#include <cstdint>

namespace render {
class LockablePixelStore;
}

namespace render::gpu {

class MapTexture {
public:
    MapTexture() = default;
    ~MapTexture();
    MapTexture(const MapTexture&) = delete;
    MapTexture& operator=(const MapTexture&) = delete;

    // The store's pixels into the texture (made on first use); false for a
    // store that is not 32-bit or cannot be locked.
    bool upload(LockablePixelStore& store, bool bgra);
    void bind(int32_t unit) const;
    static void unbind(int32_t unit);
    void release();

    uint32_t name() const { return m_name; }
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }

private:
    uint32_t m_name = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
};

} // namespace render::gpu
