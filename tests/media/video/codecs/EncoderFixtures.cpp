/*
 * Supplies the encoder tests with repeatable input and with ways to judge the result. A picture is
 * drawn into a packed 32-bit buffer, lent to the encoder as an image for one call, and the bytes,
 * picture type and score come back together. The comparison helpers then read the encoder's
 * internal planes, so they describe its latest state and belong right after the encode they check.
 */
#include "tests/media/video/codecs/EncoderFixtures.h"

#include "media/capture/devices/SyntheticCameraSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace media::video::test {

void RgbPicture::set(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b)
{
    // The fourth byte is not written and keeps the 0xFF from the constructor. Coordinates are not
    // checked.
    uint8_t* p = bytes.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
    p[0] = b;
    p[1] = g;
    p[2] = r;
}

PixelImage RgbPicture::image() const
{
    // The image borrows this picture's bytes, so the picture must outlive it. The cast is needed
    // because the image takes a non-const pointer.
    return { kPixelFormat32, width, height, 0, width * 4, const_cast<uint8_t*>(bytes.data()) };
}

RgbPicture flatTiles(int32_t width, int32_t height, uint32_t seed)
{
    RgbPicture picture(width, height);
    std::mt19937 random(seed);
    // Rounded up so that a partial tile at the right or bottom edge has a colour too: a width of
    // 20 gives 2 columns.
    const int32_t columns = (width + 15) / 16, rows = (height + 15) / 16;
    std::vector<uint32_t> colours(size_t(columns) * size_t(rows));
    for (uint32_t& c : colours)
        c = random();
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t c = colours[size_t(y / 16) * size_t(columns) + size_t(x / 16)];
            picture.set(x, y, uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16));
        }
    return picture;
}

RgbPicture flatGrey(int32_t width, int32_t height, uint8_t level)
{
    RgbPicture picture(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            picture.set(x, y, level, level, level);
    return picture;
}

RgbPicture movingTexture(int32_t width, int32_t height, uint32_t frame)
{
    RgbPicture picture(width, height);
    // Seeding with the frame number gives the same noise whenever the same frame is drawn again.
    std::mt19937 random(frame);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // The phase stays equal where x falls by 2 and y grows by 1 per frame, so the pattern
            // drifts left and down by whole pixels.
            const double u = (x + 2.0 * frame) * 0.11, v = (y - 1.0 * frame) * 0.07;
            // From -4 to 4, shared by the three channels of a pixel. With the wave's 128 ± 90 the
            // values run from 34 to 222.
            const int noise = int(random() % 9) - 4;
            const auto channel = [&](double phase) { return uint8_t(std::clamp(128 + 90 * std::sin(u + phase) * std::cos(v - phase) + noise, 0.0, 255.0)); };
            picture.set(x, y, channel(0), channel(0.7), channel(1.9));
        }
    return picture;
}

RgbPicture cameraPicture(int32_t width, int32_t height, uint32_t frame)
{
    const platform::CameraFrameRef drawn = platform::SyntheticCameraSource::drawFrame(width, height, frame);
    RgbPicture picture(width, height);
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(picture.bytes.data() + size_t(y) * size_t(width) * 4, drawn->row(y), size_t(width) * 4);
    return picture;
}

Encoder makeEncoder(int32_t width, int32_t height, const SorensonEncoderParams& params)
{
    // Creation can give null or an encoder without a core; parameters are set only when both
    // exist, and the encoder is returned either way for the caller to check.
    Encoder encoder(sorensonEncoderCreate(width, height));
    if (encoder && encoder->core)
        sorensonEncoderSetParams(encoder.get(), params);
    return encoder;
}

Encoded encode(const Encoder& encoder, const RgbPicture& picture, const EncodeCall& call)
{
    Encoded out;
    out.bytes.assign(call.capacity, 0);
    // In: the room in the buffer. Out: the length the result is cut to.
    uint32_t length = call.capacity;
    out.result = sorensonEncodeFrame(encoder.get(), picture.image(), call.keyFrame ? 1 : 0, call.targetBytes, call.quality, call.frameRate,
                                     out.bytes.data(), length, call.wantScore ? &out.score : nullptr, out.pictureType);
    out.bytes.resize(length);
    return out;
}

const SorensonEncoderFrame& lastReconstruction(const Encoder& encoder, int32_t pictureType)
{
    SorensonEncoderCore& core = *encoder->core;
    // Type 2 is read from the current slot and other types from the opposite one, so pass the type
    // of the picture just encoded.
    return pictureType == 2 ? core.frames[core.current] : core.frames[1 - core.current];
}

std::string firstDifference(const SorensonVideoDecoder& decoded, const SorensonVideoEncoder& encoder, const SorensonEncoderFrame& frame)
{
    const SorensonEncoderCore& core = *encoder.core;
    for (int plane = 0; plane < 3; ++plane) {
        // Chroma planes are half size rounded up: a width of 37 has 19 chroma columns.
        const int32_t w = plane == 0 ? encoder.width : (encoder.width + 1) / 2;
        const int32_t h = plane == 0 ? encoder.height : (encoder.height + 1) / 2;
        const uint8_t* ours = plane == 0 ? frame.luma[kFullPlane] : frame.chroma[plane - 1];
        const int32_t ourStride = plane == 0 ? core.lumaStride : core.chromaStride;
        const int32_t theirStride = plane == 0 ? decoded.yStride : decoded.uvStride;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                // The two sides have their own strides, so each offset is computed separately;
                // only the visible area is compared, not the padding.
                const int a = decoded.planes[plane][ptrdiff_t(y) * theirStride + x], b = ours[ptrdiff_t(y) * ourStride + x];
                if (a != b)
                    return "plane " + std::to_string(plane) + " (" + std::to_string(x) + ", " + std::to_string(y) + "): decoded " +
                           std::to_string(a) + ", reconstructed " + std::to_string(b);
            }
    }
    return "";
}

double lumaPsnr(const SorensonVideoEncoder& encoder, const SorensonEncoderFrame& frame)
{
    // The input plane's rows are alignedWidth apart, while the reconstruction uses lumaStride.
    const int32_t aw = encoder.core->picture.alignedWidth;
    double error = 0;
    for (int32_t y = 0; y < encoder.height; ++y)
        for (int32_t x = 0; x < encoder.width; ++x) {
            const double d = double(encoder.planes[0][ptrdiff_t(y) * aw + x]) - frame.luma[kFullPlane][ptrdiff_t(y) * encoder.core->lumaStride + x];
            error += d * d;
        }
    error /= double(encoder.width) * encoder.height;
    // Equal planes would divide by zero, so 99 stands for a perfect match. A mean squared error of
    // 1 gives about 48.1 dB.
    return error == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / error);
}

std::string bitString(const uint8_t* bytes, size_t bitCount)
{
    std::string s;
    // Bit 0 is the top bit of the first byte: 0xA0 with a count of 3 reads "101".
    for (size_t i = 0; i < bitCount; ++i)
        s += (bytes[i >> 3] >> (7 - (i & 7)) & 1) ? '1' : '0';
    return s;
}

}
