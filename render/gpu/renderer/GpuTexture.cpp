/*
 * Creates one 2-D GL texture object, gives it storage and fills it from CPU pixels. The requested
 * size is what callers think in; the allocated size is that size after the renderer's clamp, and
 * the two are kept apart so that upload can map a rectangle from one to the other. A caller
 * allocates first, then uploads, then binds: both later steps return false while there is no name.
 * Format, sizes and filter mirror the state of the GL object and are reset together when it is
 * released.
 */
#include "render/gpu/renderer/GpuTexture.h"

#include "platform/eagl/GlFunctions.h"
#include "render/gpu/renderer/GpuDisplayRenderer.h"
#include "render/gpu/renderer/PixelConversion.h"
#include "render/gpu/renderer/PixelRowAccessor.h"

#include <vector>

namespace render::gpu {

using eagl::gl;

namespace {

// (value x allocated) / requested in 64 bits: a ratio taken first would be 0.
int32_t scaled(int32_t value, int32_t allocated, int32_t requested)
{
    // Truncates: with 2048 allocated for 4096 requested, 101 becomes 50 and 1 becomes 0.
    return static_cast<int32_t>(static_cast<int64_t>(value) * allocated / requested);
}

} // namespace

// OR-ing the row size with the address leaves as lowest set bit the largest power of two that
// divides both, capped at 8. Rows of 12 bytes at an address divisible by 8 give 12 & 7 = 4, so
// alignment 4; a 15-byte row gives 1.
int32_t GpuTexture::unpackAlignment(int32_t rowBytes, const void* address)
{
    static constexpr int32_t kAlignment[8] = {8, 1, 2, 1, 4, 1, 2, 1};
    return kAlignment[(static_cast<uintptr_t>(rowBytes) | reinterpret_cast<uintptr_t>(address)) & 7];
}

void GpuTexture::forget()
{
    m_name = 0;
    m_format = kTextureFormatNone;
    m_allocatedWidth = m_allocatedHeight = m_requestedWidth = m_requestedHeight = 0;
    m_filter = GL_NEAREST;
}

// GL deletes names in the current context, so the renderer's context is made current first. The
// stored name is cleared even with keepName, so a later allocate generates a new one.
void GpuTexture::release(GpuDisplayRenderer* renderer, bool keepName)
{
    if (m_name && !keepName) {
        if (renderer)
            renderer->makeCurrent();
        gl().glDeleteTextures(1, &m_name);
    }
    forget();
}

bool GpuTexture::bind(GpuDisplayRenderer* renderer, int unit, int filter)
{
    if (renderer)
        renderer->makeCurrent();
    if (!m_name)
        return false;
    const eagl::GlFunctions& g = gl();
    g.glActiveTexture(GL_TEXTURE0 + unit);
    g.glBindTexture(GL_TEXTURE_2D, m_name);
    const int32_t wanted = filter == 2 ? GL_LINEAR : GL_NEAREST;
    // The filter belongs to the GL texture object, so it is set only when it differs from the
    // mirrored value, and only after the texture is bound.
    if (wanted != m_filter) {
        g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, wanted);
        g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, wanted);
        m_filter = wanted;
    }
    m_bound = true;
    return true;
}

void GpuTexture::unbind(GpuDisplayRenderer* renderer, int unit)
{
    if (renderer)
        renderer->makeCurrent();
    gl().glActiveTexture(GL_TEXTURE0 + unit);
    gl().glBindTexture(GL_TEXTURE_2D, 0);
}

bool GpuTexture::onContextLost(GpuDisplayRenderer* renderer)
{
    // In this state the name and storage description stay and only isValid() turns false; in other
    // states the texture is deleted.
    if (renderer && renderer->glLifecycle() == 2) {
        m_needsUpload = true;
        return true;
    }
    release(renderer, false);
    return true;
}

void GpuTexture::onContextDestroyed(GpuDisplayRenderer* renderer)
{
    if (renderer && renderer->glLifecycle() == 2)
        m_storageLost = true;
    release(renderer, false);
}

bool GpuTexture::canBeAttachment(GpuDisplayRenderer* renderer) const
{
    return renderer && renderer->texturesAsAttachments();
}

bool GpuTexture::allocate(GpuDisplayRenderer* renderer, int32_t width, int32_t height, int32_t format)
{
    if (renderer)
        renderer->makeCurrent();
    // A bad size or format also drops the storage held so far, so a failed call never leaves an
    // old picture behind.
    if (!renderer || width <= 0 || height <= 0 || format < 0 || format >= kTextureFormatNone) {
        release(renderer, false);
        return false;
    }
    const int32_t upload = renderer->textureFormat(format).uploadAs;
    // Compares the upload format and the size before clamping. In the built-in table formats 5 and
    // 6 both upload as 15, so changing between them keeps the texture. Its old texels stay too, so
    // the caller has to upload new ones.
    if (m_name && upload == m_format && width == m_requestedWidth && height == m_requestedHeight) {
        m_needsUpload = false;
        return true;
    }
    const eagl::GlFunctions& g = gl();
    if (!m_name) {
        g.glGenTextures(1, &m_name);
        if (!m_name)
            return false;
    }
    m_format = upload;
    // Stored before the clamp changes width and height; upload needs the unclamped size as its
    // divisor.
    m_requestedWidth = width;
    m_requestedHeight = height;
    renderer->clampToMaxTextureSize(width, height);
    m_allocatedWidth = width;
    m_allocatedHeight = height;
    // The phone's storage-lost hint names a platform-private target that GL
    // ES refuses (an error the next check would report): not sent here.
    const GpuTextureFormat& entry = renderer->textureFormat(upload);
    g.glBindTexture(GL_TEXTURE_2D, m_name);
    g.glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(entry.internalFormat), width, height, 0, entry.format, entry.type,
        nullptr);
    // A new GL texture starts with a mipmapping minification filter and would be incomplete with
    // level 0 alone. Setting m_filter also makes the object agree with the value bind compares
    // against.
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, m_filter);
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, m_filter);
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    g.glBindTexture(GL_TEXTURE_2D, 0);
    m_needsUpload = false;
    return true;
}

bool GpuTexture::upload(GpuDisplayRenderer* renderer, int32_t x, int32_t y, int32_t width, int32_t height,
    const uint8_t* pixels, int32_t rowBytes, int32_t sourceFormat, const uint32_t* palette)
{
    if (!pixels || !m_name || !renderer || width <= 0 || height <= 0 || rowBytes <= 0)
        return false;
    renderer->makeCurrent();
    const int32_t sourceWidth = width;
    const int32_t sourceHeight = height;
    bool scaledUpload = false;
    // Each axis is scaled on its own, since only one may have been clamped. Either one rules out
    // sending the source pixels directly.
    if (m_allocatedHeight != m_requestedHeight) {
        y = scaled(y, m_allocatedHeight, m_requestedHeight);
        height = scaled(height, m_allocatedHeight, m_requestedHeight);
        scaledUpload = true;
    }
    if (m_allocatedWidth != m_requestedWidth) {
        x = scaled(x, m_allocatedWidth, m_requestedWidth);
        width = scaled(width, m_allocatedWidth, m_requestedWidth);
        scaledUpload = true;
    }
    // A rectangle scaled down to nothing has nothing to upload.
    if (width == 0 || height == 0)
        return true;
    // Subtracting from the allocated size avoids the overflow that x + width could cause.
    if (x < 0 || y < 0 || x > m_allocatedWidth - width || y > m_allocatedHeight - height)
        return false;
    const GpuTextureFormat& entry = renderer->textureFormat(m_format);
    const int32_t bpp = entry.bitsPerPixel;
    const bool tight = static_cast<int64_t>(rowBytes) * 8 == static_cast<int64_t>(width) * bpp;
    const eagl::GlFunctions& g = gl();
    bool rowLengthSet = false;
    std::vector<uint8_t> converted;
    const uint8_t* data = pixels;
    int32_t dataRowBytes = rowBytes;
    // A row length counts whole pixels: rows padded by part of a pixel
    // cannot go up directly.
    const bool wholePixels = (static_cast<int64_t>(rowBytes) * 8) % bpp == 0;
    // The caller's memory goes to GL unchanged only if size and format already match and GL can
    // step over any row padding. Everything else passes through a converted copy.
    if (!scaledUpload && sourceFormat == m_format && (tight || (renderer->canSetUnpackRowLength() && wholePixels))) {
        if (!tight) {
            // Counted in pixels: rows of 1040 bytes at 32 bits per pixel give 260, even if the
            // rectangle is only 256 wide.
            g.glPixelStorei(GL_UNPACK_ROW_LENGTH, rowBytes * 8 / bpp);
            rowLengthSet = true;
        }
    } else {
        dataRowBytes = static_cast<int32_t>(static_cast<int64_t>(width) * bpp / 8);
        converted.resize(static_cast<size_t>(dataRowBytes) * static_cast<size_t>(height));
        // The reader spans the unscaled source and the writer the scaled rectangle, so a single
        // copy both resamples and converts the format. The copy's rows have no padding and need no
        // row length.
        auto source = PixelRowAccessor::createReader(sourceFormat, pixels, rowBytes, sourceWidth, sourceHeight, palette);
        auto target = PixelRowAccessor::create(m_format, converted.data(), dataRowBytes, width, height, nullptr);
        if (!source || !target)
            return false;
        copyScaled(*source, *target);
        data = converted.data();
    }
    // Chosen from the data actually sent. GL rounds each row up to this alignment, so one that did
    // not divide the row size would make it skip bytes between rows.
    g.glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment(dataRowBytes, data));
    g.glBindTexture(GL_TEXTURE_2D, m_name);
    // A rectangle that covers the whole allocation specifies the image anew; a smaller one must
    // leave the surrounding texels alone.
    if (x != 0 || y != 0 || width < m_allocatedWidth || height < m_allocatedHeight)
        g.glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, entry.format, entry.type, data);
    else
        g.glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(entry.internalFormat), width, height, 0, entry.format,
            entry.type, data);
    const bool failed = renderer->checkGlError() != 0;
    // Row length is context state, not texture state: left set, it would skew later uploads of
    // other textures.
    if (rowLengthSet)
        g.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    g.glBindTexture(GL_TEXTURE_2D, 0);
    return !failed;
}

} // namespace render::gpu
