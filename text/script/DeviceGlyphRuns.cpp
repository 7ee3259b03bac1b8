/*
 * Draws a run of installed-font glyphs by giving the draw target one shared 2x2 glyph transform
 * plus a pen position for each glyph. The engine face leads to a system font file and that to a
 * FreeType face; if either step fails, the run is refused before anything is drawn. The same
 * line-to-pixel conversion serves the transform and the pens, so outlines and spacing scale
 * together under the node's matrix.
 */
#include "text/script/DeviceGlyphRuns.h"

#include "text/fontdraw/DeviceDrawTarget.h"
#include "text/fontdraw/DeviceGlyphFaces.h"
#include "text/engine/systemfonts/SystemFontFiles.h"
#include "text/engine/systemfonts/SystemFontTableSource.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/script/host/ResultCodes.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <vector>

namespace coreplayer {

namespace {

constexpr double kUnitsPerPixel = 2048;
constexpr double kTwipsPerPixel = 20;
constexpr double kItalicSlant = 0.2;

// The FreeType faces of the process, used under the text engine lock.
platform::fontdraw::DeviceGlyphFaces& deviceFaces()
{
    static platform::fontdraw::DeviceGlyphFaces faces;
    return faces;
}

struct Vector {
    double x, y;
};

} // namespace

// A factor of zero or less becomes 1, since draw divides by it; as a double it also keeps those
// divisions fractional.
DeviceGlyphRuns::DeviceGlyphRuns(platform::fontdraw::DeviceDrawTarget& target, const render::MATRIX& nodeMatrix, int32_t antialias,
    double originX, double originY)
    : m_target(target), m_matrix(nodeMatrix), m_antialias(antialias > 0 ? antialias : 1), m_originX(originX),
      m_originY(originY)
{
}

bool DeviceGlyphRuns::isDeviceFace(const fontengine::FontFace* face)
{
    return platformfonts::SystemFontTableSource::platformFontOf(face) != nullptr;
}

bool DeviceGlyphRuns::draw(const LineGlyphRun& run)
{
    const platformfonts::SystemFontFile* file = platformfonts::SystemFontTableSource::platformFontOf(run.face);
    FT_Face face = file ? deviceFaces().faceOf(*file) : nullptr;
    // The em size divides the run's size below, so zero has to be refused here.
    if (!face || face->units_per_EM == 0)
        return false;
    const double a = render::MATRIX::getA(m_matrix), b = render::MATRIX::getB(m_matrix), c = render::MATRIX::getC(m_matrix),
                 d = render::MATRIX::getD(m_matrix);
    // Line units (y up) to target pixels (y down), without the translation.
    auto toPixels = [&](double x, double y) {
        // 1024 line units are 10 twips; with a = 0.2 and a factor of 4 that is 2 sub-samples, or
        // 0.5 pixel.
        const double tx = x / kUnitsPerPixel * kTwipsPerPixel, ty = -y / kUnitsPerPixel * kTwipsPerPixel;
        return Vector { (a * tx + c * ty) / m_antialias, (b * tx + d * ty) / m_antialias };
    };
    // One font unit along each axis: scaled to the run's size, slanted,
    // turned as the walk turns offsets.
    const double k = double(run.size) / face->units_per_EM;
    const double slant = run.face->syntheticItalic() ? kItalicSlant : 0;
    // Each code adds a quarter turn counterclockwise while y still points up: code 1 takes (1, 0)
    // to (0, 1).
    auto turned = [&](double dx, double dy) {
        switch (run.rotation) {
        case 1:
            return toPixels(-dy, dx);
        case 2:
            return toPixels(-dx, -dy);
        case 3:
            return toPixels(dy, -dx);
        default:
            return toPixels(dx, dy);
        }
    };
    const Vector u = turned(k, 0), v = turned(slant * k, k);
    const platform::fontdraw::DeviceDrawTarget::GlyphTransform transform { u.x, v.x, u.y, v.y };
    std::vector<uint32_t> glyphs(size_t(run.count));
    std::vector<double> xs(size_t(run.count)), ys(size_t(run.count));
    for (int32_t i = 0; i < run.count; ++i) {
        const LineGlyphEntry& e = run.glyphs[i];
        const Vector p = toPixels(e.x, e.y);
        glyphs[size_t(i)] = e.glyph;
        // The translation is already in sub-samples, so it skips the twip conversion and is only
        // divided by the factor.
        xs[size_t(i)] = p.x + m_matrix.tx / m_antialias - m_originX;
        ys[size_t(i)] = p.y + m_matrix.ty / m_antialias - m_originY;
    }
    m_target.drawGlyphRun(face, transform, glyphs.data(), xs.data(), ys.data(), run.count, run.color);
    return true;
}

} // namespace coreplayer
