#pragma once
// The JPEG XR file container: a little-endian tag file ("II", 0xBC, 0x01)
// whose IFDs describe the coded image and alpha ranges, read from memory and
// written into a growing memory stream that the codec reads and writes
// through. The first error is kept and answered by every later call.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace render {

class JxrContainer {
public:
    enum : int {
        kOk = 0,
        kBadIfdIndex = -1,
        kNotJxr = -2,
        kReadFailure = -4,
        kFormatError = -5,
        kOutOfMemory = -6,
    };
    static constexpr int kMaxIfds = 63;
    static constexpr int kPixelFormatCount = 79;
    static constexpr int kUnknownPixelFormat = 80;
    // Pixel formats the bitmap encoder writes.
    static constexpr int kFormat24bppBGR = 1;
    static constexpr int kFormat32bppPBGRA = 17;

    enum Tag : uint16_t {
        kTagPixelFormat = 0xBC01,
        kTagImageWidth = 0xBC80,
        kTagImageHeight = 0xBC81,
        kTagImageOffset = 0xBCC0,
        kTagImageByteCount = 0xBCC1,
        kTagAlphaOffset = 0xBCC2,
        kTagAlphaByteCount = 0xBCC3,
        kTagImageBandPresence = 0xBCC4,
        kTagAlphaBandPresence = 0xBCC5,
    };

    // The 16-byte identifier of pixel format 'index' (0 ... 78).
    static void pixelFormatGuid(int index, uint8_t out[16]);

    JxrContainer() = default;
    JxrContainer(const JxrContainer&) = delete;
    JxrContainer& operator=(const JxrContainer&) = delete;

    // Reader. 'data' is kept by pointer.
    int open(const uint8_t* data, size_t length);
    int ifdCount() const { return m_error ? m_error : int(m_ifds.size()); }
    int pixelFormat(int ifd);
    uint32_t imageWidth(int ifd) { return requiredNumber(ifd, kTagImageWidth); }
    uint32_t imageHeight(int ifd) { return requiredNumber(ifd, kTagImageHeight); }
    uint32_t imageOffset(int ifd) { return requiredNumber(ifd, kTagImageOffset); }
    uint32_t imageByteCount(int ifd) { return requiredNumber(ifd, kTagImageByteCount); }
    uint32_t alphaOffset(int ifd) { return optionalNumber(ifd, kTagAlphaOffset, 0, 0); }
    uint32_t alphaByteCount(int ifd) { return optionalNumber(ifd, kTagAlphaByteCount, 0, 0); }
    uint8_t imageBandPresence(int ifd) { return uint8_t(optionalNumber(ifd, kTagImageBandPresence, 255, 0xFB)); }
    uint8_t alphaBandPresence(int ifd) { return uint8_t(optionalNumber(ifd, kTagAlphaBandPresence, 255, 0xFB)); }
    int error() const { return m_error; }

    // Writer: one IFD, its image data at 90 (no alpha) or 114 (alpha).
    int beginWrite();
    int beginIFD();
    int setPixelFormat(int index);
    int pixelFormatIndex() const { return m_pixelFormatIndex; }
    int setSize(uint32_t width, uint32_t height);
    int setAlpha(bool hasAlpha);
    int writeIFD();
    // After the image data: its byte count, and with alpha the alpha offset
    // (the even end of the image data).
    int finishWrite();
    // After the alpha data: its byte count.
    int finishAlpha();
    const uint8_t* writtenData() const { return m_buffer.data(); }
    size_t writtenSize() const { return m_size; }

    // The stream the codec reads and writes.
    size_t read(void* buffer, size_t n);
    // whence 0 from the start, 1 from the position, 2 back from the end;
    // negative results become 0. Answers the new position.
    size_t seek(int64_t offset, int whence);
    int write(const void* bytes, size_t n);
    size_t position() const { return m_position; }
    size_t size() const { return m_size; }

private:
    struct Entry {
        uint16_t tag;
        uint16_t type;
        uint32_t count;
        uint8_t inlineValue[4];
        std::vector<uint8_t> heapValue;
        bool allocated;
    };

    int fail(int error)
    {
        if (!m_error)
            m_error = error;
        return m_error;
    }
    int readIfd(uint32_t offset, uint32_t& next);
    int loadValue(Entry& entry);
    const Entry* find(int ifd, uint16_t tag);
    bool number(const Entry& entry, uint32_t& out) const;
    uint32_t requiredNumber(int ifd, uint16_t tag);
    uint32_t optionalNumber(int ifd, uint16_t tag, uint32_t missing, uint32_t bad);
    bool readU16(uint16_t& out);
    bool readU32(uint32_t& out);
    int writeU16(uint16_t v);
    int writeU32(uint32_t v);
    int patchU32(size_t at, uint32_t v);
    size_t evenEnd() const;

    std::vector<std::vector<Entry>> m_ifds;
    int m_error = 0;

    // Stream: a source when reading, an owned buffer when writing.
    const uint8_t* m_source = nullptr;
    std::vector<uint8_t> m_buffer;
    bool m_writing = false;
    size_t m_size = 0;
    size_t m_position = 0;

    // Writer fields.
    size_t m_fileStart = 0;
    size_t m_imageByteCountAt = 0;
    size_t m_nextIfdAt = 0;
    size_t m_alphaOffsetAt = 0;
    size_t m_alphaByteCountAt = 0;
    uint32_t m_imageStart = 0;
    uint32_t m_alphaStart = 0;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint8_t m_pixelFormat[16] = {};
    int m_pixelFormatIndex = kUnknownPixelFormat;
    bool m_hasAlpha = false;
    int m_ifdsBegun = 0;
};

} // namespace render
