/*
 * Moves pixels between CPU memory and a GL texture in step with the store's locks. allocate has to
 * come first, since binds and uploads need the texture name it makes. After that mapPixels hands
 * out memory for the dirty rectangle, and unmapPixels sends the same rectangle to the texture.
 * Both ends read dirtyRect, so the rectangle must not change between them, or packed rows would be
 * uploaded with the wrong width. GLTexture makes a buffer per lock when the store owns no memory,
 * while GLScreenTexture keeps one buffer across locks.
 */
#include "render/gpu/textures/GLTexture.h"

#include "base/vmpi/VMPIAlloc.h"
#include "platform/eagl/GlFunctions.h"
#include "render/gpu/context/GLDisplayContext.h"
#include "render/gpu/context/GlExtensions.h"
#include "render/gpu/context/GlPlatformContext.h"
#include "render/gpu/context/TelemetrySpan.h"
#include "render/gpu/textures/GLTextureHost.h"

#include <algorithm>
#include <bit>

namespace render {

using eagl::gl;

// With powerOfTwo, 130 becomes 256, already a multiple of 32; without it, (130 + 31) & ~31 gives
// 160. The second rounding still matters for small powers of two: 20 becomes 32, but 5 becomes 8
// and then 32.
int32_t textureSideFor(int32_t side, bool powerOfTwo)
{
    if (side <= 0)
        return 0;
    uint32_t s = uint32_t(side);
    if (powerOfTwo)
        s = std::bit_ceil(s);
    return int32_t((s + 31) & ~31u);
}

GLTexture::GLTexture(GLTextureHost& host, int32_t width, int32_t height, int32_t flags)
    : CpuPixelStore(host.globalsLock(), width, height, kStoreArgb, flags, Deferred {})
    , coreplayer::SurfaceLink(&host.glContext())
    , m_host(host)
    , m_uploadFormat(GL_RGBA)
    , m_filter(GL_NEAREST)
{
}

GLTexture::~GLTexture()
{
    // The derived part is already gone here, so this runs GLTexture's own release. m_rectBuffer is
    // freed separately because release leaves it alone.
    release();
    VMPI_free(m_rectBuffer);
}

bool GLTexture::hasGpuRenderer() const { return m_host.gpuRenderer() != nullptr; }

bool GLTexture::hasContent() const
{
    // allocate makes no texture name for such a screen, so the name can't be the test.
    if (hasGpuRenderer() && (flags() & kTextureScreen))
        return true;
    return m_texture != 0;
}

bool GLTexture::allocate()
{
    if (width() == 0 || height() == 0)
        return true;
    if (m_texture)
        return true;
    GLDisplayContext& context = m_host.glContext();
    GlPlatformContext* platform = context.platformContext();
    if (!platform || !context.makeCurrent())
        return false;
    const eagl::GlFunctions& g = gl();
    // The CPU side is settled before the texture is made, because m_uploadFormat, chosen here,
    // goes into glTexImage2D below.
    if (flags() & kTextureGpuOnly) {
        freePixels();
        setFormat(kStoreArgb);
    } else {
        // The extensions as the platform context read them at its set-up.
        if (m_host.directMode()) {
            if (extensionListed(platform->offeredExtensions(), "GL_APPLE_texture_format_BGRA8888")) {
                m_uploadFormat = GL_BGRA_EXT;
                setFormat(kStoreArgb);
            }
        }
        if ((flags() & kTextureKeepsBuffer) && !ownsMemory() && !allocatePixels())
            return false;
    }
    // A limit of 0 or less means no check.
    const int32_t limit = platform->caps().maxSize;
    if (limit > 0 && (width() > limit || height() > limit))
        return false;
    const bool powerOfTwo = platform->caps().powerOfTwoTextures;
    m_textureWidth = textureSideFor(width(), powerOfTwo);
    m_textureHeight = textureSideFor(height(), powerOfTwo);
    // The sides are recorded before this return because release recognises a screen without a
    // texture by its non-zero m_textureWidth.
    if (hasGpuRenderer() && (flags() & kTextureScreen))
        return true;
    g.glGenTextures(1, &m_texture);
    if (!m_texture)
        return false;
    g.glBindTexture(GL_TEXTURE_2D, m_texture);
    GLenum type = GL_UNSIGNED_BYTE;
    if (hasGpuRenderer()) {
        if (flags() & kTexture16Bit)
            type = GL_UNSIGNED_SHORT_4_4_4_4;
    } else {
        g.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }
    // The null pointer reserves storage without filling it; pixels arrive later through
    // uploadRect. The 16-bit type is paired with GL_RGBA whatever the upload format.
    g.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, m_textureWidth, m_textureHeight, 0,
        type == GL_UNSIGNED_BYTE ? m_uploadFormat : GL_RGBA, type, nullptr);
    // On an error the name is deleted and zeroed, so a later allocate tries again instead of
    // returning early on a texture without storage.
    if (context.checkGlError()) {
        g.glBindTexture(GL_TEXTURE_2D, 0);
        g.glDeleteTextures(1, &m_texture);
        m_texture = 0;
        return false;
    }
    // Applying m_filter to the new texture keeps bind's cached filter true after a release and a
    // new allocate.
    setTextureSampling(m_filter);
    return true;
}

bool GLTexture::release()
{
    const bool screenWithoutTexture = hasGpuRenderer() && (flags() & kTextureScreen) && m_textureWidth;
    if (!m_texture && !screenWithoutTexture)
        return false;
    // The delete needs a current context. At shutdown, or when the context can't be made current,
    // the name is only forgotten.
    if (m_texture && !m_host.shuttingDown() && m_host.glContext().makeCurrent())
        gl().glDeleteTextures(1, &m_texture);
    m_texture = 0;
    m_textureWidth = m_textureHeight = 0;
    // A held lock may still be writing through the pixel pointer, so the memory and the size stay
    // while the count is above zero.
    if (lockCount() == 0) {
        freePixels();
        setSize(0, 0);
    }
    return true;
}

bool GLTexture::bind(int32_t unit, int32_t filter)
{
    if (!m_texture)
        return false;
    const eagl::GlFunctions& g = gl();
    // The unit is selected first because glBindTexture and glTexParameteri act on the active unit.
    g.glActiveTexture(GL_TEXTURE0 + GLenum(unit));
    g.glBindTexture(GL_TEXTURE_2D, m_texture);
    const int32_t wanted = filter == kTextureFilterLinear ? GL_LINEAR : GL_NEAREST;
    if (wanted != m_filter) {
        g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, wanted);
        g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, wanted);
        m_filter = wanted;
    }
    return true;
}

void GLTexture::unbind(int32_t unit)
{
    const eagl::GlFunctions& g = gl();
    g.glActiveTexture(GL_TEXTURE0 + GLenum(unit));
    g.glBindTexture(GL_TEXTURE_2D, 0);
}

uint32_t GLTexture::textureFlags() const
{
    // A 100 x 100 store gets a 128 x 128 texture and so reports the partial flag, while a 64 x 64
    // one fills its texture exactly.
    return m_textureWidth == width() && m_textureHeight == height() ? kTextureHasAlpha : kTextureHasAlpha | kTexturePartial;
}

void GLTexture::mapPacked(uint8_t* buffer, const PixelRect& rect)
{
    const int32_t rowBytes = (rect.x1 - rect.x0) * 4;
    const intptr_t offset = intptr_t(rect.y0) * rowBytes + intptr_t(rect.x0) * 4;
    // Store coordinates address the buffer directly.
    setPixels(reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(buffer) - uintptr_t(offset)), rowBytes);
}

bool GLTexture::mapPixels()
{
    // These stores get no CPU buffer from a lock, yet the lock counts as successful.
    if (hasGpuRenderer() && (flags() & (kTextureScreen | kTextureGpuOnly)))
        return true;
    if (ownsMemory())
        return hasPixels();
    const PixelRect rect = dirtyRect();
    const size_t size = size_t(rect.x1 - rect.x0) * 4 * size_t(rect.y1 - rect.y0);
    VMPI_free(m_rectBuffer);
    m_rectBuffer = static_cast<uint8_t*>(VMPI_alloc(size, base::kAllocZero));
    if (!m_rectBuffer)
        return false;
    mapPacked(m_rectBuffer, rect);
    return true;
}

void GLTexture::uploadRect(const PixelRect& rect, const uint8_t* pixels)
{
    const eagl::GlFunctions& g = gl();
    g.glBindTexture(GL_TEXTURE_2D, m_texture);
    // Rows of four-byte pixels are multiples of four, so this alignment adds no padding between
    // them.
    g.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    g.glTexSubImage2D(GL_TEXTURE_2D, 0, rect.x0, rect.y0, rect.x1 - rect.x0, rect.y1 - rect.y0, m_uploadFormat,
        GL_UNSIGNED_BYTE, pixels);
}

// Takes whole rows even when the rectangle is narrower, since uploadRect expects each row to
// follow the last without a gap. A narrower rectangle would need its rows copied together first.
void GLTexture::uploadOwnRows(const PixelRect& rect)
{
    const PixelRect rows {0, width(), rect.y0, rect.y1};
    // The own memory's rows are tight: 32-bit pixels are a multiple of four bytes.
    uploadRect(rows, memory() + size_t(rect.y0) * size_t(getRowBytes()));
}

void GLTexture::uploadRows(int32_t y0, int32_t y1)
{
    // Clamping lets callers pass rows beyond the store; a range left empty uploads nothing.
    y0 = std::max(y0, 0);
    y1 = std::min(y1, height());
    if (!m_texture || !ownsMemory() || y0 >= y1)
        return;
    uploadOwnRows({0, width(), y0, y1});
}

void GLTexture::unmapPixels(bool discard)
{
    // A discard, a missing texture or a failed makeCurrent skips only the upload; the lock's
    // buffer is still freed below.
    const bool upload = !discard && m_texture && m_host.glContext().makeCurrent();
    const PixelRect rect = dirtyRect();
    if (ownsMemory()) {
        if (upload && !rect.isEmpty())
            uploadOwnRows(rect);
        return;
    }
    if (!m_rectBuffer)
        return;
    if (upload)
        uploadRect(rect, m_rectBuffer);
    VMPI_free(m_rectBuffer);
    m_rectBuffer = nullptr;
    // The mapped pointer was derived from the buffer just freed, so it must be cleared with it.
    setPixels(nullptr, 0);
}

GLScreenTexture::GLScreenTexture(GLTextureHost& host, int32_t width, int32_t height, int32_t flags)
    : GLTexture(host, width, height, flags)
{
}

GLScreenTexture::~GLScreenTexture() { freeScreenBuffer(); }

void GLScreenTexture::freeScreenBuffer()
{
    if (!m_screenBuffer)
        return;
    VMPI_free(m_screenBuffer);
    m_screenBuffer = nullptr;
    // Without memory of its own, the store's pointer may lead into the freed buffer. Owned memory
    // is a separate block, and its pointer has to stay.
    if (!ownsMemory())
        setPixels(nullptr, 0);
}

bool GLScreenTexture::allocate()
{
    if (!GLTexture::allocate())
        return false;
    if (width() == 0 || height() == 0)
        return true;
    if (ownsMemory())
        return true;
    freeScreenBuffer();
    m_screenBuffer = static_cast<uint8_t*>(VMPI_alloc(size_t(width()) * size_t(height()) * 4, base::kAllocZero));
    // The pointer stays null between locks; mapPixels sets it for each rectangle.
    setPixels(nullptr, 0);
    return m_screenBuffer != nullptr;
}

bool GLScreenTexture::release()
{
    freeScreenBuffer();
    return GLTexture::release();
}

bool GLScreenTexture::mapPixels()
{
    TelemetrySpan span(host().glContext().host().telemetry(), ".rend.gl.lock", 0);
    // The buffer covers the whole store, so a lock needs no allocation, only a new base pointer
    // for its rectangle.
    if (m_screenBuffer)
        mapPacked(m_screenBuffer, dirtyRect());
    return hasPixels();
}

void GLScreenTexture::unmapPixels(bool discard)
{
    TelemetrySpan span(host().glContext().host().telemetry(), ".rend.gl.unlock", 0);
    if (!textureName() || discard || !host().glContext().makeCurrent()) {
        // The pointer fits only the rectangle of this lock, so it is dropped even when nothing is
        // uploaded.
        if (m_screenBuffer)
            setPixels(nullptr, 0);
        return;
    }
    const PixelRect rect = dirtyRect();
    if (m_screenBuffer) {
        uploadRect(rect, m_screenBuffer);
        setPixels(nullptr, 0);
    } else if (ownsMemory() && !rect.isEmpty()) {
        uploadOwnRows(rect);
    }
}

int32_t GLScreenTexture::byteSize() const
{
    if (m_screenBuffer)
        return width() * height() * 4;
    return ownsMemory() ? getRowBytes() * LockablePixelStore::height() : 0;
}

} // namespace render
