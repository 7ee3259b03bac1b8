/*
 * Breaks the field's layout-to-device matrix down once, then turns each glyph's pen position and
 * size into rasterizer parameters, widths and a recorded glyph image. A drawing pass gets a colour
 * source from prepareGlyphRun and hands it to renderGlyph, which appends to it; a measuring pass
 * takes only the width fields. Both depend on the state setUp stored, so it has to be set up again
 * when the matrix or anti-alias factor changes. SubpixelFrame alters the grid fit that renderGlyph
 * reads for as long as the frame lives.
 */
#include "text/classic/engine/SSaffronRenderer.h"

#include "player/display/list/VersionRules.h"
#include "player/display/nodedraw/SoftwareNodeDrawer.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/display/nodedraw/SoftwareNodeDrawer.h"
#include "render/raster/color/RColor.h"
#include "render/raster/glyphs/GlyphImageRun.h"
#include "text/classic/engine/RichEdit.h"
#include "text/classic/fonts/EmbeddedFont.h"
#include "text/classic/fonts/GlyphFont.h"
#include "text/classic/fonts/GlyphImageSource.h"
#include "text/classic/fonts/GlyphSettings.h"
#include "text/classic/fonts/Saffron.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>

namespace coreplayer::text {

namespace {

constexpr int32_t kBoundsGrowth = 60;   // twips around the text
// The comparison is strict: a factor of 4 still allows advanced text, 5 does not.
constexpr int32_t kMaxAdvancedFactor = 5;

// The node's option bit that makes its text advanced and unfitted,
// whatever its settings ask.
bool forcesAdvancedText(const SObject* node)
{
    return node && (node->aux().optionBits & SObjectAuxiliaryData::kAdvancedTextAntialias);
}

// At least 1, because setUp divides by it.
int32_t antialiasOfField(RichEdit& field)
{
    SObject* node = field.owner();
    return std::max(1, DisplayList::antialiasFactorOf(node ? node->getDisplayList() : nullptr));
}

}

SSaffronRenderer::SSaffronRenderer(Saffron* context, RichEdit* field, const render::MATRIX& matrix)
{
    setUp(context, field, matrix);
}

void SSaffronRenderer::setUp(Saffron* context, RichEdit* field, const render::MATRIX& matrix)
{
    m_context = context;
    m_field = field;
    m_matrix = matrix;
    m_aaFactor = field ? antialiasOfField(*field) : 1;
    const double f = double(m_aaFactor);
    const double a = render::MATRIX::getA(matrix), b = render::MATRIX::getB(matrix), c = render::MATRIX::getC(matrix), d = render::MATRIX::getD(matrix);
    // Device sub-samples to device pixels.
    m_a = a / f;
    m_b = b / f;
    m_c = c / f;
    m_d = d / f;
    m_tx = double(matrix.tx) / f;
    m_ty = double(matrix.ty) / f;
    // Raw a and b serve here, as the anti-alias factor cancels out of the ratio. The sign is
    // turned: a = 0, b = 1 gives minus a quarter turn.
    m_rotation = -std::atan2(b, a);
    // The length of the transformed x axis at 20 twips a pixel: a = 0.2, b = 0 with a factor of 4
    // gives 0.2 * 20 / 4 = 1.
    m_xScale = std::sqrt(a * a + b * b) * 20 / f;
    m_yScale = std::sqrt(c * c + d * d) * 20 / f;
    m_deviceBounds = render::SRECT {};
    // Widths measured under the earlier matrix no longer hold. gridFitOverride is left alone, so a
    // SubpixelFrame alive across this call keeps its effect.
    plainWidth = hintedWidth = hintOffset = 0;
}

bool SSaffronRenderer::usesAdvancedAntiAliasing(RichEdit& field)
{
    const RenderingSettings* movie = field.renderingSettings();
    const int32_t type = field.glyphSettings().effectiveAntiAliasType(
        movie ? movie->antiAliasOverride : GlyphSettings::kNoOverride, field.getMovieVersion());
    SObject* node = field.owner();
    if (type != GlyphSettings::kAdvanced && !forcesAdvancedText(node))
        return false;
    DisplayList* list = node ? node->getDisplayList() : nullptr;
    // The factor has the last word, even over a node that forces advanced text; without a display
    // list there is no factor to limit it.
    return !list || DisplayList::antialiasFactorOf(list) < kMaxAdvancedFactor;
}

int32_t SSaffronRenderer::gridFitType() const
{
    // Tested before the override, so a SubpixelFrame has no effect on a node that forces advanced
    // text.
    if (forcesAdvancedText(m_field ? m_field->owner() : nullptr))
        return GlyphSettings::kGridNone;
    if (gridFitOverride >= 0)
        return gridFitOverride;
    return m_field ? m_field->glyphSettings().effectiveGridFitType() : GlyphSettings::kGridPixel;
}

void SSaffronRenderer::setGridFitType(int32_t value)
{
    // Writes to the field's settings, not to this state; a forcing node or an active override
    // still hides the value from gridFitType.
    if (m_field)
        m_field->glyphSettings().gridFitType = value;
}

SubpixelFrame::SubpixelFrame(SSaffronRenderer* state, bool wanted)
{
    // Leaves m_state null, which makes the destructor do nothing. A nested frame ends here too,
    // since the outer one has already switched the fitting to sub-pixel.
    if (!state || !wanted || state->gridFitType() != GlyphSettings::kGridPixel)
        return;
    m_state = state;
    m_saved = state->gridFitOverride;
    state->gridFitOverride = GlyphSettings::kGridSubpixel;
}

SubpixelFrame::~SubpixelFrame()
{
    if (m_state)
        m_state->gridFitOverride = m_saved;
}

render::RColor* SSaffronRenderer::prepareGlyphRun(NodeEdges& node, bool clipLayer)
{
    // With the null returned here, renderGlyph still measures but records nothing.
    if (clipLayer || !m_field || !m_context)
        return nullptr;
    // The text's bounds, grown, in device sub-samples.
    render::SRECT box = m_field->bounds;
    // Grown before the transform, so the margin scales and turns with the text: 60 twips are 3
    // pixels at scale 1.
    box.xmin -= kBoundsGrowth;
    box.ymin -= kBoundsGrowth;
    box.xmax += kBoundsGrowth;
    box.ymax += kBoundsGrowth;
    render::MATRIX::transformRect(m_matrix, box, m_deviceBounds);
    GlyphSourceRequest request;
    request.context = m_context;
    request.owner = m_field;
    request.deviceBounds = m_deviceBounds;
    request.antialias = m_aaFactor;
    request.version9Rules = coreplayer::versions::softwareRectanglesEvenOdd(m_field->getMovieVersion());
    return addGlyphImageSource(node, request);
}

bool SSaffronRenderer::renderGlyph(const GlyphFont& font, uint32_t hash, const CSMTable* table, render::RColor* source,
    uint16_t code, uint32_t colour, int32_t size, double x, double y, bool measureOnly, bool& corrupt)
{
    // Cleared before the first return, so a false for a missing table is not taken for damaged
    // font data.
    corrupt = false;
    if (!m_context || !m_field || !table)
        return false;
    const int32_t g = gridFitType();
    double rotation = m_rotation;
    // With fitting on, an angle of up to 0.001 radian counts as upright, so rounding noise in the
    // matrix does not reach the fitting as a rotation.
    if (g != 0 && std::fabs(rotation) <= 0.001)
        rotation = 0;
    // The row: the table's rows for the size and colour, through the
    // field's sharpness and thickness when the glyph is recorded.
    const float pixels = float(double(size) * m_yScale / 20);
    const CSMRow* lower = nullptr;
    const CSMRow* upper = nullptr;
    const RenderingSettings* movie = m_field->renderingSettings();
    const bool overrides = movie && movie->antiAliasOverride != GlyphSettings::kNoOverride;
    selectCSMRows(*table, overrides, pixels, colorTypeOf(colour & 0xffffff), lower, upper);
    // Without a run this row stays as it is, and the measurement uses its cutoffs whatever the
    // field's settings say.
    CSMRow row { 16, 0, 0.5f, -0.56f, 1.0f, 0, 0 };
    // The kind is checked before the cast; a source of another kind gives no run, and the glyph is
    // then only measured.
    render::GlyphImageRun* run = source && source->kind == render::ColorKind::GreyGlyphs ? static_cast<render::GlyphImageRun*>(source->kindData) : nullptr;
    if (run) {
        row = CSMRow::interpolate(m_field->glyphSettings(), pixels, lower, upper);
        const CSMRow* base = lower ? lower : upper;
        if (base) {
            // The glyph is rasterized with the table row's own cutoffs; the other interpolated
            // values stay in the row and go into the recorded settings.
            row.insideCutoff = base->insideCutoff;
            row.outsideCutoff = base->outsideCutoff;
        }
    }
    // The device position, grid fitted, and the size in quarter pixels.
    double dx = m_tx + m_a * x + m_c * y;
    double dy = m_ty + m_b * x + m_d * y;
    fitGlyphPosition(dx, dy, rotation, g, font.defineFont4());
    // Twips to quarter pixels: 240 / 5 = 48, which the parameters take as 48 * 0.25 = 12 pixels.
    const int32_t q = int32_t(std::nearbyint(double(size) / 5));
    const GlyphRasterParams params = GlyphRasterParams::set(dx, dy, q * 0.25, m_xScale, m_yScale, rotation,
        m_context->subpixelMode(), g, row.insideCutoff, row.outsideCutoff, code, m_field->getMovieVersion());
    const CffOutlineSize outlineSize = cffOutlineSize(params.gridFit, rotation, q, m_xScale, m_yScale);
    Saffron::Measured measured;
    if (!m_context->measureGlyph(font, hash, code, params, outlineSize, measured, corrupt))
        return false;
    // Stored before the return below, so a measuring pass gets them too.
    plainWidth = measured.scales.unalignedScaleX;
    hintedWidth = measured.scales.alignedScaleX;
    hintOffset = measured.scales.xShift;
    if (measureOnly || !run)
        return true;
    render::GlyphRecord r;
    r.xmin = measured.placement.x;
    r.xmax = measured.placement.x + measured.placement.width;
    r.ymin = measured.placement.y;
    r.ymax = measured.placement.y + measured.placement.height;
    r.colour = colour;
    r.render.font = font.character;
    r.render.fontHash = hash;
    r.render.glyphIndex = code;
    // 16.16 fixed point: 1.5 pixels become 98304. The clamp comes before the cast because
    // converting an out-of-range double to an integer is undefined.
    r.render.x = int32_t(std::clamp(std::nearbyint(dx * 65536), -2147483648.0, 2147483647.0));
    r.render.y = int32_t(std::clamp(std::nearbyint(dy * 65536), -2147483648.0, 2147483647.0));
    r.render.size = q;
    // The float's bits are kept in an integer field, not its rounded value, so a reader has to
    // cast the bits back.
    r.render.rotation = std::bit_cast<int32_t>(float(rotation));
    r.render.scaleX = std::bit_cast<int32_t>(float(m_xScale));
    r.render.scaleY = std::bit_cast<int32_t>(float(m_yScale));
    r.render.options[0] = uint8_t(g);
    r.render.options[1] = uint8_t(m_context->subpixelMode());
    render::GlyphRenderSettings settings;
    // The order is the layout of settings.words; a change here has to be matched wherever the
    // words are read.
    const float words[7] = { row.fontSize, float(row.colorType), row.insideCutoff, row.outsideCutoff, row.fifth,
        row.adjustedInside, row.adjustedOutside };
    std::memcpy(settings.words, words, sizeof(words));
    run->addGlyphWithSettings(r, settings);
    return true;
}

} // namespace coreplayer::text
