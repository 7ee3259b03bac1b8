/*
 * Decodes pictures through one decoder and replaces it when a picture reports another size, then
 * decodes that same picture again.
 */
#include "media/video/codecs/sorenson/SorensonStream.h"

#include "media/video/codecs/sorenson/SorensonDequant.h"

namespace media::video {

SorensonStream::SorensonStream()
{
    // Taken before the decoder exists and released after it is destroyed.
    sorensonAcquireDequantTable();
    m_decoder = sorensonCreate(kProvisionalWidth, kProvisionalHeight);
}

SorensonStream::~SorensonStream()
{
    sorensonDestroy(m_decoder);
    sorensonReleaseDequantTable();
}

int32_t SorensonStream::decode(const uint8_t* data, uint32_t length, PixelImage* target)
{
    if (!m_decoder)
        return kSorensonOutOfMemory;
    const int32_t result = sorensonDecodeFrame(m_decoder, data, length, target);
    if (result != kSorensonSizeMismatch)
        return result;
    int32_t width = 0, height = 0;
    if (sorensonProbeHeader(m_decoder, data, length, nullptr, &width, &height) != kSorensonOk)
        return result;
    if (width > kLargestSide || height > kLargestSide)
        return result;
    // Pointers obtained from decoder() end here. If creation fails, the null decoder makes later
    // calls return out of memory.
    sorensonDestroy(m_decoder);
    m_decoder = sorensonCreate(width, height);
    return m_decoder ? sorensonDecodeFrame(m_decoder, data, length, target) : kSorensonOutOfMemory;
}

}
