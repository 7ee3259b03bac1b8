/*
 * Picture rows are copied into aligned CPU buffers, which are then sent to GL textures with one
 * texture unit per plane. The order of calls matters: build() lays the buffers out for the current
 * mode and size, the deliver methods fill them, buildTextures() gives the textures their storage,
 * and only then can upload() and bind() use them. The plane count set by build() drives the
 * texture loops and tells the deliver methods whether there is anything to write to. A changed
 * mode or size reaches the buffers only through free() and another build().
 */
#include "render/gpu/display/FramePlanes.h"

#include "platform/eagl/GlFunctions.h"
#include "render/gpu/context/GLDisplayContext.h"
#include "render/gpu/textures/GLTexture.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <vector>

namespace render {

using eagl::gl;

namespace {

// Larger sides than any texture takes are refused before anything is made.
constexpr int32_t kMaxSide = 16384;

// The default covers GL_LUMINANCE, the one-byte format build() uses for luma without alpha.
int32_t bytesPerTexel(uint32_t format)
{
    switch (format) {
    case GL_RGBA:
        return 4;
    case GL_LUMINANCE_ALPHA:
        return 2;
    default:
        return 1;
    }
}

// Sets the layout fields before allocating, so on failure the plane is left half described and
// build() has to reset it through free().
bool makePlane(FramePlane& plane, int32_t width, int32_t height, uint32_t format)
{
    plane.width = width;
    plane.height = height;
    plane.format = format;
    plane.rowBytes = width * bytesPerTexel(format);
    const size_t size = size_t(plane.rowBytes) * size_t(height) + FramePlanes::kSlack;
    // The 31 extra bytes leave room to move the start up to a 32-byte boundary without losing any
    // of the wanted size.
    plane.buffer.reset(new (std::nothrow) uint8_t[size + 31]);
    if (!plane.buffer)
        return false;
    const uintptr_t start = reinterpret_cast<uintptr_t>(plane.buffer.get());
    // An address 5 past a boundary moves up by (32 - 5) & 31 = 27 bytes. The outer mask turns the
    // 32 of an already aligned address into 0.
    plane.pixels = plane.buffer.get() + ((32 - (start & 31)) & 31);
    memset(plane.pixels, FramePlanes::kFillByte, size);
    return true;
}

GLint glFilter(int32_t filter) { return filter == kTextureFilterLinear ? GL_LINEAR : GL_NEAREST; }

} // namespace

FramePlanes::FramePlanes(int32_t width, int32_t height, bool alpha)
    : m_width(width)
    , m_height(height)
    , m_alpha(alpha)
{
}

bool FramePlanes::build(bool powerOfTwo)
{
    // Existing buffers win even when setMode() or setSize() has been called since, so a new layout
    // needs free() first.
    if (m_count > 0)
        return true;
    if (m_width <= 0 || m_height <= 0 || m_width > kMaxSide || m_height > kMaxSide)
        return false;
    m_paddedWidth = textureSideFor(m_width, powerOfTwo);
    m_paddedHeight = textureSideFor(m_height, powerOfTwo);
    // The inverses use the padded sides because texture coordinates span the whole texture: a
    // width of 100 padded to 128 gives 1/128. As chroma is halved in both directions, the same
    // normalised coordinates fit both planes.
    m_inverseWidth = 1.0f / float(m_paddedWidth);
    m_inverseHeight = 1.0f / float(m_paddedHeight);
    bool made;
    if (m_mode == kModeRgba) {
        made = makePlane(m_planes[0], m_paddedWidth, m_paddedHeight, GL_RGBA);
        m_count = 1;
    } else {
        // Chroma has half the texels per row but two bytes in each, so its row bytes equal the
        // padded width, the same as luma without alpha.
        made = makePlane(m_planes[0], m_paddedWidth, m_paddedHeight, m_alpha ? GL_LUMINANCE_ALPHA : GL_LUMINANCE)
            && makePlane(m_planes[1], m_paddedWidth / 2, m_paddedHeight / 2, GL_LUMINANCE_ALPHA);
        m_count = 2;
    }
    if (!made) {
        // The count is already set here, so free() must put it back to 0; otherwise hasBuffers()
        // would report planes that do not exist.
        free(false);
        return false;
    }
    return true;
}

// Without deletion no GL call is made, so that form needs no current context.
void FramePlanes::forgetTextures(bool deleteTextures)
{
    for (FramePlane& plane : m_planes) {
        if (plane.texture && deleteTextures)
            gl().glDeleteTextures(1, &plane.texture);
        plane.texture = 0;
    }
    m_texturesBuilt = false;
}

void FramePlanes::free(bool deleteTextures)
{
    // The names have to go first, since resetting a plane overwrites the only record of its
    // texture.
    forgetTextures(deleteTextures);
    for (FramePlane& plane : m_planes)
        plane = FramePlane {};
    m_count = 0;
}

// Returns whether the mode changed. Buffers and textures are left as they are, so the caller uses
// the result to decide on a rebuild.
bool FramePlanes::setMode(int32_t mode)
{
    if (mode == m_mode)
        return false;
    m_mode = mode;
    return true;
}

bool FramePlanes::setSize(int32_t width, int32_t height)
{
    if (width == m_width && height == m_height)
        return false;
    m_width = width;
    m_height = height;
    return true;
}

// Reads and writes row y counted from the top of the picture, not from the first delivered row.
// When the width fills the padded width, the repeated sample lands on the start of the next row,
// which the ascending loop in deliverYuv() then overwrites; after the buffer's last row it lands
// in the slack.
void FramePlanes::copyLumaRow(const YuvPlanes& planes, int32_t y)
{
    const uint8_t* luma = planes.luma + ptrdiff_t(y) * planes.lumaStride;
    uint8_t* out = m_planes[0].row(y);
    if (planes.alpha && m_alpha) {
        const uint8_t* alpha = planes.alpha + ptrdiff_t(y) * planes.alphaStride;
        for (int32_t x = 0; x < m_width; ++x) {
            out[2 * x] = luma[x];
            out[2 * x + 1] = alpha[x];
        }
        out[2 * m_width] = out[2 * m_width - 2];
        out[2 * m_width + 1] = out[2 * m_width - 1];
        return;
    }
    // A plane with room for alpha keeps it opaque when the picture has none.
    if (m_alpha) {
        // The loop runs one step past the width, and the clamp makes that step repeat the last
        // sample: at width 4, x = 4 reads luma[3].
        for (int32_t x = 0; x <= m_width; ++x) {
            out[2 * x] = luma[std::min(x, m_width - 1)];
            out[2 * x + 1] = 255;
        }
        return;
    }
    memcpy(out, luma, size_t(m_width));
    out[m_width] = out[m_width - 1];
}

void FramePlanes::copyChromaRow(const YuvPlanes& planes, int32_t y)
{
    const uint8_t* u = planes.chromaU + ptrdiff_t(y) * planes.chromaStride;
    const uint8_t* v = planes.chromaV + ptrdiff_t(y) * planes.chromaStride;
    uint8_t* out = m_planes[1].row(y);
    // Rounds up so that an odd width keeps its last chroma sample: width 5 gives 3 pairs, and the
    // repeated one goes to index 3.
    const int32_t pairs = (m_width + 1) / 2;
    for (int32_t x = 0; x < pairs; ++x) {
        out[2 * x] = u[x];
        out[2 * x + 1] = v[x];
    }
    out[2 * pairs] = out[2 * pairs - 2];
    out[2 * pairs + 1] = out[2 * pairs - 1];
}

// The plane pointers address the whole picture and firstRow selects the band within it. An empty
// band succeeds before anything is checked, while a wrong mode, unbuilt buffers or a missing plane
// gives false with nothing written.
bool FramePlanes::deliverYuv(const YuvPlanes& planes, int32_t firstRow, int32_t rows)
{
    if (rows <= 0)
        return true;
    if (m_mode != kModeYuv || m_count < 2 || !planes.luma || !planes.chromaU || !planes.chromaV || firstRow < 0
        || firstRow >= m_height)
        return false;
    // Cuts the band at the picture's end: height 100 with firstRow 90 and 20 rows copies 10.
    rows = std::min(rows, m_height - firstRow);
    const FramePlane& luma = m_planes[0];
    // Equal strides let the band go in one block, which also carries the source bytes beyond the
    // picture's width. Interleaved alpha or an odd width needs the row-by-row path.
    if (planes.lumaStride == luma.rowBytes && m_width % 2 == 0 && !m_alpha) {
        memcpy(luma.row(firstRow), planes.luma + ptrdiff_t(firstRow) * planes.lumaStride, size_t(rows) * size_t(luma.rowBytes));
    } else {
        for (int32_t y = firstRow; y < firstRow + rows; ++y)
            copyLumaRow(planes, y);
    }
    // Runs only when the band reaches the bottom, as the row to repeat must have been written
    // already. At height 5, row 4 is copied to row 5.
    if (m_height % 2 == 1 && firstRow + rows == m_height)
        memcpy(luma.row(m_height), luma.row(m_height - 1), size_t(luma.rowBytes));
    // Each chroma row serves two luma rows, so a band of 16 rows from row 16 fills chroma rows 8
    // to 15.
    const int32_t chromaFirst = firstRow / 2;
    const int32_t chromaRows = rows / 2;
    for (int32_t y = chromaFirst; y < chromaFirst + chromaRows; ++y)
        copyChromaRow(planes, y);
    const int32_t lastChroma = m_height / 2;
    // At height 5, a full delivery copies chroma rows 0 and 1, and row 2 then repeats row 1.
    if (m_height % 2 == 1 && chromaRows > 0 && chromaFirst + chromaRows == lastChroma)
        memcpy(m_planes[1].row(lastChroma), m_planes[1].row(lastChroma - 1), size_t(m_planes[1].rowBytes));
    return true;
}

bool FramePlanes::deliverRgb(const uint8_t* source, int32_t stride, bool source24)
{
    if (m_mode != kModeRgba || m_count < 1 || !source)
        return false;
    copyRgbRows(m_planes[0].pixels, m_planes[0].rowBytes, source, stride, m_width, m_height, source24);
    return true;
}

// Does nothing once the textures are built, so a new filter or size has no effect here until they
// are marked unbuilt or forgotten.
bool FramePlanes::buildTextures(GLDisplayContext& context, bool fromBuffers, int32_t filter)
{
    if (m_texturesBuilt)
        return true;
    const eagl::GlFunctions& g = gl();
    for (int32_t i = 0; i < m_count; ++i) {
        FramePlane& plane = m_planes[size_t(i)];
        if (fromBuffers && plane.texture)
            g.glDeleteTextures(1, &plane.texture);
        plane.texture = 0;
        g.glGenTextures(1, &plane.texture);
        if (!plane.texture)
            return false;
        g.glActiveTexture(GL_TEXTURE0 + GLenum(i));
        g.glBindTexture(GL_TEXTURE_2D, plane.texture);
        // GL's default minifying filter expects mipmaps, which are not made here, so a texture
        // left with it would be incomplete and could not be sampled properly.
        g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, glFilter(filter));
        g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, glFilter(filter));
        g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        g.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        const GLenum format = GLenum(plane.format);
        if (fromBuffers) {
            g.glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), plane.width, plane.height, 0, format, GL_UNSIGNED_BYTE, plane.pixels);
        } else {
            g.glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), plane.width, plane.height, 0, format, GL_UNSIGNED_BYTE, nullptr);
            // Storage defined from a null pointer has undefined contents. One grey row sent again
            // for each line fills it without a second buffer of the plane's size.
            const std::vector<uint8_t> grey(size_t(plane.rowBytes), kFillByte);
            for (int32_t y = 0; y < plane.height; ++y)
                g.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, plane.width, 1, format, GL_UNSIGNED_BYTE, grey.data());
        }
        if (context.checkGlError()) {
            unbind(0);
            return false;
        }
    }
    unbind(0);
    m_texturesBuilt = true;
    return true;
}

// Replaces texels in existing storage, so buildTextures() must have succeeded before. The planes
// are sent with their padding and stay bound on units from 0 up.
bool FramePlanes::upload(GLDisplayContext& context)
{
    const eagl::GlFunctions& g = gl();
    g.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int32_t i = 0; i < m_count; ++i) {
        const FramePlane& plane = m_planes[size_t(i)];
        g.glActiveTexture(GL_TEXTURE0 + GLenum(i));
        g.glBindTexture(GL_TEXTURE_2D, plane.texture);
        g.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, plane.width, plane.height, GLenum(plane.format), GL_UNSIGNED_BYTE, plane.pixels);
        if (context.checkGlError())
            return false;
    }
    return true;
}

void FramePlanes::bind(int32_t unit, int32_t filter)
{
    const eagl::GlFunctions& g = gl();
    for (int32_t i = 0; i < m_count; ++i) {
        g.glActiveTexture(GL_TEXTURE0 + GLenum(unit + i));
        g.glBindTexture(GL_TEXTURE_2D, m_planes[size_t(i)].texture);
        g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, glFilter(filter));
        g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, glFilter(filter));
    }
}

void FramePlanes::unbind(int32_t unit)
{
    const eagl::GlFunctions& g = gl();
    // At least one unit is cleared even when no planes exist, and unit 0 is made active again
    // whatever unit was given.
    for (int32_t i = 0; i < std::max(m_count, 1); ++i) {
        g.glActiveTexture(GL_TEXTURE0 + GLenum(unit + i));
        g.glBindTexture(GL_TEXTURE_2D, 0);
    }
    g.glActiveTexture(GL_TEXTURE0);
}

} // namespace render
