#pragma once
// One codestream of a JPEG XR container decoded macroblock by macroblock:
// libjxr's rows, one macroblock row a call, handed on as 16 x 16 blocks of
// integer samples (pixel r * 16 + c, 'samplesPerPixel' words a pixel) with
// the block's column and row. Packed 16-bit codec output (555, 565) is
// unpacked into three samples, lowest field first.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include <windowsmediaphoto.h>

namespace render {

class JxrContainer;

class JxrMacroblockDecoder {
public:
    static constexpr uint32_t kMacroblock = 16;
    // The most samples a macroblock carries (four channels and alpha).
    static constexpr int32_t kMaxSamples = 5 * 256;
    using Sink = std::function<void(int32_t column, int32_t row, uint32_t* samples)>;

    JxrMacroblockDecoder() = default;
    JxrMacroblockDecoder(const JxrMacroblockDecoder&) = delete;
    JxrMacroblockDecoder& operator=(const JxrMacroblockDecoder&) = delete;
    ~JxrMacroblockDecoder();

    // Reads the codestream header at 'offset' ('alphaPass': a planar alpha
    // codestream). False when it does not read.
    bool readHeader(JxrContainer& container, uint32_t offset, bool alphaPass);
    // After readHeader: makes the decoder for a codestream of exactly the
    // expected size, its channels in RGB order ('rgbOrder') or BGR. False
    // for another size or output this decoder does not read.
    bool start(JxrContainer& container, uint32_t offset, uint32_t expectedWidth, uint32_t expectedHeight, bool rgbOrder);
    // Before start: decode only the macroblock rows first .. first + count
    // - 1 (one tile row); the rows handed on keep their place in the image.
    void restrictToRows(uint32_t first, uint32_t count)
    {
        m_firstRow = first;
        m_rowCount = count;
    }
    // Decodes every macroblock row (of the restriction) into 'sink'; false
    // when a call fails or the rows fall short (the blocks decoded before
    // are handed on).
    bool decode(const Sink& sink);

    uint32_t width() const { return m_width; }
    uint32_t height() const { return m_height; }
    // The size rounded up to whole macroblocks.
    uint32_t paddedWidth() const { return m_paddedWidth; }
    uint32_t paddedHeight() const { return m_paddedHeight; }
    // The tiling of the header read: counts of tile columns and rows, and
    // the macroblock rows of tile row 'row'.
    uint32_t tileColumns() const { return m_tileColumns; }
    uint32_t tileRows() const { return m_tileRows; }
    uint32_t tileRowStart(uint32_t row) const;
    uint32_t tileRowHeight(uint32_t row) const;
    // Whether a colour codestream carries its alpha channel inside.
    bool codestreamAlpha() const { return m_codestreamAlpha; }
    int32_t bitDepth() const { return m_bitDepth; }
    int32_t channels() const { return m_channels; }
    int32_t alphaSamples() const { return m_codestreamAlpha ? 1 : 0; }
    int32_t samplesPerPixel() const { return m_channels + alphaSamples(); }

private:
    uint32_t sampleAt(const uint8_t* pixel, int32_t k) const;
    void handOn(const Sink& sink, int32_t bufferRow);

    CWMImageInfo m_info {};
    CWMIStrCodecParam m_param {};
    WMPStream m_stream {};
    CTXSTRCODEC m_context = nullptr;
    int32_t m_channels = 0;
    int32_t m_bitDepth = 0;
    int32_t m_sampleBytes = 0;   // 0: packed, m_pixelBytes a pixel
    int32_t m_pixelBytes = 0;
    uint32_t m_width = 0, m_height = 0, m_paddedWidth = 0, m_paddedHeight = 0;
    uint32_t m_tileColumns = 1, m_tileRows = 1;
    uint32_t m_tileRowStarts[MAX_TILES + 1] = {};
    uint32_t m_firstRow = 0, m_rowCount = 0;   // count 0: every row
    uint32_t m_lines = 0;                      // the lines decoded
    bool m_codestreamAlpha = false;
    std::vector<uint8_t> m_rows;
    size_t m_stride = 0;
};

} // namespace render
