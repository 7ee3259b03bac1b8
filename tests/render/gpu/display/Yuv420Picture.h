#pragma once
// A synthetic 4:2:0 picture whose neighbouring samples all differ, as a
// decoder hands it over, and the software plane's conversion of it with
// the colour a decoder chooses for a stream's matrix code and range.

#include "player/video/plane/SoftwareVideoPlane.h"
#include "render/bitmaps/core/VideoFrameSink.h"

#include <cstdint>
#include <vector>

namespace render::testing {

struct Yuv420Picture {
    Yuv420Picture(int32_t width, int32_t height)
        : w(width), h(height), luma(size_t(width) * height), u(size_t(width / 2) * (height / 2)), v(u.size())
    {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                luma[size_t(y) * w + x] = uint8_t((x * 5 + y * 31) % 256);
        for (size_t i = 0; i < u.size(); ++i) {
            u[i] = uint8_t(i * 37 % 256);
            v[i] = uint8_t(255 - i * 23 % 256);
        }
    }
    coreplayer::YuvFrameData data() const
    {
        coreplayer::YuvFrameData out;
        out.planes[0] = luma.data();
        out.planes[1] = u.data();
        out.planes[2] = v.data();
        out.strides[0] = w;
        out.strides[1] = out.strides[2] = w / 2;
        return out;
    }
    YuvPlanes planes() const
    {
        YuvPlanes out;
        out.luma = luma.data();
        out.chromaU = u.data();
        out.chromaV = v.data();
        out.lumaStride = w;
        out.chromaStride = w / 2;
        return out;
    }
    // The software plane set as a decoder sets it for the stream
    // (matrixCode 1 BT.709, else BT.601); its frame holds the converted
    // picture, null when it cannot be made.
    coreplayer::SoftwareVideoFrame* convert(coreplayer::SoftwareVideoPlane& software, int32_t matrixCode, bool fullRange) const
    {
        const double kb = matrixCode == 1 ? 0.0722 : 0.114;
        software.setColour(float((fullRange ? 1.0 : 255.0 / 224) * (2 - 2 * kb)), !fullRange);
        coreplayer::SoftwareVideoFrame* reference = software.createFrame(0, w, h);
        if (!reference)
            return nullptr;
        reference->setSource(data());
        return reference->convertRows(0, h, nullptr) ? reference : nullptr;
    }

    int32_t w, h;
    std::vector<uint8_t> luma, u, v;
};

} // namespace render::testing
