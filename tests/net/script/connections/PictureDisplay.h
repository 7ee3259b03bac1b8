#pragma once
// A display that keeps each picture it is shown, by its time, as raw 4:2:0
// planes (and the order the times came in), and the peak signal-to-noise
// ratio of two such pictures: how the stream tests compare what was shown
// with ffmpeg's own decode.

#include "media/stream/decode/PlanarVideoFrame.h"
#include "media/stream/play/PlayingStream.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace connectiontest {

// Each picture's planes by its time. 'platform': the display takes the
// platform's pictures (its hardware-plane flag), as a Video does.
class PictureDisplay final : public media::stream::StreamDisplay {
public:
    explicit PictureDisplay(bool platform = false) : m_platform(platform) { }
    bool hardwarePlane() const override { return m_platform; }
    bool showFrame(const media::stream::DecodedFrame& frame) override
    {
        const media::stream::PlanarVideoFrame* p = frame.planar;
        if (!p || p->planeSet() == 0)
            return false;
        // The three planes one after the other, as a raw 4:2:0 frame.
        order.push_back(frame.timestamp);
        std::vector<uint8_t>& planes = shown[frame.timestamp];
        planes.clear();
        for (int plane = 0; plane < 3; ++plane) {
            const int32_t w = plane ? (p->width() + 1) / 2 : p->width(), h = plane ? (p->height() + 1) / 2 : p->height();
            for (int32_t y = 0; y < h; ++y)
                planes.insert(planes.end(), p->plane(plane) + size_t(y) * size_t(p->stride(plane)),
                              p->plane(plane) + size_t(y) * size_t(p->stride(plane)) + size_t(w));
        }
        width = p->width();
        height = p->height();
        return true;
    }
    std::map<int32_t, std::vector<uint8_t>> shown;
    // The times of the pictures in the order they were shown.
    std::vector<int32_t> order;
    int32_t width = 0, height = 0;

private:
    const bool m_platform;
};

inline double psnr(const uint8_t* a, const uint8_t* b, size_t n)
{
    double sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += double(int(a[i]) - int(b[i])) * double(int(a[i]) - int(b[i]));
    return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * double(n) / sum);
}

} // namespace connectiontest
