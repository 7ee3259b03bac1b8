// Whether a field's embedded text is drawn from distance-field glyph
// images, and the glyph settings that decide it.

#include "text/classic/engine/RichEdit.h"

#include "player/core/player/PlayerFacts.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/display/runner/MovieCharacter.h"
#include "text/classic/engine/FieldServices.h"
#include "text/classic/engine/SSaffronRenderer.h"
#include "text/classic/fonts/GlyphSettings.h"
#include "text/classic/fonts/FieldVersions.h"
#include "text/classic/fonts/Saffron.h"

#include <algorithm>
#include <cmath>

namespace coreplayer::text {

namespace {

// The layout matrix keeps its axes at right angles.
bool skewed(const render::MATRIX& m)
{
    // The axes count as skewed when their dot product exceeds a millionth of the product of their
    // lengths, so scaling the matrix doesn't change the answer. Axes (1, 0) and (0.00001, 1) give
    // 0.00001 and are skewed; a pure rotation gives about 0. An all-zero matrix passes as not
    // skewed.
    const double a = render::MATRIX::getA(m), b = render::MATRIX::getB(m), c = render::MATRIX::getC(m), d = render::MATRIX::getD(m);
    const double dot = a * c + b * d;
    return std::fabs(dot) > 1e-6 * std::max(1e-12, std::hypot(a, b) * std::hypot(c, d));
}

// No node up to the root is a mask.
bool unmaskedToRoot(const SObject& owner)
{
    for (const SObject* n = &owner; n; n = n->parent())
        if (n->flags() & SObject::kIsMask)
            return false;
    return true;
}

} // namespace

// The settings are cached per definition id, with 0 standing for a field without a definition. A
// changed id replaces the object, so a reference from an earlier call must not be kept across it.
GlyphSettings& RichEdit::glyphSettings()
{
    SCharacter* definition = m_owner ? m_owner->character() : nullptr;
    const int32_t id = definition ? definition->id : 0;
    if (!m_glyphSettings || m_glyphSettings->fontId != id) {
        auto* character = dynamic_cast<MovieCharacter*>(definition);
        const DataSpan* span = character ? &character->csmSettings : nullptr;
        m_glyphSettings = std::make_unique<GlyphSettings>(GlyphSettings::create(span ? span->data : nullptr,
            span ? size_t(span->length) : 0, id));
    }
    return *m_glyphSettings;
}

const RenderingSettings* RichEdit::renderingSettings() const
{
    FieldScriptSide* script = m_services ? m_services->scriptSide : nullptr;
    return script ? script->renderingSettings(*this) : nullptr;
}

void RichEdit::updateDistanceFieldUse()
{
    // This return comes before the reset, so a closing or aborted player leaves the previous
    // decision in place.
    if (!m_player || isPlayerClosing(*m_player) || isContentAborted(*m_player))
        return;
    // Cleared first, so that each refusal below leaves the field on ordinary glyphs. The renderer
    // object itself is kept and set up again later.
    useDistanceField = false;
    if (!(flags & kEmbedFonts) || !m_owner || !versions::drawsDistanceFields(getMovieVersion())
        || !SSaffronRenderer::usesAdvancedAntiAliasing(*this) || !unmaskedToRoot(*m_owner) || skewed(layoutMatrix))
        return;
    // A negative value means unmeasured; invalidateAllMetrics puts it back to -1.
    if (cachedMaxLineHeight < 0) {
        const double v = std::hypot(render::MATRIX::getC(layoutMatrix), render::MATRIX::getD(layoutMatrix));
        const int32_t s = DisplayList::antialiasFactorOf(m_owner->getDisplayList());
        // A factor s of 4 gives 20 >> 2 = 5, and 1 gives 20. Shifting an int by 32 or more is
        // undefined, hence the test.
        const double factor = (s >> 1) >= 32 ? 0 : v * double(20 >> (s >> 1));
        int32_t highest = 0;
        for (int32_t i = std::max(0, scrollV); i < lineCount(); ++i)
            highest = std::max(highest, lineMetrics(i).height);
        cachedMaxLineHeight = int32_t(std::clamp(double(highest) * factor, 0.0, 2147483647.0));
    }
    if (cachedMaxLineHeight > kMaxDistanceFieldLineHeight)
        return;
    Saffron* context = Saffron::of(*m_player);
    if (!context)
        return;
    useDistanceField = true;
    if (distanceField)
        distanceField->setUp(context, this, layoutMatrix);
    else
        distanceField = std::make_unique<SSaffronRenderer>(context, this, layoutMatrix);
}

} // namespace coreplayer::text
