#pragma once
// The fills and line styles the GPU renderer draws with: a solid colour,
// a bitmap with its matrix, or a gradient of up to 16 stops with its
// matrix, and the stroke parameters around a fill. Morph variants hold a
// start and an end state and recompute the current one for a ratio.
// Colours are 0xAARRGGBB words; a fill is translucent when a colour it
// uses is below 0xff000000.

#include "render/gpu/renderer/GpuProgramKeys.h"
#include "render/raster/primitives/Matrix.h"

#include <array>
#include <cstdint>
#include <memory>

namespace render {
class TextureSource;
}

namespace render::gpu {

class GpuFill {
public:
    virtual ~GpuFill() = default;
    // A morph ratio from 0 to 1; static fills ignore it.
    virtual void setRatio(float) { }

    GpuFillKind kind() const { return m_kind; }
    bool translucent() const { return m_translucent; }

protected:
    explicit GpuFill(GpuFillKind kind)
        : m_kind(kind)
    {
    }
    bool m_translucent = false;

private:
    GpuFillKind m_kind;
};

class SolidColorFill : public GpuFill {
public:
    SolidColorFill()
        : GpuFill(GpuFillKind::Solid)
    {
    }
    explicit SolidColorFill(uint32_t color)
        : SolidColorFill()
    {
        setColor(color);
    }
    void setColor(uint32_t color)
    {
        m_color = color;
        m_translucent = color < 0xff000000u;
    }
    uint32_t color() const { return m_color; }

private:
    uint32_t m_color = 0xff000000u;
};

// The fill's 2-D matrix maps the unit texture square into shape space.
struct FillMatrix {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

using Matrix4 = std::array<float, 16>;

class BitmapFill : public GpuFill {
public:
    BitmapFill()
        : GpuFill(GpuFillKind::Bitmap)
    {
    }
    BitmapFill(TextureSource* source, bool translucent)
        : BitmapFill()
    {
        m_source = source;
        m_translucent = translucent;
    }

    void setMatrixFixed(const MATRIX& matrix);
    void setMatrixFloat(const FillMatrix& matrix);
    void setProjectiveMatrix(const Matrix4& matrix);
    void setCachedTextureMatrix(const Matrix4& matrix);

    TextureSource* source() const { return m_source; }
    const FillMatrix& matrix() const { return m_matrix; }
    const Matrix4& textureMatrix() const { return m_textureMatrix; }
    bool projective() const { return m_projective; }
    bool textureMatrixCached() const { return m_textureMatrixCached; }

    bool repeat = false;
    bool smooth = false;
    // Vertices carry their own (u, v, t) coordinates.
    bool perVertexUvt = false;

private:
    TextureSource* m_source = nullptr;
    bool m_projective = false;
    bool m_textureMatrixCached = false;
    FillMatrix m_matrix;
    Matrix4 m_textureMatrix {};
};

class GradientFill : public GpuFill {
public:
    static constexpr int32_t kMaxStops = 16;
    static constexpr float kMaxFocalRatio = 0.9765625f;

    GradientFill()
        : GpuFill(GpuFillKind::Gradient)
    {
        rehash();
    }

    // Keeps the first 16 stops.
    void setStops(int32_t count, const uint32_t* colors, const uint8_t* ratios);
    // 0 linear, 1 radial, 2 focal radial.
    void setType(int32_t type);
    // 0 pad, 1 repeat, 2 reflect.
    void setSpread(int32_t spread);
    // 1 interpolates in linear RGB.
    void setInterpolation(int32_t interpolation);
    void setFocalRatio(float ratio);
    // The gradient square of the movie (±16384 units) onto the unit circle
    // (radial) or 0..1 along x (linear); fixed 16.16 terms.
    void setMatrix(const MATRIX& matrix);

    int32_t type() const { return m_type; }
    int32_t spread() const { return m_spread; }
    int32_t interpolation() const { return m_interpolation; }
    float focalRatio() const { return m_focalRatio; }
    int32_t stopCount() const { return m_count; }
    const uint8_t* ratios() const { return m_ratios.data(); }
    const uint32_t* colors() const { return m_colors.data(); }
    // A quick key of the colour ramp: ratios and spread do not enter it.
    uint32_t hash() const { return m_hash; }
    const FillMatrix& matrix() const { return m_matrix; }

protected:
    void rehash();
    void updateTranslucency();

    int32_t m_type = 0;
    int32_t m_spread = 0;
    int32_t m_interpolation = 0;
    float m_focalRatio = 0;
    int32_t m_count = 0;
    std::array<uint8_t, kMaxStops> m_ratios {};
    std::array<uint32_t, kMaxStops> m_colors {};
    uint32_t m_hash = 0;
    FillMatrix m_matrix;
};

// Six fixed-point matrix numbers: a, b, c, d in 16.16, tx, ty.
struct MorphMatrix {
    int32_t a = 0x10000, b = 0, c = 0, d = 0x10000, tx = 0, ty = 0;
};

class MorphSolidFill final : public SolidColorFill {
public:
    void setRatio(float ratio) override;
    uint32_t startColor = 0xff000000u;
    uint32_t endColor = 0xff000000u;
};

class MorphBitmapFill final : public BitmapFill {
public:
    using BitmapFill::BitmapFill;
    void setRatio(float ratio) override;
    MorphMatrix startMatrix;
    MorphMatrix endMatrix;
};

class MorphGradientFill final : public GradientFill {
public:
    void setRatio(float ratio) override;
    std::array<uint32_t, kMaxStops> startColors {};
    std::array<uint32_t, kMaxStops> endColors {};
    std::array<uint8_t, kMaxStops> startRatios {};
    std::array<uint8_t, kMaxStops> endRatios {};
    MorphMatrix startMatrix;
    MorphMatrix endMatrix;
    // How many times a ratio was applied (a repeated ratio is not).
    int32_t recomputations() const { return m_recomputations; }

private:
    float m_lastRatio = -1.0f;
    int32_t m_recomputations = 0;
};

class GpuLineStyle {
public:
    virtual ~GpuLineStyle() = default;
    virtual void setRatio(float) { }

    void setWidth(uint16_t width) { this->width = float(width); }
    // 8.8 fixed; below 1.0 counts as 1.0.
    void setMiterLimitFixed(uint16_t value) { miterLimit = value < 256 ? 1.0f : float(value) / 256.0f; }
    void setFill(std::unique_ptr<GpuFill> fill) { m_fill = std::move(fill); }
    GpuFill* fill() const { return m_fill.get(); }

    float width = 0;
    float miterLimit = 4.0f;
    int32_t startCap = 0; // 0 round, 1 none, 2 square
    int32_t endCap = 0;
    int32_t joint = 0;     // 0 round, 1 bevel, 2 miter
    int32_t scaleMode = 0; // 0 normal, 2 horizontal only, 4 vertical only, 6 none
    bool pixelHinting = false;

protected:
    std::unique_ptr<GpuFill> m_fill;
};

class GpuMorphLineStyle final : public GpuLineStyle {
public:
    void setRatio(float ratio) override;
    uint16_t startWidth = 1;
    uint16_t endWidth = 1;
};

} // namespace render::gpu

namespace render::gpu {

// A nine-slice grid as the vertex stage scales it: the inner rectangle
// (xmin, ymin, xmax, ymax) and eleven matrices: the nine slices, the
// matrix to the root and the composite matrix.
struct GpuNineSlice {
    static constexpr int32_t kSlices = 9;
    std::array<float, 4> inner {};
    std::array<MATRIX, 11> matrices {};
};

} // namespace render::gpu
