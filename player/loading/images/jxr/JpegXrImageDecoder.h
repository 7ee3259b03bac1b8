#pragma once
// The first image of a JPEG XR file into a format-5 bitmap (premultiplied),
// macroblock by macroblock: the colour codestream, then a separate alpha
// codestream when the file has one. The codec's rows are handed on as
// 16 x 16 macroblocks of 32-bit samples, converted to 8 bits in place
// (JxrSamples.h) and written straight into the target's padded bits.
//
// The codec output read here: 8-bit grey, 8-bit RGB or BGR (24 or 32 bits
// a pixel), 8-bit BGRA and premultiplied BGRA, and 8-bit planar alpha;
// other pixel formats are refused by decode.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace render {
class JxrContainer;
class JxrMacroblockDecoder;
class SBitmapCore;
}

namespace coreplayer {

class CorePlayer;

class JpegXrImageDecoder {
public:
    JpegXrImageDecoder(const uint8_t* data, uint32_t length, render::SBitmapCore* target, CorePlayer* player);
    ~JpegXrImageDecoder();
    JpegXrImageDecoder(const JpegXrImageDecoder&) = delete;
    JpegXrImageDecoder& operator=(const JpegXrImageDecoder&) = delete;

    // 1 with the size and alpha known; '*alphaProvisional' becomes true only
    // for a separate alpha plane.
    int readHeader(bool* alphaProvisional);
    // 1 when decoded (a damaged colour plane counts, with the macroblocks
    // written); 0 without a header, for ranges outside the data, refused
    // formats and a failed alpha plane.
    int decode();

    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    bool hasAlpha() const { return m_hasAlpha; }

private:
    // The codec's macroblock (mx, my) of 256 pixels' samples.
    void writeImageMacroblock(render::JxrMacroblockDecoder& codec, int32_t mx, int32_t my, uint32_t* samples);
    void writeAlphaMacroblock(render::JxrMacroblockDecoder& codec, int32_t mx, int32_t my, uint32_t* samples);
    bool rangeInData(int64_t offset, int64_t count) const;
    // The target's bits (set up on first use) and its stride in pixels.
    uint32_t* prepareTarget(render::JxrMacroblockDecoder& codec, int32_t& stride);
    void endLock();

    bool m_locked = false;
    render::SBitmapCore* m_target;
    std::unique_ptr<render::JxrContainer> m_container;
    bool m_hasAlpha = false;
    int32_t m_width = 0;
    int32_t m_height = 0;
    const uint8_t* m_data;
    uint32_t m_length;
    CorePlayer* m_player;
    uint8_t m_format = 0;
};

} // namespace coreplayer
