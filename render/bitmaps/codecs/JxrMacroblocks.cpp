/*
 * Decodes one JPEG XR codestream and hands its samples to a sink, one 16 by 16 macroblock at a
 * time. readHeader has to come first, as it learns the size, tile rows and alpha state that start
 * checks before creating the coder. decode then runs the coder over a padded buffer and calls
 * handOn for each finished band. The coder context made by start stays until the object is
 * destroyed.
 */
#include "render/bitmaps/codecs/JxrMacroblocks.h"

#include "base/BufferLimits.h"
#include "render/bitmaps/codecs/JxrContainer.h"
#include "render/bitmaps/codecs/JxrStream.h"

#include <algorithm>
#include <cstring>

namespace render {

namespace {

uint32_t padded(size_t pixels)
{
    constexpr uint32_t kMacroblock = JxrMacroblockDecoder::kMacroblock;
    return uint32_t((pixels + kMacroblock - 1) / kMacroblock * kMacroblock);
}

int32_t bytesPerSample(int32_t bitDepth)
{
    switch (bitDepth) {
    case BD_8: return 1;
    case BD_16:
    case BD_16S:
    case BD_16F: return 2;
    case BD_32S:
    case BD_32F: return 4;
    default: return 0;
    }
}

// Bytes of a pixel of the packed depths read (three fields in one 16-bit
// word); 10-bit packed output is not read.
int32_t packedPixelBytes(int32_t bitDepth) { return bitDepth == BD_5 || bitDepth == BD_565 ? 2 : 0; }

int32_t colourChannels(COLORFORMAT format)
{
    switch (format) {
    case Y_ONLY: return 1;
    case CF_RGB: return 3;
    case CMYK: return 4;
    default: return 0;   // planar YUV and n-channel output are not read
    }
}

} // namespace

JxrMacroblockDecoder::~JxrMacroblockDecoder()
{
    if (m_context)
        ImageStrDecTerm(m_context);
}

bool JxrMacroblockDecoder::readHeader(JxrContainer& container, uint32_t offset, bool alphaPass)
{
    container.seek(offset, 0);
    m_stream = jxrStreamOf(container);
    // The coder reads through this pointer in later calls too, so the stream has to be a member
    // and not a local.
    m_param.pWStream = &m_stream;
    m_param.sbSubband = SB_ALL;
    // Kept by the header read only when the codestream carries alpha.
    m_param.uAlphaMode = alphaPass ? 0 : 2;
    if (ImageStrDecGetInfo(&m_info, &m_param) != ICERR_OK)
        return false;
    m_codestreamAlpha = !alphaPass && m_param.uAlphaMode == 2;
    m_width = uint32_t(m_info.cWidth);
    m_height = uint32_t(m_info.cHeight);
    m_paddedWidth = padded(m_width);
    m_paddedHeight = padded(m_height);
    m_tileColumns = m_param.cNumOfSliceMinus1V + 1;
    m_tileRows = std::min<uint32_t>(m_param.cNumOfSliceMinus1H + 1, MAX_TILES);
    uint32_t macroblockRows = m_paddedHeight / kMacroblock;
    // Starts are clamped to the picture, and the extra entry at m_tileRows holds the end, so a
    // height is a plain difference of neighbours.
    for (uint32_t row = 0; row < m_tileRows; ++row)
        m_tileRowStarts[row] = std::min(row == 0 ? 0 : m_param.uiTileY[row], macroblockRows);
    m_tileRowStarts[m_tileRows] = macroblockRows;
    return true;
}

uint32_t JxrMacroblockDecoder::tileRowStart(uint32_t row) const
{
    return m_tileRowStarts[std::min(row, m_tileRows)];
}

uint32_t JxrMacroblockDecoder::tileRowHeight(uint32_t row) const
{
    // Starts that don't rise give 0 instead of wrapping around as an unsigned difference.
    return row < m_tileRows && m_tileRowStarts[row + 1] > m_tileRowStarts[row] ? m_tileRowStarts[row + 1] - m_tileRowStarts[row]
                                                                             : 0;
}

bool JxrMacroblockDecoder::start(JxrContainer& container, uint32_t offset, uint32_t expectedWidth, uint32_t expectedHeight,
                                 bool rgbOrder)
{
    // The codec writes as many rows and columns as its own header says:
    // a codestream of another size than the container's is refused.
    if (m_context || m_width != expectedWidth || m_height != expectedHeight)
        return false;
    m_bitDepth = int32_t(m_info.bdBitDepth);
    m_channels = colourChannels(m_info.cfColorFormat);
    m_sampleBytes = bytesPerSample(m_bitDepth);
    m_pixelBytes = m_sampleBytes ? m_sampleBytes * samplesPerPixel() : packedPixelBytes(m_bitDepth);
    // Packed words hold three fields, so another channel count, or alpha in the codestream, leaves
    // m_pixelBytes 0 and is refused below.
    if (!m_sampleBytes && (m_channels != 3 || m_codestreamAlpha))
        m_pixelBytes = 0;
    if (!m_channels || !m_pixelBytes || m_width == 0 || m_height == 0)
        return false;
    m_stride = size_t(m_paddedWidth) * size_t(m_pixelBytes);
    uint32_t macroblockRows = m_paddedHeight / kMacroblock;
    // Subtracting on the right keeps the test from overflowing; an m_rowCount of 0 means the whole
    // picture.
    if (m_rowCount && (m_firstRow >= macroblockRows || m_rowCount > macroblockRows - m_firstRow))
        return false;
    uint32_t top = m_rowCount ? m_firstRow * kMacroblock : 0;
    // For a height of 40, one row from m_firstRow 2 gives top 32, 8 lines and a 16-line buffer.
    // The check above keeps top below m_height, so the subtraction can't wrap.
    m_lines = m_rowCount ? std::min(m_rowCount * kMacroblock, m_height - top) : m_height;
    uint32_t bufferLines = padded(m_lines);
    if (uint64_t(m_stride) * bufferLines > base::kMaxBufferBytes)
        return false;
    // The decoder is made from fresh records describing the output wanted;
    // the header's own values are not handed back to it.
    COLORFORMAT format = m_info.cfColorFormat;
    BITDEPTH_BITS depth = m_info.bdBitDepth;
    m_info = {};
    m_info.cWidth = m_width;
    m_info.cHeight = m_height;
    m_info.cfColorFormat = format;
    m_info.bdBitDepth = depth;
    m_info.cBitsPerUnit = size_t(m_pixelBytes) * 8;
    m_info.bRGB = m_channels >= 3 && rgbOrder ? TRUE : FALSE;
    m_info.cROIWidth = m_info.cThumbnailWidth = m_width;
    m_info.cThumbnailHeight = m_height;
    m_info.cROITopY = top;
    m_info.cROIHeight = m_lines;
    m_info.oOrientation = O_NONE;
    m_param = {};
    m_param.pWStream = &m_stream;
    m_param.sbSubband = SB_ALL;
    m_param.uAlphaMode = m_codestreamAlpha ? 2 : 0;
    // readHeader moved the stream, and ImageStrDecInit reads the codestream from its beginning
    // again.
    container.seek(offset, 0);
    if (ImageStrDecInit(&m_info, &m_param, &m_context) != ICERR_OK) {
        // Cleared so that the destructor doesn't terminate a coder whose setup failed.
        m_context = nullptr;
        return false;
    }
    m_rows.assign(m_stride * bufferLines, 0);
    return true;
}

uint32_t JxrMacroblockDecoder::sampleAt(const uint8_t* p, int32_t k) const
{
    if (!m_sampleBytes) {
        // Packed: the fields lowest first.
        uint16_t v;
        memcpy(&v, p, 2);
        // In BD_565, 0x1234 splits into 20, 17 and 2, the middle field having 6 bits. BD_5 takes
        // three 5-bit fields and ignores the top bit.
        if (m_bitDepth == BD_565)
            return k == 0 ? v & 31u : k == 1 ? v >> 5 & 63u : uint32_t(v >> 11);
        return uint32_t(v >> (5 * k)) & 31u;
    }
    p += k * m_sampleBytes;
    switch (m_bitDepth) {
    case BD_8: return p[0];
    case BD_16:
    case BD_16F: {
        uint16_t v;
        memcpy(&v, p, 2);
        return v;
    }
    case BD_16S: {
        int16_t v;
        memcpy(&v, p, 2);
        // Sign-extended, so -2 comes out as 0xFFFFFFFE; BD_16F above is passed on as its raw bits.
        return uint32_t(int32_t(v));
    }
    default: {
        uint32_t v;
        memcpy(&v, p, 4);
        return v;
    }
    }
}

bool JxrMacroblockDecoder::decode(const Sink& sink)
{
    if (!m_context)
        return false;
    size_t handed = 0;
    uint32_t bufferLines = uint32_t(m_rows.size() / m_stride);
    return decodeMacroblockRows(m_context, m_rows.data(), bufferLines, m_stride, m_lines, [&](size_t decoded) {
        // A band goes out when all its 16 lines are there, or when the wanted lines have ended.
        // With 40 lines, bands 0 and 1 can leave at 16 and 32, and band 2 at 40, its last 8 lines
        // being padding.
        while (handed < decoded && (handed + kMacroblock <= decoded || decoded >= m_lines)) {
            handOn(sink, int32_t(handed / kMacroblock));
            handed += kMacroblock;
        }
    }, m_paddedHeight);
}

void JxrMacroblockDecoder::handOn(const Sink& sink, int32_t bufferRow)
{
    // The buffer begins at the first wanted row, but the sink is told the row within the whole
    // picture: buffer row 1 with m_firstRow 4 is 5.
    int32_t row = bufferRow + int32_t(m_rowCount ? m_firstRow : 0);
    uint32_t samples[kMaxSamples];
    int32_t perPixel = samplesPerPixel();
    for (uint32_t column = 0; column < m_paddedWidth / kMacroblock; ++column) {
        for (uint32_t r = 0; r < kMacroblock; ++r) {
            const uint8_t* line = m_rows.data() + (size_t(bufferRow) * kMacroblock + r) * m_stride;
            for (uint32_t c = 0; c < kMacroblock; ++c) {
                const uint8_t* p = line + (size_t(column) * kMacroblock + c) * size_t(m_pixelBytes);
                for (int32_t k = 0; k < perPixel; ++k)
                    samples[(r * kMacroblock + c) * uint32_t(perPixel) + uint32_t(k)] = sampleAt(p, k);
            }
        }
        // Samples lie row by row with a pixel's channels together: with 3 per pixel, row 2, column
        // 3, channel 1 is at (2 * 16 + 3) * 3 + 1 = 106. The next macroblock overwrites the array,
        // so the sink has to use or copy it during the call.
        sink(int32_t(column), row, samples);
    }
}

} // namespace render
