#include "render/gpu/renderer/PixelConversion.h"

#include "render/gpu/renderer/PixelRowAccessor.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace render {

namespace {

constexpr uint8_t kDither[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
// Pixels moved through the row buffer at a time.
constexpr int32_t kRun = 256;

} // namespace

void copyScaled(const PixelRowAccessor& source, PixelRowAccessor& target)
{
    const int32_t targetWidth = target.width();
    const int32_t targetHeight = target.height();
    const int32_t sourceWidth = source.width();
    const int32_t sourceHeight = source.height();
    // A rectangle scaled down to nothing has nothing to copy, and a zero
    // target side would be a division by zero.
    if (targetWidth <= 0 || targetHeight <= 0 || sourceWidth <= 0 || sourceHeight <= 0)
        return;
    const uint64_t stepX = static_cast<uint64_t>(sourceWidth) * 256 / static_cast<uint64_t>(targetWidth);
    const uint64_t stepY = static_cast<uint64_t>(sourceHeight) * 256 / static_cast<uint64_t>(targetHeight);
    uint8_t run[kRun * 4];
    // Scaled across: each source row is read once, while target rows map to
    // it, and its pixels are picked into runs.
    std::vector<uint8_t> sourceRowPixels(sourceWidth == targetWidth ? 0 : size_t(sourceWidth) * 4);
    int32_t rowRead = -1;
    for (int32_t i = 0; i < targetHeight; ++i) {
        const int32_t sourceRow = static_cast<int32_t>((static_cast<uint64_t>(i) * stepY) >> 8);
        if (sourceWidth == targetWidth) {
            for (int32_t x = 0; x < targetWidth; x += kRun) {
                const int32_t count = std::min(kRun, targetWidth - x);
                source.readRow(x, sourceRow, run, count);
                target.writeRow(x, i, run, count);
            }
            continue;
        }
        if (sourceRow != rowRead) {
            for (int32_t x = 0; x < sourceWidth; x += kRun)
                source.readRow(x, sourceRow, sourceRowPixels.data() + size_t(x) * 4, std::min(kRun, sourceWidth - x));
            rowRead = sourceRow;
        }
        uint64_t sourceX = 0;
        for (int32_t x = 0; x < targetWidth; x += kRun) {
            const int32_t count = std::min(kRun, targetWidth - x);
            for (int32_t j = 0; j < count; ++j, sourceX += stepX)
                std::memcpy(run + j * 4, sourceRowPixels.data() + (sourceX >> 8) * 4, 4);
            target.writeRow(x, i, run, count);
        }
    }
}

void ditherRow(uint8_t* pixels, int32_t x, int32_t y, int32_t count)
{
    const uint8_t* row = kDither + (y & 3) * 4;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t add = row[(x + i) & 3];
        for (int c = 0; c < 4; ++c) {
            uint8_t& byte = pixels[i * 4 + c];
            byte = static_cast<uint8_t>(std::min<uint32_t>(byte + add, 255));
        }
    }
}

} // namespace render
