#pragma once
// Decodes JPEG data from memory into a format-5 bitmap store, with the
// optional block-edge post-filter. Failures are answers (false), never
// exceptions; the library's message code of the last failure stays readable
// (JERR_IMAGE_TOO_BIG when the header announced more than the library takes).

#include "player/loading/images/jpeg/JpegLibrary.h"

#include <cstddef>
#include <cstdint>

namespace render { class SBitmapCore; }

namespace coreplayer {


using JpegReader = QxJpegReader;

inline JpegReader jpegReaderOf(const uint8_t* data, size_t length) { return { data, 0, length, 0, 0 }; }

class JpegDecoder {
public:
    // Output sides above this fail the decode.
    static constexpr int32_t kMaxOutputSide = 65500;

    JpegDecoder();
    ~JpegDecoder();
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;

    // Reads the header from 'reader' (kept by pointer until replaced); a
    // tables-only stream passes. 'headerIncomplete' becomes true when the
    // data ended inside the header.
    bool readHeader(JpegReader& reader, bool& headerIncomplete);
    // Points the source at another reader (a tag's image data after its tables).
    void setSource(JpegReader& reader);
    int32_t imageWidth() const;
    int32_t imageHeight() const;

    // Decodes into 'store' (allocated as format 5 with the output size when
    // it has no pixels; one with pixels must have that format and size).
    // 'deblocking' is the caller's 8.8 strength (0 none); the output size is
    // divided by 'reduction'. The header is read first unless readHeader
    // already read an image header.
    bool decode(render::SBitmapCore& store, bool& headerIncomplete, uint16_t deblocking, int32_t reduction);

    // The bitmap size limits of content of 'version' (the largest ones
    // until set): an image whose header declares more fails its decode
    // before the library allocates for it.
    void setContentVersion(int version) { m_contentVersion = version; }
    // Whether the last decode failed on those limits.
    bool sizeRefused() const { return m_sizeRefused; }

    // The library's message code of the last failure, 0 when none.
    int messageCode() const;
    // The status of the last library call that failed (kQxJpegFailed,
    // kQxJpegHeaderIncomplete), 0 when none.
    int lastStatus() const { return m_status; }

private:
    bool decodeStarted(render::SBitmapCore& store, uint16_t deblocking);

    QxJpegRecord* m_record;
    JpegReader* m_reader = nullptr;
    bool m_imageHeaderRead = false;
    int m_contentVersion = 255;
    int m_status = 0;
    bool m_sizeRefused = false;
};

} // namespace coreplayer
