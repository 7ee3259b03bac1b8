// The field's layout-to-device matrix, kept in step with the node's place
// on the stage, and the drawing of the field through its device:
// background and border, then each visible line's runs with their
// underlines and bullets.

#include "text/classic/engine/RichEdit.h"

#include "player/core/player/PlayerFacts.h"
#include "player/core/movie/PlayerVersionRules.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "text/classic/engine/EDevice.h"
#include "text/classic/fonts/FieldVersions.h"
#include "text/classic/engine/SSaffronRenderer.h"

#include <algorithm>
#include <cmath>

namespace coreplayer::text {

namespace {

constexpr int32_t kGutter = 40;             // twips between the border and the text
constexpr int32_t kBulletOffset = 360;      // twips left of the text
constexpr uint16_t kBullet = 0x2022;
constexpr uint16_t kLegacyBullet = 149;
constexpr uint16_t kTab = 9;
constexpr uint32_t kBlack = 0xff000000;

int32_t fixedTerm(double v) { return int32_t(std::lround(v * 65536.0)); }

bool linearTermsDiffer(const render::MATRIX& m, const render::MATRIX& n, bool floatForm)
{
    const double a[4] = { render::MATRIX::getA(m), render::MATRIX::getB(m), render::MATRIX::getC(m), render::MATRIX::getD(m) };
    const double b[4] = { render::MATRIX::getA(n), render::MATRIX::getB(n), render::MATRIX::getC(n), render::MATRIX::getD(n) };
    for (int i = 0; i < 4; ++i)
        if (floatForm ? float(a[i]) != float(b[i]) : fixedTerm(a[i]) != fixedTerm(b[i]))
            return true;
    return false;
}

}

bool RichEdit::startsParagraph(int32_t lineIndex) const
{
    return lineIndex == 0 || line(lineIndex - 1).count() == 0 || line(lineIndex - 1).endsParagraph();
}

bool RichEdit::updateDeviceMatrix()
{
    if (!m_owner)
        return false;
    const int32_t version = getMovieVersion();
    const bool floatPlayer = m_player && coreplayer::versions::usesFloatMatrices(contentVersionOf(*m_player));
    const bool embedded = flags & kEmbedFonts;
    // The node's matrices up to the root, or to the root of a cached
    // surface, which draws its children in its own space.
    render::MATRIX walk;
    render::MATRIX::setIdentity(walk, floatPlayer);
    bool reachedRoot = true;
    for (SObject* n = m_owner; n; n = n->parent()) {
        if (n != m_owner && n->parent() && n->childSurface() != n->surface()) {
            reachedRoot = false;
            break;
        }
        render::MATRIX own = n->matrix();
        render::MATRIX::concat(walk, own, walk);
    }
    DisplayList* list = m_owner->getDisplayList();
    const int32_t antialias = DisplayList::antialiasFactorOf(list);
    render::MATRIX scale;
    if (list && reachedRoot) {
        // Embedded glyphs are drawn at the sub-samples, device text on the
        // device's pixels.
        scale = embedded ? list->stageMatrix() : list->deviceMatrix();
    } else {
        const float s = embedded ? float(antialias) / 20.0f : 0.05f;
        render::MATRIX::setScaleFloat(s, s, scale);
    }
    render::MATRIX device;
    if (versions::snapsDeviceTranslation(version) && walk.isFloat() && scale.isFloat())
        render::MATRIX::concatToFloat(walk, scale, device, true);
    else
        render::MATRIX::concat(walk, scale, device);
    const bool translationChanged = device.tx != layoutMatrix.tx || device.ty != layoutMatrix.ty;
    const bool floatCompare = versions::appliesVersion8Rules(version) && floatPlayer && device.isFloat() && layoutMatrix.isFloat();
    // A new anti-alias factor changes the distance-field glyphs' scale.
    const bool factorChanged = distanceField && distanceField->aaFactor() != std::max(1, antialias);
    const bool scaleChanged = boundsChanged || factorChanged || linearTermsDiffer(device, layoutMatrix, floatCompare);
    // A new field installs its first matrix whatever it is.
    if (!translationChanged && !scaleChanged && m_deviceMatrixKnown)
        return false;
    m_deviceMatrixKnown = true;
    boundsChanged = false;
    if (scaleChanged)
        invalidateAllMetrics();
    layoutMatrix = device;
    layoutMatrixInvertible = render::MATRIX::invert(layoutMatrix, pixelMatrix, floatPlayer) != 0;
    render::SRECT r { bounds.xmin + kGutter, bounds.xmax - kGutter, bounds.ymin + kGutter, bounds.ymax - kGutter };
    if (r.xmin > r.xmax)
        r.xmin = r.xmax = (bounds.xmin + bounds.xmax) / 2;
    if (r.ymin > r.ymax)
        r.ymin = r.ymax = (bounds.ymin + bounds.ymax) / 2;
    if (!embedded) {
        render::SRECT mapped;
        render::MATRIX::transformRect(layoutMatrix, r, mapped);
        r = mapped;
    }
    updateDistanceFieldUse();
    if (setLayoutRect(r) || (!embedded && scaleChanged) || (scaleChanged && useDistanceField))
        reflow(0, 0);
    return true;
}

void RichEdit::draw(GlyphCanvas* canvas, const render::SRECT* clip, const render::SRECT* overrideRect, const PlatformClipScope* scope)
{
    DevicePass pass(*m_device, scope);
    m_device->setCanvas(canvas);
    updateDeviceMatrix();
    const bool embedded = flags & kEmbedFonts;
    if (embedded && !layoutMatrixInvertible) {
        m_device->setCanvas(nullptr);
        return;
    }
    // Distance-field glyphs collect in a glyph-image source of the pass.
    updateDistanceFieldUse();
    m_glyphRun = nullptr;
    // A field that grows from its centre or right edge moves its text by
    // fractions of a pixel as it grows: pixel fitting gives way to
    // sub-pixel fitting for the frame.
    SubpixelFrame frame(useDistanceField ? distanceField.get() : nullptr,
        autoSize == AutoSize::Center || autoSize == AutoSize::Right);
    if (flags & (kBackground | kBorder)) {
        render::SRECT box = bounds;
        if (overrideRect)
            box = *overrideRect;
        else if (!embedded)
            render::MATRIX::transformRect(layoutMatrix, bounds, box);
        m_device->drawRect(box.xmin, box.ymin, box.xmax, box.ymax, borderColor, backgroundColor, flags & kBorder,
            flags & kBackground);
    }
    if (!(flags & kHideText) && (embedded || !layoutRect.isEmpty())) {
        // Device text stays inside the layout rectangle, scrolled or not;
        // embedded text when the field scrolls sideways.
        const bool clipped = !embedded || (!(flags & kWordWrap) && (scrollH != 0 || maxScrollH() > 0));
        if (clipped)
            m_device->clipRect(layoutRect);
        if (useDistanceField && distanceField && canvas && canvas->node) {
            // Glyphs land where the pass maps the outlines it would draw,
            // in a source above the background and border.
            distanceField->setUp(distanceField->context(), this, canvas->layoutToDevice);
            m_glyphRun = distanceField->prepareGlyphRun(*canvas->node, canvas->clipLayer);
        }
        drawLines(clip);
        if (clipped)
            m_device->unclipRect();
    }
    m_glyphRun = nullptr;
    m_device->setCanvas(nullptr);
}

void RichEdit::drawLines(const render::SRECT* clip)
{
    if (lineCount() == 0)
        return;
    const int32_t first = std::clamp(scrollV, 0, maxScrollV());
    int64_t y = layoutRect.ymin;
    for (int32_t i = first; i < lineCount(); ++i) {
        const LineMetrics m = lineMetrics(i);
        if (i != first && y + m.ascent + m.descent > layoutRect.ymax)
            break;
        // Lines wholly above or below the clip are not drawn.
        const bool culled = clip && (y + m.height < clip->ymin || y > clip->ymax);
        if (!culled) {
            drawSelectionAndCaret(i, int32_t(y), m);
            drawLineRuns(i, int32_t(y), m);
        }
        y += m.height;
        if (y > layoutRect.ymax || (clip && y > clip->ymax))
            break;
    }
}

bool RichEdit::updateCaretBlink()
{
    const bool on = !m_player || (playerNowMs(*m_player) / kCaretBlinkMs) % 2 == 0;
    if (on == caretOn)
        return false;
    caretOn = on;
    return hasFocus && m_selectionBegin == m_selectionEnd;
}

void RichEdit::drawSelectionAndCaret(int32_t lineIndex, int32_t top, const LineMetrics& m)
{
    if (!hasFocus && !alwaysShowSelection)
        return;
    const int32_t lo = std::min(m_selectionBegin, m_selectionEnd), hi = std::max(m_selectionBegin, m_selectionEnd);
    const int32_t start = lineOffset(lineIndex);
    const int32_t count = line(lineIndex).count();
    const int32_t bottom = top + m.ascent + m.descent;
    if (lo < hi) {
        // A box behind the selected characters of the line.
        const int32_t from = std::clamp(lo - start, 0, count), to = std::clamp(hi - start, 0, count);
        if (from < to) {
            const int32_t x0 = int32_t(xOfChar(lineIndex, from, nullptr, false)) - scrollH;
            const int32_t x1 = int32_t(xOfChar(lineIndex, to, nullptr, false)) - scrollH;
            m_device->drawRect(x0, top, x1, bottom, kSelectionColor, kSelectionColor, false, true);
        }
        return;
    }
    if (!hasFocus || !caretOn || isReadOnly())
        return;
    int32_t caretLine = 0, offset = 0;
    findLineOfChar(m_selectionEnd, caretLine, offset);
    if (caretLine != lineIndex)
        return;
    // One pixel wide, in the text colour.
    const int32_t width = (flags & kEmbedFonts) ? 20 : 1;
    const int32_t x = int32_t(xOfChar(lineIndex, offset, nullptr, false)) - scrollH;
    m_device->drawRect(x, top, x + width, bottom, charFormat.color, charFormat.color, false, true);
}

void RichEdit::drawLineRuns(int32_t lineIndex, int32_t top, const LineMetrics& m)
{
    const int32_t version = getMovieVersion();
    ELine& l = line(lineIndex);
    const EParaFormat& p = paraFormatOfLine(lineIndex);
    const bool password = flags & kPassword;
    const bool justify = p.align == EParaFormat::kJustify && versions::appliesVersion8Rules(version);
    const int32_t end = l.endsParagraph() ? l.count() - 1 : l.count();
    const int32_t baseline = top + m.ascent;
    bool bulletDue = p.bullet && startsParagraph(lineIndex);
    std::vector<EChar> stars;
    for (int32_t a = 0; a < end;) {
        if (l.at(a).code == kTab && !password) {
            ++a;
            continue;
        }
        // A run: one format, no tab, and on a justified line no space inside.
        int32_t b = a + 1;
        while (b < end && l.at(b).charFormatIndex == l.at(a).charFormatIndex && (password || l.at(b).code != kTab)
            && !(justify && l.at(b - 1).code == 32))
            ++b;
        const ECharFormat& f = charFormatOf(l.at(a));
        const double x = xOfChar(lineIndex, a, nullptr, false) - scrollH;
        const EChar* chars = &l.at(a);
        if (password) {
            stars.assign(size_t(b - a), EChar { '*', l.at(a).charFormatIndex, l.at(a).paraFormatIndex });
            chars = stars.data();
        }
        m_device->selectFormat(f, version);
        m_device->drawText(x, baseline, chars, b < end ? &l.at(b) : nullptr, b - a, f.color, glyphRenderer(), m_glyphRun);
        if (f.flags & ECharFormat::kUnderline) {
            const double runEnd = xOfChar(lineIndex, b, nullptr, false) - scrollH;
            const int32_t y = top + m.ascent + m.descent / 2;
            m_device->drawLine(int32_t(x), y, int32_t(std::min<double>(layoutRect.xmax, runEnd)), y, f.color, 0);
        }
        if (bulletDue) {
            bulletDue = false;
            const EChar bullet { versions::usesUnicodeText(version) ? kBullet : kLegacyBullet, l.at(a).charFormatIndex,
                l.at(a).paraFormatIndex };
            const uint32_t colour = versions::appliesVersion8Rules(version) ? f.color : kBlack;
            m_device->selectFormat(f, version);
            m_device->drawText(x - toLayoutUnits(kBulletOffset, false), baseline, &bullet, nullptr, 1, colour,
                glyphRenderer(), m_glyphRun);
        }
        a = b;
    }
}

} // namespace coreplayer::text
