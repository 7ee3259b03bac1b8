/*
 * Ties a decoder core, a colour converter and a table of plane pointers into one object. Decoding
 * hands the compressed bytes to the core, stores the planes and strides it returns in the object,
 * and then converts from those stored values if a target is given. The table holds pointers handed
 * out by the core, so destruction frees the table without freeing its entries one by one.
 */
#include "media/video/codecs/sorenson/SorensonVideoDecoder.h"

#include "media/video/codecs/CodecMemory.h"
#include "media/video/codecs/PixelImage.h"
#include "media/video/codecs/sorenson/SorensonCodeTables.h"
#include "media/video/codecs/sorenson/SorensonDecoderCore.h"
#include "media/video/codecs/yuv/YuvConversion.h"
#include "media/video/codecs/yuv/YuvToRgbConverter.h"

#include <new>

namespace media::video {

SorensonVideoDecoder* sorensonCreate(int32_t width, int32_t height)
{
    auto* decoder = static_cast<SorensonVideoDecoder*>(codecAlloc(sizeof(SorensonVideoDecoder)));
    if (!decoder)
        return nullptr;
    // The allocator returns plain storage, so the object is constructed in place; this sets core
    // to null before anything can read it.
    new (decoder) SorensonVideoDecoder;
    decoder->width = width;
    decoder->height = height;
    decoder->planes = static_cast<uint8_t**>(codecAlloc(4 * sizeof(uint8_t*)));
    if (!decoder->planes) {
        codecFree(decoder);
        return nullptr;
    }
    // The result is not examined here. An object without a core is still returned, and the later
    // calls answer kSorensonNoCore for it.
    createDecoderCore(width, height, decoder->core);
    decoder->colorConverter = yuvConverterCreate(0, 0);
    return decoder;
}

int32_t sorensonDestroy(SorensonVideoDecoder* decoder)
{
    if (!decoder)
        return kSorensonOk;
    if (decoder->colorConverter)
        yuvConverterDestroy(decoder->colorConverter);
    destroyDecoderCore(decoder->core);
    codecFree(decoder->planes);
    codecFree(decoder);
    return kSorensonOk;
}

int32_t sorensonDecodeFrame(SorensonVideoDecoder* decoder, const uint8_t* data, uint32_t length, PixelImage* target)
{
    if (!decoder || !decoder->core)
        return kSorensonNoCore;
    // Its code trees went with a heap abort.
    if (decoder->core->treesGeneration != sorensonCodeTablesGeneration())
        return kSorensonOutOfMemory;
    // The core fills local variables, so a failed decode leaves the previously stored pointers and
    // strides unchanged.
    uint8_t* planes[3];
    int32_t yStride = 0, uvStride = 0;
    const int32_t result = decodePicture(*decoder->core, data, length, planes, yStride, uvStride);
    if (result != kSorensonOk)
        return result;
    for (int i = 0; i < 3; ++i)
        decoder->planes[i] = planes[i];
    // A null alpha entry makes yuvConvertRows skip its alpha pass.
    decoder->planes[kPlaneAlpha] = nullptr;
    decoder->yStride = yStride;
    decoder->uvStride = uvStride;
    // Must follow the assignments above, because the conversion reads the decoder's stored planes;
    // field 0 selects the whole picture.
    if (target)
        yuvConvertField(*decoder, *target, 0);
    return kSorensonOk;
}

int32_t sorensonProbeHeader(SorensonVideoDecoder* decoder, const uint8_t* data, uint32_t length, int32_t* outPictureType, int32_t* outWidth,
                            int32_t* outHeight)
{
    if (!decoder || !decoder->core)
        return kSorensonNoCore;
    SorensonBitBuffer& bits = decoder->core->bits;
    attachForReading(bits, data, length);
    SorensonPictureHeader header;
    const int32_t result = readPictureHeader(bits, header);
    takeStatus(bits);
    // The outputs are written even when the header could not be read, so look at the result before
    // using them.
    if (outPictureType)
        *outPictureType = header.pictureType;
    if (outWidth)
        *outWidth = header.width;
    if (outHeight)
        *outHeight = header.height;
    return result;
}

int32_t sorensonSetOption(SorensonVideoDecoder* decoder, const SorensonOption& option)
{
    // The id is tested first: an unknown id gives kSorensonBadOption even for a null decoder.
    if (option.id != kSorensonOptionDeblocking)
        return kSorensonBadOption;
    if (!decoder || !decoder->core)
        return kSorensonNoCore;
    decoder->core->deblockingChoice = option.value;
    return kSorensonOk;
}

void sorensonGetPlanes(const SorensonVideoDecoder* decoder, uint8_t* outPlanes[4], int32_t* outYStride, int32_t* outUvStride,
                       int32_t* outAlphaStride)
{
    for (int i = 0; i < 4; ++i)
        outPlanes[i] = decoder->planes[i];
    if (outYStride)
        *outYStride = decoder->yStride;
    if (outUvStride)
        *outUvStride = decoder->uvStride;
    if (outAlphaStride)
        *outAlphaStride = decoder->alphaStride;
}

}
