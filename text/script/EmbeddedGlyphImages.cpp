/*
 * Sends runs of embedded-font glyphs to the glyph image cache as bitmap requests instead of
 * outlines. A caller asks takes first and then draw, which finds the compact face, prepares one
 * colour source for the line on first use, and fills a request with the line-to-device matrix, the
 * em's placement, the colour and the pens. The source and the glyph buffer are kept in the object,
 * so later runs of the same line reuse them.
 */
#include "text/script/EmbeddedGlyphImages.h"

#include "gc/util/locks/PlatformCriticalSectionLock.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/nodedraw/SoftwareNodeDrawer.h"
#include "player/display/list/SObject.h"
#include "player/display/renderpass/TransformState.h"
#include "player/display/runner/MovieCharacter.h"
#include "render/raster/edges/EdgeBuilder.h"
#include "render/raster/glyphs/GlyphImageRun.h"
#include "render/raster/primitives/ColorTransform.h"
#include "text/compact/CompactFontFace.h"
#include "text/compact/CompactGlyphImages.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/script/LineGlyphRuns.h"
#include "text/script/Paragraph.h"
#include "text/script/host/ResultCodes.h"

#include <algorithm>
#include <cmath>

namespace coreplayer::textengine {

namespace {

constexpr double kUnitsPerPixel = 2048;
constexpr double kTwipsPerPixel = 20;
constexpr double kItalicSlant = 0.2;
constexpr double kFixedOne = 65536;
// The node's matrix maps twips to device sub-samples in floats: a scale of
// exactly 2 may come back a millionth above it.
constexpr double kSizeTolerance = 1.0 / 1024;

// Line units (y up) to device pixels (y down): x' = a x + c y + tx,
// y' = b x + d y + ty.
struct LineToDevice {
    double a, b, c, d, tx, ty;

    LineToDevice(const render::MATRIX& node, int32_t antialias)
    {
        // Gives device pixels per line unit once multiplied by a matrix entry: with a = 0.2 and a
        // factor of 4, 2048 units become 2048 * 0.2 * 20 / 2048 / 4 = 1 pixel.
        const double k = kTwipsPerPixel / kUnitsPerPixel / antialias;
        a = render::MATRIX::getA(node) * k;
        b = render::MATRIX::getB(node) * k;
        // The second column is negated because line units point up and device pixels point down.
        c = -render::MATRIX::getC(node) * k;
        d = -render::MATRIX::getD(node) * k;
        tx = double(node.tx) / antialias;
        ty = double(node.ty) / antialias;
    }
    // A vector of line units turned by a glyph's rotation code.
    void turned(int32_t rotation, double dx, double dy, double& x, double& y) const
    {
        // Starting from (0, 0) makes this a pure rotation. The vector is rounded to whole line
        // units first, and tx and ty are left out because it is a direction, not a point.
        const EnginePoint p = addRotatedOffset(0, 0, rotation, int32_t(std::lrint(dx)), int32_t(std::lrint(dy)));
        x = a * p.x + c * p.y;
        y = b * p.x + d * p.y;
    }
};

} // namespace

EmbeddedGlyphImages::EmbeddedGlyphImages(const NodeDrawRequest& request, NodeEdges& out, const render::SRECT& ink,
                                         const void* owner)
    : m_request(request)
    , m_out(out)
    , m_ink(ink)
    , m_owner(owner)
    , m_antialias(request.display && request.display->antialias > 0 ? request.display->antialias : 1)
{
    // Without a node or a player m_images stays null, and takes then refuses the runs.
    if (CorePlayer* player = request.node ? request.node->player() : nullptr)
        m_images = text::CompactGlyphImages::of(*player);
}

double EmbeddedGlyphImages::effectivePixelSize(const LineGlyphRun& run, const render::MATRIX& node, int32_t antialias)
{
    // The longer image of the two axes decides, so a node stretched on one axis only is measured
    // by that axis. A run of size 24576 is 12 pixels at a factor of 1 and 24 if either axis is
    // doubled.
    const double factor = std::max(std::hypot(render::MATRIX::getA(node), render::MATRIX::getB(node)),
                                   std::hypot(render::MATRIX::getC(node), render::MATRIX::getD(node)))
                          * kTwipsPerPixel / std::max(antialias, 1);
    return run.size / kUnitsPerPixel * factor;
}

bool EmbeddedGlyphImages::takes(const LineGlyphRun& run) const
{
    return m_images && m_request.context && (run.render & kRenderingModeMask) != kRenderingModeNormal
           && effectivePixelSize(run, m_request.state->matrix, m_antialias) <= kMaxPixelSize + kSizeTolerance;
}

// Expects a run that takes has accepted, as the node and m_images are used here without a test.
bool EmbeddedGlyphImages::draw(const LineGlyphRun& run)
{
    MovieCharacter* font = text::CompactFontFace::embeddedFontOf(run.face);
    CorePlayer* player = m_request.node->player();
    if (!font || !player)
        return false;
    text::CompactFontFace* face = nullptr;
    {
        // The classic glyph code's face of the character, made and read
        // under the globals' critical section.
        KKgc::PlatformCriticalSectionLock hold(globalsOf(*player).globalsLock());
        face = text::CompactFontFace::of(*font);
    }
    if (!face)
        return false;
    // Prepared by the first run that gets this far. After a failure m_source is still null, so the
    // next run tries again.
    if (!m_source) {
        // One pixel of margin on each side, then sub-samples: ink from 10 to 50 at a factor of 4
        // gives 36 to 204.
        const render::SRECT bounds { (m_ink.xmin - 1) * m_antialias, (m_ink.xmax + 1) * m_antialias,
                             (m_ink.ymin - 1) * m_antialias, (m_ink.ymax + 1) * m_antialias };
        m_source = m_images->prepareNodeGlyphRun(m_out, m_owner, bounds, m_antialias);
        if (!m_source)
            return false;
    }
    const LineToDevice device(m_request.state->matrix, m_antialias);
    text::BitmapGlyphRequest q;
    q.face = face;
    q.a = device.a, q.b = device.b, q.c = device.c, q.d = device.d, q.tx = device.tx, q.ty = device.ty;
    // The em (y up) through the glyph's slant and rotation to the device,
    // in 16.16 pixels per em.
    const double em = run.size;
    const double slant = run.face->syntheticItalic() ? kItalicSlant : 0;
    double x0, y0, x1, y1;
    device.turned(run.rotation, em, 0, x0, y0);
    device.turned(run.rotation, slant * em, em, x1, y1);
    // The baseline vector comes first, then the upward one, x before y; a 12 pixel em along x is
    // 12 * 65536 = 786432.
    q.placement[0] = int32_t(std::lrint(x0 * kFixedOne));
    q.placement[1] = int32_t(std::lrint(y0 * kFixedOne));
    q.placement[2] = int32_t(std::lrint(x1 * kFixedOne));
    q.placement[3] = int32_t(std::lrint(y1 * kFixedOne));
    // The colour transform goes first because it may change the alpha that is multiplied in.
    q.colour = render::premultipliedGlyphColour(render::ColorTransform::applyToColor(m_request.state->colorTransform, run.color));
    q.wholePixel = true;
    m_glyphs.resize(size_t(run.count));
    for (int32_t i = 0; i < run.count; ++i)
        m_glyphs[size_t(i)] = text::BitmapGlyph { double(run.glyphs[i].x), double(run.glyphs[i].y), run.glyphs[i].glyph };
    // The request points into m_glyphs, so the vector must not be resized until the draw call is
    // done.
    q.glyphs = m_glyphs.data();
    q.count = run.count;
    m_images->drawBitmapGlyphs(*m_source, q);
    ++m_runs;
    return true;
}

} // namespace coreplayer::textengine
