/*
 * Copies a 32-bit pixel store into a GL texture that a filter pass can sample. The first upload
 * makes the texture name and later ones refill it, after which bind and unbind place it on a unit.
 * An upload that returns false leaves the earlier texture and size as they were. The GL context
 * must be current for every call that reaches GL, the destructor included.
 */
#include "render/gpu/filters/MapTexture.h"

#include "platform/eagl/GlFunctions.h"
#include "render/bitmaps/core/LockablePixelStore.h"

#include <cstring>
#include <vector>

namespace render::gpu {

using eagl::gl;

MapTexture::~MapTexture() { release(); }

bool MapTexture::upload(LockablePixelStore& store, bool bgra)
{
    if (store.format() != kStoreArgb && store.format() != kStoreArgbOpaque)
        return false;
    const int32_t w = store.width(), h = store.height();
    // The lock is tried last, so a false return here leaves nothing to unlock.
    if (w <= 0 || h <= 0 || !store.lock(nullptr, 0))
        return false;
    // Rows packed tightly: GL ES 2 has no row length, so a store with
    // padded rows is repacked first.
    const size_t rowBytes = size_t(w) * 4;
    std::vector<uint8_t> packed;
    const uint8_t* texels = store.getPixels();
    // A width of 3 needs 12 bytes a row; a store with 16-byte rows is repacked.
    if (size_t(store.getRowBytes()) != rowBytes) {
        packed.resize(rowBytes * size_t(h));
        for (int32_t y = 0; y < h; ++y)
            memcpy(packed.data() + size_t(y) * rowBytes, texels + size_t(y) * size_t(store.getRowBytes()), rowBytes);
        texels = packed.data();
    }
    const eagl::GlFunctions& g = gl();
    if (!m_name)
        g.glGenTextures(1, &m_name);
    g.glActiveTexture(GL_TEXTURE0);
    g.glBindTexture(GL_TEXTURE_2D, m_name);
    g.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const GLenum format = bgra ? GL_BGRA_EXT : GL_RGBA;
    g.glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), w, h, 0, format, GL_UNSIGNED_BYTE, texels);
    // The texels may point into the store, so the lock is held until glTexImage2D has copied them.
    store.unlock(false);
    // One map texel per displaced pixel at unit scale: no interpolation.
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // GL ES 2 samples a texture whose sides are not powers of two only with clamped edges and no
    // mip filter.
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    g.glBindTexture(GL_TEXTURE_2D, 0);
    m_width = w;
    m_height = h;
    return true;
}

void MapTexture::bind(int32_t unit) const
{
    const eagl::GlFunctions& g = gl();
    g.glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    g.glBindTexture(GL_TEXTURE_2D, m_name);
}

void MapTexture::unbind(int32_t unit)
{
    const eagl::GlFunctions& g = gl();
    g.glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    g.glBindTexture(GL_TEXTURE_2D, 0);
    g.glActiveTexture(GL_TEXTURE0);
}

void MapTexture::release()
{
    if (m_name)
        gl().glDeleteTextures(1, &m_name);
    // A zero name makes a second release do nothing and the next upload generate a new name.
    m_name = 0;
    m_width = m_height = 0;
}

} // namespace render::gpu
