// Random formats, sizes, strides, palettes and pixels through the pixel row
// accessors and the rescaling copy. Every read and write stays inside the
// buffers (the sanitizers watch), a copy into an 8-bit RGBA target reads
// back as the source pixel under each target pixel, and formats that hold
// 8 bits a channel give back what was written.
#include "render/gpu/renderer/PixelConversion.h"
#include "render/gpu/renderer/PixelRowAccessor.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using render::PixelRowAccessor;

constexpr int32_t kBits[render::kPixelFormatCount] = {1, 2, 4, 8, 16, 16, 16, 16, 16, 24, 32, 32, 32, 32, 8, 32};

int32_t minimalRowBytes(int32_t format, int32_t width) { return (width * kBits[format] + 7) / 8; }

struct Image {
    int32_t format;
    int32_t width;
    int32_t height;
    int32_t rowBytes;
    std::vector<uint8_t> bytes;
};

Image makeImage(FuzzedDataProvider& in, int32_t format)
{
    Image image {format, in.ConsumeIntegralInRange<int32_t>(0, 40), in.ConsumeIntegralInRange<int32_t>(0, 40), 0, {}};
    image.rowBytes = minimalRowBytes(format, image.width) + in.ConsumeIntegralInRange<int32_t>(0, 9);
    image.bytes.resize(static_cast<size_t>(image.rowBytes) * static_cast<size_t>(image.height));
    for (uint8_t& b : image.bytes)
        b = in.ConsumeIntegral<uint8_t>();
    return image;
}

bool holdsBytes(int32_t format) { return format == 11 || format == 12 || format == 15; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const int32_t sourceFormat = in.ConsumeIntegralInRange<int32_t>(0, 15);
    const int32_t targetFormat = in.ConsumeIntegralInRange<int32_t>(4, 15);
    uint32_t palette[256];
    for (uint32_t& entry : palette)
        entry = in.ConsumeIntegral<uint32_t>();
    Image source = makeImage(in, sourceFormat);
    Image target = makeImage(in, targetFormat);

    auto reader = PixelRowAccessor::createReader(sourceFormat, source.bytes.data(), source.rowBytes, source.width,
        source.height, palette);
    auto writer = PixelRowAccessor::create(targetFormat, target.bytes.data(), target.rowBytes, target.width,
        target.height, nullptr);
    if (!reader || !writer)
        std::abort();
    render::copyScaled(*reader, *writer);

    // Into 8-bit RGBA: each target pixel is the source pixel under it.
    std::vector<uint8_t> rgba(static_cast<size_t>(target.width) * static_cast<size_t>(target.height) * 4);
    auto exact = PixelRowAccessor::create(15, rgba.data(), target.width * 4, target.width, target.height, nullptr);
    render::copyScaled(*reader, *exact);
    if (source.width > 0 && source.height > 0) {
        const uint64_t stepX = static_cast<uint64_t>(source.width) * 256 / static_cast<uint64_t>(std::max(target.width, 1));
        const uint64_t stepY = static_cast<uint64_t>(source.height) * 256 / static_cast<uint64_t>(std::max(target.height, 1));
        for (int32_t y = 0; y < target.height; ++y) {
            for (int32_t x = 0; x < target.width; ++x) {
                uint8_t expected[4];
                const int32_t sx = source.width == target.width ? x : static_cast<int32_t>((x * stepX) >> 8);
                reader->readRow(sx, static_cast<int32_t>((y * stepY) >> 8), expected, 1);
                if (std::memcmp(expected, &rgba[(static_cast<size_t>(y) * target.width + x) * 4], 4) != 0)
                    std::abort();
            }
        }
    }

    // Formats of 8 bits a channel give back what was written (an empty
    // source writes nothing).
    if (holdsBytes(targetFormat) && target.width > 0 && source.width > 0 && source.height > 0) {
        for (int32_t y = 0; y < target.height; ++y) {
            uint8_t back[40 * 4];
            writer->readRow(0, y, back, target.width);
            if (std::memcmp(back, &rgba[static_cast<size_t>(y) * target.width * 4], static_cast<size_t>(target.width) * 4))
                std::abort();
        }
    }
    return 0;
}
