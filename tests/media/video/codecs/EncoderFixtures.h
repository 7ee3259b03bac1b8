#pragma once
// Pictures and calls for the H.263-style encoder's tests: RGB pictures of
// flat tiles, of smooth noise and from the synthetic camera, one-call
// encoding, the encoder's own reconstruction and plane comparisons.

#include "media/video/codecs/PixelImage.h"
#include "media/video/codecs/sorenson/SorensonEncoderCore.h"
#include "media/video/codecs/sorenson/SorensonVideoDecoder.h"
#include "media/video/codecs/sorenson/SorensonVideoEncoder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace media::video::test {

struct RgbPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bytes;   // B, G, R, A per pixel, rows top-down

    RgbPicture(int32_t w, int32_t h) : width(w), height(h), bytes(size_t(w) * size_t(h) * 4, 0xFF) {}
    void set(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b);
    PixelImage image() const;
};

// 16x16 tiles of flat colours (one per macroblock).
RgbPicture flatTiles(int32_t width, int32_t height, uint32_t seed);
// One grey level everywhere.
RgbPicture flatGrey(int32_t width, int32_t height, uint8_t level);
// Smooth waves drifting by a pixel or two a frame, with a little noise.
RgbPicture movingTexture(int32_t width, int32_t height, uint32_t frame);
// Frame 'frame' of the synthetic camera: colour bars, a moving square, the number.
RgbPicture cameraPicture(int32_t width, int32_t height, uint32_t frame);

struct EncoderDeleter {
    void operator()(SorensonVideoEncoder* e) const { sorensonEncoderDestroy(e); }
};
using Encoder = std::unique_ptr<SorensonVideoEncoder, EncoderDeleter>;

struct DecoderDeleter {
    void operator()(SorensonVideoDecoder* d) const { sorensonDestroy(d); }
};
using Decoder = std::unique_ptr<SorensonVideoDecoder, DecoderDeleter>;

Encoder makeEncoder(int32_t width, int32_t height, const SorensonEncoderParams& params = {});

struct Encoded {
    int32_t result = -1;
    std::vector<uint8_t> bytes;
    int32_t pictureType = -1;
    uint32_t score = 1000;
};

struct EncodeCall {
    bool keyFrame = false;
    int32_t targetBytes = 0;
    int32_t quality = 80;
    float frameRate = 15;
    uint32_t capacity = 1 << 20;
    bool wantScore = true;
};

Encoded encode(const Encoder& encoder, const RgbPicture& picture, const EncodeCall& call);

// The frame the last successful picture was reconstructed into.
const SorensonEncoderFrame& lastReconstruction(const Encoder& encoder, int32_t pictureType);

// The first luma or chroma difference between a decoded picture and the
// encoder's reconstruction over the picture's size, or "" when they agree.
std::string firstDifference(const SorensonVideoDecoder& decoded, const SorensonVideoEncoder& encoder, const SorensonEncoderFrame& frame);

// PSNR of the luma plane of 'frame' against the encoder's input planes.
double lumaPsnr(const SorensonVideoEncoder& encoder, const SorensonEncoderFrame& frame);

// The bits of 'bytes' as '0' and '1' characters.
std::string bitString(const uint8_t* bytes, size_t bitCount);

}
