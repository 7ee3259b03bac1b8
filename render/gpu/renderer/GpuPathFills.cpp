/*
 * Builds an owned fill or line style from a path record, choosing the fill class by the record's
 * kind and converting its matrix to the form that class's setter takes. A stroke sends its fill
 * through the same conversion. Bitmaps are kept by plain pointer, so the fill does not own them.
 */
#include "render/gpu/renderer/GpuPathFills.h"

#include "render/bitmaps/core/SBitmapCore.h"

#include <cmath>

namespace render::gpu {
namespace {

int32_t fixed(double value) { return int32_t(std::lround(value * 65536.0)); }

// A textured triangle's rows give u*t, v*t and t from (x, y, 1); as a
// column-major 4 x 4 matrix over (x, y, 0, 1) they fill the first three
// outputs, w staying 1.
Matrix4 projectiveMatrix(const float (&rows)[3][3])
{
    // Row r lands at indices r, 4 + r and 12 + r; indices 8 to 11 stay zero, so z has no effect.
    Matrix4 m {};
    for (int row = 0; row < 3; ++row) {
        m[size_t(row)] = rows[row][0];
        m[size_t(4 + row)] = rows[row][1];
        m[size_t(12 + row)] = rows[row][2];
    }
    m[15] = 1;
    return m;
}

} // namespace

std::unique_ptr<GpuFill> fillFromPathRecord(const render::GpuFill& record)
{
    const MATRIX& m = record.matrix;
    switch (record.kind) {
    case render::GpuFill::Kind::Solid:
        return std::make_unique<SolidColorFill>(record.argb);
    case render::GpuFill::Kind::Bitmap: {
        // A record without a bitmap counts as not translucent.
        auto fill = std::make_unique<BitmapFill>(record.bitmap, record.bitmap && record.bitmap->hasAlpha());
        fill->repeat = record.repeat;
        fill->smooth = record.smooth;
        if (record.textured)
            fill->setProjectiveMatrix(projectiveMatrix(record.texture));
        else
            fill->setMatrixFloat({float(MATRIX::getA(m)), float(MATRIX::getB(m)), float(MATRIX::getC(m)),
                float(MATRIX::getD(m)), float(m.tx), float(m.ty)});
        return fill;
    }
    case render::GpuFill::Kind::Gradient: {
        auto fill = std::make_unique<GradientFill>();
        // The type comes first: setMatrix below picks its linear or radial scaling by it.
        fill->setType(record.gradientType);
        fill->setSpread(record.spread);
        fill->setInterpolation(record.linearRgb ? 1 : 0);
        fill->setFocalRatio(record.focal);
        fill->setStops(record.stops, record.colors, record.ratios);
        MATRIX fixedForm;
        // setMatrix expects 16.16 terms, so 0.5 becomes 32768. The translation is not scaled there
        // and is copied as it is.
        fixedForm.fx = {fixed(MATRIX::getA(m)), fixed(MATRIX::getB(m)), fixed(MATRIX::getC(m)), fixed(MATRIX::getD(m))};
        fixedForm.tx = m.tx;
        fixedForm.ty = m.ty;
        fill->setMatrix(fixedForm);
        return fill;
    }
    }
    // A kind outside the three cases gets opaque black.
    return std::make_unique<SolidColorFill>();
}

std::unique_ptr<GpuLineStyle> lineStyleFromPathRecord(const render::GpuStroke& record)
{
    auto style = std::make_unique<GpuLineStyle>();
    style->width = record.width;
    style->miterLimit = record.miterLimit;
    style->joint = record.joints;
    style->startCap = record.startCaps;
    style->endCap = record.endCaps;
    style->scaleMode = record.scaleMode;
    style->pixelHinting = record.pixelHinting;
    style->setFill(record.fill ? fillFromPathRecord(*record.fill) : std::make_unique<SolidColorFill>());
    return style;
}

} // namespace render::gpu
