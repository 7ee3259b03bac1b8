#pragma once
// The CPU planes of a video picture laid out for upload, and their GL
// textures. Mode 1 keeps one RGBA plane; mode 3 (YUV 4:2:0) a luminance
// plane (luminance and alpha interleaved when the picture has alpha) and
// one plane of interleaved chroma pairs at half width and height. Sides
// are padded (a power of two when the device needs one, then a multiple
// of 32) and buffers start filled with 127 (mid grey, no colour). Each
// delivered row is followed by one repeated sample, and an odd last row
// by one repeated row, so that linear filtering at the right and bottom
// edges never samples a texel nobody wrote.

#include "render/bitmaps/core/TextureSource.h"
#include "render/bitmaps/core/VideoFrameSink.h"

#include <array>
#include <cstdint>
#include <memory>

namespace render {

class GLDisplayContext;

struct FramePlane {
    uint32_t texture = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t format = 0;
    int32_t rowBytes = 0;
    std::unique_ptr<uint8_t[]> buffer;
    // The buffer rounded up to a 32-byte boundary: where the pixels start.
    uint8_t* pixels = nullptr;

    uint8_t* row(int32_t y) const { return pixels + ptrdiff_t(y) * rowBytes; }
};

class FramePlanes {
public:
    static constexpr int32_t kModeRgba = 1;
    static constexpr int32_t kModeYuv = 3;
    static constexpr int32_t kMaxPlanes = 4;
    static constexpr uint8_t kFillByte = 127;
    // Beyond the padded rows, for the repeated sample after the last row.
    static constexpr size_t kSlack = 34;

    FramePlanes(int32_t width, int32_t height, bool alpha);

    // Buffers of the mode's layout (nothing when they exist); false, with
    // none kept, when one cannot be allocated or the size is out of range.
    bool build(bool powerOfTwo);
    // Buffers and texture names are forgotten (the names deleted first
    // when 'deleteTextures').
    void free(bool deleteTextures);
    void forgetTextures(bool deleteTextures);
    bool hasBuffers() const { return m_count > 0; }

    bool setMode(int32_t mode);
    bool setSize(int32_t width, int32_t height);

    bool deliverYuv(const YuvPlanes& planes, int32_t firstRow, int32_t rows);
    // False in YUV mode (the rows would not fit its planes).
    bool deliverRgb(const uint8_t* source, int32_t stride, bool source24);

    // Textures of every plane: defined empty and filled with 127 row by
    // row, or defined from the buffers. False at a GL error (nothing
    // bound afterwards).
    bool buildTextures(GLDisplayContext& context, bool fromBuffers, int32_t filter);
    bool texturesBuilt() const { return m_texturesBuilt; }
    void markTexturesUnbuilt() { m_texturesBuilt = false; }
    // Every plane whole, stopping at the first GL error. The filters are
    // left to bind().
    bool upload(GLDisplayContext& context);
    // Plane i on unit + i with the filter (2 linear, else nearest).
    void bind(int32_t unit, int32_t filter);
    void unbind(int32_t unit);

    int32_t mode() const { return m_mode; }
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    int32_t paddedWidth() const { return m_paddedWidth; }
    int32_t paddedHeight() const { return m_paddedHeight; }
    float inverseWidth() const { return m_inverseWidth; }
    float inverseHeight() const { return m_inverseHeight; }
    int32_t count() const { return m_count; }
    bool alpha() const { return m_alpha; }
    const FramePlane& plane(int32_t i) const { return m_planes[size_t(i)]; }

private:
    void copyLumaRow(const YuvPlanes& planes, int32_t y);
    void copyChromaRow(const YuvPlanes& planes, int32_t y);

    std::array<FramePlane, kMaxPlanes> m_planes;
    int32_t m_width;
    int32_t m_height;
    int32_t m_mode = kModeYuv;
    bool m_alpha;
    bool m_texturesBuilt = false;
    int32_t m_count = 0;
    int32_t m_paddedWidth = 0;
    int32_t m_paddedHeight = 0;
    float m_inverseWidth = 0;
    float m_inverseHeight = 0;
};

} // namespace render
