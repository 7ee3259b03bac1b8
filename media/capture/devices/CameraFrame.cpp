#include "media/capture/devices/CameraFrame.h"

#include <algorithm>
#include <cstring>

namespace platform {

void copyReversedWords(uint8_t* destination, const uint8_t* source, size_t n)
{
    size_t words = n / 4;
    bool aligned = (reinterpret_cast<uintptr_t>(destination) | reinterpret_cast<uintptr_t>(source)) % 4 == 0;
    if (aligned) {
        auto* out = reinterpret_cast<uint32_t*>(destination);
        const auto* in = reinterpret_cast<const uint32_t*>(source);
        for (size_t i = 0; i < words; ++i)
            out[i] = in[words - 1 - i];
        return;
    }
    for (size_t i = 0; i < words; ++i)
        memcpy(destination + i * 4, source + (words - 1 - i) * 4, 4);
}

void copyCentredFrame(const CameraPixelBuffer& source, uint8_t* destination, int32_t w, int32_t h, bool flipRows,
                      bool mirrorRows)
{
    const int32_t W = source.width, H = source.height, S = source.rowBytes;
    const int32_t d = w * 4;
    size_t destinationOffset = 0;
    size_t sourceOffset = 0;
    if (w >= W)
        destinationOffset += size_t(2 * (w - W)) & ~size_t(3);
    else
        sourceOffset += size_t((W - w) / 2) * 4;
    if (h >= H)
        destinationOffset += size_t((h - H) / 2) * size_t(d);
    else
        sourceOffset += size_t((H - h) / 2) * size_t(S);
    const int32_t rows = std::min(h, H);
    const size_t bytes = size_t(std::min(d, S));
    const uint8_t* in = source.bytes.data() + sourceOffset;
    uint8_t* out = destination + destinationOffset;
    if (S == d && flipRows && mirrorRows) {
        copyReversedWords(out, in, size_t(rows) * bytes);
        return;
    }
    if (S == d && !flipRows && !mirrorRows) {
        memcpy(out, in, size_t(rows) * bytes);
        return;
    }
    for (int32_t r = 0; r < rows; ++r) {
        const uint8_t* from = in + size_t(flipRows ? rows - 1 - r : r) * size_t(S);
        uint8_t* to = out + size_t(r) * size_t(d);
        if (mirrorRows)
            copyReversedWords(to, from, bytes);
        else
            memcpy(to, from, bytes);
    }
}

void drawCameraBuffer(const uint8_t* buffer, int32_t w, int32_t h, int32_t bytesPerPixel,
                      const CameraBitmapTarget& target)
{
    if (target.format == 6 || !buffer || !target.bits)
        return;
    int32_t rows = std::min(h, target.height);
    size_t bytes = size_t(std::min(w, target.width)) * size_t(bytesPerPixel);
    size_t rowLength = size_t(w) * size_t(bytesPerPixel);
    for (int32_t r = 0; r < rows; ++r)
        memcpy(target.bits + size_t(r) * size_t(target.rowBytes), buffer + size_t(h - 1 - r) * rowLength, bytes);
}

bool copyCameraPixels(const uint8_t* buffer, int32_t w, int32_t h, int32_t bytesPerPixel, const CameraRect& rect,
                      uint32_t* out)
{
    if (!buffer || rect.x < 0 || rect.y < 0 || rect.width < 0 || rect.height < 0
        || int64_t(rect.x) + rect.width > w || int64_t(rect.y) + rect.height > h)
        return false;
    for (int32_t y = 0; y < rect.height; ++y) {
        const uint8_t* row = buffer + size_t(h - 1 - (rect.y + y)) * size_t(w) * size_t(bytesPerPixel);
        for (int32_t x = 0; x < rect.width; ++x) {
            const uint8_t* p = row + size_t(rect.x + x) * size_t(bytesPerPixel);
            uint32_t word;
            if (bytesPerPixel == 4)
                memcpy(&word, p, 4);
            else
                word = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
            *out++ = word | 0xff000000u;
        }
    }
    return true;
}

} // namespace platform
