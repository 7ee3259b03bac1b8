/*
 * Tracks which mip levels a texture still lacks as a bit mask, bit n for level n, and derives from
 * it the lowest level a sampler may use. Allocation sets the bits, and each upload clears the one
 * for the level named beforehand with setLevelBeingUploaded; both then recompute the usable base
 * level. A cube keeps a mask per face and works from their union. The rest checks sizes against
 * limits, returns charged bytes to the context and stores video conversion values.
 */
#include "render/3d/core/TextureCores3D.h"

#include "render/3d/core/RenderContext3D.h"
#include "render/3d/core/TextureFormatInfo.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace render {

namespace {

bool validFormat(int32_t format) { return format >= 1 && format <= 15; }

// Every level of an edge of 'size' missing.
uint32_t allLevels(uint32_t size)
{
    // An edge of 256 has 9 levels and gives 0x1FF; an edge of 0 has none and gives 0.
    const uint32_t n = TextureCore3D::levelCount(size, 0);
    return n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1;
}

} // namespace

TextureCore3D::TextureCore3D(RenderContext3D* context, int32_t format, bool renderTarget, int32_t streamingLevels)
    : RenderResource3D(context), m_renderTarget(renderTarget), m_format(format), m_requestedFormat(format),
      m_streamingLevels(streamingLevels)
{
}

void TextureCore3D::setCompressedKind(int32_t kind)
{
    m_compressedKind = kind;
    // baseFormat equals the format itself unless that is an sRGB variant: 6 becomes 1, while 12
    // has base 6 and becomes 11. A second call with kind 0 changes nothing, since 1 and 11 map to
    // themselves.
    if (kind == 0)
        m_format = m_format == TextureFormatInfo::of(m_format).baseFormat ? 1 : 11;
}

void TextureCore3D::releaseCharge()
{
    if (m_accountedBytes == 0 || !context())
        return;
    context()->release(kind(), m_accountedBytes);
    if (countsAsCompressed(m_requestedFormat)) {
        const int32_t index = kind() == ResourceKind::kTexture          ? 0
                              : kind() == ResourceKind::kCubeTexture    ? 1
                              : kind() == ResourceKind::kRectangleTexture ? 2
                                                                          : -1;
        context()->removeCompressed(index, m_accountedBytes);
    }
    // Makes a second call return at the top, so the context's totals drop once.
    m_accountedBytes = 0;
}

uint32_t TextureCore3D::levelCount(uint32_t width, uint32_t height, uint32_t depth)
{
    // OR keeps the highest set bit of the largest edge: 256 | 64 is 320, whose bit length is 9,
    // the same as for 256 alone.
    return uint32_t(std::bit_width(width | height | depth));
}

bool TextureCore3D::compressedFileFormatMatches(int32_t textureFormat, int32_t fileFormat)
{
    switch (textureFormat) {
    case 1:
    case 11:
        return fileFormat == 0 || fileFormat == 1;
    case 6:
    case 12:
        return fileFormat == 2 || fileFormat == 3 || fileFormat == 12;
    case 8:
    case 13:
        return fileFormat == 4 || fileFormat == 5 || fileFormat == 13;
    default:
        return false;
    }
}

int32_t TextureCore3D::usableBaseLevelFor(uint32_t missing, int32_t streamingLevels)
{
    if (streamingLevels == 0)
        return 0;
    // With 3 streaming levels, missing 0b0011 gives 2, the level just above the highest missing
    // one, but 0b1000 gives -1. For 32 or more the shift would be undefined, so the test is
    // skipped.
    if (streamingLevels < 32 && (missing >> streamingLevels) != 0)
        return -1;
    return int32_t(std::bit_width(missing));
}

bool Texture2DCore3D::isComplete(bool baseOnly) const
{
    if (baseOnly)
        return (m_missingLevels & 1) == 0;
    // Capped at 31 because shifting a 32-bit mask by 32 or more is undefined.
    return (m_missingLevels >> std::min(streamingLevels(), 31)) == 0;
}

void Texture2DCore3D::markLevelsDefined(int32_t)
{
    m_missingLevels = 0;
    setUsableBaseLevel(0);
}

bool Texture2DCore3D::hasValidSize() const
{
    if (!context() || m_width == 0 || m_height == 0 || !validFormat(format()))
        return false;
    const uint32_t limit = context()->profileMaxTextureSize();
    // A negative edge passes the zero test but becomes at least 0x80000000 here, above any smaller
    // limit.
    return uint32_t(m_width) <= limit && uint32_t(m_height) <= limit;
}

bool Texture2DCore3D::targetSize(int32_t& width, int32_t& height) const
{
    width = m_width;
    height = m_height;
    return true;
}

void Texture2DCore3D::resetLevelsAfterAllocation()
{
    m_missingLevels = allLevels(uint32_t(m_width) | uint32_t(m_height));
    setUsableBaseLevel(usableBaseLevelFor(m_missingLevels, streamingLevels()));
}

void Texture2DCore3D::levelUploaded()
{
    if (levelBeingUploaded() >= 0 && levelBeingUploaded() < 32)
        m_missingLevels &= ~(1u << levelBeingUploaded());
    // With edge 256 and 2 streaming levels the base level stays -1 until levels 2 to 8 are in,
    // then is 2, and drops to 1 and 0 as those levels arrive in that order.
    setUsableBaseLevel(usableBaseLevelFor(m_missingLevels, streamingLevels()));
}

bool CubeTextureCore3D::isComplete(bool baseOnly) const
{
    if (baseOnly)
        return (m_missingUnion & 1) == 0;
    return (m_missingUnion >> std::min(streamingLevels(), 31)) == 0;
}

void CubeTextureCore3D::markLevelsDefined(int32_t face)
{
    if (face >= 0 && face < kFaces)
        m_faceMissing[face] = 0;
    recomputeUnion();
}

bool CubeTextureCore3D::hasValidSize() const
{
    return m_edge >= 1 && m_edge <= kMaxEdge && validFormat(format());
}

bool CubeTextureCore3D::targetSize(int32_t& width, int32_t& height) const
{
    width = height = m_edge;
    return true;
}

void CubeTextureCore3D::noteRenderedInto(int32_t face)
{
    if (face >= 0 && face < kFaces)
        m_renderedFaces |= 1u << face;
}

void CubeTextureCore3D::resetLevelsAfterAllocation()
{
    const uint32_t all = allLevels(uint32_t(m_edge));
    std::fill(std::begin(m_faceMissing), std::end(m_faceMissing), all);
    recomputeUnion();
}

void CubeTextureCore3D::levelUploaded()
{
    if (m_faceBeingUploaded >= 0 && m_faceBeingUploaded < kFaces && levelBeingUploaded() >= 0 && levelBeingUploaded() < 32)
        m_faceMissing[m_faceBeingUploaded] &= ~(1u << levelBeingUploaded());
    recomputeUnion();
}

// Must run after any change to m_faceMissing, because isComplete and the usable base level rest on
// the union. One face lacking level 0 sets bit 0 for the whole cube.
void CubeTextureCore3D::recomputeUnion()
{
    m_missingUnion = 0;
    for (uint32_t mask : m_faceMissing)
        m_missingUnion |= mask;
    setUsableBaseLevel(usableBaseLevelFor(m_missingUnion, streamingLevels()));
}

RectangleTextureCore3D::RectangleTextureCore3D(RenderContext3D* context, int32_t width, int32_t height, int32_t format,
                                               bool renderTarget)
    : TextureCore3D(context, format, renderTarget, 0), m_width(width), m_height(height)
{
    setUsableBaseLevel(0);
}

bool RectangleTextureCore3D::hasValidSize() const
{
    if (!context() || m_width == 0 || m_height == 0 || !validFormat(format()) || format() == 6 || format() == 8)
        return false;
    const uint32_t limit = std::max(context()->profileMaxTextureSize(), context()->maxBackBufferSize());
    return uint32_t(m_width) <= limit && uint32_t(m_height) <= limit;
}

bool RectangleTextureCore3D::targetSize(int32_t& width, int32_t& height) const
{
    width = m_width;
    height = m_height;
    return true;
}

bool VideoTextureCore3D::setVideoSize(int32_t width, int32_t height)
{
    m_width = width;
    m_height = height;
    return true;
}

void VideoTextureCore3D::setColourConversion(const float* matrix, float lumaOffset, int32_t colourType)
{
    // Copies nine floats, so the caller's matrix must hold at least that many and may change
    // afterwards.
    if (matrix)
        std::memcpy(m_colourMatrix, matrix, sizeof m_colourMatrix);
    else
        std::fill(std::begin(m_colourMatrix), std::end(m_colourMatrix), 0.0f);
    m_lumaOffset = lumaOffset;
    m_colourType = colourType;
}

} // namespace render
