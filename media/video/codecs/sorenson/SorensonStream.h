#pragma once
// A stream of H.263-style pictures decoded in the order the decoder's
// callers follow: the dequantisation table held for the stream's life, a
// decoder at a provisional size, and on a size mismatch the header probed
// and the decoder made again at the picture's size.

#include "media/video/codecs/sorenson/SorensonVideoDecoder.h"

#include <cstdint>

namespace media::video {

class SorensonStream {
public:
    static constexpr int32_t kProvisionalWidth = 320;
    static constexpr int32_t kProvisionalHeight = 240;
    static constexpr int32_t kLargestSide = 32766;

    SorensonStream();
    ~SorensonStream();
    SorensonStream(const SorensonStream&) = delete;
    SorensonStream& operator=(const SorensonStream&) = delete;

    // Decodes one picture (into 'target' too when given); the codec's result.
    // A picture of another size re-creates the decoder once; sides above
    // kLargestSide are refused with the mismatch's result.
    int32_t decode(const uint8_t* data, uint32_t length, PixelImage* target = nullptr);

    // The decoder: its size, planes and strides after a successful decode.
    const SorensonVideoDecoder* decoder() const { return m_decoder; }

private:
    SorensonVideoDecoder* m_decoder = nullptr;
};

}
