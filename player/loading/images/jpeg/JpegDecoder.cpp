/*
 * Decodes a JPEG stream into a 32-bit bitmap store through libjpeg, reached by the qxJpeg calls on
 * one record. readHeader may run ahead of decode; otherwise setSource names the reader and decode
 * reads the header itself. decode checks the image size and sets the scaling, then decodeStarted
 * picks the output colours, reads the rows and converts them to ARGB, directly or after deblocking
 * in separate planes. Failures leave a code in m_status, and decode aborts the record when
 * decodeStarted fails, so the latter just returns.
 */
#include "player/loading/images/jpeg/JpegDecoder.h"

#include "base/BufferLimits.h"
#include "player/core/services/BitmapLimits.h"
#include "player/loading/images/jpeg/JpegDeblocking.h"
#include "player/loading/images/jpeg/JpegRows.h"
#include "render/bitmaps/core/SBitmapCore.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include <jpeglib.h>

namespace coreplayer {

namespace {

// 'value' is 8.8 fixed point, 256 being 1.0; it matters just when 'on' is set.
struct Strength {
    bool on;
    uint32_t value;
};

// The caller's value v scales the stream's base (1.0 without one).
Strength deblockingStrength(uint16_t callerValue, bool streamSet, uint16_t streamValue)
{
    uint32_t base = streamSet ? streamValue : 256;
    bool on = callerValue != 0 || (streamSet && streamValue != 0);
    uint32_t value = base;
    // A caller value of 512 on a stream base of 128 gives 512 * 128 / 256 = 256. Products from
    // 2^24 up would need more than 16 bits and become 65535. With a caller value of 0 the stream's
    // own value stands.
    if (callerValue != 0) {
        uint64_t product = uint64_t(callerValue) * base;
        value = product >= (uint64_t(1) << 24) ? 65535 : uint32_t(product / 256);
    }
    return { on, value };
}

int64_t quantSum(const JQUANT_TBL* table)
{
    // -1 tells jpegThresholds that the table is missing; a real sum cannot be negative.
    if (!table)
        return -1;
    int64_t sum = 0;
    for (int i = 0; i < DCTSIZE2; ++i)
        sum += table->quantval[i];
    return sum;
}

// Two plane buffers and a row of library output; freed with the decode.
struct DecodeBuffers {
    std::unique_ptr<uint8_t[]> planes;
    std::unique_ptr<uint8_t[]> scratch;
    std::unique_ptr<uint8_t[]> row;
};

} // namespace

JpegDecoder::JpegDecoder() : m_record(qxJpegNew()) { }

JpegDecoder::~JpegDecoder() { qxJpegFree(m_record); }

int JpegDecoder::messageCode() const { return m_record ? qxJpegMessageCode(m_record) : 0; }

int32_t JpegDecoder::imageWidth() const { return m_record ? int32_t(qxJpegInfo(m_record)->image_width) : 0; }

int32_t JpegDecoder::imageHeight() const { return m_record ? int32_t(qxJpegInfo(m_record)->image_height) : 0; }

void JpegDecoder::setSource(JpegReader& reader)
{
    m_reader = &reader;
    if (m_record)
        qxJpegSetReader(m_record, &reader);
}

bool JpegDecoder::readHeader(JpegReader& reader, bool& headerIncomplete)
{
    if (!m_record)
        return false;
    // A header read earlier but not decoded is dropped before the new source is set.
    if (m_imageHeaderRead)
        qxJpegAbort(m_record);
    m_imageHeaderRead = false;
    setSource(reader);
    int status = qxJpegReadHeader(m_record, 0);
    if (status < 0) {
        m_status = status;
        // The flag is raised here but not cleared, so the caller has to initialise it.
        if (status == kQxJpegHeaderIncomplete)
            headerIncomplete = true;
        qxJpegAbort(m_record);
        return false;
    }
    // A status that is neither negative nor kQxJpegHeaderOk still answers true. The flag then
    // stays false, and decode reads on for a header from the same reader.
    m_imageHeaderRead = status == kQxJpegHeaderOk;
    return true;
}

bool JpegDecoder::decode(render::SBitmapCore& store, bool& headerIncomplete, uint16_t deblocking, int32_t reduction)
{
    if (!m_record || !m_reader)
        return false;
    if (!m_imageHeaderRead) {
        int status = qxJpegReadHeader(m_record, 1);
        if (status != kQxJpegHeaderOk) {
            // Here an image header is required, so a non-negative status other than
            // kQxJpegHeaderOk is a failure too and is stored as kQxJpegFailed.
            m_status = status < 0 ? status : kQxJpegFailed;
            if (status == kQxJpegHeaderIncomplete)
                headerIncomplete = true;
            qxJpegAbort(m_record);
            return false;
        }
    }
    // The header is used up by this decode, whether it succeeds or not; the next one reads its
    // own.
    m_imageHeaderRead = false;
    jpeg_decompress_struct* info = qxJpegInfo(m_record);
    // Tests the full size from the header, before scaling; decodeStarted tests the scaled output
    // size.
    m_sizeRefused = !bitmapSizeValidForVersion(m_contentVersion, info->image_width, info->image_height);
    if (m_sizeRefused) {
        m_status = kQxJpegFailed;
        qxJpegAbort(m_record);
        return false;
    }
    info->scale_num = 8;
    // A reduction of 2 gives 8/16, half of each side; 1 and below give full size. This must be set
    // before decompression starts.
    info->scale_denom = 8 * unsigned(reduction > 1 ? reduction : 1);
    bool ok = decodeStarted(store, deblocking);
    if (!ok)
        qxJpegAbort(m_record);
    return ok;
}

bool JpegDecoder::decodeStarted(render::SBitmapCore& store, uint16_t deblocking)
{
    jpeg_decompress_struct* info = qxJpegInfo(m_record);
    uint16_t streamValue = 0;
    bool streamSet = qxJpegStreamDeblocking(m_record, &streamValue) != 0;
    Strength strength = deblockingStrength(deblocking, streamSet, streamValue);

    // The filter works on luma and chroma planes, so other colour spaces are decoded without it
    // even when the strength is on.
    bool filter = strength.on && (info->jpeg_color_space == JCS_GRAYSCALE || info->jpeg_color_space == JCS_YCbCr);
    switch (info->jpeg_color_space) {
    case JCS_GRAYSCALE: info->out_color_space = JCS_GRAYSCALE; break;
    // With the filter the rows stay YCbCr, since each plane has its own threshold, and are
    // converted afterwards. Without it the library writes BGRX itself.
    case JCS_YCbCr: info->out_color_space = filter ? JCS_YCbCr : JCS_EXT_BGRX; break;
    case JCS_RGB: info->out_color_space = JCS_EXT_BGRX; break;
    case JCS_CMYK:
    case JCS_YCCK: info->out_color_space = JCS_CMYK; break;
    default: break;
    }

    int status = qxJpegStartDecompress(m_record);
    if (status < 0) {
        m_status = status;
        return false;
    }
    // The output size and component count are valid from here on, after the start call, and
    // include the scaling.
    int32_t width = int32_t(info->output_width);
    int32_t height = int32_t(info->output_height);
    int32_t components = info->output_components;
    if (info->output_width > unsigned(kMaxOutputSide) || info->output_height > unsigned(kMaxOutputSide)
        || width == 0 || height == 0) {
        m_status = kQxJpegFailed;
        return false;
    }
    JpegPlaneSize plane = jpegPlaneSize(width, height);
    // For 100 x 50 pixels in three components the plane is 128 x 80, so 30720 bytes in total. The
    // 64-bit result is compared with the limit before anything is allocated.
    int64_t planeBytes = jpegPlaneBytes(components, width, height);
    if (filter && planeBytes > int64_t(base::kMaxBufferBytes)) {
        m_status = kQxJpegFailed;
        return false;
    }

    // Remembers whether the bits were set up here: failures below free those, but leave bits the
    // store already had.
    bool allocated = false;
    if (!store.hasBits()) {
        if (!store.setup(render::kBitmap32, width, height, nullptr, false, false)) {
            store.freeBits(false);
            m_status = kQxJpegFailed;
            return false;
        }
        allocated = true;
    } else if (store.format() != render::kBitmap32 || store.width() != width || store.height() != height) {
        // An existing bitmap is reused when format and size match exactly; it is not resized.
        m_status = kQxJpegFailed;
        return false;
    }

    DecodeBuffers buffers;
    // In the direct case the library writes straight into the store's row and needs no row buffer.
    // The filter excludes this case, as its output is grey or YCbCr.
    bool direct = info->out_color_space == JCS_EXT_BGRX;
    if (filter) {
        // The nothrow form gives null on failure, so the store can be released and a status set
        // below instead of an exception passing through.
        buffers.planes.reset(new (std::nothrow) uint8_t[size_t(planeBytes)]);
        buffers.scratch.reset(new (std::nothrow) uint8_t[size_t(int64_t(plane.width) * plane.height)]);
    }
    if (!direct)
        buffers.row.reset(new (std::nothrow) uint8_t[size_t(width) * size_t(components)]);
    if ((filter && (!buffers.planes || !buffers.scratch)) || (!direct && !buffers.row)) {
        if (allocated)
            store.freeBits(false);
        m_status = kQxJpegFailed;
        return false;
    }

    store.lockBits(true);
    uint8_t* bits = store.getBits();
    int32_t stride = store.rowBytes();
    int64_t planeSize = int64_t(plane.width) * plane.height;
    for (int32_t y = 0; y < height; ++y) {
        auto* out = reinterpret_cast<uint32_t*>(bits + int64_t(y) * stride);
        uint8_t* target = direct ? reinterpret_cast<uint8_t*>(out) : buffers.row.get();
        // One row per call. An answer of 0 is stored as kQxJpegFailed, because 0 in m_status
        // stands for a finished decode.
        int read = qxJpegReadScanlines(m_record, &target, 1);
        if (read != 1) {
            store.unlockBits();
            if (allocated)
                store.freeBits(false);
            m_status = read < 0 ? read : kQxJpegFailed;
            return false;
        }
        if (filter) {
            // Splits the interleaved row among the planes, which lie one after another planeSize
            // bytes apart. No pixels reach the store until all rows are in.
            for (int32_t c = 0; c < components; ++c)
                fillJpegPlaneRow(buffers.planes.get() + c * planeSize, plane.width, y, target, width, components, c);
            continue;
        }
        switch (info->out_color_space) {
        case JCS_GRAYSCALE: greyRowToArgb(target, out, width); break;
        case JCS_EXT_BGRX: bgrxRowToArgb(out, width); break;
        case JCS_CMYK: invertedCmykRowToArgb(target, out, width); break;
        // Rows in any other colour space are still read but come out as transparent black.
        default: std::fill(out, out + width, 0u); break;
        }
    }

    if (filter) {
        // Table 0 gives the luma threshold and table 1 the chroma one; the first component is
        // treated as luma, the others as chroma.
        JpegThresholds t = jpegThresholds(strength.value, quantSum(info->quant_tbl_ptrs[0]), quantSum(info->quant_tbl_ptrs[1]));
        for (int32_t c = 0; c < components; ++c) {
            uint8_t* p = buffers.planes.get() + c * planeSize;
            // The bottom margin copies the last image row, so this waits until the read loop has
            // ended. One scratch plane serves all components in turn.
            finishJpegPlane(p, plane.width, plane.height, height);
            deblockJpegPlane(p, buffers.scratch.get(), plane.width, plane.height, c == 0 ? t.luma : t.chroma);
        }
        for (int32_t y = 0; y < height; ++y) {
            auto* out = reinterpret_cast<uint32_t*>(bits + int64_t(y) * stride);
            // Skips the 8 margin rows and 8 margin columns: for y = 0 and a plane width of 128 the
            // first pixel is at 8 * 128 + 8 = 1032.
            int64_t at = int64_t(y + 8) * plane.width + 8;
            const uint8_t* luma = buffers.planes.get() + at;
            if (components == 1)
                greyRowToArgb(luma, out, width);
            else
                yccRowToArgb(luma, luma + planeSize, luma + 2 * planeSize, out, width);
        }
    }
    store.unlockBits();
    // Runs the source's end step; the image is complete whatever it answers.
    if (qxJpegFinishDecompress(m_record) < 0)
        qxJpegAbort(m_record);
    // Replaces the code of any earlier failure, even if the finishing step above failed.
    m_status = 0;
    return true;
}

} // namespace coreplayer
