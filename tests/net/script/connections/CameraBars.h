#pragma once
// What the synthetic camera's pictures look like once they have been
// encoded and decoded again: the luma of its bars, and how many columns of
// a decoded picture are off them.

#include "media/capture/devices/SyntheticCameraSource.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace connectiontest {

// The luma of a bar of the synthetic camera (a BGRA word), as the
// studio-range 4:2:0 pictures of the codec hold it.
inline int barLuma(uint32_t word)
{
    const double r = (word >> 16) & 0xff, g = (word >> 8) & 0xff, b = word & 0xff;
    return int(16 + (65.738 * r + 129.057 * g + 25.064 * b) / 256 + 0.5);
}

// How many of a picture's columns are off the camera's bars: two rows
// clear of the moving square and of the frame number (whichever way up
// the picture is), each column more than 4 pixels from a bar's edge. The
// picture is the middle of the 'captureWidth' the camera captures at.
inline int columnsOffTheBars(const std::vector<uint8_t>& planes, int32_t width, int32_t height, int32_t captureWidth)
{
    using platform::SyntheticCameraSource;
    const int32_t offset = (captureWidth - width) / 2;
    int wrong = 0;
    for (const int32_t row : {height / 4, height * 3 / 4})
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t bar = SyntheticCameraSource::barColour(x + offset, captureWidth);
            if (x < 4 || x >= width - 4 || SyntheticCameraSource::barColour(x + offset - 4, captureWidth) != bar
                || SyntheticCameraSource::barColour(x + offset + 4, captureWidth) != bar)
                continue;
            wrong += std::abs(int(planes[size_t(row) * size_t(width) + size_t(x)]) - barLuma(bar)) > 6;
        }
    return wrong;
}

} // namespace connectiontest
