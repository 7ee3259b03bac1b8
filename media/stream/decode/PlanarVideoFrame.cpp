/*
 * Keeps the plane pointers, strides and size of one picture whose bytes live either in a single
 * buffer owned here or in a codec's memory. Taking a new picture passes through releaseStorage
 * first, except when copyPlanes finds that its owned buffer still fits and overwrites it in place.
 * The colour converter has a separate life: setConversion stores the wanted settings and
 * converter() builds from them on demand. Nothing here locks, so threads sharing a frame must
 * order their calls themselves.
 */
#include "media/stream/decode/PlanarVideoFrame.h"

#include "media/video/codecs/CodecMemory.h"
#include "media/video/codecs/DecoderHead.h"
#include "media/video/codecs/yuv/YuvToRgbConverter.h"

#include <cstdint>
#include <cstring>

namespace media::stream {

using video::VideoDecoderHead;

PlanarVideoFrame::~PlanarVideoFrame()
{
    if (m_converter)
        video::yuvConverterDestroy(m_converter);
    releaseStorage();
}

// Frees only an owned buffer; borrowed planes stay with their codec. The entries of m_planes are
// not cleared, so a caller that goes on using the frame sets them again or marks it as having no
// planes.
void PlanarVideoFrame::releaseStorage()
{
    if (m_ownsBuffer)
        video::codecFree(m_buffer);
    m_buffer = nullptr;
    m_ownsBuffer = false;
}

bool PlanarVideoFrame::allocatePlanes(int32_t yStride, int32_t cStride, int32_t aStride, int32_t alignment)
{
    const int64_t h = m_height;
    const int64_t chromaRows = (h + 1) / 2;
    // m_height must be set before this. With height 5, strides 8, 4 and 0 and alignment 4, there
    // are 3 chroma rows and the total is 40 + 24 + 0 + 4 = 68. One byte less is allocated, 67,
    // because aligning the start skips at most 3 bytes and 64 remain for the planes.
    const int64_t total = h * yStride + 2 * chromaRows * cStride + h * aStride + alignment;
    releaseStorage();
    // A size past 32 bits is one the frame cannot state: refused like an impossible one.
    if (total - 1 <= 0 || total > INT32_MAX || alignment <= 0 || yStride < 0 || cStride < 0 || aStride < 0 ||
        !(m_buffer = static_cast<uint8_t*>(video::codecAlloc(size_t(total - 1))))) {
        m_useCount = 0;
        m_planeSet = 0;
        return false;
    }
    m_ownsBuffer = true;
    // Rounds up to a multiple of the alignment: address 1001 with alignment 4 gives 1004. Dividing
    // and multiplying also works for alignments that are not powers of two.
    const uintptr_t start = (reinterpret_cast<uintptr_t>(m_buffer) + uintptr_t(alignment) - 1) / uintptr_t(alignment) * uintptr_t(alignment);
    m_planes[0] = reinterpret_cast<uint8_t*>(start);
    m_planes[1] = m_planes[0] + h * yStride;
    m_planes[2] = m_planes[1] + chromaRows * cStride;
    if (h * aStride != 0)
        m_planes[3] = m_planes[2] + chromaRows * cStride;
    m_strides[0] = yStride;
    m_strides[1] = m_strides[2] = cStride;
    m_strides[3] = aStride;
    m_alignment = alignment;
    return true;
}

void PlanarVideoFrame::referencePlanes(const VideoDecoderHead& picture, int32_t width, int32_t height)
{
    releaseStorage();
    m_useCount = 0;
    m_planeSet = 0;
    m_width = width ? width : picture.width;
    m_height = height ? height : picture.height;
    for (int i = 0; i < 4; ++i)
        m_planes[i] = picture.planes ? picture.planes[i] : nullptr;
    m_strides[0] = picture.yStride;
    m_strides[1] = m_strides[2] = picture.uvStride;
    m_strides[3] = picture.alphaStride;
    m_planeSet = picture.alphaStride ? 2 : 1;
}

bool PlanarVideoFrame::copyPlanes(const VideoDecoderHead& picture, int32_t width, int32_t height)
{
    const int32_t w = width ? width : picture.width;
    const int32_t h = height ? height : picture.height;
    // Width is not compared, because the buffer's size depends on strides and height alone. After
    // referencePlanes nothing is owned, so the next copy allocates.
    const bool fits = m_ownsBuffer && m_strides[0] == picture.yStride && m_strides[1] == picture.uvStride &&
                      m_strides[3] == picture.alphaStride && m_height == h;
    m_width = w;
    m_height = h;
    if (!fits) {
        releaseStorage();
        m_planeSet = 0;
        if (w == 0 || h == 0 || !picture.planes || !allocatePlanes(picture.yStride, picture.uvStride, picture.alphaStride, 4))
            return false;
    }
    const size_t chromaRows = size_t(h + 1) / 2;
    std::memcpy(m_planes[0], picture.planes[0], size_t(h) * size_t(picture.yStride));
    std::memcpy(m_planes[1], picture.planes[1], chromaRows * size_t(picture.uvStride));
    std::memcpy(m_planes[2], picture.planes[2], chromaRows * size_t(picture.uvStride));
    if (picture.alphaStride && picture.planes[3])
        std::memcpy(m_planes[3], picture.planes[3], size_t(h) * size_t(picture.alphaStride));
    m_planeSet = picture.alphaStride ? 2 : 1;
    return true;
}

void PlanarVideoFrame::setConversion(int32_t type, uint8_t range)
{
    // Mapped before the comparison, so asking for -1 again while type 0 is stored keeps the
    // converter.
    if (type == -1)
        type = 0;
    if (type == m_colorType && range == m_rangeFlag)
        return;
    if (m_converter)
        video::yuvConverterDestroy(m_converter);
    m_converter = nullptr;
    m_colorType = type;
    m_rangeFlag = range;
}

video::YuvToRgbConverter* PlanarVideoFrame::converter()
{
    if (!m_converter)
        m_converter = video::yuvConverterCreate(m_colorType, m_rangeFlag);
    return m_converter;
}

uint8_t* const* PlanarVideoFrame::acquirePlanes()
{
    // The caller gets the member array itself, so it sees later changes to the pointers.
    ++m_useCount;
    return m_planes;
}

}
